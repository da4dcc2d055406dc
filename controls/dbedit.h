#pragma once

#include "controls/fieldlink.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

class DataSource;
class Field;

// Limits what can be typed into `edit` to the size of text column `field`.
// The column counts characters, the edit UTF-16 units: the edit leaves room
// for characters outside the Basic Multilingual Plane (emoji), which take
// two units each, and the field cuts what is typed to the column's size
// without ever splitting one of them.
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

    // What is stored of a typed text; by default the text itself.
    void setWriteFilter(std::function<QString(const QString& typed)> filter)
    {
        m_filter = std::move(filter);
    }
    // Stores `value` as if the user had typed it (a choice from a list).
    void writeValue(const QString& value);
    // While the user types, the edit shows what was typed even where the
    // field holds it cut to the column (a name typed to pick a code); once
    // the edit is left it shows what the field holds.
    void setKeepsTypedText(bool keeps) { m_keepsTypedText = keeps; }

private:
    void refresh();
    void userTyped(const QString& text);

    FieldLink* m_link;
    std::function<QString(const QString&)> m_filter;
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
