/*
 * Records platform requests in the BoletoOperacao table and reads them back through one
 * Connection. begin inserts a row in state "Enviado" under the next free number. complete and
 * markStored then fill in the answer and the final state, and settle closes a still-open row and
 * logs that closing as a row of its own through begin. Every read goes through select, which casts
 * times to text so either SQL dialect yields strings that shownLogTime can turn into
 * day/month/year. Long requests and answers pass through cutForLog before they are written, so
 * they fit their columns.
 */
#include "platform/operationlog.h"

#include "data/errors.h"
#include "data/untDM.h"

#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

namespace {

// Firebird's code for a primary or unique key another row holds already.
constexpr long uniqueKeyViolation = 335544665;

// Times as text in one form whatever the connection's dialect:
// "2026-12-13 10:15:02.1230".
const QString columns = QStringLiteral(
    "BOPCODIGO, BOPOPERACAO, BOPMETODO, BOPTABELA, BOPCHAVE, BOPREGISTRO, BOPIDENTIDADE, "
    "BOPUSUARIO, BOPESTACAO, cast(BOPENVIADO as varchar(24)), BOPREQUISICAO, BOPSITUACAO, "
    "cast(BOPRESPONDIDO as varchar(24)), BOPRESPOSTA, BOPIDPLATAFORMA, "
    "cast(BOPGRAVADO as varchar(24)), BOPOBSERVACAO");

// A null column gives a null QString rather than an empty one, so optionalText turns it back into
// SQL null on a later write; the bytes are read as UTF-8.
QString text(const RowView& row, int column)
{
    if (row.isNull(column))
        return {};
    const std::string_view v = row.utf8(column);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Only a null QString becomes SQL null; an empty but non-null text is written as an empty string.
SqlValue optionalText(const QString& text)
{
    return text.isNull() ? SqlValue::null() : SqlValue::fromText(text);
}

} // namespace

// The states go into the SQL text directly, without parameters, and this list must stay the same
// as the one isOpen tests.
QString OperationState::openSql()
{
    return QStringLiteral("('%1', '%2', '%3')").arg(sent(), noAnswer(), accepted());
}

// qrUsuario is active only after a login, so before one the connection's database user is named.
QString loggedUser(Tdm& dm)
{
    return dm.qrUsuario->Active() ? dm.qrUsuarioNOME->AsString() : dm.BcoDados.User();
}

bool OperationState::isOpen(const QString& state)
{
    return state == sent() || state == noAnswer() || state == accepted();
}

// Example: a text of 5000 characters cut to 4000. The note with "5000" is 38 characters, so 3962
// are kept, and the final note says 1038, which has no more digits than 5000. The result is
// therefore never longer than `length`, and one character shorter when a high surrogate is
// dropped.
QString cutForLog(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    const QString left = QStringLiteral("\n[… mais %1 caracteres não anotados]");
    const QString note = left.arg(text.size());
    QString cut = text.left(length - note.size());
    // Not between the two halves of a character outside the BMP.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + left.arg(text.size() - cut.size());
}

// Example: "13-DEC-2026 10:15:02.1230" matches `named`, and DEC is index 11, giving month "12", so
// the result is "13/12/2026 10:15:02". The fraction is dropped because both patterns stop at the
// seconds. An empty text, an unknown month or any other form is returned as stored.
QString shownLogTime(const QString& stored)
{
    // Dialect 3 writes "2026-12-13 10:15:02.1230"; dialect 1 (older
    // company databases) "13-DEC-2026 10:15:02.1230".
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{1,2}):(\d{2}):(\d{2}))"));
    static const QRegularExpression named(
        QStringLiteral(R"(^(\d{1,2})-([A-Z]{3})-(\d{4}) (\d{1,2}):(\d{2}):(\d{2}))"));
    static const QStringList months = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    QString day, month, year, hour, minute, second;
    if (const QRegularExpressionMatch m = iso.match(stored); m.hasMatch()) {
        year = m.captured(1);
        month = m.captured(2);
        day = m.captured(3);
        hour = m.captured(4);
        minute = m.captured(5);
        second = m.captured(6);
    } else if (const QRegularExpressionMatch n = named.match(stored);
               n.hasMatch() && months.contains(n.captured(2))) {
        day = n.captured(1);
        month = QString::number(months.indexOf(n.captured(2)) + 1);
        year = n.captured(3);
        hour = n.captured(4);
        minute = n.captured(5);
        second = n.captured(6);
    } else {
        return stored;
    }
    const QLatin1Char zero('0');
    // The width 2 with '0' pads a one-digit day, month or hour ("3" becomes "03"); the last arg
    // fills %5 and %6 together.
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(day, 2, zero)
        .arg(month, 2, zero)
        .arg(year)
        .arg(hour, 2, zero)
        .arg(minute, second);
}

