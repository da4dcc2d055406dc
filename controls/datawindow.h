#pragma once

#include "controls/dbcombobox.h"
#include "controls/windowparts.h"

#include <QDialog>

#include <functional>
#include <initializer_list>

class DataSource;
class DBCheckBox;
class DBEdit;
class DBText;
class QGroupBox;
class QPushButton;
class RecordSet;

// The frame of the program's modal windows: a title and a close box only.
Qt::WindowFlags modalWindowFlags();

// A data-entry window over the current row of one data source: modal, a
// fixed border, its labelled fields in the group grDados, and under them
// "Cancelar" and "Gravar". "Gravar" posts the row and closes the window;
// closing it any other way cancels what was not posted. Its FormShow runs
// whenever the program shows it, its FormClose whenever it closes; both,
// and the buttons, through the handler guard.
class DataWindow : public QDialog
{
    Q_OBJECT
public:
    DataWindow(QWidget* parent, const QString& name, const QString& caption, DataSource* source);

    QGroupBox* grDados;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnGravar = nullptr;

    virtual void FormShow() = 0;
    // Cancels the record set unless it is in browse state: a new row is
    // dropped, an altered one returns to its stored values.
    virtual void FormClose();
    // Posts the record set, then closes the window.
    virtual void btnGravarClick();
    void btnCancelarClick();

    DataSource* dataSource() const { return m_source; }
    RecordSet* record() const;

protected:
    // The next row of labelled fields in grDados.
    WindowParts::FieldRow nextRow() { return m_rows.next(); }
    // Controls of grDados bound to `column` of the data source, named `name`.
    DBText* keyText(const char* column); // "dbCodigo", in bold
    DBEdit* edit(const char* column, const char* name, bool readOnly = false);
    DBCheckBox* checkBox(const char* column, const char* name, const QString& caption);
    DBComboBox* comboBox(const char* column, const char* name, DBComboBox::Style style);

    // A hint for `field`, to stand at its right: a mark while `check` finds
    // something wrong with the value, with the reason as the mark's tooltip
    // and the field's accessible description (empty when nothing is), and
    // beside it what `describe` says of the value (a municipality's name).
    // It blocks nothing and asks nothing.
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
    // then "Gravar" and "Cancelar", `width` wide and not resizable.
    void finish(int width, std::initializer_list<QWidget*> fields);

    void showEvent(QShowEvent* event) override;

private:
    DataSource* m_source;
    WindowParts::FieldRows m_rows;
};
