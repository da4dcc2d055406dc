// The platform results kept on the workstation: what is added survives the
// program, a kill in the middle of a write and a second program writing at
// once; the older line journal is taken in whole, damaged lines and all; and
// an entry goes only when it is removed.
#include "data/errors.h"
#include "platform/keptresults.h"
#include "support/oldjournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Builds one complete entry for the tests, with fields that must survive a store round trip
// unchanged: a text with a quote, a line break and non-ASCII letters, a success text ending in CR,
// and a UTC time; the key also goes into the description.
PendingResult entry(const QString& database, qint64 key, const QString& id)
{
    PendingResult e;
    e.operation = u"Registrar Cedente"_s;
    e.description = u"Cedente %1"_s.arg(key);
    e.table = u"BoletoCedente"_s;
    e.keyColumn = u"BCECODIGO"_s;
    e.key = key;
    e.database = database;
    e.databaseName = u"servidor:/dados/"_s + database;
    e.locator = {{u"BCECNPJ"_s, u"12345678000195"_s}};
    // The first column has no before value (nullopt) and the second has an empty one, so a reload
    // must keep "none" and "empty" apart.
    e.columns = {{u"BCEIDCEDENTE"_s, std::nullopt, id},
                 {u"BCETOKEN"_s, u""_s, u"tóken \"com\" aspas\nlinha"_s}};
    e.platformId = id;
    e.successText = u"Empresa Cadastrada com Sucesso.\rID: "_s;
    e.reply = u"{\"_status\":\"sucesso\"}"_s;
    e.time = QDateTime(QDate(2026, 12, 12), QTime(15, 30), Qt::UTC);
    return e;
}

// A line of the journal older versions kept, as they wrote it.
QByteArray journalLine(const QString& id, const QString& database, qint64 key)
{
    // The first arg call fills %1 with the id and %2 with the database, then the second fills %3
    // with the key; the key is written as a JSON string and the CNPJ differs from entry()'s, so an
    // entry taken from the journal can be told apart.
    const QByteArray json =
        u"{\"columns\":[{\"after\":\"%1\",\"before\":null,\"column\":\"BCEIDCEDENTE\"}],"
        "\"database\":\"%2\",\"description\":\"Cedente %3\",\"id\":\"%1\","
        "\"key\":\"%3\",\"keyColumn\":\"BCECODIGO\",\"locator\":[{\"column\":\"BCECNPJ\","
        "\"value\":\"11222333000181\"}],\"operation\":\"Registrar Cedente\","
        "\"platformId\":\"%1\",\"reply\":\"{}\",\"successText\":\"Empresa Cadastrada com "
        "Sucesso.\\rID: \",\"table\":\"BoletoCedente\",\"time\":\"2026-12-01T10:00:00.000Z\"}"_s
            .arg(id, database)
            .arg(key)
            .toUtf8();
    return oldJournalLine(json);
}

// Keeps the order entries() returned, so comparing with a QStringList checks both which entries
// there are and their order.
QStringList idsOf(const std::vector<PendingResult>& entries)
{
    QStringList ids;
    for (const PendingResult& e : entries)
        ids << e.id;
    return ids;
}
} // namespace

class TestKeptResults : public QObject
{
    Q_OBJECT
private slots:
    void entriesOutliveTheProgram();
    void entriesOfAnOlderVersionAreClaimedByName();
    void theOldJournalIsTakenInWhole_data();
    void theOldJournalIsTakenInWhole();
    void anOldLineIsTakenInOnlyWithItsRecord_data();
    void anOldLineIsTakenInOnlyWithItsRecord();
    void theOldJournalStaysWhileTheStoreCannotTakeIt();
    void onlyTheUserMayReadIt();
    void twoProgramsWriteAtOnce();
    void aKillInTheMiddleOfAWriteLosesNothingWritten();
    void anUnwritableFolderIsAFailure();
    void theWorkstationsOwnFolder();
};