// USERNAME is set on Windows and USER elsewhere; when neither is set, the name is the host alone,
// without parentheses.
QString OperationLog::workstationName()
{
    // Several people may work on one computer (a terminal server), each
    // with results kept for them alone: the computer and the system's user.
    QString user = qEnvironmentVariable("USERNAME"); // Windows
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    const QString host = QSysInfo::machineHostName();
    return user.isEmpty() ? host : QStringLiteral("%1 (%2)").arg(host, user);
}

// The number is max(BOPCODIGO) + 1, or 1 for an empty log. Two workstations can read the same
// maximum; the later insert then breaks the key, and the loop reads the maximum again. Any other
// database error, or a clash on the 21st attempt, is thrown on to the caller. Each text is cut to
// its column's width, and BOPENVIADO takes the server's clock, not this workstation's.
qint64 OperationLog::begin(const LoggedOperation& op)
{
    // The next number, taken again when another workstation took it first.
    for (int attempt = 0;; ++attempt) {
        qint64 id = 1;
        m_connection.query(QStringLiteral("select max(BOPCODIGO) from BoletoOperacao"), {}, {},
                           [&](const RowView& row) {
                               if (!row.isNull(0))
                                   id = row.integer(0) + 1;
                           });
        try {
            m_connection.execute(
                QStringLiteral("insert into BoletoOperacao (BOPCODIGO, BOPOPERACAO, BOPMETODO, "
                               "BOPTABELA, BOPCHAVE, BOPREGISTRO, BOPIDENTIDADE, BOPUSUARIO, "
                               "BOPESTACAO, BOPENVIADO, BOPREQUISICAO, BOPSITUACAO) values (?, ?, "
                               "?, ?, ?, ?, ?, ?, ?, current_timestamp, ?, ?)"),
                {SqlValue::fromInteger(id), SqlValue::fromText(op.operation.left(40)),
                 SqlValue::fromText(op.method), SqlValue::fromText(op.table),
                 SqlValue::fromInteger(op.key), SqlValue::fromText(op.record.left(250)),
                 optionalText(op.identity.left(250)), SqlValue::fromText(op.user.left(30)),
                 SqlValue::fromText(op.workstation.left(100)),
                 SqlValue::fromText(cutForLog(op.request, requestLength)),
                 SqlValue::fromText(OperationState::sent())});
            return id;
        } catch (const DatabaseError& e) {
            // Attempts run from 0 to 20, so at most 21 inserts are tried.
            if (!e.hasCode(uniqueKeyViolation) || attempt >= 20)
                throw;
        }
    }
}

// The %1 fragment is fixed text, never user data, and sets BOPGRAVADO only for the "Gravado"
// state. An empty platform id is written as null.
void OperationLog::complete(qint64 id, const QString& state, const QString& answer,
                            const QString& platformId)
{
    const QString storedNow = state == OperationState::stored()
                                  ? QStringLiteral(", BOPGRAVADO = current_timestamp")
                                  : QString();
    m_connection.execute(
        QStringLiteral("update BoletoOperacao set BOPSITUACAO = ?, BOPRESPONDIDO = "
                       "current_timestamp, BOPRESPOSTA = ?, BOPIDPLATAFORMA = ?%1 where "
                       "BOPCODIGO = ?")
            .arg(storedNow),
        {SqlValue::fromText(state), SqlValue::fromText(cutForLog(answer, answerLength)),
         optionalText(platformId.isEmpty() ? QString() : platformId.left(60)),
         SqlValue::fromInteger(id)});
}

// coalesce keeps an answer, answer time or platform id that complete already wrote, and fills in
// only what the row lacks.
void OperationLog::markStored(qint64 id, const QString& answer, const QString& platformId)
{
    // The answer too, when the workstation that kept it could not write it.
    m_connection.execute(
        QStringLiteral("update BoletoOperacao set BOPSITUACAO = ?, BOPGRAVADO = current_timestamp, "
                       "BOPRESPONDIDO = coalesce(BOPRESPONDIDO, current_timestamp), BOPRESPOSTA = "
                       "coalesce(BOPRESPOSTA, ?), BOPIDPLATAFORMA = coalesce(BOPIDPLATAFORMA, ?) "
                       "where BOPCODIGO = ?"),
        {SqlValue::fromText(OperationState::stored()),
         SqlValue::fromText(cutForLog(answer, answerLength)),
         optionalText(platformId.isEmpty() ? QString() : platformId.left(60)),
         SqlValue::fromInteger(id)});
}

