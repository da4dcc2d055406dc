#include "platform/operation.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/recordset.h"
#include "data/untDM.h"
#include "platform/operationlog.h"
#include "platform/pendingresults.h"
#include "platform/requestbeneficiary.h"

namespace {

std::optional<QString> valueOf(const Field* field)
{
    return field->IsNull() ? std::nullopt : std::optional<QString>(field->AsString());
}

// The record for people: "Cedente 3 (CNPJ: 11222333000181)".
QString descriptionOf(const PlatformOperation& op)
{
    QStringList identity;
    for (const Field* f : op.locator)
        if (!f->AsString().isEmpty())
            identity << QStringLiteral("%1: %2").arg(f->DisplayLabel(), f->AsString());
    return QStringLiteral("%1 %2 (%3)")
        .arg(op.recordName, op.record->Fields(0).AsString(), identity.join(QStringLiteral(", ")));
}

// The platform's result for the record, as the workstation keeps it.
PendingResult resultOf(Tdm& dm, const PlatformOperation& op, const PlatformReply& reply,
                       const QString& database)
{
    RecordSet* record = op.record;
    const Field& key = record->Fields(0);
    PendingResult e;
    e.operation = op.name;
    e.table = op.table;
    e.keyColumn = key.FieldName();
    e.key = key.AsInteger();
    e.database = database;
    e.databaseName = dm.BcoDados.connectionString();
    for (const Field* f : op.locator)
        e.locator.emplace_back(f->FieldName(), valueOf(f));
    e.description = descriptionOf(op);
    for (const auto& [member, field] : op.replyMembers)
        if (reply.hasData(member))
            e.columns.push_back(
                {field->FieldName(), valueOf(field), field->fit(reply.dataText(member))});
    e.platformId = reply.dataText("id");
    e.successText = op.successText;
    e.reply = reply.failureText(); // the whole reply, credentials hidden
    e.time = QDateTime::currentDateTimeUtc();
    return e;
}

// Whether the entry was made for the record's current row: its identifying
// columns hold what was sent, or what the result gave them.
bool describesRecord(const PendingResult& entry, const RecordSet& record)
{
    for (const auto& [column, sent] : entry.locator) {
        const Field* field = record.FindField(column);
        if (!field)
            return false;
        const std::optional<QString> now = valueOf(field);
        bool same = now == sent;
        for (const PendingColumn& c : entry.columns)
            if (c.column.compare(column, Qt::CaseInsensitive) == 0)
                same = same || now == std::optional<QString>(c.after);
        if (!same)
            return false;
    }
    return true;
}

// Stores the result kept on this workstation for the current record, if
// there is one; true when it did. Nothing is sent for such a record.
bool storeKeptResultOf(Tdm& dm, UserNotices& notices, const PlatformOperation& op,
                       const QString& database, const std::vector<PendingResult>& entries)
{
    RecordSet* record = op.record;
    if (!record || !record->Active() || record->RecNo() < 0 || record->Fields(0).IsNull())
        return false;
    // An entry kept for a record whose key was given again to another one
    // after it was deleted is not this record's: it stays listed in
    // "Pendências da Plataforma" and this record is sent as any other.
    // This record deleted by another workstation is sent nothing.
    const qint64 key = record->Fields(0).AsInteger();
    std::optional<PendingResult> kept;
    for (const PendingResult& e : entries) {
        if (e.table.compare(op.table, Qt::CaseInsensitive) != 0 || e.key != key)
            continue;
        // Kept for a database the server names otherwise (another one, or
        // this one restored from a backup or moved), or without what tells
        // this record from another. When it describes this record, the
        // platform may have it already: nothing is sent, and the user
        // decides in "Pendências da Plataforma".
        if (e.database != database || e.confirmFirst) {
            if (describesRecord(e, *record) && e.database == database)
                stopWithNotice(notices,
                               QStringLiteral("A plataforma já tinha aceitado uma operação de um "
                                              "registro com esta chave (ID: %1), anotada pela "
                                              "versão anterior do programa sem o que identifica o "
                                              "registro. Nada foi enviado. Confira e decida em "
                                              "Sistema > Pendências da Plataforma.")
                                   .arg(e.platformId));
            if (describesRecord(e, *record))
                stopWithNotice(notices,
                               QStringLiteral("A plataforma já tinha aceitado uma operação deste "
                                              "registro (ID: %1), e o resultado foi guardado "
                                              "neste computador para o banco de dados %2. Nada "
                                              "foi enviado. Veja Sistema > Pendências da "
                                              "Plataforma.")
                                   .arg(e.platformId, e.databaseName));
            continue;
        }
        KeptResult result;
        try {
            result = storeKeptResult(dm, e);
        } catch (const Failure& error) {
            throw Failure(QStringLiteral("A plataforma já tinha aceitado esta operação (ID: %1), "
                                         "e o resultado guardado neste computador ainda não pôde "
                                         "ser gravado. Nada foi enviado de novo.\r")
                              .arg(e.platformId) +
                          error.message());
        }
        if (result == KeptResult::Gone && !describesRecord(e, *record))
            continue;
        if (result == KeptResult::Gone || result == KeptResult::Conflict) {
            stopWithNotice(notices,
                           QStringLiteral("A plataforma já tinha aceitado uma operação deste "
                                          "registro (ID: %1), e o resultado guardado neste "
                                          "computador não foi gravado: %2. Nada foi enviado. "
                                          "Veja Sistema > Pendências da Plataforma.")
                               .arg(e.platformId, keptReason(result)));
        }
        kept = e;
        break;
    }
    if (!kept)
        return false;
    // The copied values a failed post left pending are stored now.
    if (record->State() == dsEdit)
        record->Cancel();
    notices.notice(QStringLiteral("O resultado que a plataforma já tinha dado foi gravado agora; "
                                  "nada foi enviado de novo.\r\r") +
                   kept->successText + kept->platformId);
    return true;
}

// Firebird's codes for a table the database lacks, and for a statement the
// user has no right to run.
constexpr long tableUnknown = 335544580;
constexpr long noPermission = 335544352;

// What identifies the record in the log: its identifying columns as they
// are sent, one "COLUMN=value" a line.
QString identityOf(const PlatformOperation& op)
{
    QStringList lines;
    for (const Field* f : op.locator)
        lines << f->FieldName() + QLatin1Char('=') + (f->IsNull() ? QString() : f->AsString());
    return lines.join(QLatin1Char('\n'));
}

LoggedOperation logEntryOf(Tdm& dm, const PlatformOperation& op)
{
    LoggedOperation entry;
    entry.operation = op.name;
    entry.method = op.method;
    entry.table = op.table;
    entry.key = op.record->Fields(0).AsInteger();
    entry.record = descriptionOf(op);
    entry.identity = identityOf(op);
    entry.user = loggedUser(dm);
    entry.workstation = OperationLog::workstationName();
    // Keys, tokens and secrets are never written to the shared log.
    std::vector<RequestMember> shown = op.requestMembers;
    for (auto& [name, value] : shown)
        if (std::holds_alternative<QString>(value) && !std::get<QString>(value).isEmpty() &&
            isLoggedSecretMember(name.toStdString()))
            value = QStringLiteral("***");
    entry.request = RequestObject(shown).bodyText();
    return entry;
}

// A registration of the record that another try, on any workstation, may
// have made already stops this one before anything is sent. With `own`,
// the row this try has written: only the open rows written before it count.
void stopIfRegisteredBefore(UserNotices& notices, OperationLog& log, const PlatformOperation& op,
                            const LoggedOperation& entry, qint64 own = 0)
{
    std::vector<LoggedOperation> open =
        log.openRegistrations(entry.table, entry.key, entry.identity);
    if (own > 0)
        std::erase_if(open, [own](const LoggedOperation& o) { return o.id >= own; });
    if (open.empty())
        return;
    const LoggedOperation& last = open.front();
    const QString who = QStringLiteral("%1, na estação %2").arg(last.user, last.workstation);
    if (last.state == OperationState::accepted())
        stopWithNotice(
            notices,
            QStringLiteral("A plataforma já aceitou o registro deste %1 em %2 (ID: %3), pedido por "
                           "%4, mas o resultado ainda não foi gravado no registro. Ele está "
                           "guardado na estação %5 e é gravado quando o programa for aberto lá.\r\r"
                           "Nada foi enviado, para a plataforma não receber o mesmo registro duas "
                           "vezes. Veja a operação nº %6 em Histórico.")
                .arg(op.recordName, shownLogTime(last.answeredAt), last.platformId, who,
                     last.workstation, QString::number(last.id)));
    stopWithNotice(
        notices,
        QStringLiteral("Um pedido de registro deste %1 foi enviado à plataforma em %2, por %3, e "
                       "não se sabe se ela o recebeu (operação nº %4, \"%5\").\r\r"
                       "Nada foi enviado, para a plataforma não receber o mesmo registro duas "
                       "vezes. Se o programa ainda está aberto lá, aguarde a resposta. Senão, "
                       "confira no painel da plataforma se o registro foi feito e marque a "
                       "operação como resolvida em Histórico.")
            .arg(op.recordName, shownLogTime(last.sentAt), who, QString::number(last.id),
                 last.state));
}

// A log write that comes after the request: its failure is told, never
// raised over what the platform did.
QString tryToLog(const std::function<void()>& write)
{
    try {
        write();
        return {};
    } catch (const Failure& e) {
        return e.message();
    }
}

} // namespace