// Every call opens a fresh KeptResults on the same path; the "sub" folder does not exist in the
// new temporary dir, so the first add must create it.
void TestKeptResults::entriesOutliveTheProgram()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sub/kept.sqlite"_s);
    const QString first = KeptResults(path).add(entry(u"db1"_s, 3, u"17"_s));
    KeptResults(path).add(entry(u"db2"_s, 4, u"18"_s));
    KeptResults(path).add(entry(u"db1"_s, 5, u"19"_s));

    const KeptResults kept(path);
    const std::vector<PendingResult> all = kept.entries();
    QCOMPARE(all.size(), size_t(3));
    // all[0] is the first entry added, so entries() returns entries in the order they were added.
    const PendingResult& e = all[0];
    QCOMPARE(e.id, first);
    QCOMPARE(e.key, 3);
    QCOMPARE(e.database, u"db1"_s);
    QCOMPARE(e.databaseName, u"servidor:/dados/db1"_s);
    QCOMPARE(e.locator.at(0).second, std::optional<QString>(u"12345678000195"_s));
    QCOMPARE(e.columns.at(0).before, std::nullopt);
    QCOMPARE(e.columns.at(1).before, std::optional<QString>(u""_s));
    QCOMPARE(e.columns.at(1).after, u"tóken \"com\" aspas\nlinha"_s);
    QCOMPARE(e.successText, u"Empresa Cadastrada com Sucesso.\rID: "_s);
    QCOMPARE(e.time, QDateTime(QDate(2026, 12, 12), QTime(15, 30), Qt::UTC));
    QCOMPARE(e.lastFailure, QString());
    // Only keys 3 and 5 were added under db1.
    QCOMPARE(kept.entries(u"db1"_s).size(), size_t(2));
    // The table is given in lower case here but was stored as "BoletoCedente", so find matches
    // table names regardless of case.
    QCOMPARE(kept.find(u"db1"_s, u"boletocedente"_s, 5)->platformId, u"19"_s);
    // Key 5 exists only under db1, so find also requires the database to match.
    QVERIFY(!kept.find(u"db2"_s, u"BoletoCedente"_s, 5));

    KeptResults(path).setLastFailure(first, u"Cannot transliterate character"_s);
    // The failure was written through another instance, and kept sees it, so entries() reads the
    // store on each call.
    QCOMPARE(kept.entries().at(0).lastFailure, u"Cannot transliterate character"_s);

    KeptResults(path).remove(first);
    QCOMPARE(kept.entries().size(), size_t(2));
    // Removing an unknown id raises nothing and leaves the count unchanged.
    KeptResults(path).remove(u"not there"_s);
    QCOMPARE(kept.entries().size(), size_t(2));
    for (const PendingResult& left : kept.entries())
        KeptResults(path).remove(left.id);
    QVERIFY(kept.entries().empty());
}

// An entry with an empty database is taken over by claim() only when its databaseName text matches
// exactly; after that it stays with the first identity.
void TestKeptResults::entriesOfAnOlderVersionAreClaimedByName()
{
    QTemporaryDir dir;
    KeptResults kept(dir.filePath(u"kept.sqlite"_s));
    PendingResult old = entry(QString(), 7, u"70"_s);
    old.id = u"70"_s;
    old.databaseName = u"servidor:C:\\Dados\\EMPRESA.FDB"_s;
    kept.add(old);
    kept.add(entry(u"other"_s, 8, u"80"_s));
    QVERIFY(kept.entries(u"identity"_s).empty());
    // Another spelling claims nothing: only the text the entry was made with.
    kept.claim(u"servidor/3050:C:\\Dados\\EMPRESA.FDB"_s, u"identity"_s);
    QVERIFY(kept.entries(u"identity"_s).empty());
    kept.claim(old.databaseName, u"identity"_s);
    QCOMPARE(idsOf(kept.entries(u"identity"_s)), QStringList{u"70"_s});
    // Claimed once: another database of that name does not take it over.
    kept.claim(old.databaseName, u"another identity"_s);
    QCOMPARE(kept.entries(u"identity"_s).size(), size_t(1));
}

