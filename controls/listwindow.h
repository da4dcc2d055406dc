#pragma once

#include "controls/findbar.h"

#include <QWidget>

#include <initializer_list>
#include <vector>

class DBGrid;
class RecordSet;

// A list window of the main window's workspace, over record sets it shares
// with the other list windows. Its FormShow runs once, from the first show;
// its FormClose whenever it closes, by its "Sair" or its close box. Both run
// through the handler guard.
class ListWindow : public QWidget
{
    Q_OBJECT
public:
    // `shown`: the record sets its FormShow reads anew, in this order;
    // `alsoClosed`: others it fills itself. FormClose closes them all.
    ListWindow(QWidget* parent, std::initializer_list<RecordSet*> shown,
               std::initializer_list<RecordSet*> alsoClosed = {});

    virtual void FormShow() = 0;
    // Closes the record sets, for every window that shows them.
    virtual void FormClose();

protected:
    // Closes and opens again the record sets it shows, which then stand on
    // their first rows.
    void reopenRecordSets();
    // A find field for `grid` with its "Não encontrado" beside it, for the
    // window to place above the grid. Ctrl+F goes to the find field of the
    // grid that has the focus, or else to the first; pressed in a find
    // field, to the next.
    QWidget* addFindBar(DBGrid* grid);

    // Closes the window: its sub-window when it lives in the workspace.
    void closeWindow();
    // Closes it as soon as the show in progress is over (FormShow found
    // nothing to list).
    void closeOnceShown();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusFindBar();

    std::vector<FindBar*> m_findBars;
    std::vector<RecordSet*> m_shown;
    std::vector<RecordSet*> m_closed;
    bool m_firstShowDone = false;
};
