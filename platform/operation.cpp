#include "platform/operation.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/pendingresults.h"
#include "data/recordset.h"
#include "data/untDM.h"
#include "platform/requestbeneficiary.h"

namespace {

std::optional<QString> valueOf(const Field* field)
{
    return field->IsNull() ? std::nullopt : std::optional<QString>(field->AsString());
}

// The platform's result for the record, as the journal keeps it.
PendingResult resultOf(Tdm& dm, const PlatformOperation& op, const PlatformReply& reply)
{
    RecordSet* record = op.record;
    const Field& key = record->Fields(0);
    PendingResult e;
    e.operation = op.name;
    e.table = op.table;
    e.keyColumn = key.FieldName();
    e.key = key.AsInteger();
    e.database = dm.BcoDados.connectionString();
    QStringList identity;
    for (const Field* f : op.locator) {
        e.locator.emplace_back(f->FieldName(), valueOf(f));
        if (!f->AsString().isEmpty())
            identity << QStringLiteral("%1: %2").arg(f->DisplayLabel(), f->AsString());
    }
    e.description = QStringLiteral("%1 %2 (%3)")
                        .arg(op.recordName, key.AsString(), identity.join(QStringLiteral(", ")));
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

// Stores the result the journal keeps for the current record, if there is
// one; true when it did. Nothing is sent for such a record.
bool storeKeptResultOf(Tdm& dm, UserNotices& notices, const PlatformOperation& op)
{
    RecordSet* record = op.record;
    if (!record || !record->Active() || record->RecNo() < 0 || record->Fields(0).IsNull())
        return false;
    const std::optional<PendingResult> kept = dm.platformJournal.find(
        dm.BcoDados.connectionString(), op.table, record->Fields(0).AsInteger());
    if (!kept)
        return false;
    KeptResult result;
    try {
        result = storeKeptResult(dm, *kept);
    } catch (const Failure& e) {
        throw Failure(QStringLiteral("A plataforma já tinha aceitado esta operação (ID: %1), e o "
                                     "resultado guardado neste computador ainda não pôde ser "
                                     "gravado. Nada foi enviado de novo.\r")
                          .arg(kept->platformId) +
                      e.message());
    }
    if (result == KeptResult::Gone || result == KeptResult::Conflict) {
        stopWithNotice(notices,
                       QStringLiteral("A plataforma já tinha aceitado uma operação deste "
                                      "registro (ID: %1), e o resultado guardado neste "
                                      "computador não foi gravado: %2. Nada foi enviado. Veja "
                                      "Sistema > Pendências da Plataforma.")
                           .arg(kept->platformId, keptReason(result)));
    }
    // The copied values a failed post left pending are stored now.
    if (record->State() == dsEdit)
        record->Cancel();
    notices.notice(QStringLiteral("O resultado que a plataforma já tinha dado foi gravado agora; "
                                  "nada foi enviado de novo.\r\r") +
                   kept->successText + kept->platformId);
    return true;
}

} // namespace

bool runPlatformOperation(Tdm& dm, UserNotices& notices, const PlatformOperation& operation)
{
    if (storeKeptResultOf(dm, notices, operation))
        return false;
    if (operation.checks)
        operation.checks();

    const QString body = RequestObject(operation.requestMembers).bodyText();
    QByteArray replyBody;
    {
        std::optional<RequestBeneficiary> beneficiary;
        if (operation.requestBeneficiary)
            beneficiary.emplace(dm, operation.requestBeneficiary());
        replyBody = dm.HttpRequest(body, operation.method, operation.url, platformTimeoutMs,
                                   platformContentType());
    }
    const PlatformReply reply(replyBody);

    if (!reply.isSuccess()) {
        QString text = reply.failureText();
        // A platform message may quote what it was sent as plain text: a
        // credential sent stays hidden there too. Too short a value would
        // hide ordinary words, and is no secret worth the name anyway.
        for (const auto& [name, value] : operation.requestMembers) {
            const QString* sent = std::get_if<QString>(&value);
            if (sent && sent->size() >= 4 && isSecretMember(name.toStdString()))
                text.replace(*sent, QStringLiteral("***"));
        }
        notices.notice(text);
        return false;
    }

    // The platform has done its part: its result is kept on disk before the
    // record is touched, so that nothing it gave is lost and the record is
    // never sent twice.
    RecordSet* record = operation.record;
    const PendingResult result = resultOf(dm, operation, reply);
    QString journalId, journalError;
    try {
        journalId = dm.platformJournal.add(result);
    } catch (const Failure& e) {
        journalError = e.message();
    }
    try {
        record->Edit();
        for (const PendingColumn& c : result.columns)
            record->FieldByName(c.column).SetAsString(c.after);
        record->Post();
    } catch (const Failure& e) {
        // The record keeps the copied values until it is posted or cancelled.
        QString text = QStringLiteral("A plataforma aceitou a operação (ID: %1), mas o resultado "
                                      "não pôde ser gravado no banco de dados agora:\r")
                           .arg(result.platformId) +
                       e.message() + QStringLiteral("\r\r");
        if (journalError.isEmpty())
            text += QStringLiteral("O resultado foi guardado neste computador e será gravado sem "
                                   "enviar nada de novo à plataforma: ao pressionar o botão outra "
                                   "vez, ao abrir esta janela ou ao entrar no sistema.");
        else
            text += QStringLiteral("Ele também não pôde ser guardado neste computador (%1). "
                                   "Anote o que a plataforma respondeu:\r%2")
                        .arg(journalError, result.reply);
        throw Failure(text);
    }
    if (!journalId.isEmpty()) {
        try {
            dm.platformJournal.remove(journalId);
        } catch (const Failure&) {
            // Kept a little longer: the next look finds the record holding it.
        }
    }
    notices.notice(operation.successText + result.platformId);
    return true;
}
