/*
 * Keeps platform results in an SQLite file until their records hold them. Each public method of
 * KeptResults opens its own Store through open(), which first moves any older line journal into
 * the file, runs one statement and closes the connection when the Store dies. A row holds the id,
 * database, names, table and key in columns of their own and the rest of the entry as compact
 * JSON. fromRow rebuilds an entry from that JSON and then overwrites it with the columns. Journal
 * lines carry a CRC-32 of their JSON; whole ones are inserted in one transaction, and damaged ones
 * are appended to a side file before the journal is deleted.
 */
#include "platform/keptresults.h"

#include "data/errors.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <cmath>
#include <functional>
#include <memory>
#include <variant>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Makes a file's creation or removal in `folder` survive a power cut. NTFS
// journals its folders itself.
void syncFolder(const QString& folder)
{
#ifndef Q_OS_WIN
    // Syncing the folder's own descriptor flushes its list of names; a folder that cannot be
    // opened is skipped without error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// Always throws; the path is shown with the platform's separators.
[[noreturn]] void cannotUse(const QString& path, const QString& why)
{
    throw Failure(QStringLiteral("Não foi possível usar os resultados da plataforma guardados "
                                 "neste computador (\"%1\"): %2")
                      .arg(nativePath(path), why));
}

// One connection to the store, open while it lives.
class Store
{
public:
    // Makes the folder and file owner-only, opens the connection, sets the journal mode and the
    // sync level, creates the table and index when missing, and adds confirm_first to an older
    // table.
    explicit Store(const QString& path) : m_path(path)
    {
        const QFileInfo info(path);
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Only a folder made here gets owner-only rights; an existing folder keeps its own.
        if (!info.dir().exists()) {
            QDir().mkpath(info.absolutePath());
            QFile::setPermissions(info.absolutePath(), owner | QFileDevice::ExeOwner);
        }
        if (!info.exists()) {
            // Made before SQLite opens it, so that it and its companion
            // files are the user's alone from the start.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly, owner))
                cannotUse(path, file.errorString());
            file.close();
            syncFolder(info.absolutePath());
        }
        // Applied on every open, so an existing file is made owner-only as well.
        QFile::setPermissions(path, owner);
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Taken before rc is checked: SQLite may hand back a handle even when opening fails, and
        // that handle carries the message fail() shows and still has to be closed.
        m_db.reset(db);
        if (rc != SQLITE_OK)
            fail();
        // Another program of the user holding the lock makes a statement wait up to 10 seconds
        // before it fails as busy.
        sqlite3_busy_timeout(db, 10000);
        // In WAL mode readers do not block the single writer; with synchronous full each commit is
        // synced to disk before it returns.
        exec("pragma journal_mode = wal");
        exec("pragma synchronous = full");
        exec("create table if not exists kept_result ("
             " id text primary key,"
             " database text not null,"
             " database_name text not null,"
             " table_name text not null,"
             " record_key integer not null,"
             " entry text not null,"
             " last_failure text not null default '',"
             " confirm_first integer not null default 0)");
        exec("create index if not exists kept_result_record"
             " on kept_result (database, table_name, record_key)");
        // A file made before the column existed.
        bool confirmFirst = false;
        // table_info returns one row per column, with its name in column 1.
        run("pragma table_info(kept_result)", {}, [&](sqlite3_stmt* st) {
            confirmFirst = confirmFirst || text(st, 1) == QLatin1String("confirm_first");
        });
        if (!confirmFirst)
            exec("alter table kept_result add column confirm_first integer not null default 0");
    }
    // m_db is null only when SQLite could not even allocate a handle.
    [[noreturn]] void fail() const
    {
        cannotUse(m_path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get()))
                               : QStringLiteral("sem memória"));
    }

    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    using Value = std::variant<QString, qint64>;
    // Runs one statement; `row` is called for each row it returns.
    int run(const char* sql, const std::vector<Value>& params,
            const std::function<void(sqlite3_stmt*)>& row = {})
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql, -1, &st, nullptr) != SQLITE_OK)
            fail();
        // Parameters are bound from 1, in order. SQLITE_TRANSIENT makes SQLite copy the text,
        // because the UTF-8 buffer dies at the end of each pass.
        for (int i = 0; i < int(params.size()); ++i) {
            if (const auto* text = std::get_if<QString>(&params[size_t(i)])) {
                const QByteArray utf8 = text->toUtf8();
                sqlite3_bind_text(st, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, i + 1, std::get<qint64>(params[size_t(i)]));
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (row)
                row(st);
        // Finalized before rc is checked, so a failed step does not leave the statement behind.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail();
        return sqlite3_changes(m_db.get());
    }

    static QString text(sqlite3_stmt* st, int column)
    {
        // The byte count is read after the text, so it measures the UTF-8 form; a null column
        // gives an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(st, column));
    }

private:
    QString m_path;
    // The connection is closed when the Store dies; run() has finalized every statement by then.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> m_db{nullptr, &sqlite3_close};
};

