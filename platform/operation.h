#pragma once

#include "platform/platformjson.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Field;
class RecordSet;
class Tdm;
class UserNotices;

// The platform's resources, appended to its base address
// (Tdm::platform.url); an update appends the record's identifier.
namespace PlatformPath {
inline QString cedentes()
{
    return QStringLiteral("/api/v1/cedentes/");
}
inline QString contas()
{
    return QStringLiteral("/api/v1/cedentes/contas/");
}
inline QString convenios()
{
    return QStringLiteral("/api/v1/cedentes/contas/convenios/");
}
} // namespace PlatformPath

// What every platform request passes to Tdm::HttpRequest besides its own
// body, method and address.
inline constexpr int platformTimeoutMs = 10000;
inline QString platformContentType()
{
    return QStringLiteral("application/json");
}

// One platform operation (register or update of a beneficiary, account or
// agreement), as the window handler describes it.
// A member of the reply's "_dados" and the column of the operation's record
// that stores it: each entity's platform file lists its own
// (cedenteReplyColumns …), which the tests and benchmarks use too.
struct ReplyColumn
{
    const char* member;
    const char* column;
};
enum class PlatformAction
{
    Register, // "POST"
    Update    // "PUT"
};
// The fields of `record` for `columns`, as PlatformOperation::replyMembers
// takes them.
std::vector<std::pair<const char*, Field*>> replyFields(const RecordSet& record,
                                                        const std::vector<ReplyColumn>& columns);

struct PlatformOperation
{
    QString name;       // as the button says it: "Registrar Cedente"
    QString recordName; // "Cedente", "Conta", "Convênio"
    QString table;      // the record's table: "BoletoCedente"
    // Runs first. A failing check shows its notice and throws SilentAbort;
    // nothing is sent then.
    std::function<void()> checks;
    // The request body's members, in order.
    std::vector<RequestMember> requestMembers;
    // For an account or agreement: the CNPJ of the beneficiary the request
    // names (see RequestBeneficiary), asked for once the checks have passed.
    // Unset: the current row of qrBoletoCedente, the beneficiary itself.
    std::function<QString()> requestBeneficiary;
    QString method; // "POST" to register, "PUT" to update
    QString url;    // complete: base address, resource path, identifier
    // The record that receives the reply: its current row is edited and
    // posted on success. Its first field is its key.
    RecordSet* record = nullptr;
    // The columns that find the record again, besides its key: the tax
    // number, account identifier or agreement number as sent.
    std::vector<Field*> locator;
    // Members of "_dados" copied, in order, into the record's columns; a
    // member the reply lacks leaves its column as it was.
    std::vector<std::pair<const char*, Field*>> replyMembers;
    // Shown on success followed directly by the text of "_dados" "id";
    // ends with "\rID: ".
    QString successText;
};

// Runs one operation: checks, body, request, reply. A reply that is no
// success (any "_status" but "sucesso", no "_dados" object, no JSON at all)
// is shown through `notices` and leaves every record set as it was; the
// result is then false. On success the result is first written to the
// workstation's kept results, then the record is edited, the reply members are
// copied (cut to the column sizes), the record is posted, the kept entry
// goes and the success text is shown; the result is true. Exceptions of the
// checks and the transport go on to the caller. When the post fails, the
// record keeps the copied values and the error tells the user that the
// platform accepted the operation and that its result is kept.
//
// A record with a result kept on this workstation is not sent again: that
// result is stored instead (the result is then false).
bool runPlatformOperation(Tdm& dm, UserNotices& notices, const PlatformOperation& operation);
