#include "controls/findbar.h"

#include "checks/fieldchecks.h"
#include "controls/dbgrid.h"
#include "controls/guard.h"
#include "data/recordset.h"

#include <QKeyEvent>

#include <algorithm>

FindBar::FindBar(DBGrid* grid, QWidget* parent) : QLineEdit(parent), m_grid(grid)
{
    setObjectName(grid->objectName() + QStringLiteral("Find"));
    setPlaceholderText(QStringLiteral("Localizar (Ctrl+F)"));
    setAccessibleName(QStringLiteral("Localizar em ") + grid->accessibleName());
    setClearButtonEnabled(true);
    RecordSetModel* model = grid->recordSetModel();
    const auto stale = [this] { m_stale = true; };
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this, stale);
    connect(this, &QLineEdit::textEdited, this, [this] { guarded([this] { find(false, true); }); });
}

void FindBar::index()
{
    if (!m_stale)
        return;
    RecordSetModel* model = m_grid->recordSetModel();
    RecordSet* set = model->dataSet();
    m_text.clear();
    m_rowStart.clear();
    std::string cell;
    for (int row = 0; row < model->rowCount(); ++row) {
        m_rowStart.push_back(m_text.size());
        for (int column = 0; column < model->columnCount(); ++column) {
            cell.clear();
            set->appendCellUtf8(row, model->fieldAt(column)->Index(), cell);
            appendFoldedForFind(cell, m_text);
            m_text += '\x1f';
        }
        m_text += '\n';
    }
    m_stale = false;
}

int FindBar::rowAt(size_t offset) const
{
    const auto after = std::upper_bound(m_rowStart.begin(), m_rowStart.end(), offset);
    return int(after - m_rowStart.begin()) - 1;
}

bool FindBar::find(bool backwards, bool includingCurrent)
{
    const std::string wanted = foldForFind(text());
    if (wanted.empty())
        return false;
    index();
    if (m_rowStart.empty())
        return false;
    const int current = std::max(0, m_grid->recordSetModel()->dataSet()->RecNo());
    const int rows = int(m_rowStart.size());
    const auto startOf = [&](int row) {
        return row < rows ? m_rowStart[size_t(row)] : m_text.size();
    };
    size_t at;
    if (!backwards) {
        at = m_text.find(wanted, startOf(includingCurrent ? current : current + 1));
        if (at == std::string::npos)
            at = m_text.find(wanted); // round the end
    } else {
        const size_t before = startOf(includingCurrent ? current + 1 : current);
        at = before == 0 ? std::string::npos : m_text.rfind(wanted, before - 1);
        if (at == std::string::npos)
            at = m_text.rfind(wanted);
    }
    if (at == std::string::npos)
        return false;
    const int row = rowAt(at);
    QModelIndex target =
        m_grid->recordSetModel()->index(row, std::max(0, m_grid->currentIndex().column()));
    m_grid->setCurrentIndex(target);
    return true;
}

void FindBar::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    guarded([this] { index(); });
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const bool backwards = event->modifiers() & Qt::ShiftModifier;
        guarded([&] { find(backwards); });
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
