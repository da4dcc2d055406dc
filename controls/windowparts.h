#pragma once

#include <QIcon>
#include <QMargins>
#include <QString>

#include <initializer_list>

class QAbstractItemView;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QScreen;
class QSize;
class QTableView;
class QToolButton;
class QVBoxLayout;
class QWidget;

// Pieces the list and data-entry windows share.
namespace WindowParts {

// A tool-bar button with its picture above the caption. The hint is kept
// as the button's accessible description; no tooltip is shown.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& caption,
                        const QString& hint, const QIcon& icon);

// A band across the window with a title in large type.
QLabel* titleBand(QWidget* parent, const QString& name, const QString& text);
// A title band with `beside` (a find field) at its right, in one row: the
// lists keep their room on small screens.
QHBoxLayout* titleRow(QLabel* band, QWidget* beside);

// One row of a data-entry window's group: controls side by side, each with
// its label above it as its buddy.
class FieldRow
{
public:
    FieldRow(QHBoxLayout* layout, QWidget* parent) : m_layout(layout), m_parent(parent) {}

    // `note` is a smaller text beside the label.
    template <typename Control>
    Control* add(const QString& caption, Control* control, int stretch, const QString& note = {})
    {
        addLabelled(caption, control, stretch, note);
        return control;
    }
    // A labelled control with something at its right, a button or a hint,
    // which is no part of the label's control. A hint that carries a note
    // (a municipality's name) takes the room left, wrapping its text; the
    // control keeps its own width.
    template <typename Control>
    Control* addWithButton(const QString& caption, Control* control, QWidget* button, int stretch,
                           const QString& note = {})
    {
        addLabelled(caption, control, stretch, note, button);
        return control;
    }
    // A control that carries its own caption (a check box), level with the
    // labelled ones.
    template <typename Control> Control* addCaptioned(Control* control, int stretch)
    {
        addBottomAligned(control, stretch);
        return control;
    }
    void addSpace(int stretch);

private:
    void addLabelled(const QString& caption, QWidget* control, int stretch, const QString& note,
                     QWidget* button = nullptr);
    void addBottomAligned(QWidget* control, int stretch);

    QHBoxLayout* m_layout;
    QWidget* m_parent;
};

// The rows of a data-entry window's group, top to bottom.
class FieldRows
{
public:
    explicit FieldRows(QGroupBox* group);
    FieldRow next();

private:
    QGroupBox* m_group;
    QVBoxLayout* m_rows;
};

// What an editor holds, for the width it needs to show a value whole.
enum class Content
{
    Text,   // free text: names, addresses; long values scroll
    Digits, // numeric codes and dates
    Code,   // digits and capital letters (an alphanumeric CNPJ, a check digit)
};

// The widest text of `length` characters of `content` in `edit`'s font.
// Free text counts at most 24 characters of average width: a name of the
// column's 200 would need a field wider than any screen.
QString widestText(const QLineEdit* edit, Content content, int length);
// The width at which `edit` shows `text` whole, its frame and margins
// included.
int widthShowing(const QLineEdit* edit, const QString& text);
// Makes `edit` at least wide enough for `length` characters of `content`;
// the text it must show is kept as its property "wholeText".
void showWhole(QLineEdit* edit, Content content, int length);

// The height at which `grid` shows its headings, `rows` rows and its
// horizontal scroll bar; made its minimum height.
void showRows(QTableView* grid, int rows);

// The part of `screen` a window may take: its available geometry, less a
// 48-pixel task bar at the bottom where the system reports none (a hidden
// or automatic task bar still covers that much when it shows).
QRect workArea(const QScreen* screen);
// The border and title bar a window manager adds around a window, at
// least those of Windows 10 and 11, until the real ones are known.
QMargins windowDecoration(const QWidget* window);
// Resizes the top-level `window` to `wanted` at most, keeping its centre,
// and moves it so that it, with its border and title bar, lies within its
// screen's work area.
void fitToWorkArea(QWidget* window, QSize wanted);

// A display text showing a record's key, in bold.
void styleKeyText(QLabel* text);

// Lays out a data-entry window: its fields, and under them `status` at the
// left and the buttons "&Cancelar" and "&Gravar" (made here) at the right,
// each with its picture.
void addDataButtons(QDialog* window, QWidget* fields, QWidget* status, QPushButton*& btnCancelar,
                    QPushButton*& btnGravar);

// The keyboard focus moves through `widgets` in this order.
void chainTabOrder(std::initializer_list<QWidget*> widgets);

} // namespace WindowParts
