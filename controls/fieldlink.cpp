#include "controls/fieldlink.h"

#include "checks/valueforms.h"
#include "controls/guard.h"
#include "data/recordset.h"

#include <QScopedValueRollback>

FieldLink::FieldLink(DataSource* source, const QString& fieldName, QObject* parent)
    : QObject(parent), m_set(source->DataSet()), m_field(&m_set->FieldByName(fieldName))
{
    connect(m_set, &RecordSet::rowsReset, this, &FieldLink::changed);
    connect(m_set, &RecordSet::currentRowChanged, this, &FieldLink::changed);
    connect(m_set, &RecordSet::stateChanged, this, &FieldLink::changed);
    connect(m_set, &RecordSet::rowChanged, this, [this](int row) {
        if (row == m_set->RecNo())
            emit changed();
    });
}

QString FieldLink::text() const
{
    return m_set->Active() ? m_field->AsString() : QString();
}

bool FieldLink::write(const QString& value)
{
    bool changed = false;
    guarded([&] {
        const QScopedValueRollback<bool> writing(m_writing, true);
        if (m_set->State() == dsBrowse)
            m_set->Edit();
        const QString before = m_field->AsString();
        m_field->SetAsString(storedForm(*m_field, value));
        changed = m_field->AsString() != before;
    });
    return changed;
}
