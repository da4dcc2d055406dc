#include "history/historywindow.h"

#include "controls/dbgrid.h"
#include "controls/dialogs.h"
#include "controls/findbar.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "controls/windowparts.h"
#include "data/recordset.h"
#include "data/untDM.h"
#include "platform/operationlog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A time of the log as people read it, in either SQL dialect. (Named as
// its column, it hides it from an unqualified "order by".)
QString shownTimeSql(const char* column)
{
    const QString c = QLatin1String(column);
    const auto two = [&](const char* part) {
        return QStringLiteral("lpad(extract(%1 from %2), 2, '0')").arg(QLatin1String(part), c);
    };
    return two("day") + QStringLiteral(" || '/' || ") + two("month") +
           QStringLiteral(" || '/' || extract(year from %1) || ' ' || ").arg(c) + two("hour") +
           QStringLiteral(" || ':' || ") + two("minute") +
           QStringLiteral(" || ':' || lpad(cast(floor(extract(second from %1)) as integer), 2, "
                          "'0')")
               .arg(c);
}

const std::vector<FieldDef>& shownColumns()
{
    static const std::vector<FieldDef> columns = {
        {QStringLiteral("BOPCODIGO"), ColumnKind::Integer, 0, false, QStringLiteral("Nº")},
        {QStringLiteral("BOPENVIADO"), ColumnKind::Text, 19, false, QStringLiteral("Enviado em")},
        {QStringLiteral("BOPOPERACAO"), ColumnKind::Text, 24, false, QStringLiteral("Operação")},
        {QStringLiteral("BOPSITUACAO"), ColumnKind::Text, 12, false, QStringLiteral("Situação")},
        {QStringLiteral("BOPREGISTRO"), ColumnKind::Text, 40, false, QStringLiteral("Registro")},
        {QStringLiteral("BOPUSUARIO"), ColumnKind::Text, 16, false, QStringLiteral("Usuário")},
        {QStringLiteral("BOPESTACAO"), ColumnKind::Text, 16, false, QStringLiteral("Estação")},
        {QStringLiteral("BOPIDPLATAFORMA"), ColumnKind::Text, 12, false,
         QStringLiteral("ID na plataforma")},
    };
    return columns;
}

QString detailOf(const LoggedOperation& o)
{
    QStringList lines;
    lines << QStringLiteral("Operação nº %1: %2%3")
                 .arg(QString::number(o.id), o.operation,
                      o.method.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(o.method));
    lines << QStringLiteral("Registro: ") + o.record;
    lines << QStringLiteral("Pedida por %1, na estação %2, em %3")
                 .arg(o.user, o.workstation, shownLogTime(o.sentAt));
    lines << QStringLiteral("Situação: ") + o.state;
    if (!o.answeredAt.isEmpty())
        lines << QStringLiteral("Respondida em ") + shownLogTime(o.answeredAt);
    if (!o.storedAt.isEmpty())
        lines << QStringLiteral("Gravada no registro em ") + shownLogTime(o.storedAt);
    if (!o.platformId.isEmpty())
        lines << QStringLiteral("ID na plataforma: ") + o.platformId;
    if (!o.note.isEmpty())
        lines << QStringLiteral("Observação: ") + o.note;
    lines << QString() << QStringLiteral("Enviado (sem chaves, tokens e senhas):") << o.request;
    lines << QString() << QStringLiteral("Resposta:")
          << (o.answer.isEmpty() ? QStringLiteral("(nenhuma até agora)") : o.answer);
    return lines.join(QLatin1Char('\n'));
}

QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

HistoryWindow::HistoryWindow(QWidget* parent, Tdm& dm) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Histórico da Plataforma"));
    build(true);
}

HistoryWindow::HistoryWindow(QWidget* parent, Tdm& dm, const QString& table, qint64 key,
                             const QString& recordName)
    : QDialog(parent), m_dm(dm), m_table(table), m_key(key)
{
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Histórico - ") + recordName);
    build(false);
}

HistoryWindow::~HistoryWindow()
{
    // Hidden by QDialog's destructor, a filter losing the focus would read
    // the rows again after they are gone.
    for (QObject* filter :
         std::initializer_list<QObject*>{cbSituacao, edtUsuario, edtEstacao, dtDe, dtAte})
        if (filter)
            disconnect(filter, nullptr, this, nullptr);
}

