#pragma once

#include "data/connection.h"

#include <QString>

#include <vector>

// What became of a logged operation (BOPSITUACAO).
namespace OperationState {
// Written before the request is sent; while it stays so, nobody knows
// whether the platform received it.
inline QString sent()
{
    return QStringLiteral("Enviado");
}
// The request never left this workstation (no connection was made).
inline QString notSent()
{
    return QStringLiteral("Não enviado");
}
// Sent, and no answer came (time-out, connection cut): the platform may
// have done it.
inline QString noAnswer()
{
    return QStringLiteral("Sem resposta");
}
// The platform answered with a failure.
inline QString refused()
{
    return QStringLiteral("Recusado");
}
// The platform did it; the record does not hold its result yet.
inline QString accepted()
{
    return QStringLiteral("Aceito");
}
// The record holds the result.
inline QString stored()
{
    return QStringLiteral("Gravado");
}
// A user who checked the platform's panel said it needs nothing more.
inline QString settled()
{
    return QStringLiteral("Resolvido");
}
// The states whose outcome is not known to be in the record: a
// registration of the same record is not sent while one of them stands.
bool isOpen(const QString& state);
// The same states as an SQL list: "('Enviado', 'Sem resposta', 'Aceito')".
QString openSql();
} // namespace OperationState

class Tdm;
// Who the log says asked: the logged-in user's name, or the database user
// before a login.
QString loggedUser(Tdm& dm);

// A row of BoletoOperacao as the program reads it; times as the server
// gives them ("2026-12-13 10:15:02.1230"), empty when not yet.
struct LoggedOperation
{
    qint64 id = 0;
    QString operation; // "Registrar Cedente"
    QString method;    // "POST", "PUT"
    QString table;
    qint64 key = 0;
    QString record;   // for people: "Cedente 3 (CNPJ: 11222333000181)"
    QString identity; // for matching: the identifying columns as sent
    QString user;
    QString workstation;
    QString sentAt;
    QString request; // the body sent, credentials masked
    QString state;
    QString answeredAt;
    QString answer; // the platform's answer or the failure, credentials hidden
    QString platformId;
    QString storedAt;
    QString note;
};

// The log of platform operations in the company's database, which every
// workstation reads: who asked the platform for what, when, from where,
// and what came of it. Each write is a statement of its own, committed at
// once, and touches only the log: a record's row held by another
// transaction does not stop it.
class OperationLog
{
public:
    explicit OperationLog(Connection& connection) : m_connection(connection) {}

    // Writes the row of an operation about to be sent (state "Enviado",
    // the server's time) and returns its number. Raises a Failure when it
    // cannot: then nothing may be sent.
    qint64 begin(const LoggedOperation& operation);
    // The answer, or what kept it from coming. "Gravado" also notes the
    // time the record stored it.
    void complete(qint64 id, const QString& state, const QString& answer,
                  const QString& platformId = QString());
    // The record stored a result kept on the workstation that asked; the
    // answer is written too when the row lacks it.
    void markStored(qint64 id, const QString& answer, const QString& platformId);
    // Marks an open row settled by `user` at `workstation`, and logs that
    // as a row of its own. False when the row was not open any more.
    bool settle(qint64 id, const QString& user, const QString& workstation);

    // The rows of a record still open (OperationState::isOpen) for
    // registrations (POST), newest first.
    std::vector<LoggedOperation> openRegistrations(const QString& table, qint64 key,
                                                   const QString& identity);
    // All the rows of a record, newest first.
    std::vector<LoggedOperation> rowsOf(const QString& table, qint64 key);
    LoggedOperation row(qint64 id);

    // The longest texts the columns take; longer ones are cut with a note
    // of how much was left out.
    static constexpr int requestLength = 4000;
    static constexpr int answerLength = 8000;

    // This workstation's name, as the log writes it: the computer's name
    // and the system's user, "CAIXA-01 (ana)".
    static QString workstationName();

private:
    std::vector<LoggedOperation> select(const QString& where, const std::vector<SqlValue>& params);

    Connection& m_connection;
};

// A time as the log holds it ("2026-12-13 10:15:02.1230"), as people read
// it ("13/12/2026 10:15:02").
QString shownLogTime(const QString& stored);

// The text of an operation's answer or request cut to `length` characters,
// saying how many were left out.
QString cutForLog(const QString& text, int length);
