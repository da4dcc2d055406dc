#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// A column of a platform result: the value it had when the request was sent
// (nullopt: null) and the value the platform gave for it.
struct PendingColumn
{
    QString column;
    std::optional<QString> before;
    QString after;
};

// What the platform did for one record, kept until the record holds it.
struct PendingResult
{
    QString id;
    QString operation;   // "Registrar Cedente" … as the button says it
    QString description; // the record for the user: "Cedente 3 (CNPJ …)"
    QString table;       // "BoletoCedente"
    QString keyColumn;   // "BCECODIGO"
    qint64 key = 0;
    // The record's database as its server names it (Connection::
    // databaseIdentity); empty for a result kept by an older version of the
    // program, which knew it only by databaseName.
    QString database;
    QString databaseName; // as Connect.ini wrote it, for the user
    // The columns that identify the record, as they were sent.
    std::vector<std::pair<QString, std::optional<QString>>> locator;
    std::vector<PendingColumn> columns;
    QString platformId;  // "_dados" "id"
    QString successText; // the operation's message, which the id completes
    QString reply;       // the whole reply, as the user would be shown it
    QDateTime time;      // UTC
    // Why the last try to store it in its record failed; empty when none
    // failed yet.
    QString lastFailure;
    // Stored only once the user confirms it is the record's: what identifies
    // the record was not written down whole.
    bool confirmFirst = false;
    // The operation's row in the database's log of platform operations
    // (OperationLog); 0 when it has none.
    qint64 logRow = 0;
};

// The platform results of this workstation that are not yet stored in the
// database, in an SQLite file in the user's local application-data folder:
// a result outlives a database that refuses it, a lost connection, a held
// lock and the end of the program. Every change is a transaction of its own,
// on the disk before it returns; several programs of the user may use the
// file at once. Only the user may read it: it holds the platform's tokens.
//
// The first use imports the line journal "pendencias-plataforma.log" that
// older versions kept in the same folder: every whole line goes in, damaged
// ones are kept aside in "pendencias-plataforma.danificadas.log", and the
// old file goes only once all of it is safe.
class KeptResults
{
public:
    // "resultados-plataforma.sqlite" in the local application-data folder.
    static QString defaultPath();

    explicit KeptResults(QString path = QString());
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // Each throws Failure when the store cannot be read or written. add()
    // gives the entry an id when it has none, and returns it.
    QString add(const PendingResult& entry);
    void remove(const QString& id);
    // Records why the entry could not be stored (empty: it could).
    void setLastFailure(const QString& id, const QString& why);

    // The entries kept, oldest first; those of `database` only when it is
    // not empty.
    std::vector<PendingResult> entries(const QString& database = QString()) const;
    std::optional<PendingResult> find(const QString& database, const QString& table,
                                      qint64 key) const;
    // Entries kept by an older version name their database only as Connect.ini
    // wrote it: those written as `databaseName` are given `database`.
    void claim(const QString& databaseName, const QString& database);

    // The old journal beside the store, and where its damaged lines go.
    QString legacyJournalPath() const;
    QString damagedLinesPath() const;

private:
    QString m_path;
};

// The workstation's store, used by the platform operations and the windows.
KeptResults& keptResults();

// The entry's values as text the user can keep elsewhere.
QString keptResultText(const PendingResult& entry);
