#pragma once

#include "controls/dbcombobox.h"
#include "controls/windowparts.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <initializer_list>

class DataSource;
class DBCheckBox;
class DBEdit;
class DBText;
class Field;
class QLineEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class RecordSet;

// The frame of the program's modal windows: a title and a close box only.
Qt::WindowFlags modalWindowFlags();

// A data-entry window over the current row of one data source: modal, its
// labelled fields in the group grDados, and under them the hint of the
// focused field, "Cancelar" and "Gravar". It opens within the screen's work
// area; where the fields need more room, they scroll and the buttons stay
// in sight. F1 takes the keyboard to the hint, so that a screen reader
// reads it; F1, Escape or Tab there go back to the field. A keystroke or a
// paste that a field refuses says why there. "Gravar" posts
// the row and closes the window;
// closing it any other way cancels what was not posted. Its FormShow runs
// whenever the program shows it, its FormClose whenever it closes; both,
// and the buttons, through the handler guard.
class DataWindow : public QDialog
{
    Q_OBJECT
public:
    DataWindow(QWidget* parent, const QString& name, const QString& caption, DataSource* source);

    QGroupBox* grDados;
    QScrollArea* fieldArea;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnGravar = nullptr;
    // The focused control's hint (its accessible description), and a mark
    // beside it while the hint says something looks wrong.
    QLabel* hintText;
    QLabel* hintMark;

    virtual void FormShow() = 0;
    // Cancels the record set unless it is in browse state: a new row is
    // dropped, an altered one returns to its stored values.
    virtual void FormClose();
    // Posts the record set, then closes the window.
    virtual void btnGravarClick();
    void btnCancelarClick();
    // F1: the hint of the focused control, with the keyboard on it.
    void readHint();

    DataSource* dataSource() const { return m_source; }
    RecordSet* record() const;

protected:
    // The next row of labelled fields in grDados.
    WindowParts::FieldRow nextRow() { return m_rows.next(); }
    // Controls of grDados bound to `column` of the data source, named `name`.
    DBText* keyText(const char* column); // "dbCodigo", in bold
    // An edit is wide enough to show its column's size of `content` whole.
    DBEdit* edit(const char* column, const char* name, bool readOnly = false,
                 WindowParts::Content content = WindowParts::Content::Text);
    DBCheckBox* checkBox(const char* column, const char* name, const QString& caption);
    DBComboBox* comboBox(const char* column, const char* name, DBComboBox::Style style);

    // A hint for `field`, to stand at its right: a mark while `check` finds
    // something wrong with the value, with the reason as the mark's tooltip,
    // and beside it what `describe` says of the value (a municipality's
    // name), wrapping where it is long. The field's accessible description
    // (and the window's hint while it has the focus) is the reason, then
    // what is said of the value. It blocks nothing and asks nothing.
    using Check = std::function<QString(const QString& value)>;
    QWidget* hintFor(DBEdit* field, Check check, Check describe = {});

    // Lets `field` complete what is typed from `offers` (labels such as
    // "São Paulo - SP (3550308)"), which it asks for as the user types;
    // choosing one stores what `valueOf` takes from it (3550308). The field
    // takes `typedLength` characters, so a name can be typed into a short
    // code's field.
    void addPicker(DBEdit* field, std::function<QStringList(const QString& typed)> offers,
                   std::function<QString(const QString& chosen)> valueOf, int typedLength = 60);

    // Ends the construction: the two buttons, the focus through `fields`
    // then "Gravar" and "Cancelar", `width` wide (or as wide as the fields
    // need) and as tall as its fields, within the screen.
    void finish(int width, std::initializer_list<QWidget*> fields);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHintOf(QWidget* control);
    // A keystroke or paste `control` refused, for going past the column of
    // `field`: a beep, and why in the hint line, where F1 reads it.
    void showRefused(QWidget* control, const Field& field);
    void saysWhyRefused(QLineEdit* editor, QWidget* control, const Field& field);
    int buttonsHeight() const;
    QSize wantedSize() const;
    void fitToScreen();

    DataSource* m_source;
    WindowParts::FieldRows m_rows;
    int m_width = 0;
    QPointer<QWidget> m_hintOf;  // the control whose hint is shown
    bool m_refusalShown = false; // the hint line says why m_hintOf refused a keystroke
};