// row(id) throws a Failure for an unknown number before anything changes. The update counts only
// while the row is still open, so when two users settle the same row, one gets true and the other
// false.
bool OperationLog::settle(qint64 id, const QString& user, const QString& workstation)
{
    const LoggedOperation settled = row(id);
    const QString by = QStringLiteral("Marcada como resolvida por %1 (%2).").arg(user, workstation);
    if (m_connection.execute(QStringLiteral("update BoletoOperacao set BOPSITUACAO = ?, "
                                            "BOPOBSERVACAO = ? where BOPCODIGO = ? and "
                                            "BOPSITUACAO in ") +
                                 OperationState::openSql(),
                             {SqlValue::fromText(OperationState::settled()),
                              SqlValue::fromText(by.left(400)), SqlValue::fromInteger(id)}) == 0)
        return false;
    LoggedOperation mark;
    mark.operation = QStringLiteral("Marcar como resolvida");
    mark.table = settled.table;
    mark.key = settled.key;
    mark.record = settled.record;
    mark.identity = settled.identity;
    mark.user = user;
    mark.workstation = workstation;
    mark.request = QStringLiteral("Operação nº %1 (%2, %3), que estava \"%4\".")
                       .arg(QString::number(id), settled.operation, settled.sentAt, settled.state);
    // The marking row is logged through begin, which writes "Enviado", and is at once set to
    // "Resolvido" with an answer time, so it never stays open. Its method is empty, so
    // openRegistrations, which asks for POST, never returns it.
    const qint64 markId = begin(mark);
    m_connection.execute(
        QStringLiteral("update BoletoOperacao set BOPSITUACAO = ?, BOPRESPONDIDO "
                       "= current_timestamp where BOPCODIGO = ?"),
        {SqlValue::fromText(OperationState::settled()), SqlValue::fromInteger(markId)});
    return true;
}

// `where` is pasted into the SQL text, and only `params` are bound. The reading positions below
// follow the order of `columns`, so a change to one needs the same change to the other.
std::vector<LoggedOperation> OperationLog::select(const QString& where,
                                                  const std::vector<SqlValue>& params)
{
    std::vector<LoggedOperation> rows;
    m_connection.query(
        // "+ 0": a record's few rows are sorted, rather than the whole log
        // walked in the key's order.
        QStringLiteral("select %1 from BoletoOperacao where %2 order by BOPCODIGO + 0 desc")
            .arg(columns, where),
        params, {}, [&](const RowView& r) {
            LoggedOperation o;
            o.id = r.integer(0);
            o.operation = text(r, 1);
            o.method = text(r, 2);
            o.table = text(r, 3);
            // A null BOPCHAVE reads as key 0.
            o.key = r.isNull(4) ? 0 : r.integer(4);
            o.record = text(r, 5);
            o.identity = text(r, 6);
            o.user = text(r, 7);
            o.workstation = text(r, 8);
            o.sentAt = text(r, 9);
            o.request = text(r, 10);
            o.state = text(r, 11);
            o.answeredAt = text(r, 12);
            o.answer = text(r, 13);
            o.platformId = text(r, 14);
            o.storedAt = text(r, 15);
            o.note = text(r, 16);
            rows.push_back(std::move(o));
        });
    return rows;
}

std::vector<LoggedOperation> OperationLog::openRegistrations(const QString& table, qint64 key,
                                                             const QString& identity)
{
    // "is not distinct from" makes a null identity match rows whose BOPIDENTIDADE is null, which
    // "=" would not.
    return select(QStringLiteral("BOPTABELA = ? and BOPCHAVE = ? and BOPMETODO = 'POST' and "
                                 "BOPIDENTIDADE is not distinct from ? and BOPSITUACAO in ") +
                      OperationState::openSql(),
                  {SqlValue::fromText(table), SqlValue::fromInteger(key), optionalText(identity)});
}

std::vector<LoggedOperation> OperationLog::rowsOf(const QString& table, qint64 key)
{
    return select(QStringLiteral("BOPTABELA = ? and BOPCHAVE = ?"),
                  {SqlValue::fromText(table), SqlValue::fromInteger(key)});
}

// Numbers are unique, so at most one row comes back; none at all raises a Failure with the number.
LoggedOperation OperationLog::row(qint64 id)
{
    std::vector<LoggedOperation> rows =
        select(QStringLiteral("BOPCODIGO = ?"), {SqlValue::fromInteger(id)});
    if (rows.empty())
        throw Failure(
            QStringLiteral("A operação nº %1 não está no registro de operações.").arg(id));
    return rows.front();
}
