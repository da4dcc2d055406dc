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
    QString database; // the connection string of the record's database
    // The columns that identify the record, as they were sent.
    std::vector<std::pair<QString, std::optional<QString>>> locator;
    std::vector<PendingColumn> columns;
    QString platformId;  // "_dados" "id"
    QString successText; // the operation's message, which the id completes
    QString reply;       // the whole reply, as the user would be shown it
    QDateTime time;      // UTC
};

// The platform results of this workstation that are not yet stored in the
// database: one file in the user's application-data folder, so a result
// outlives a database that refuses it, a lost connection, a held lock and
// the end of the program. Each entry is appended and flushed to disk before
// its record is touched; it goes when its record holds it. Each line is a
// checksum and the entry as JSON: a line cut short by a crash is recognised
// and dropped. A lock file keeps
// two programs of the same user from writing at once.
class PlatformJournal
{
public:
    // "pendencias-plataforma.log" in the application-data folder.
    static QString defaultPath();

    explicit PlatformJournal(QString path = QString());
    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // Throw Failure when the file cannot be written. add() gives the entry
    // an id when it has none, and returns it.
    QString add(const PendingResult& entry);
    // Rewrites the file without the entry (atomically: a crash leaves the
    // old file whole).
    void remove(const QString& id);

    // The entries kept, oldest first; those of `database` only when it is
    // not empty. A missing file holds none.
    std::vector<PendingResult> entries(const QString& database = QString()) const;
    std::optional<PendingResult> find(const QString& database, const QString& table,
                                      qint64 key) const;

private:
    struct Contents;
    Contents load() const;
    void rewrite(const std::vector<PendingResult>& entries) const;

    QString m_path;
};
