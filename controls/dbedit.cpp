#include "controls/dbedit.h"

#include "checks/valueforms.h"
#include "data/recordset.h"

#include <QValidator>

namespace {

class ColumnValidator : public QValidator
{
public:
    ColumnValidator(const Field* field, QObject* parent) : QValidator(parent), m_field(field) {}
    State validate(QString& input, int&) const override
    {
        return fitsColumn(*m_field, input) ? Acceptable : Invalid;
    }

private:
    const Field* m_field;
};

} // namespace

void limitToColumn(QLineEdit* edit, const Field* field)
{
    if (field->DataType() == ColumnKind::Text && field->Size() > 0)
        edit->setValidator(new ColumnValidator(field, edit));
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
    m_link->write(typed);
    // What the field holds now, unless it is what was typed in its column's
    // form: the cursor stays where it is. A refused write leaves the old
    // value.
    if (!m_keepsTypedText && m_link->text() != storedForm(*field(), typed))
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
