/*
 * Builds the widgets and layouts that the list and data-entry windows share, and sizes and places
 * them. Tool buttons, title bands and rows of labelled fields are made here and left to their Qt
 * parents or layouts. FieldRows hands out FieldRow objects, each appending controls to one
 * horizontal row of a group box. The width helpers measure in an editor's own font, and
 * fitToWorkArea combines workArea and windowDecoration to keep a top-level window and its frame on
 * screen.
 */
#include "controls/windowparts.h"

#include "controls/icons.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace WindowParts {

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumWidth(84);
    b->setAccessibleDescription(hint);
    b->setProperty("hint", hint);
    return b;
}

QLabel* titleBand(QWidget* parent, const QString& name, const QString& text)
{
    auto* band = new QLabel(text, parent);
    band->setObjectName(name);
    band->setAlignment(Qt::AlignCenter);
    band->setFrameShape(QFrame::StyledPanel);
    band->setFrameShadow(QFrame::Raised);
    QFont f = band->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    band->setFont(f);
    // The minimum height is taken after the font is enlarged, so it follows the 1.6-times line: a
    // line height of 20 pixels gives 32.
    band->setMinimumHeight(band->fontMetrics().height() + 12);
    band->setAutoFillBackground(true);
    return band;
}

QHBoxLayout* titleRow(QLabel* band, QWidget* beside)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The stretch is 3 to 2, so of 500 spare pixels the band gets 300 and the find field 200.
    row->addWidget(band, 3);
    row->addWidget(beside, 2, Qt::AlignVCenter);
    return row;
}

} // namespace WindowParts

namespace WindowParts {

void FieldRow::addSpace(int stretch)
{
    m_layout->addStretch(stretch);
}

void FieldRow::addLabelled(const QString& caption, QWidget* control, int stretch,
                           const QString& note, QWidget* button)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* label = new QLabel(caption, m_parent);
    label->setBuddy(control);
    // Screen readers take a line edit's name from its label, but not a
    // drop-down list's, nor that of the editor inside an editable one (the
    // editor is what has the focus): they would announce the value.
    control->setAccessibleName(caption);
    if (auto* list = qobject_cast<QComboBox*>(control); list && list->lineEdit())
        list->lineEdit()->setAccessibleName(caption);
    if (note.isEmpty()) {
        column->addWidget(label);
    } else {
        auto* line = new QHBoxLayout;
        line->addWidget(label);
        auto* hint = new QLabel(note, m_parent);
        QFont f = hint->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        hint->setFont(f);
        line->addWidget(hint);
        line->addStretch(1);
        column->addLayout(line);
    }
    // A button marked "takesRoom" gets the row's stretch. The control keeps its size hint's width
    // (Minimum policy, no stretch) and stays at the top as the wrapped text grows taller.
    // Otherwise the control stretches and the button keeps its own width.
    if (button && button->property("takesRoom").toBool()) {
        auto* line = new QHBoxLayout;
        control->setSizePolicy(QSizePolicy::Minimum, control->sizePolicy().verticalPolicy());
        line->addWidget(control, 0, Qt::AlignTop);
        line->addWidget(button, 1);
        column->addLayout(line);
    } else if (button) {
        auto* line = new QHBoxLayout;
        line->addWidget(control, 1);
        line->addWidget(button);
        column->addLayout(line);
    } else {
        column->addWidget(control);
    }
    m_layout->addLayout(column, stretch);
}

void FieldRow::addBottomAligned(QWidget* control, int stretch)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // The stretch above pushes the control to the bottom of its column, level with the labelled
    // controls beside it, whose labels sit above them.
    column->addStretch(1);
    column->addWidget(control);
    m_layout->addLayout(column, stretch);
}

FieldRows::FieldRows(QGroupBox* group) : m_group(group), m_rows(new QVBoxLayout(group))
{
    m_rows->setSpacing(6);
}

FieldRow FieldRows::next()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_rows->addLayout(row);
    return FieldRow(row, m_group);
}

QString widestText(const QLineEdit* edit, Content content, int length)
{
    const QFontMetrics metrics = edit->fontMetrics();
    if (content == Content::Text) {
        // A run of letters as wide as the font's average.
        const int wanted = metrics.averageCharWidth() * std::min(length, 24);
        QString text;
        // Adds one 'x' at a time until the text reaches the wanted width. At an average width of 7
        // pixels, a length of 40 is cut to 24 and wanted is 168; a 6-pixel 'x' then gives 28 of
        // them.
        while (metrics.horizontalAdvance(text) < wanted)
            text += QLatin1Char('x');
        return text;
    }
    const QString characters = content == Content::Digits
                                   ? QStringLiteral("0123456789")
                                   : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QChar widest = characters.front();
    // Only a strictly wider character replaces the one kept, so among equally wide characters the
    // first one listed wins: "0" when all digits share a width.
    for (QChar c : characters)
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(widest))
            widest = c;
    return QString(length, widest);
}