// Each row gives the journal bytes, the ids expected to become entries (in order), and how many
// lines are set aside as damaged.
void TestKeptResults::theOldJournalIsTakenInWhole_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("damaged");
    const QByteArray a = journalLine(u"a"_s, u"db"_s, 1);
    const QByteArray b = journalLine(u"b"_s, u"db"_s, 2);
    const QByteArray c = journalLine(u"c"_s, u"db"_s, 3);
    QByteArray bentA = a;
    // Puts a byte at offset 40 that differs from the one already there, so the line has certainly
    // changed and only that line is set aside.
    bentA[40] = bentA[40] == 'x' ? 'y' : 'x';
    QByteArray crlf = a + b + c;
    // Turns every LF into CR LF; all three lines are still taken, so a CR before the line end is
    // tolerated.
    crlf.replace("\n", "\r\n");
    QTest::newRow("whole") << a + b + c << QStringList{u"a"_s, u"b"_s, u"c"_s} << 0;
    QTest::newRow("a byte changed in the first line")
        << bentA + b + c << QStringList{u"b"_s, u"c"_s} << 1;
    QTest::newRow("saved with Windows line ends")
        << crlf << QStringList{u"a"_s, u"b"_s, u"c"_s} << 0;
    QTest::newRow("the last line cut short")
        << a + b + c.left(30) << QStringList{u"a"_s, u"b"_s} << 1;
    QTest::newRow("garbage in the middle")
        << a + QByteArray("\xff\xfe garbage\n\n") + c << QStringList{u"a"_s, u"c"_s} << 1;
    // A line that appears twice gives one entry and is not counted as damaged.
    QTest::newRow("the same entry twice") << a + a + b << QStringList{u"a"_s, u"b"_s} << 0;
}

void TestKeptResults::theOldJournalIsTakenInWhole()
{
    QFETCH(QByteArray, journal);
    QFETCH(QStringList, taken);
    QFETCH(int, damaged);
    QTemporaryDir dir;
    KeptResults kept(dir.filePath(u"kept.sqlite"_s));
    // The journal is written only after construction, and the first entries() call picks it up;
    // the lambda lets the same bytes be written again below.
    const auto writeJournal = [&] {
        QFile file(kept.legacyJournalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
    };
    writeJournal();

    const std::vector<PendingResult> entries = kept.entries();
    QCOMPARE(idsOf(entries), taken);
    // The journal's "database" value becomes databaseName, while database itself stays empty.
    QCOMPARE(entries.front().databaseName, u"db"_s);
    QCOMPARE(entries.front().database, QString()); // claimed when that database is reached
    QCOMPARE(entries.front().locator.at(0).second, std::optional<QString>(u"11222333000181"_s));
    // Once its lines are in the store, the journal file is gone, and each damaged line is one
    // LF-ended line in the side file.
    QVERIFY(!QFile::exists(kept.legacyJournalPath()));
    QFile side(kept.damagedLinesPath());
    QCOMPARE(side.exists(), damaged > 0);
    if (damaged) {
        QVERIFY(side.open(QIODevice::ReadOnly));
        QCOMPARE(side.readAll().count('\n'), damaged);
        side.close();
    }

    // An import that was cut short after the store took the lines runs
    // again: nothing is doubled.
    writeJournal();
    // The second import must neither add entries again nor append the damaged lines to the side
    // file a second time.
    QCOMPARE(idsOf(kept.entries()), taken);
    if (damaged) {
        QVERIFY(side.open(QIODevice::ReadOnly));
        QCOMPARE(side.readAll().count('\n'), damaged);
    }
}

void TestKeptResults::anOldLineIsTakenInOnlyWithItsRecord_data()
{
    // Whole lines (their checksums match) whose key is not the text the
    // older version wrote: the record's key is kept as it was, or the line is
    // set aside; it never becomes an entry of a record 0, which no platform
    // button would find, so that the real record would be sent again.
    QTest::addColumn<QByteArray>("key"); // the member's JSON, "" for none
    // Each row's key member text replaces "\"key\":\"5\"," in the line; an empty row removes the
    // member.
    QTest::addColumn<qint64>("taken");   // 0: set aside as damaged
    QTest::newRow("text") << QByteArray("\"5\"") << qint64(5);
    QTest::newRow("a number") << QByteArray("5") << qint64(5);
    QTest::newRow("missing") << QByteArray() << qint64(0);
    QTest::newRow("not a number") << QByteArray("\"cinco\"") << qint64(0);
    QTest::newRow("null") << QByteArray("null") << qint64(0);
    // A number with a fraction is refused, while the whole number 5, as text or as a number, is
    // accepted.
    QTest::newRow("a fraction") << QByteArray("5.5") << qint64(0);
}

void TestKeptResults::anOldLineIsTakenInOnlyWithItsRecord()
{
    QFETCH(QByteArray, key);
    QFETCH(qint64, taken);
    QTemporaryDir dir;
    KeptResults kept(dir.filePath(u"kept.sqlite"_s));
    // The JSON is edited and then framed again with oldJournalLine, so the line stays whole and
    // only its key member differs.
    QByteArray json = journalLine(u"a"_s, u"db"_s, 5).mid(9).trimmed();
    // The comma is replaced along with the key, because in the line the key member is always
    // followed by keyColumn.
    json.replace("\"key\":\"5\",", key.isEmpty() ? QByteArray() : "\"key\":" + key + ',');
    {
        QFile file(kept.legacyJournalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(oldJournalLine(json));
    }
    const std::vector<PendingResult> entries = kept.entries();
    if (taken) {
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].key, taken);
    } else {
        QVERIFY(entries.empty());
        QFile side(kept.damagedLinesPath());
        QVERIFY(side.open(QIODevice::ReadOnly));
        // A refused line is kept in the side file, edited JSON included, rather than dropped.
        QVERIFY(side.readAll().contains(json));
    }
}

