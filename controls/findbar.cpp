#include "controls/findbar.h"

#include "checks/fieldchecks.h"
#include "controls/dbgrid.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "data/recordset.h"

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// Long enough to fold a few thousand rows, short enough that a keystroke
// arriving meanwhile waits no more.
constexpr qint64 sliceMs = 8;
} // namespace

FindBar::FindBar(DBGrid* grid, QWidget* parent)
    : QLineEdit(parent), m_grid(grid), m_status(new QLabel(parent)),
      m_missMark(new QAction(Icons::hint(), QStringLiteral("Não encontrado"), this))
{
    setObjectName(grid->objectName() + QStringLiteral("Find"));
    setPlaceholderText(QStringLiteral("Localizar (Ctrl+F)"));
    setAccessibleName(QStringLiteral("Localizar em ") + grid->accessibleName());
    setClearButtonEnabled(true);
    m_status->setObjectName(objectName() + QStringLiteral("Status"));
    m_status->setTextFormat(Qt::PlainText);
    // The field keeps its width whether the words are there or not.
    m_status->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Não encontrado")));
    addAction(m_missMark, QLineEdit::TrailingPosition);
    m_missMark->setVisible(false);

    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, [this] { guarded([this] { foldSlice(); }); });
    RecordSetModel* model = grid->recordSetModel();
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_resetPending = true;
        m_slices.start();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                const int folded = int(m_rowStart.size());
                for (int row = topLeft.row(); row <= bottomRight.row() && row < folded; ++row)
                    m_changedRows.insert(row);
            });
    connect(this, &QLineEdit::textEdited, this, [this] { guarded([this] { find(false, true); }); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            m_waitingRow = -1;
            showFound(true);
        }
    });
    m_slices.start();
}

bool FindBar::indexed() const
{
    return !m_resetPending && m_complete;
}

std::string FindBar::foldedRow(int row) const
{
    RecordSetModel* model = m_grid->recordSetModel();
    RecordSet* set = model->dataSet();
    std::string folded;
    std::string cell;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!model->isSecret(column)) {
            cell.clear();
            set->appendCellUtf8(row, model->fieldAt(column)->Index(), cell);
            appendFoldedForFind(cell, folded);
        }
        folded += '\x1f';
    }
    folded += '\n';
    return folded;
}

void FindBar::reset()
{
    m_text.clear();
    m_rowStart.clear();
    m_changedRows.clear();
    m_resetPending = false;
    m_complete = false;
    m_waitingFrom = 0;
    if (m_waitingRow >= 0)
        m_waitingRow = 0; // the list was read anew: from its first row
}

void FindBar::foldSlice()
{
    if (m_resetPending)
        reset();
    const int rows = m_grid->recordSetModel()->rowCount();
    QElapsedTimer clock;
    clock.start();
    while (int(m_rowStart.size()) < rows) {
        const int row = int(m_rowStart.size());
        m_rowStart.push_back(m_text.size());
        m_text += foldedRow(row);
        if (row % 256 == 255 && clock.elapsed() >= sliceMs) {
            m_slices.start();
            goOnFinding();
            return;
        }
    }
    m_complete = true;
    goOnFinding();
}

void FindBar::goOnFinding()
{
    if (m_waitingRow < 0)
        return;
    size_t at = search(m_waiting, std::max(m_waitingFrom, startOf(m_waitingRow)), m_text.size());
    m_waitingFrom = m_text.size(); // rows come whole: no match spans two slices
    if (at == std::string::npos && m_complete) {
        refoldChanged();
        at = search(m_waiting, 0, startOf(m_waitingRow)); // round the end
    } else if (at == std::string::npos) {
        return;
    }
    m_waitingRow = -1;
    showFound(at != std::string::npos);
    if (at != std::string::npos)
        moveTo(at);
}

void FindBar::index()
{
    if (m_resetPending)
        reset();
    const int rows = m_grid->recordSetModel()->rowCount();
    while (int(m_rowStart.size()) < rows) {
        m_rowStart.push_back(m_text.size());
        m_text += foldedRow(int(m_rowStart.size()) - 1);
    }
    m_slices.stop();
    m_complete = true;
    refoldChanged();
}

void FindBar::refoldChanged()
{
    for (int row : m_changedRows) {
        const size_t start = m_rowStart[size_t(row)];
        const size_t end =
            size_t(row) + 1 < m_rowStart.size() ? m_rowStart[size_t(row) + 1] : m_text.size();
        const std::string folded = foldedRow(row);
        m_text.replace(start, end - start, folded);
        const auto shift = qint64(folded.size()) - qint64(end - start);
        for (size_t r = size_t(row) + 1; r < m_rowStart.size(); ++r)
            m_rowStart[r] = size_t(qint64(m_rowStart[r]) + shift);
    }
    m_changedRows.clear();
}

void FindBar::rowsInserted(int first, int last)
{
    if (m_resetPending)
        return;
    if (!m_complete) {
        // Among the rows folded so far: the slices begin again.
        if (size_t(first) < m_rowStart.size()) {
            m_resetPending = true;
            m_slices.start();
        }
        return;
    }
    // Empty for now, folded when a find needs them: an appended row has no
    // values until the record set has made it current.
    const int count = last - first + 1;
    std::set<int> changed;
    for (int row : m_changedRows)
        changed.insert(row >= first ? row + count : row);
    for (int row = first; row <= last; ++row)
        changed.insert(row);
    m_changedRows = std::move(changed);
    const size_t at = size_t(first) < m_rowStart.size() ? m_rowStart[size_t(first)] : m_text.size();
    m_text.insert(at, size_t(count), '\n');
    for (size_t r = size_t(first); r < m_rowStart.size(); ++r)
        m_rowStart[r] += size_t(count);
    std::vector<size_t> starts;
    for (int i = 0; i < count; ++i)
        starts.push_back(at + size_t(i));
    m_rowStart.insert(m_rowStart.begin() + first, starts.begin(), starts.end());
}