void HistoryWindow::build(bool filters)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    m_rows = std::make_unique<RecordSet>(&m_dm.BcoDados, QStringLiteral("qrBoletoOperacao"));
    m_rows->SetFieldDefs(shownColumns());
    m_source = new DataSource(m_rows.get(), QStringLiteral("dsBoletoOperacao"), this);

    auto* layout = new QVBoxLayout(this);
    if (filters) {
        auto* row = new QHBoxLayout;
        cbSituacao = new QComboBox(this);
        cbSituacao->setObjectName(QStringLiteral("cbSituacao"));
        cbSituacao->setAccessibleName(QStringLiteral("Situação"));
        cbSituacao->addItem(QStringLiteral("Todas"));
        cbSituacao->addItem(QStringLiteral("Sem resultado gravado"));
        for (const QString& state :
             {OperationState::sent(), OperationState::noAnswer(), OperationState::accepted(),
              OperationState::stored(), OperationState::refused(), OperationState::notSent(),
              OperationState::settled()})
            cbSituacao->addItem(state, state);
        cbSituacao->setItemData(1, QStringLiteral("open"));
        edtUsuario = new QLineEdit(this);
        edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
        edtUsuario->setAccessibleName(QStringLiteral("Usuário"));
        edtUsuario->setMaxLength(30);
        edtEstacao = new QLineEdit(this);
        edtEstacao->setObjectName(QStringLiteral("edtEstacao"));
        edtEstacao->setAccessibleName(QStringLiteral("Estação"));
        edtEstacao->setMaxLength(100);
        dtDe = new QDateEdit(QDate::currentDate().addDays(-30), this);
        dtDe->setObjectName(QStringLiteral("dtDe"));
        dtDe->setAccessibleName(QStringLiteral("Enviadas desde"));
        dtAte = new QDateEdit(QDate::currentDate(), this);
        dtAte->setObjectName(QStringLiteral("dtAte"));
        dtAte->setAccessibleName(QStringLiteral("Enviadas até"));
        for (QDateEdit* d : {dtDe, dtAte}) {
            d->setCalendarPopup(true);
            d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        }
        row->addWidget(buddyLabel(QStringLiteral("&Situação:"), cbSituacao, this));
        row->addWidget(cbSituacao);
        row->addWidget(buddyLabel(QStringLiteral("&Usuário:"), edtUsuario, this));
        row->addWidget(edtUsuario, 1);
        row->addWidget(buddyLabel(QStringLiteral("&Estação:"), edtEstacao, this));
        row->addWidget(edtEstacao, 1);
        row->addWidget(buddyLabel(QStringLiteral("&De:"), dtDe, this));
        row->addWidget(dtDe);
        row->addWidget(buddyLabel(QStringLiteral("A&té:"), dtAte, this));
        row->addWidget(dtAte);
        layout->addLayout(row);
        const auto again = guard([this] { refresh(); });
        connect(cbSituacao, &QComboBox::currentIndexChanged, this, again);
        connect(edtUsuario, &QLineEdit::editingFinished, this, again);
        connect(edtEstacao, &QLineEdit::editingFinished, this, again);
        connect(dtDe, &QDateEdit::editingFinished, this, again);
        connect(dtAte, &QDateEdit::editingFinished, this, again);
    }

    grid = new DBGrid(m_source,
                      {QStringLiteral("BOPCODIGO"), QStringLiteral("BOPENVIADO"),
                       QStringLiteral("BOPOPERACAO"), QStringLiteral("BOPSITUACAO"),
                       QStringLiteral("BOPREGISTRO"), QStringLiteral("BOPUSUARIO"),
                       QStringLiteral("BOPESTACAO"), QStringLiteral("BOPIDPLATAFORMA")},
                      this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setAccessibleName(QStringLiteral("Operações"));
    grid->setReadOnly(true);
    grid->setTabKeyNavigation(false);
    findBar = new FindBar(grid, this);
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setTextFormat(Qt::PlainText);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(findBar, 1);
    findRow->addWidget(findBar->status());
    findRow->addWidget(lblTotal);
    layout->addLayout(findRow);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        findBar->setFocus(Qt::ShortcutFocusReason);
        findBar->selectAll();
    });

    txtDetalhe = new QPlainTextEdit(this);
    txtDetalhe->setObjectName(QStringLiteral("txtDetalhe"));
    txtDetalhe->setAccessibleName(QStringLiteral("Detalhes da operação"));
    txtDetalhe->setReadOnly(true);
    txtDetalhe->setTabChangesFocus(true);
    txtDetalhe->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid);
    split->addWidget(txtDetalhe);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    btnResolver = new QPushButton(QStringLiteral("Marcar como &Resolvida"), this);
    btnResolver->setObjectName(QStringLiteral("btnResolver"));
    btnResolver->setAccessibleDescription(
        QStringLiteral("Depois de conferir no painel da plataforma: a operação deixa de impedir "
                       "um novo registro."));
    btnCopiar = new QPushButton(QStringLiteral("&Copiar"), this);
    btnCopiar->setObjectName(QStringLiteral("btnCopiar"));
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    for (QPushButton* b : {btnResolver, btnCopiar, btnFechar})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnResolver);
    buttons->addWidget(btnCopiar);
    buttons->addStretch(1);
    buttons->addWidget(btnFechar);
    layout->addLayout(buttons);

    connect(btnResolver, &QPushButton::clicked, this, guard([this] { settleCurrent(); }));
    connect(btnCopiar, &QPushButton::clicked, this,
            guard([this] { QGuiApplication::clipboard()->setText(txtDetalhe->toPlainText()); }));
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_rows.get(), &RecordSet::currentRowChanged, this, guard([this] { showCurrent(); }));

    if (filters)
        setTabOrder(dtAte, findBar);
    setTabOrder(findBar, grid);
    setTabOrder(grid, txtDetalhe);
    setTabOrder(txtDetalhe, btnResolver);

    WindowParts::fitToWorkArea(this, QSize(980, 620));
    refresh();
    grid->setFocus();
}

