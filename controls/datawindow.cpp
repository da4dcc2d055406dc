#include "controls/datawindow.h"

#include "checks/valueforms.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "data/recordset.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStringListModel>
#include <QStyle>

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
    : QDialog(parent), grDados(fieldGroup(this)), fieldArea(new QScrollArea(this)),
      hintText(new QLabel(this)), hintMark(new QLabel(this)), m_source(source), m_rows(grDados)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(modalWindowFlags());
    setModal(true);
    connect(this, &QDialog::finished, this, guard([this] { FormClose(); }));

    fieldArea->setObjectName(QStringLiteral("fieldArea"));
    fieldArea->setFrameShape(QFrame::NoFrame);
    fieldArea->setWidgetResizable(true);
    fieldArea->setFocusPolicy(Qt::NoFocus);

    hintMark->setObjectName(QStringLiteral("hintMark"));
    hintMark->setPixmap(Icons::hint().pixmap(16, 16));
    QSizePolicy keep = hintMark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    hintMark->setSizePolicy(keep);
    hintMark->hide();
    hintText->setObjectName(QStringLiteral("hintText"));
    hintText->setTextFormat(Qt::PlainText);
    hintText->setWordWrap(true);
    hintText->setMinimumWidth(fontMetrics().averageCharWidth() * 12);
    hintText->setAccessibleName(QStringLiteral("Dica"));
    // Reached by F1 only, never by Tab.
    hintText->setFocusPolicy(Qt::ClickFocus);
    hintText->installEventFilter(this);

    auto* read = new QShortcut(QKeySequence(Qt::Key_F1), this);
    read->setContext(Qt::WidgetWithChildrenShortcut);
    connect(read, &QShortcut::activated, this, guard([this] { readHint(); }));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now == hintText || now->window() != this)
            return;
        // The whole field, not only its cursor, comes into sight.
        if (fieldArea->isAncestorOf(now)) {
            const QPoint centre = now->mapTo(grDados, now->rect().center());
            fieldArea->ensureVisible(centre.x(), centre.y(), now->width() / 2 + 8,
                                     now->height() / 2 + 8);
        }
        showHintOf(now);
    });
}

void DataWindow::showHintOf(QWidget* control)
{
    // The editor inside an editable list stands for the list.
    if (auto* list = qobject_cast<QComboBox*>(control->parentWidget()))
        control = list;
    m_hintOf = control;
    m_refusalShown = false;
    const QString hint = control->accessibleDescription();
    hintText->setText(hint);
    hintText->setAccessibleName(hint.isEmpty() ? QStringLiteral("Dica")
                                               : QStringLiteral("Dica: ") + hint);
    hintMark->setVisible(!control->property("hintReason").toString().isEmpty());
}

void DataWindow::showRefused(QWidget* control, const Field& field)
{
    QApplication::beep();
    m_hintOf = control;
    m_refusalShown = true;
    // Named as its label names it.
    const QString name =
        control->accessibleName().isEmpty() ? field.DisplayLabel() : control->accessibleName();
    // The punctuation of a CNPJ, a CEP or a telephone is not kept: what is
    // counted is not what the field shows.
    const QString counted = valueFormOf(field.FieldName()) == ValueForm::AsTyped ||
                                    valueFormOf(field.FieldName()) == ValueForm::Secret
                                ? QString()
                                : QStringLiteral(" sem a pontuação");
    const QString said =
        QStringLiteral("%1 cabe em %2 caracteres%3: o que passaria disso não entrou.")
            .arg(name)
            .arg(field.Size())
            .arg(counted);
    hintText->setText(said);
    hintText->setAccessibleName(QStringLiteral("Dica: ") + said);
    hintMark->setVisible(true);
}

