#pragma once

#include "platform/keptresults.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// "Pendências da Plataforma": the platform results this workstation keeps
// because their records could not hold them yet, with what the platform
// answered and why the last try to store it failed. Each of the current
// database can be stored in its record now; any can be copied as text or,
// after a question, discarded.
class PendingResultsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PendingResultsWindow(QWidget* parent = nullptr);

    QLabel* summary;
    QTableWidget* table;
    QPushButton* storeButton;
    QPushButton* copyButton;
    QPushButton* discardButton;
    QPushButton* closeButton;

    // Reads the journal again.
    void refresh();
    // On the selected entry.
    void storeSelected();
    void copySelected();
    void discardSelected();

private:
    const PendingResult* selected() const;
    void updateButtons();
    std::vector<PendingResult> m_entries;
    QString m_database; // the current database, as the entries name it
};
