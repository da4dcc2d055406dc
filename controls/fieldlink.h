#pragma once

#include <QObject>
#include <QString>

class DataSource;
class Field;
class RecordSet;

// Binds a control to one field of a record set's current row: tells it when
// the row, the state or the value changes, and writes what the user chose.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    FieldLink(DataSource* source, const QString& fieldName, QObject* parent);
    RecordSet* dataSet() const { return m_set; }
    Field* field() const { return m_field; }
    // The field's value; "" while the record set is closed.
    QString text() const;

    // Stores what the user typed or chose, in the form its column keeps
    // (storedForm, data/recordset.h), putting a record set in browse state
    // into edit state first. It runs through the handler guard: a
    // refused write is shown and the field keeps its value. True when the
    // field's value changed.
    bool write(const QString& value);
    // While write() runs: the change a control is told of is its own.
    bool writing() const { return m_writing; }

signals:
    void changed();

private:
    RecordSet* m_set;
    Field* m_field;
    bool m_writing = false;
};
