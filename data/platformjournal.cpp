#include "data/platformjournal.h"

#include "data/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Pushes what was written to the file down to the disk.
bool syncToDisk(QFileDevice& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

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

// One line: the checksum of the record in eight hexadecimal digits, a blank,
// the record as compact JSON, a line feed.
QByteArray line(const QJsonObject& record)
{
    const QByteArray json = QJsonDocument(record).toJson(QJsonDocument::Compact);
    return QByteArray::number(crc32(json), 16).rightJustified(8, '0') + ' ' + json + '\n';
}

QJsonValue optionalText(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

std::optional<QString> optionalText(const QJsonValue& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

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
        {QStringLiteral("id"), e.id},
        {QStringLiteral("operation"), e.operation},
        {QStringLiteral("description"), e.description},
        {QStringLiteral("table"), e.table},
        {QStringLiteral("keyColumn"), e.keyColumn},
        {QStringLiteral("key"), QString::number(e.key)},
        {QStringLiteral("database"), e.database},
        {QStringLiteral("locator"), locator},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("platformId"), e.platformId},
        {QStringLiteral("successText"), e.successText},
        {QStringLiteral("reply"), e.reply},
        {QStringLiteral("time"), e.time.toString(Qt::ISODateWithMs)},
    };
}

PendingResult fromJson(const QJsonObject& o)
{
    PendingResult e;
    e.id = o.value(QStringLiteral("id")).toString();
    e.operation = o.value(QStringLiteral("operation")).toString();
    e.description = o.value(QStringLiteral("description")).toString();
    e.table = o.value(QStringLiteral("table")).toString();
    e.keyColumn = o.value(QStringLiteral("keyColumn")).toString();
    e.key = o.value(QStringLiteral("key")).toString().toLongLong();
    e.database = o.value(QStringLiteral("database")).toString();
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
    e.reply = o.value(QStringLiteral("reply")).toString();
    e.time = QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    return e;
}

[[noreturn]] void cannotWrite(const QString& path, const QString& why)
{
    throw Failure(QStringLiteral("Não foi possível gravar o arquivo de pendências da plataforma "
                                 "\"%1\": %2")
                      .arg(QDir::toNativeSeparators(path), why));
}

// Holds the journal's lock file while it lives.
class JournalLock
{
public:
    explicit JournalLock(const QString& path) : m_lock(path + QStringLiteral(".lock"))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_lock.setStaleLockTime(30000);
        if (!m_lock.tryLock(10000))
            cannotWrite(path, QStringLiteral("outro programa o mantém em uso."));
    }

private:
    QLockFile m_lock;
};

} // namespace

struct PlatformJournal::Contents
{
    std::vector<PendingResult> entries;
    bool rewriteNeeded = false; // a line was cut short
};

QString PlatformJournal::defaultPath()
{
    // The local folder, not the roaming one: a roaming profile is copied
    // back to its server at log-off, and an older copy of the file from
    // another workstation could then replace this one.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("pendencias-plataforma.log"));
}

PlatformJournal::PlatformJournal(QString path)
    : m_path(path.isEmpty() ? defaultPath() : std::move(path))
{
}

PlatformJournal::Contents PlatformJournal::load() const
{
    Contents contents;
    QFile file(m_path);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Não foi possível ler o arquivo de pendências da plataforma "
                                     "\"%1\": %2")
                          .arg(QDir::toNativeSeparators(m_path), file.errorString()));
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        const QByteArray text = data.mid(start, end < 0 ? -1 : end - start);
        bool ok = end >= 0 && text.size() > 9 && text.at(8) == ' ';
        const QByteArray json = text.mid(9);
        ok = ok && text.left(8).toUInt(nullptr, 16) == crc32(json);
        const QJsonObject record = ok ? QJsonDocument::fromJson(json).object() : QJsonObject();
        if (record.isEmpty()) {
            // Cut short by a crash while it was written: it and what follows
            // never reached the disk whole.
            contents.rewriteNeeded = true;
            break;
        }
        contents.entries.push_back(fromJson(record));
        start = end + 1;
    }
    return contents;
}

void PlatformJournal::rewrite(const std::vector<PendingResult>& entries) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(m_path, file.errorString());
    for (const PendingResult& e : entries)
        file.write(line(toJson(e)));
    if (!syncToDisk(file) || !file.commit())
        cannotWrite(m_path, file.errorString());
}

QString PlatformJournal::add(const PendingResult& entry)
{
    JournalLock lock(m_path);
    Contents contents = load();
    PendingResult e = entry;
    if (e.id.isEmpty())
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (contents.rewriteNeeded) {
        contents.entries.push_back(e);
        rewrite(contents.entries);
        return e.id;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        cannotWrite(m_path, file.errorString());
    const QByteArray text = line(toJson(e));
    if (file.write(text) != text.size() || !syncToDisk(file))
        cannotWrite(m_path, file.errorString());
    return e.id;
}

void PlatformJournal::remove(const QString& id)
{
    JournalLock lock(m_path);
    Contents contents = load();
    const auto removed =
        std::erase_if(contents.entries, [&](const PendingResult& e) { return e.id == id; });
    if (removed == 0 && !contents.rewriteNeeded)
        return;
    if (contents.entries.empty()) {
        if (!QFile::remove(m_path) && QFile::exists(m_path))
            rewrite({});
        return;
    }
    rewrite(contents.entries);
}

std::vector<PendingResult> PlatformJournal::entries(const QString& database) const
{
    std::vector<PendingResult> all = load().entries;
    if (!database.isEmpty())
        std::erase_if(all, [&](const PendingResult& e) { return e.database != database; });
    return all;
}

std::optional<PendingResult> PlatformJournal::find(const QString& database, const QString& table,
                                                   qint64 key) const
{
    for (PendingResult& e : entries(database))
        if (e.table.compare(table, Qt::CaseInsensitive) == 0 && e.key == key)
            return std::move(e);
    return std::nullopt;
}
