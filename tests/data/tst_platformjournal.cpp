// The platform journal on disk: what is added survives the program, a
// line cut short by a crash is dropped without losing the others, and an
// entry goes only when it is removed.
#include "data/errors.h"
#include "data/platformjournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
PendingResult entry(const QString& database, qint64 key, const QString& id)
{
    PendingResult e;
    e.operation = u"Registrar Cedente"_s;
    e.description = u"Cedente %1"_s.arg(key);
    e.table = u"BoletoCedente"_s;
    e.keyColumn = u"BCECODIGO"_s;
    e.key = key;
    e.database = database;
    e.locator = {{u"BCECNPJ"_s, u"12345678000195"_s}};
    e.columns = {{u"BCEIDCEDENTE"_s, std::nullopt, id},
                 {u"BCETOKEN"_s, u""_s, u"tóken \"com\" aspas\nlinha"_s}};
    e.platformId = id;
    e.successText = u"Empresa Cadastrada com Sucesso.\rID: "_s;
    e.reply = u"{\"_status\":\"sucesso\"}"_s;
    e.time = QDateTime(QDate(2026, 12, 12), QTime(15, 30), Qt::UTC);
    return e;
}
} // namespace

class TestPlatformJournal : public QObject
{
    Q_OBJECT
private slots:
    void entriesOutliveTheProgram();
    void aLineCutShortIsDropped_data();
    void aLineCutShortIsDropped();
    void anUnwritableFolderIsAFailure();
    void theWorkstationsOwnFolder();
};

void TestPlatformJournal::entriesOutliveTheProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/journal.log"_s);
    const QString first = PlatformJournal(path).add(entry(u"db1"_s, 3, u"17"_s));
    PlatformJournal(path).add(entry(u"db2"_s, 4, u"18"_s));
    PlatformJournal(path).add(entry(u"db1"_s, 5, u"19"_s));

    const PlatformJournal journal(path);
    const std::vector<PendingResult> all = journal.entries();
    QCOMPARE(all.size(), size_t(3));
    const PendingResult& e = all[0];
    QCOMPARE(e.id, first);
    QCOMPARE(e.key, 3);
    QCOMPARE(e.locator.at(0).second, std::optional<QString>(u"12345678000195"_s));
    QCOMPARE(e.columns.at(0).before, std::nullopt);
    QCOMPARE(e.columns.at(1).before, std::optional<QString>(u""_s));
    QCOMPARE(e.columns.at(1).after, u"tóken \"com\" aspas\nlinha"_s);
    QCOMPARE(e.successText, u"Empresa Cadastrada com Sucesso.\rID: "_s);
    QCOMPARE(e.time, QDateTime(QDate(2026, 12, 12), QTime(15, 30), Qt::UTC));
    QCOMPARE(journal.entries(u"db1"_s).size(), size_t(2));
    QCOMPARE(journal.find(u"db1"_s, u"boletocedente"_s, 5)->platformId, u"19"_s);
    QVERIFY(!journal.find(u"db2"_s, u"BoletoCedente"_s, 5));

    PlatformJournal(path).remove(first);
    QCOMPARE(journal.entries().size(), size_t(2));
    PlatformJournal(path).remove(u"not there"_s);
    QCOMPARE(journal.entries().size(), size_t(2));
    for (const PendingResult& left : journal.entries())
        PlatformJournal(path).remove(left.id);
    QVERIFY(journal.entries().empty());
}

void TestPlatformJournal::aLineCutShortIsDropped_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("half a line") << QByteArray("0badc0de {\"id\":\"x\",\"ta");
    QTest::newRow("no line feed") << QByteArray("00000000 {}");
    QTest::newRow("checksum of other bytes") << QByteArray("00000000 {\"id\":\"x\"}\n");
    QTest::newRow("garbage") << QByteArray("\xff\xfe\n\n");
}

void TestPlatformJournal::aLineCutShortIsDropped()
{
    // The program ended while it wrote the last entry.
    QFETCH(QByteArray, tail);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"journal.log"_s);
    PlatformJournal journal(path);
    journal.add(entry(u"db"_s, 1, u"1"_s));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(tail);
    }
    QCOMPARE(journal.entries().size(), size_t(1));
    // The next entry is written whole after the ones kept.
    journal.add(entry(u"db"_s, 2, u"2"_s));
    const std::vector<PendingResult> kept = journal.entries();
    QCOMPARE(kept.size(), size_t(2));
    QCOMPARE(kept[1].key, 2);
}

void TestPlatformJournal::anUnwritableFolderIsAFailure()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that cannot exist: a file stands where it should be.
    PlatformJournal journal(dir.filePath(u"file/journal.log"_s));
    QVERIFY_THROWS_EXCEPTION(Failure, journal.add(entry(u"db"_s, 1, u"1"_s)));
    QVERIFY(journal.entries().empty());
}

void TestPlatformJournal::theWorkstationsOwnFolder()
{
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: a roaming profile's copy could come back older.
    const QString path = QDir::fromNativeSeparators(PlatformJournal::defaultPath());
    const QString expected = u"/AppData/Local/"_s + QCoreApplication::applicationName() +
                             u"/pendencias-plataforma.log"_s;
    QVERIFY2(path.endsWith(expected, Qt::CaseInsensitive), qPrintable(path));
#else
    QSKIP("the Windows folders");
#endif
}

QTEST_GUILESS_MAIN(TestPlatformJournal)
#include "tst_platformjournal.moc"