void HistoryWindow::refresh()
{
    const qint64 keep = currentId();
    QStringList where;
    std::vector<std::pair<QString, QString>> params;
    if (!m_table.isEmpty()) {
        where << QStringLiteral("BOPTABELA = :xTabela") << QStringLiteral("BOPCHAVE = :xChave");
        params.emplace_back(QStringLiteral("xTabela"), m_table);
    } else {
        const QString state = cbSituacao->currentData().toString();
        if (state == QLatin1String("open"))
            where << QStringLiteral("BOPSITUACAO in ") + OperationState::openSql();
        else if (!state.isEmpty()) {
            where << QStringLiteral("BOPSITUACAO = :xSituacao");
            params.emplace_back(QStringLiteral("xSituacao"), state);
        }
        if (!edtUsuario->text().trimmed().isEmpty()) {
            where << QStringLiteral("BOPUSUARIO containing :xUsuario");
            params.emplace_back(QStringLiteral("xUsuario"), edtUsuario->text().trimmed());
        }
        if (!edtEstacao->text().trimmed().isEmpty()) {
            where << QStringLiteral("BOPESTACAO containing :xEstacao");
            params.emplace_back(QStringLiteral("xEstacao"), edtEstacao->text().trimmed());
        }
        // Dates given the other way round mean the same days.
        const QDate from = std::min(dtDe->date(), dtAte->date());
        const QDate to = std::max(dtDe->date(), dtAte->date());
        where << QStringLiteral("BOPENVIADO >= :xDe") << QStringLiteral("BOPENVIADO < :xAte");
        params.emplace_back(QStringLiteral("xDe"), from.toString(Qt::ISODate));
        params.emplace_back(QStringLiteral("xAte"), to.addDays(1).toString(Qt::ISODate));
    }
    m_rows->Close();
    m_rows->SetSQL(QStringLiteral("select first %1 BOPCODIGO, %2 as BOPENVIADO, BOPOPERACAO, "
                                  "BOPSITUACAO, BOPREGISTRO, BOPUSUARIO, BOPESTACAO, "
                                  "BOPIDPLATAFORMA from BoletoOperacao o where %3 order by %4")
                       .arg(QString::number(maxRows), shownTimeSql("BOPENVIADO"),
                            where.join(QStringLiteral(" and ")),
                            // A record's few rows are sorted; the whole log is
                            // walked newest first along the time's index.
                            m_table.isEmpty() ? QStringLiteral("o.BOPENVIADO desc")
                                              : QStringLiteral("o.BOPENVIADO desc, "
                                                               "o.BOPCODIGO desc")));
    for (const auto& [name, value] : params)
        m_rows->ParamByName(name).SetAsString(value);
    if (!m_table.isEmpty())
        m_rows->ParamByName(QStringLiteral("xChave")).SetAsInteger(m_key);
    m_rows->Open();
    if (keep > 0)
        m_rows->Locate(QStringLiteral("BOPCODIGO"), QString::number(keep));
    const int count = m_rows->RecordCount();
    lblTotal->setText(count >= maxRows ? QStringLiteral("as %1 mais recentes").arg(maxRows)
                                       : (count == 1 ? QStringLiteral("1 operação")
                                                     : QStringLiteral("%1 operações").arg(count)));
    showCurrent();
}

