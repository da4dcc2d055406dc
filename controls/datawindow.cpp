#include "controls/datawindow.h"

#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/guard.h"
#include "data/recordset.h"

#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>

Qt::WindowFlags modalWindowFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

namespace {
QGroupBox* fieldGroup(QWidget* parent)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(QStringLiteral("grDados"));
    return group;
}
} // namespace

DataWindow::DataWindow(QWidget* parent, const QString& name, const QString& caption,
                       DataSource* source)
    : QDialog(parent), grDados(fieldGroup(this)), m_source(source), m_rows(grDados)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(modalWindowFlags());
    setModal(true);
    connect(this, &QDialog::finished, this, guard([this] { FormClose(); }));
}

RecordSet* DataWindow::record() const
{
    return m_source->DataSet();
}

void DataWindow::FormClose()
{
    if (record()->State() != dsBrowse)
        record()->Cancel();
}

void DataWindow::btnGravarClick()
{
    record()->Post();
    close();
}

void DataWindow::btnCancelarClick()
{
    close();
}

DBText* DataWindow::keyText(const char* column)
{
    auto* text = new DBText(m_source, QString::fromLatin1(column), grDados);
    text->setObjectName(QStringLiteral("dbCodigo"));
    WindowParts::styleKeyText(text);
    return text;
}

DBEdit* DataWindow::edit(const char* column, const char* name, bool readOnly)
{
    auto* e = new DBEdit(m_source, QString::fromLatin1(column), grDados);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
}

DBCheckBox* DataWindow::checkBox(const char* column, const char* name, const QString& caption)
{
    auto* c = new DBCheckBox(m_source, QString::fromLatin1(column), caption, grDados);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

DBComboBox* DataWindow::comboBox(const char* column, const char* name, DBComboBox::Style style)
{
    auto* c = new DBComboBox(m_source, QString::fromLatin1(column), style, grDados);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void DataWindow::finish(int width, std::initializer_list<QWidget*> fields)
{
    WindowParts::addDataButtons(this, grDados, btnCancelar, btnGravar);
    WindowParts::chainTabOrder(fields);
    WindowParts::chainTabOrder({*(fields.end() - 1), btnGravar, btnCancelar});
    // Virtual: a window's own "Gravar" checks first.
    connect(btnGravar, &QPushButton::clicked, this, guard([this] { btnGravarClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, guard([this] { btnCancelarClick(); }));
    resize(width, sizeHint().height());
    setFixedSize(size());
}

void DataWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}