bool runPlatformOperation(Tdm& dm, UserNotices& notices, const PlatformOperation& operation)
{
    // What this workstation keeps for the record decides whether anything
    // is sent: when that cannot be known, nothing is.
    std::vector<PendingResult> kept;
    QString database;
    try {
        database = keptResultsDatabase(dm);
        kept = keptResults().entries();
    } catch (const DatabaseError&) {
        throw;
    } catch (const Failure& e) {
        throw Failure(e.message() + QStringLiteral("\r\rNada foi enviado à plataforma."));
    }
    if (storeKeptResultOf(dm, notices, operation, database, kept))
        return false;
    if (operation.checks)
        operation.checks();

    // Every request has its row in the database's log before it is sent;
    // a registration that another try may have made already is not sent.
    OperationLog log(dm.BcoDados);
    const LoggedOperation entry = logEntryOf(dm, operation);
    qint64 logRow = 0;
    try {
        if (operation.method == QLatin1String("POST"))
            stopIfRegisteredBefore(notices, log, operation, entry);
        logRow = log.begin(entry);
    } catch (const DatabaseError& e) {
        QString why = e.message();
        if (e.hasCode(tableUnknown))
            why = QStringLiteral("O banco de dados não tem a tabela BoletoOperacao, onde as "
                                 "operações são anotadas. O administrador a acrescenta rodando "
                                 "scripts/create-database (sem --new) neste banco de dados.");
        else if (e.hasCode(noPermission))
            why = QStringLiteral("O usuário %1 não tem permissão de gravar na tabela "
                                 "BoletoOperacao, onde as operações são anotadas. O administrador "
                                 "a dá rodando scripts/create-database de novo, ou com GRANT "
                                 "SELECT, INSERT, UPDATE.\r\r")
                      .arg(dm.BcoDados.User()) +
                  e.message();
        throw Failure(QStringLiteral("Nada foi enviado à plataforma: a operação não pôde ser "
                                     "anotada no registro de operações do banco de dados.\r\r") +
                      why);
    }
    // Another workstation may have found nothing open at the same moment
    // and written its row too: the earlier row sends, the later one stops.
    if (operation.method == QLatin1String("POST")) {
        try {
            stopIfRegisteredBefore(notices, log, operation, entry, logRow);
        } catch (const SilentAbort&) {
            tryToLog([&] {
                log.complete(logRow, OperationState::notSent(),
                             QStringLiteral("Não enviado: outra operação de registro do mesmo "
                                            "registro foi anotada antes."));
            });
            throw;
        } catch (const Failure& e) {
            tryToLog([&] { log.complete(logRow, OperationState::notSent(), e.message()); });
            throw Failure(QStringLiteral("Nada foi enviado à plataforma.\r\r") + e.message());
        }
    }

    const QString body = RequestObject(operation.requestMembers).bodyText();
    QByteArray replyBody;
    std::optional<RequestBeneficiary> beneficiary;
    try {
        if (operation.requestBeneficiary)
            beneficiary.emplace(dm, operation.requestBeneficiary());
    } catch (const Failure& e) {
        // Nothing has left the workstation yet.
        tryToLog([&] { log.complete(logRow, OperationState::notSent(), e.message()); });
        throw;
    }
    try {
        replyBody = dm.HttpRequest(body, operation.method, operation.url, platformTimeoutMs,
                                   platformContentType());
        beneficiary.reset();
    } catch (const RequestNotSent& e) {
        tryToLog([&] { log.complete(logRow, OperationState::notSent(), e.message()); });
        throw;
    } catch (const Failure& e) {
        // The row stays "Enviado" when this cannot be written either: both
        // say that nobody knows what the platform did.
        tryToLog([&] { log.complete(logRow, OperationState::noAnswer(), e.message()); });
        throw;
    }
    const PlatformReply reply(replyBody);

    if (!reply.isSuccess()) {
        QString text = reply.failureText();
        QString logged = reply.loggedText();
        // A platform message may quote what it was sent as plain text: a
        // credential sent stays hidden there too. Too short a value would
        // hide ordinary words, and is no secret worth the name anyway.
        for (const auto& [name, value] : operation.requestMembers) {
            const QString* sent = std::get_if<QString>(&value);
            if (sent && sent->size() >= 4 && isSecretMember(name.toStdString()))
                text.replace(*sent, QStringLiteral("***"));
            if (sent && sent->size() >= 4 && isLoggedSecretMember(name.toStdString()))
                logged.replace(*sent, QStringLiteral("***"));
        }
        const QString logError =
            tryToLog([&] { log.complete(logRow, OperationState::refused(), logged); });
        if (!logError.isEmpty())
            text += QStringLiteral("\r\r(A resposta não pôde ser anotada no registro de "
                                   "operações: %1)")
                        .arg(logError);
        notices.notice(text);
        return false;
    }

    // The platform has done its part: its result is kept on disk before the
    // record is touched, so that nothing it gave is lost and the record is
    // never sent twice.
    RecordSet* record = operation.record;
    PendingResult result = resultOf(dm, operation, reply, database);
    result.logRow = logRow;
    QString keptId, keepError;
    try {
        keptId = keptResults().add(result);
    } catch (const Failure& e) {
        keepError = e.message();
    }
    try {
        record->Edit();
        for (const PendingColumn& c : result.columns)
            record->FieldByName(c.column).SetAsString(c.after);
        record->Post();
    } catch (const Failure& e) {
        // While this is not written the row says "Enviado": the record is
        // not registered again from anywhere all the same.
        tryToLog([&] {
            log.complete(logRow, OperationState::accepted(), reply.loggedText(), result.platformId);
        });
        // The record keeps the copied values until it is posted or cancelled.
        QString text = QStringLiteral("A plataforma aceitou a operação (ID: %1), mas o resultado "
                                      "não pôde ser gravado no banco de dados agora:\r")
                           .arg(result.platformId) +
                       e.message() + QStringLiteral("\r\r");
        if (keepError.isEmpty())
            text += QStringLiteral("O resultado foi guardado neste computador e será gravado sem "
                                   "enviar nada de novo à plataforma: ao pressionar o botão outra "
                                   "vez, ao abrir esta janela ou ao entrar no sistema.");
        else
            text += QStringLiteral("Ele também não pôde ser guardado neste computador (%1). "
                                   "Anote o que a plataforma respondeu:\r%2")
                        .arg(keepError, keptResultText(result));
        throw Failure(text);
    }
    tryToLog([&] {
        log.complete(logRow, OperationState::stored(), reply.loggedText(), result.platformId);
    });
    if (!keptId.isEmpty()) {
        try {
            keptResults().remove(keptId);
        } catch (const Failure&) {
            // Kept a little longer: the next look finds the record holding it.
        }
    }
    notices.notice(operation.successText + result.platformId);
    return true;
}

std::vector<std::pair<const char*, Field*>> replyFields(const RecordSet& record,
                                                        const std::vector<ReplyColumn>& columns)
{
    std::vector<std::pair<const char*, Field*>> fields;
    fields.reserve(columns.size());
    for (const ReplyColumn& c : columns)
        fields.emplace_back(c.member, &record.FieldByName(QString::fromLatin1(c.column)));
    return fields;
}