QJsonValue optionalText(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Only a JSON null gives nullopt; a member that is missing reads as an empty string.
std::optional<QString> optionalText(const QJsonValue& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// The id, table, key, database names, lastFailure and confirmFirst are left out because they live
// in columns of their own.
QJsonObject toJson(const PendingResult& e)
{
    QJsonArray locator;
    for (const auto& [column, value] : e.locator)
        locator.append(QJsonObject{{QStringLiteral("column"), column},
                                   {QStringLiteral("value"), optionalText(value)}});
    QJsonArray columns;
    for (const PendingColumn& c : e.columns)
        columns.append(QJsonObject{{QStringLiteral("column"), c.column},
                                   {QStringLiteral("before"), optionalText(c.before)},
                                   {QStringLiteral("after"), c.after}});
    return {
        {QStringLiteral("operation"), e.operation},
        {QStringLiteral("description"), e.description},
        {QStringLiteral("keyColumn"), e.keyColumn},
        {QStringLiteral("locator"), locator},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("platformId"), e.platformId},
        {QStringLiteral("successText"), e.successText},
        {QStringLiteral("logRow"), e.logRow},
        {QStringLiteral("reply"), e.reply},
        {QStringLiteral("time"), e.time.toString(Qt::ISODateWithMs)},
    };
}

// Also reads the lines of the older journal, which held id, table, key and
// the database's name in the same object.
PendingResult fromJson(const QJsonObject& o)
{
    PendingResult e;
    e.id = o.value(QStringLiteral("id")).toString();
    e.operation = o.value(QStringLiteral("operation")).toString();
    e.description = o.value(QStringLiteral("description")).toString();
    // These keys exist only in lines of the older journal; for a row, fromRow replaces them with
    // the columns.
    e.table = o.value(QStringLiteral("table")).toString();
    e.keyColumn = o.value(QStringLiteral("keyColumn")).toString();
    e.key = o.value(QStringLiteral("key")).toString().toLongLong();
    e.databaseName = o.value(QStringLiteral("database")).toString();
    const QJsonArray locator = o.value(QStringLiteral("locator")).toArray();
    for (const QJsonValue& v : locator) {
        const QJsonObject l = v.toObject();
        e.locator.emplace_back(l.value(QStringLiteral("column")).toString(),
                               optionalText(l.value(QStringLiteral("value"))));
    }
    const QJsonArray columns = o.value(QStringLiteral("columns")).toArray();
    for (const QJsonValue& v : columns) {
        const QJsonObject c = v.toObject();
        e.columns.push_back({c.value(QStringLiteral("column")).toString(),
                             optionalText(c.value(QStringLiteral("before"))),
                             c.value(QStringLiteral("after")).toString()});
    }
    e.platformId = o.value(QStringLiteral("platformId")).toString();
    e.successText = o.value(QStringLiteral("successText")).toString();
    // A missing logRow reads as 0, meaning the entry has no log row.
    e.logRow = o.value(QStringLiteral("logRow")).toInteger();
    e.reply = o.value(QStringLiteral("reply")).toString();
    e.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    return e;
}

// Bitwise reflected CRC-32 with the usual polynomial. 0u - (crc & 1u) is all ones when the bit
// shifted out is 1 and zero otherwise, so the polynomial is XORed only in that case, without a
// branch.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A line of the older journal: the checksum of the JSON in eight hexadecimal
// digits, a blank, the JSON. Nothing when the line is damaged.
std::optional<PendingResult> journalEntry(const QByteArray& line)
{
    // At least ten bytes: eight digits, the blank, and at least one byte of JSON.
    if (line.size() <= 9 || line.at(8) != ' ')
        return std::nullopt;
    const QByteArray json = line.mid(9);
    bool hex = false;
    // When the digits are not hexadecimal, toUInt returns 0 and hex is false, so the line is
    // refused even if its checksum is 0.
    if (line.left(8).toUInt(&hex, 16) != crc32(json) || !hex)
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(json).object();
    PendingResult e = fromJson(record);
    // The key as the older version wrote it (text), or as a number: without
    // a whole one, no platform button would find the entry, and its record
    // would be sent again.
    const QJsonValue key = record.value(QStringLiteral("key"));
    bool whole = false;
    if (key.isString()) {
        e.key = key.toString().toLongLong(&whole);
    } else if (key.isDouble()) {
        const double number = key.toDouble();
        // 9e15 is below 2^53, so a whole double under it is exact and fits in qint64: 3.0 gives 3,
        // while 3.5 and 1e16 are refused.
        whole = std::abs(number) < 9e15 && number == std::trunc(number);
        e.key = whole ? qint64(number) : 0;
    }
    // A key that is neither text nor number leaves whole false, and the line counts as damaged.
    if (!whole || e.id.isEmpty() || e.table.isEmpty() || e.keyColumn.isEmpty())
        return std::nullopt;
    return e;
}

// The import passes "insert or ignore", so an id already moved by an import cut short is skipped.
// add() uses a plain insert, where a repeated id breaks the primary key and throws.
void insert(Store& store, const PendingResult& e, const char* verb = "insert")
{
    const QByteArray sql = QByteArray(verb) +
                           " into kept_result (id, database, database_name, table_name,"
                           " record_key, entry, last_failure, confirm_first)"
                           " values (?, ?, ?, ?, ?, ?, ?, ?)";
    store.run(sql.constData(),
              {e.id, e.database, e.databaseName, e.table, e.key,
               QString::fromUtf8(QJsonDocument(toJson(e)).toJson(QJsonDocument::Compact)),
               e.lastFailure, qint64(e.confirmFirst)});
}

// Moves the older journal into the store; see KeptResults.
void importJournal(Store& store, const KeptResults& kept)
{
    const QString path = kept.legacyJournalPath();
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        cannotUse(path, file.errorString());
    const QByteArray data = file.readAll();
    file.close();

    std::vector<QByteArray> damaged;
    // Taking the write lock at once keeps other programs out. All whole lines go in with a single
    // commit, or none do.
    store.exec("begin immediate");
    try {
        // A final newline leaves an empty last piece, which the blank-line check skips.
        for (QByteArray line : data.split('\n')) {
            if (line.endsWith('\r')) // saved by an editor with Windows line ends
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            if (std::optional<PendingResult> e = journalEntry(line)) {
                // The older version noted an account by its identifier and its
                // beneficiary only: before registration, every account of one
                // beneficiary looks alike, and a key given again to another
                // account would take this one's answer.
                e->confirmFirst =
                    e->table.compare(QStringLiteral("BoletoConta"), Qt::CaseInsensitive) == 0;
                insert(store, *e, "insert or ignore");
            } else
                damaged.push_back(line);
        }
        store.exec("commit");
    } catch (...) {
        // A failed rollback is ignored so that the original error is the one raised.
        try {
            store.exec("rollback");
        } catch (const Failure&) {
        }
        throw;
    }

    // When the side file cannot be written, cannotUse throws before the journal is removed, so the
    // next open imports again: whole lines are ignored as repeats, and damaged ones are added only
    // if not there already.
    if (!damaged.empty()) {
        // Kept for a person to read; a line already kept by an import cut
        // short is not added twice.
        QSaveFile side(kept.damagedLinesPath());
        QByteArray old;
        {
            // Closed before the commit: Windows replaces no file that is open.
            QFile existing(kept.damagedLinesPath());
            if (existing.open(QIODevice::ReadOnly))
                old = existing.readAll();
        }
        QSet<QByteArray> there;
        for (const QByteArray& line : old.split('\n'))
            there.insert(line);
        QByteArray text = old;
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        for (const QByteArray& line : damaged)
            if (!there.contains(line))
                text += line + '\n';
        if (!side.open(QIODevice::WriteOnly) || side.write(text) != text.size() || !side.commit())
            cannotUse(kept.damagedLinesPath(), side.errorString());
        // QSaveFile puts a new file in place, so the owner-only rights are set after the commit.
        QFile::setPermissions(kept.damagedLinesPath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The journal and its lock go only once the store has committed and the damaged lines are
    // saved; syncing the folder then makes the removal last.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    syncFolder(QFileInfo(path).absolutePath());
}

// Every call looks for the journal, so a journal that appears later is imported too.
std::unique_ptr<Store> open(const KeptResults& kept)
{
    auto store = std::make_unique<Store>(kept.path());
    importJournal(*store, kept);
    return store;
}

// Column indexes follow the order of selectEntries.
PendingResult fromRow(sqlite3_stmt* st)
{
    PendingResult e = fromJson(QJsonDocument::fromJson(Store::text(st, 5).toUtf8()).object());
    e.id = Store::text(st, 0);
    e.database = Store::text(st, 1);
    e.databaseName = Store::text(st, 2);
    e.table = Store::text(st, 3);
    e.key = sqlite3_column_int64(st, 4);
    e.lastFailure = Store::text(st, 6);
    e.confirmFirst = sqlite3_column_int64(st, 7) != 0;
    return e;
}

constexpr const char* selectEntries = "select id, database, database_name, table_name, record_key,"
                                      " entry, last_failure, confirm_first from kept_result";

} // namespace

QString KeptResults::defaultPath()
{
    // The local folder, not the roaming one: a roaming profile is copied
    // back to its server at log-off, and an older copy of the file from
    // another workstation could then replace this one.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("resultados-plataforma.sqlite"));
}

// An empty path picks defaultPath(); setPath() may change it later, and the next call opens the
// new file.
KeptResults::KeptResults(QString path) : m_path(path.isEmpty() ? defaultPath() : std::move(path)) {}

QString KeptResults::legacyJournalPath() const
{
    return QFileInfo(m_path).dir().filePath(QStringLiteral("pendencias-plataforma.log"));
}

QString KeptResults::damagedLinesPath() const
{
    return QFileInfo(m_path).dir().filePath(
        QStringLiteral("pendencias-plataforma.danificadas.log"));
}

// A caller-given id that already exists makes the insert fail, and Failure is raised.
QString KeptResults::add(const PendingResult& entry)
{
    const auto store = open(*this);
    PendingResult e = entry;
    if (e.id.isEmpty())
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    insert(*store, e);
    return e.id;
}

// Deleting an id that is not stored changes nothing and raises nothing.
void KeptResults::remove(const QString& id)
{
    open(*this)->run("delete from kept_result where id = ?", {id});
}

void KeptResults::setLastFailure(const QString& id, const QString& why)
{
    open(*this)->run("update kept_result set last_failure = ? where id = ?", {why, id});
}

std::vector<PendingResult> KeptResults::entries(const QString& database) const
{
    std::vector<PendingResult> all;
    const auto collect = [&](sqlite3_stmt* st) { all.push_back(fromRow(st)); };
    const auto store = open(*this);
    // rowid grows as rows are inserted, which keeps the entries in the order they were added. With
    // an empty database, entries of every database are returned.
    if (database.isEmpty())
        store->run((QByteArray(selectEntries) + " order by rowid").constData(), {}, collect);
    else
        store->run((QByteArray(selectEntries) + " where database = ? order by rowid").constData(),
                   {database}, collect);
    return all;
}

std::optional<PendingResult> KeptResults::find(const QString& database, const QString& table,
                                               qint64 key) const
{
    // Loads the database's entries and returns the first, in rowid order, whose table matches
    // ignoring case and whose key is equal.
    for (PendingResult& e : entries(database))
        if (e.table.compare(table, Qt::CaseInsensitive) == 0 && e.key == key)
            return std::move(e);
    return std::nullopt;
}

void KeptResults::claim(const QString& databaseName, const QString& database)
{
    // Only rows whose database is still empty are changed: those brought in from the older
    // journal, which set databaseName alone.
    open(*this)->run(
        "update kept_result set database = ? where database = '' and database_name = ?",
        {database, databaseName});
}

KeptResults& keptResults()
{
    // Built on the first call, at the default path; later calls share the same object.
    static KeptResults store;
    return store;
}

QString keptResultText(const PendingResult& e)
{
    // The UTC time is shown in local time, and the reason for the last failure appears only when
    // one was recorded.
    QStringList lines = {
        QStringLiteral("Operação: ") + e.operation,
        QStringLiteral("Registro: ") + e.description,
        QStringLiteral("Banco de dados: ") + e.databaseName,
        QStringLiteral("ID na plataforma: ") + e.platformId,
        QStringLiteral("Quando: ") +
            e.time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
    };
    for (const PendingColumn& c : e.columns)
        lines << c.column + QStringLiteral(": ") + c.after;
    if (!e.lastFailure.isEmpty())
        lines << QStringLiteral("Por que não foi gravado: ") + e.lastFailure;
    lines << QStringLiteral("Resposta da plataforma: ") + e.reply;
    return lines.join(QLatin1Char('\n'));
}
