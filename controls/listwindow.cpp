#include "listwindow.h"

#include "guard.h"
#include "recordset.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QShowEvent>
#include <QTimer>

ListWindow::ListWindow(QWidget* parent, std::initializer_list<RecordSet*> shown,
                       std::initializer_list<RecordSet*> alsoClosed)
    : QWidget(parent), m_shown(shown), m_closed(shown)
{
    m_closed.insert(m_closed.end(), alsoClosed);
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

void ListWindow::closeEvent(QCloseEvent* event)
{
    guarded([this] { FormClose(); });
    event->accept();
}