int widthShowing(const QLineEdit* edit, const QString& text)
{
    // QLineEdit's size hint is 17 x's wide plus its frame and margins,
    // whatever the style adds: the same with `text` in their place. One
    // pixel more for the cursor after the last character.
    const QFontMetrics metrics = edit->fontMetrics();
    // Example: a size hint of 150 with a 7-pixel 'x' leaves 150 - 119 = 31 for frame and margins,
    // so an 80-pixel text needs 80 + 31 + 1 = 112.
    const int frame = edit->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    return metrics.horizontalAdvance(text) + frame + 1;
}

void showWhole(QLineEdit* edit, Content content, int length)
{
    const QString text = widestText(edit, content, length);
    edit->setProperty("wholeText", text);
    edit->setMinimumWidth(widthShowing(edit, text));
}

void showRows(QTableView* grid, int rows)
{
    // The height adds the heading, the rows at the default row height, the scroll bar and the
    // frame at top and bottom: 25 + 5 × 30 + 17 + 2 × 1 = 194 pixels for five rows.
    const int height = grid->horizontalHeader()->sizeHint().height() +
                       rows * grid->verticalHeader()->defaultSectionSize() +
                       grid->horizontalScrollBar()->sizeHint().height() + 2 * grid->frameWidth();
    grid->setMinimumHeight(height);
}

QRect workArea(const QScreen* screen)
{
    if (!screen)
        return {};
    QRect area = screen->availableGeometry();
    // A bar the system does report already makes the available area smaller than the screen, so in
    // that case nothing is taken off. On a 1080-pixel screen that reports none, the bottom goes
    // from 1079 to 1031.
    if (area == screen->geometry())
        area.setBottom(area.bottom() - 48);
    return area;
}

QMargins windowDecoration(const QWidget* window)
{
    // Windows 10: a title bar of 31 pixels and borders of 8 (mostly
    // transparent, but they count for a window's place).
    const QMargins least(8, 31, 8, 8);
    // Before the window is shown its frame is not known, so the least margins are used. Once it is
    // visible, each side is the larger of the measured margin and the least one.
    if (!window->isVisible())
        return least;
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return QMargins(std::max(least.left(), inner.left() - frame.left()),
                    std::max(least.top(), inner.top() - frame.top()),
                    std::max(least.right(), frame.right() - inner.right()),
                    std::max(least.bottom(), frame.bottom() - inner.bottom()));
}

void fitToWorkArea(QWidget* window, QSize wanted)
{
    const QRect area = workArea(window->screen());
    if (area.isEmpty()) {
        window->resize(wanted);
        return;
    }
    const QMargins decoration = windowDecoration(window);
    const QRect inner = area.marginsRemoved(decoration);
    // The size is bounded to the area, raised to the window's minimum size, then bounded again, so
    // the area wins over a minimum size larger than it.
    const QSize size =
        wanted.boundedTo(inner.size()).expandedTo(window->minimumSize()).boundedTo(inner.size());
    // Centred where it stands (a dialog over its parent), pulled into the
    // area.
    QRect placed(QPoint(), size);
    placed.moveCenter(window->geometry().center());
    // The upper bound is the last left edge at which the window still ends inside the area, and
    // std::max keeps the bounds ordered for std::clamp. The same holds for the top.
    placed.moveLeft(std::clamp(placed.left(), inner.left(),
                               std::max(inner.left(), inner.right() - size.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), inner.top(),
                              std::max(inner.top(), inner.bottom() - size.height() + 1)));
    window->setGeometry(placed);
}

void styleKeyText(QLabel* text)
{
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    text->setMinimumHeight(text->fontMetrics().height() + 8);
}

void addDataButtons(QDialog* window, QWidget* fields, QWidget* status, QPushButton*& btnCancelar,
                    QPushButton*& btnGravar)
{
    // The captions clear the picture.
    btnCancelar = new QPushButton(Icons::cancel(), QStringLiteral("   &Cancelar"), window);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAccessibleDescription(QStringLiteral("Cancelar e Sair"));
    btnGravar = new QPushButton(Icons::save(), QStringLiteral("   &Gravar"), window);
    btnGravar->setObjectName(QStringLiteral("btnGravar"));
    btnGravar->setAccessibleDescription(QStringLiteral("Gravar os Dados"));
    for (QPushButton* b : {btnCancelar, btnGravar}) {
        // Enter presses the focused button, never one of these by default.
        b->setAutoDefault(false);
        b->setIconSize(QSize(24, 24));
        b->setMinimumSize(120, 36);
    }
    auto* buttons = new QHBoxLayout;
    // The status takes the spare width at the left; the bottom-aligned buttons stay at their
    // minimum of 120 by 36.
    buttons->addWidget(status, 1);
    buttons->addWidget(btnCancelar, 0, Qt::AlignBottom);
    buttons->addWidget(btnGravar, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(fields, 1);
    layout->addLayout(buttons);
}

void chainTabOrder(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // Each widget is chained after the one before it, so a list of fewer than two widgets
        // changes nothing.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace WindowParts