void FindBar::rowsRemoved(int first, int last)
{
    if (m_resetPending || size_t(first) >= m_rowStart.size())
        return;
    if (!m_complete) {
        m_resetPending = true;
        m_slices.start();
        return;
    }
    const int count = last - first + 1;
    std::set<int> changed;
    for (int row : m_changedRows)
        if (row < first || row > last)
            changed.insert(row > last ? row - count : row);
    m_changedRows = std::move(changed);
    const size_t start = m_rowStart[size_t(first)];
    const size_t end =
        size_t(last) + 1 < m_rowStart.size() ? m_rowStart[size_t(last) + 1] : m_text.size();
    m_text.erase(start, end - start);
    m_rowStart.erase(m_rowStart.begin() + first, m_rowStart.begin() + last + 1);
    for (size_t r = size_t(first); r < m_rowStart.size(); ++r)
        m_rowStart[r] -= end - start;
}

size_t FindBar::search(const std::string& wanted, size_t begin, size_t end) const
{
    // A scan for the byte of `wanted` the folded text has least of (in a
    // sample of it), each hit then compared whole: folded lists are mostly
    // digits and a few letters, which make a skipping search skip little.
    const size_t sample = std::min(m_text.size(), size_t(1) << 16);
    std::array<quint32, 256> counts{};
    for (size_t i = 0; i < sample; ++i)
        ++counts[static_cast<unsigned char>(m_text[i])];
    size_t rare = 0;
    for (size_t i = 1; i < wanted.size(); ++i)
        if (counts[static_cast<unsigned char>(wanted[i])] <
            counts[static_cast<unsigned char>(wanted[rare])])
            rare = i;
    const char* text = m_text.data();
    const size_t size = m_text.size();
    const size_t stop = std::min(end + rare, size);
    for (size_t pos = begin + rare; pos < stop;) {
        const void* hit = std::memchr(text + pos, wanted[rare], stop - pos);
        if (!hit)
            break;
        const size_t start = size_t(static_cast<const char*>(hit) - text) - rare;
        if (start + wanted.size() <= size &&
            std::memcmp(text + start, wanted.data(), wanted.size()) == 0)
            return start;
        pos = start + rare + 1;
    }
    return std::string::npos;
}

int FindBar::rowAt(size_t offset) const
{
    const auto after = std::upper_bound(m_rowStart.begin(), m_rowStart.end(), offset);
    return int(after - m_rowStart.begin()) - 1;
}

bool FindBar::find(bool backwards, bool includingCurrent)
{
    const std::string wanted = foldForFind(text());
    if (wanted.empty()) {
        showFound(true);
        return false;
    }
    m_waitingRow = -1; // a find replaces the one waiting
    const int current = std::max(0, m_grid->recordSetModel()->dataSet()->RecNo());
    if (!indexed() && !backwards) {
        // Folded in part: the rows folded so far are searched now, the
        // others as the slices fold them, so a keystroke never waits for
        // the whole list.
        if (m_resetPending)
            reset();
        refoldChanged();
        const int from = includingCurrent ? current : current + 1;
        const size_t at = search(wanted, startOf(from), m_text.size());
        if (at != std::string::npos) {
            showFound(true);
            moveTo(at);
            return true;
        }
        m_waiting = wanted;
        m_waitingRow = from;
        m_waitingFrom = m_text.size();
        m_slices.start();
        return false;
    }
    index();
    const int rows = int(m_rowStart.size());
    size_t at = std::string::npos;
    if (rows > 0 && !backwards) {
        const size_t from = startOf(includingCurrent ? current : current + 1);
        at = search(wanted, from, m_text.size());
        if (at == std::string::npos)
            at = search(wanted, 0, from); // round the end
    } else if (rows > 0) {
        const size_t before = startOf(includingCurrent ? current + 1 : current);
        at = before == 0 ? std::string::npos : m_text.rfind(wanted, before - 1);
        if (at == std::string::npos)
            at = m_text.rfind(wanted);
    }
    showFound(at != std::string::npos);
    if (at == std::string::npos)
        return false;
    moveTo(at);
    return true;
}

size_t FindBar::startOf(int row) const
{
    return size_t(row) < m_rowStart.size() ? m_rowStart[size_t(row)] : m_text.size();
}

void FindBar::moveTo(size_t offset)
{
    const QModelIndex target = m_grid->recordSetModel()->index(
        rowAt(offset), std::max(0, m_grid->currentIndex().column()));
    m_grid->setCurrentIndex(target);
}

void FindBar::showFound(bool found)
{
    const QString said = found ? QString() : QStringLiteral("Não encontrado");
    if (m_status->text() == said)
        return;
    m_status->setText(said);
    m_missMark->setVisible(!found);
    setAccessibleDescription(said);
    // Said to a screen reader as it changes, the field keeping the focus.
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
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
