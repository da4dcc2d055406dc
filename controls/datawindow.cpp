#include "controls/datawindow.h"

#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "data/recordset.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStringListModel>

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

QWidget* DataWindow::hintFor(DBEdit* field, Check check, Check describe)
{
    auto* box = new QWidget(grDados);
    box->setObjectName(field->objectName() + QStringLiteral("Hint"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* mark = new QLabel(box);
    mark->setObjectName(field->objectName() + QStringLiteral("Mark"));
    mark->setPixmap(Icons::hint().pixmap(16, 16));
    QSizePolicy keep = mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true); // the row does not jump
    mark->setSizePolicy(keep);
    layout->addWidget(mark);
    QLabel* note = nullptr;
    if (describe) {
        note = new QLabel(box);
        note->setObjectName(field->objectName() + QStringLiteral("Note"));
        note->setTextFormat(Qt::PlainText);
        note->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 14);
        layout->addWidget(note);
    }
    const auto update = [=](const QString& value) {
        const QString reason = check(value);
        mark->setVisible(!reason.isEmpty());
        mark->setToolTip(reason);
        mark->setAccessibleName(reason);
        field->setAccessibleDescription(reason);
        if (note)
            note->setText(describe(value));
    };
    connect(field, &QLineEdit::textChanged, box, update);
    update(field->text());
    return box;
}

void DataWindow::addPicker(DBEdit* field, std::function<QStringList(const QString&)> offers,
                           std::function<QString(const QString&)> valueOf, int typedLength)
{
    // A name is typed where the code goes: the column's limit gives way to
    // `typedLength`.
    field->setValidator(nullptr);
    field->setMaxLength(typedLength);
    field->setKeepsTypedText(true);
    auto* model = new QStringListModel(field);
    auto* completer = new QCompleter(model, field);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setMaxVisibleItems(12);
    field->setCompleter(completer);
    connect(field, &QLineEdit::textEdited, completer, [=](const QString& typed) {
        const QStringList list = offers(typed);
        model->setStringList(list);
        if (list.isEmpty())
            return;
        // The offers are longer than the code they fill in: the list is
        // as wide as its longest offer, not as the field (the line edit
        // itself also opens the list, at the field's width).
        int width = 0;
        const QFontMetrics metrics(completer->popup()->font());
        for (const QString& offer : list)
            width = std::max(width, metrics.horizontalAdvance(offer) + 40);
        completer->popup()->setMinimumWidth(width);
        completer->complete();
    });
    // After the completer has put the label into the field: the value goes
    // in its place.
    connect(
        completer, qOverload<const QString&>(&QCompleter::activated), field,
        [=](const QString& chosen) { guarded([&] { field->writeValue(valueOf(chosen)); }); },
        Qt::QueuedConnection);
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
