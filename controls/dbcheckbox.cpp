#include "controls/dbcheckbox.h"

#include "controls/fieldlink.h"
#include "data/recordset.h"

#include <QScopedValueRollback>

DBCheckBox::DBCheckBox(DataSource* source, const QString& fieldName, const QString& caption,
                       QWidget* parent)
    : QCheckBox(caption, parent), m_link(new FieldLink(source, fieldName, this))
{
    setObjectName(fieldName);
    connect(m_link, &FieldLink::changed, this, &DBCheckBox::refresh);
    connect(this, &QCheckBox::toggled, this, &DBCheckBox::userToggled);
    refresh();
}

Field* DBCheckBox::field() const
{
    return m_link->field();
}

void DBCheckBox::refresh()
{
    const QScopedValueRollback<bool> refreshing(m_refreshing, true);
    const bool checked = m_link->text() == checkedValue();
    if (isChecked() != checked)
        setChecked(checked);
}

void DBCheckBox::userToggled(bool checked)
{
    if (m_refreshing || m_link->writing())
        return;
    m_link->write(checked ? checkedValue() : uncheckedValue());
    // What the field holds now (a refused write leaves the old value).
    refresh();
}