qint64 HistoryWindow::currentId() const
{
    if (!m_rows->Active() || m_rows->RecNo() < 0)
        return 0;
    return m_rows->Fields(0).AsInteger();
}

void HistoryWindow::showCurrent()
{
    const qint64 id = currentId();
    if (id == 0) {
        txtDetalhe->setPlainText(m_table.isEmpty()
                                     ? QStringLiteral("Nenhuma operação com estes filtros.")
                                     : QStringLiteral("Nenhuma operação deste registro foi "
                                                      "enviada à plataforma."));
        btnResolver->setEnabled(false);
        return;
    }
    const LoggedOperation o = OperationLog(m_dm.BcoDados).row(id);
    txtDetalhe->setPlainText(detailOf(o));
    btnResolver->setEnabled(OperationState::isOpen(o.state));
}

void HistoryWindow::settleCurrent()
{
    const qint64 id = currentId();
    if (id == 0)
        return;
    OperationLog log(m_dm.BcoDados);
    const LoggedOperation o = log.row(id);
    if (!OperationState::isOpen(o.state)) {
        refresh();
        return;
    }
    // An accepted one is known to be on the platform: sent again, the
    // record would be registered twice.
    const QString question =
        o.state == OperationState::accepted()
            ? QStringLiteral("A plataforma já aceitou a operação nº %1 (%2 de %3, %4; ID na "
                             "plataforma: %5). O resultado ficou guardado na estação %6 e é "
                             "gravado no registro quando o programa for aberto lá.\r\r"
                             "Marcada como resolvida, ela deixa de impedir que o registro seja "
                             "enviado de novo, e a plataforma o teria duas vezes. Marque somente "
                             "se o resultado já estiver no registro ou não puder mais ser "
                             "gravado. Marcar?")
                  .arg(QString::number(id), o.operation, o.record, shownLogTime(o.sentAt),
                       o.platformId, o.workstation)
            : QStringLiteral("A operação nº %1 (%2 de %3, %4) está \"%5\": não se sabe se o "
                             "resultado está no registro. Confira no painel da plataforma antes. "
                             "Marcada como resolvida, ela deixa de impedir que o registro seja "
                             "enviado de novo. Marcar?")
                  .arg(QString::number(id), o.operation, o.record, shownLogTime(o.sentAt), o.state);
    if (!dialogs().question(QStringLiteral("Marcar como Resolvida"), question))
        return;
    if (!log.settle(id, loggedUser(m_dm), OperationLog::workstationName()))
        dialogs().notice(QStringLiteral("A operação nº %1 já não estava em aberto; nada foi "
                                        "marcado.")
                             .arg(id));
    refresh();
}

QToolButton* historyButton(QWidget* parent)
{
    return WindowParts::toolButton(parent, QStringLiteral("btnHistorico"),
                                   QStringLiteral("&Histórico"),
                                   QStringLiteral("O que foi pedido à plataforma para o registro "
                                                  "selecionado, por quem e com que resposta"),
                                   Icons::history());
}

void showHistoryOf(QWidget* parent, Tdm& dm, RecordSet* set, const QString& table,
                   const QString& recordName)
{
    if (!set->Active() || set->RecNo() < 0 || set->Fields(0).IsNull()) {
        dialogs().notice(QStringLiteral("Selecione um registro para ver o seu histórico."));
        return;
    }
    const qint64 key = set->Fields(0).AsInteger();
    HistoryWindow window(parent, dm, table, key,
                         QStringLiteral("%1 %2").arg(recordName, QString::number(key)));
    window.exec();
}