// When the store cannot be opened, entries() throws Failure and the journal stays byte for byte,
// so the journal is never deleted before the store has taken its lines.
void TestKeptResults::theOldJournalStaysWhileTheStoreCannotTakeIt()
{
    QTemporaryDir dir;
    // A folder stands where the store's file should be: SQLite cannot open it.
    QVERIFY(QDir(dir.path()).mkdir(u"kept.sqlite"_s));
    KeptResults kept(dir.filePath(u"kept.sqlite"_s));
    const QByteArray journal = journalLine(u"a"_s, u"db"_s, 1);
    {
        QFile file(kept.legacyJournalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }
    QVERIFY_THROWS_EXCEPTION(Failure, kept.entries());
    QFile file(kept.legacyJournalPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), journal);
}

void TestKeptResults::onlyTheUserMayReadIt()
{
#ifdef Q_OS_WIN
    QSKIP("the user's local application-data folder is the user's alone");
#else
    QTemporaryDir dir;
    KeptResults kept(dir.filePath(u"kept.sqlite"_s));
    {
        QFile journal(kept.legacyJournalPath());
        QVERIFY(journal.open(QIODevice::WriteOnly));
        // The extra "damaged" line makes sure the side file exists (checked at the end), so its
        // permissions are checked as well.
        journal.write(journalLine(u"a"_s, u"db"_s, 1) + "damaged\n");
    }
    kept.add(entry(u"db"_s, 2, u"2"_s));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    // Checks every file next to the store, whatever the store created, for read or write
    // permission granted to the group or to others.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
        const QFileDevice::Permissions p = QFile::permissions(dir.filePath(name));
        QVERIFY2(!(p & others), qPrintable(name));
    }
    QVERIFY(QFile::exists(kept.damagedLinesPath()));
#endif
}

