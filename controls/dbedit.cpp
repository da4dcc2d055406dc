#include "controls/dbedit.h"

#include "data/recordset.h"

void limitToColumn(QLineEdit* edit, const Field* field)
{
    if (field->DataType() == ColumnKind::Text && field->Size() > 0)
        edit->setMaxLength(2 * field->Size());
}

DBEdit::DBEdit(DataSource* source, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), m_link(new FieldLink(source, fieldName, this))
{
    setObjectName(fieldName);
    limitToColumn(this, field());
    connect(m_link, &FieldLink::changed, this, &DBEdit::refresh);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userTyped);
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::refresh);
    refresh();
}

void DBEdit::setReadOnly(bool readOnly)
{
    QLineEdit::setReadOnly(readOnly);
    QPalette p = palette();
    if (readOnly) {
        // The window-frame colour of Windows' default scheme.
        p.setColor(QPalette::Base, QColor(100, 100, 100));
        p.setColor(QPalette::Text, Qt::white);
    } else {
        p = QPalette();
    }
    setPalette(p);
    setFocusPolicy(Qt::StrongFocus);
}

void DBEdit::refresh()
{
    if (m_link->writing())
        return;
    const QString value = m_link->text();
    if (value != text())
        setText(value);
}

void DBEdit::userTyped(const QString& typed)
{
    m_link->write(m_filter ? m_filter(typed) : typed);
    // What the field holds now (a refused write leaves the old value).
    if (!m_keepsTypedText)
        refresh();
}

void DBEdit::writeValue(const QString& value)
{
    m_link->write(value);
    refresh();
}

DBText::DBText(DataSource* source, const QString& fieldName, QWidget* parent)
    : QLabel(parent), m_link(new FieldLink(source, fieldName, this))
{
    connect(m_link, &FieldLink::changed, this, [this] { setText(m_link->text()); });
    setText(m_link->text());
}
