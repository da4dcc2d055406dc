#pragma once

#include "controls/fieldlink.h"

#include <QLabel>
#include <QLineEdit>

class DataSource;
class Field;

// Limits what can be typed into `edit` to what text column `field` takes
// once the value is in the column's form (fitsColumn, data/recordset.h):
// "11.222.333/0001-81" fits a CNPJ's 14 characters, an emoji counts as one.
// A keystroke or a paste that would go past it is refused; nothing already
// typed is cut.
void limitToColumn(QLineEdit* edit, const Field* field);

// An edit bound to a field: limited to the column's size; typing puts a
// record set in browse state into edit state and writes into the field.
// Read-only edits show white text on the window-frame colour.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    DBEdit(DataSource* source, const QString& fieldName, QWidget* parent = nullptr);
    Field* field() const { return m_link->field(); }
    void setReadOnly(bool readOnly);

    // Stores `value` as if the user had typed it (a choice from a list).
    void writeValue(const QString& value);
    // While the user types, the edit shows what was typed even where the
    // field holds it cut to the column (a name typed to pick a code); once
    // the edit is left it shows what the field holds. Without it the typed
    // text stays only while the field holds it in its column's form
    // ("11.222.333/0001-81" for 11222333000181).
    void setKeepsTypedText(bool keeps) { m_keepsTypedText = keeps; }

private:
    void refresh();
    void userTyped(const QString& text);

    FieldLink* m_link;
    bool m_keepsTypedText = false;
};

// A label showing a field of the current row.
class DBText : public QLabel
{
    Q_OBJECT
public:
    DBText(DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

private:
    FieldLink* m_link;
};