void TestKeptResults::twoProgramsWriteAtOnce()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kept.sqlite"_s);
    // The store is created beforehand, so the two writers do not both try to create it at the same
    // time.
    KeptResults(path).entries(); // made before the writers start
    const auto writer = [&](const QString& database) {
        KeptResults kept(path);
        for (int i = 0; i < 40; ++i)
            kept.add(entry(database, i, u"%1-%2"_s.arg(database).arg(i)));
    };
    {
        // Each thread opens its own KeptResults on the same path; std::jthread joins when the
        // block ends, so both writers have finished before the counts are taken.
        std::jthread first(writer, u"one"_s);
        std::jthread second(writer, u"two"_s);
    }
    const KeptResults kept(path);
    QCOMPARE(kept.entries(u"one"_s).size(), size_t(40));
    QCOMPARE(kept.entries(u"two"_s).size(), size_t(40));
}

void TestKeptResults::aKillInTheMiddleOfAWriteLosesNothingWritten()
{
    // A program adds entries one after another, telling each id once add()
    // has returned, and is killed at some moment of a write. Every entry it
    // told of is there whole, and the store takes new ones.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"kept.sqlite"_s);
    // The wait grows by 37 ms each round (50, 87, 124, 161, 198 ms), so the kill lands at a
    // different point of a write each time.
    for (int round = 0; round < 5; ++round) {
        QProcess writer;
        // Runs this same test program in the writer mode that main handles.
        writer.start(QCoreApplication::applicationFilePath(), {u"--add-forever"_s, path});
        QVERIFY(writer.waitForStarted());
        // Waits for the first printed id, so the store is open and at least one add has returned
        // before the wait starts.
        QVERIFY(writer.waitForReadyRead(10000));
        QTest::qWait(50 + 37 * round);
        writer.kill();
        writer.waitForFinished();
        // On Windows, printf ends its lines with CR LF.
        const QList<QByteArray> told =
            writer.readAllStandardOutput().replace('\r', QByteArray()).split('\n');
        KeptResults kept(path);
        const QStringList ids = idsOf(kept.entries());
        for (const QByteArray& id : told)
            if (!id.isEmpty())
                QVERIFY2(ids.contains(QString::fromLatin1(id)), id.constData());
        for (const PendingResult& e : kept.entries())
            QCOMPARE(e.columns.at(1).after, u"tóken \"com\" aspas\nlinha"_s);
        // Checks that the store still accepts writes after the kill.
        kept.add(entry(u"after"_s, round, u"after"_s));
    }
}

void TestKeptResults::anUnwritableFolderIsAFailure()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that cannot exist: a file stands where it should be.
    KeptResults kept(dir.filePath(u"file/kept.sqlite"_s));
    QVERIFY_THROWS_EXCEPTION(Failure, kept.add(entry(u"db"_s, 1, u"1"_s)));
    QVERIFY_THROWS_EXCEPTION(Failure, kept.entries());
}

void TestKeptResults::theWorkstationsOwnFolder()
{
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: a roaming profile's copy could come back older.
    const QString path = QDir::fromNativeSeparators(KeptResults::defaultPath());
    // Compared with forward slashes and ignoring case, so the drive letter and user folder do not
    // matter.
    const QString expected = u"/AppData/Local/"_s + QCoreApplication::applicationName() +
                             u"/resultados-plataforma.sqlite"_s;
    QVERIFY2(path.endsWith(expected, Qt::CaseInsensitive), qPrintable(path));
#else
    QSKIP("the Windows folders");
#endif
}

int main(int argc, char* argv[])
{
    // Writer mode for the kill test: it adds entries in an endless loop and ends only when killed.
    if (argc == 3 && qstrcmp(argv[1], "--add-forever") == 0) {
        QCoreApplication app(argc, argv);
        KeptResults kept(QString::fromLocal8Bit(argv[2]));
        for (int i = 0;; ++i) {
            // Prints each id only after add() has returned, and flushes at once, so every id the
            // parent reads belongs to a finished add.
            const QString id = kept.add(entry(u"killed"_s, i, QString()));
            std::printf("%s\n", id.toLatin1().constData());
            std::fflush(stdout);
        }
    }
    // Otherwise the normal test run; the QCoreApplication supplies applicationFilePath and
    // applicationName to the tests.
    QCoreApplication app(argc, argv);
    TestKeptResults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keptresults.moc"