void DataWindow::readHint()
{
    QWidget* control = focusWidget();
    // Pressed again on the hint: back to the field.
    if (control == hintText) {
        if (m_hintOf)
            m_hintOf->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The reason a keystroke was just refused stays to be read.
    QWidget* shown = control;
    if (auto* list = control ? qobject_cast<QComboBox*>(control->parentWidget()) : nullptr)
        shown = list;
    if (control && !(m_refusalShown && shown == m_hintOf))
        showHintOf(control);
    if (hintText->text().isEmpty())
        hintText->setAccessibleName(QStringLiteral("Dica: este campo não tem dica."));
    // A screen reader reads the control that takes the focus: the hint,
    // by its name. (Qt 6.4 has no announcement of its own.)
    hintText->setFocus(Qt::ShortcutFocusReason);
}

bool DataWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hintText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (m_hintOf)
                m_hintOf->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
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

DBEdit* DataWindow::edit(const char* column, const char* name, bool readOnly,
                         WindowParts::Content content)
{
    auto* e = new DBEdit(m_source, QString::fromLatin1(column), grDados);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    WindowParts::showWhole(e, content, e->field()->Size());
    saysWhyRefused(e, e, *e->field());
    return e;
}

void DataWindow::saysWhyRefused(QLineEdit* editor, QWidget* control, const Field& field)
{
    connect(editor, &QLineEdit::inputRejected, this, [this, editor, control, &field] {
        // Only the column's own limit: a picker's field takes names longer
        // than its code, and says nothing of them.
        if (editor->validator())
            showRefused(control, field);
    });
    // After a refusal, the next change brings the field's own hint back.
    connect(editor, &QLineEdit::textEdited, this, [this, control] {
        if (m_hintOf == control && m_refusalShown)
            showHintOf(control);
    });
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
    if (c->lineEdit())
        saysWhyRefused(c->lineEdit(), c, *c->field());
    return c;
}

QWidget* DataWindow::hintFor(DBEdit* field, Check check, Check describe)
{
    auto* box = new QWidget(grDados);
    box->setObjectName(field->objectName() + QStringLiteral("Hint"));
    box->setProperty("takesRoom", bool(describe));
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
        // A long name wraps; it never takes the field's room.
        note->setWordWrap(true);
        note->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
        layout->addWidget(note, 1);
    }
    const auto update = [=, this](const QString& value) {
        const QString reason = check(value);
        mark->setVisible(!reason.isEmpty());
        mark->setToolTip(reason);
        mark->setAccessibleName(reason);
        QStringList description;
        if (!reason.isEmpty())
            description << reason;
        if (note) {
            note->setText(describe(value));
            if (!note->text().isEmpty())
                description << note->text();
        }
        field->setProperty("hintReason", reason);
        field->setAccessibleDescription(description.join(QLatin1Char('\n')));
        if (m_hintOf == field)
            showHintOf(field);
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
    fieldArea->setWidget(grDados);
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(hintMark, 0, Qt::AlignTop);
    statusLayout->addWidget(hintText, 1);
    WindowParts::addDataButtons(this, fieldArea, status, btnCancelar, btnGravar);
    WindowParts::chainTabOrder(fields);
    WindowParts::chainTabOrder({*(fields.end() - 1), btnGravar, btnCancelar});
    // Virtual: a window's own "Gravar" checks first.
    connect(btnGravar, &QPushButton::clicked, this, guard([this] { btnGravarClick(); }));
    connect(btnCancelar, &QPushButton::clicked, this, guard([this] { btnCancelarClick(); }));
    m_width = width;
    const QSize wanted = wantedSize();
    setMinimumSize(std::min(wanted.width(), 360), buttonsHeight() + 160);
    resize(wanted);
}

int DataWindow::buttonsHeight() const
{
    // Room for two lines of hint.
    return std::max(btnGravar->minimumHeight(), 2 * hintText->fontMetrics().lineSpacing());
}

QSize DataWindow::wantedSize() const
{
    // As wide as asked, or as the fields need; as tall as the fields at
    // that width.
    const QMargins margins = layout()->contentsMargins();
    const int fieldsWidth =
        std::max(m_width - margins.left() - margins.right(), grDados->minimumSizeHint().width());
    const int fieldsHeight =
        grDados->hasHeightForWidth()
            ? std::max(grDados->heightForWidth(fieldsWidth), grDados->minimumSizeHint().height())
            : grDados->sizeHint().height();
    return QSize(fieldsWidth + margins.left() + margins.right(),
                 fieldsHeight + layout()->spacing() + buttonsHeight() + margins.top() +
                     margins.bottom());
}

void DataWindow::fitToScreen()
{
    // Measured again now that the style has polished every control.
    QSize wanted = wantedSize();
    // Room for the scroll bar whether the fields scroll or not (a window
    // manager's border may take a few pixels more than measured): they never
    // scroll sideways.
    wanted.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) +
                       2 * fieldArea->frameWidth();
    // At 125 % and 150 % the window's size is rounded to whole device
    // pixels, which may take one of ours.
    wanted.rwidth() += 2;
    WindowParts::fitToWorkArea(this, wanted);
}

void DataWindow::showEvent(QShowEvent* event)
{
    // QDialog centres it over its parent first.
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    fitToScreen();
    guarded([this] { FormShow(); });
}
