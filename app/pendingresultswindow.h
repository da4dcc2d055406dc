#pragma once

#include "data/platformjournal.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// "Pendências da Plataforma": the platform results this workstation keeps
// because their records could not hold them yet, with what the platform
// answered. Each can be stored in its record now or, after a question,
// discarded.
class PendingResultsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PendingResultsWindow(QWidget* parent = nullptr);

    QLabel* summary;
    QTableWidget* table;
    QPushButton* storeButton;
    QPushButton* discardButton;
    QPushButton* closeButton;

    // Reads the journal again.
    void refresh();
    // On the selected entry.
    void storeSelected();
    void discardSelected();

private:
    const PendingResult* selected() const;
    std::vector<PendingResult> m_entries;
};
