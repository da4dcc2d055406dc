/*
 * Supplies what the list windows share: reading their record sets anew on the first show and
 * closing them on close, find bars reached with Ctrl+F, and closing through the workspace
 * sub-window. showEvent calls the subclass's FormShow once and closeEvent calls FormClose, both
 * through guarded. FormShow may call closeOnceShown to close a window that has nothing to list.
 */
#include "controls/listwindow.h"

#include "controls/dbgrid.h"
#include "controls/findbar.h"
#include "controls/guard.h"
#include "data/recordset.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QTimer>

ListWindow::ListWindow(QWidget* parent, std::initializer_list<RecordSet*> shown,
                       std::initializer_list<RecordSet*> alsoClosed)
    : QWidget(parent), m_shown(shown), m_closed(shown)
{
    // m_closed starts with the shown sets, so FormClose closes those first and then the alsoClosed
    // ones.
    m_closed.insert(m_closed.end(), alsoClosed);
}

QWidget* ListWindow::addFindBar(DBGrid* grid)
{
    auto* row = new QWidget(this);
    auto* bar = new FindBar(grid, row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar, 1);
    layout->addWidget(bar->status());
    m_findBars.push_back(bar);
    return row;
}

void ListWindow::focusFindBar()
{
    FindBar* next = m_findBars.front();
    QWidget* focus = focusWidget();
    // The whole list is scanned. Focus in bar i picks bar (i + 1) % size, so from the last of two
    // bars (1 + 1) % 2 = 0 goes back to the first. Focus in a bar's grid picks that bar.
    for (size_t i = 0; i < m_findBars.size(); ++i) {
        if (focus == m_findBars[i])
            next = m_findBars[(i + 1) % m_findBars.size()];
        else if (focus == m_findBars[i]->grid())
            next = m_findBars[i];
    }
    next->setFocus(Qt::ShortcutFocusReason);
    next->selectAll();
}

void ListWindow::reopenRecordSets()
{
    for (RecordSet* set : m_shown) {
        set->Close();
        set->Open();
    }
}

void ListWindow::FormClose()
{
    for (RecordSet* set : m_closed)
        set->Close();
}

void ListWindow::closeWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void ListWindow::closeOnceShown()
{
    QTimer::singleShot(0, this, guard([this] { closeWindow(); }));
}

void ListWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_firstShowDone) {
        m_firstShowDone = true;
        guarded([this] { FormShow(); });
    }
}

// Ctrl+F reaches the window from whichever of its controls has the focus
// (neither the grids nor the find fields use it), never from another list
// window of the workspace.
void ListWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Find) && !m_findBars.empty()) {
        focusFindBar();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}
