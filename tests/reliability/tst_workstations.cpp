// Two workstations including and altering beneficiaries, accounts and
// agreements in the same tables at the same time, each a program of its
// own with its own connection: every row saved exactly once, no key given
// twice, every refused save retried successfully, every alteration kept.
// And a workstation saving a row another one changed after it was read:
// only what it changed is written, and not over the other's change.
#include "support/testserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestWorkstations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void includeAndAlterTogether();
    void saveOfARowChangedElsewhere_data();
    void saveOfARowChangedElsewhere();

private:
    int count(const QString& select);

    TestServer m_server;
    QString m_path;
    Connection m_admin;
    QString m_stalePath; // a database of its own for the second test
    Connection m_staleAdmin;
};

namespace {
// A workstation program in its step mode (see workstation.cpp), told what
// to do one step at a time.
class Station
{
public:
    Station(const QString& path, const QString& name)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(WORKSTATION_PATH), {path, name, u"--steps"_s});
    }
    ~Station()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    // The program's answer: "ok", "ok VALUE" or "refused MESSAGE".
    QString step(const QString& line)
    {
        m_process.write(line.toUtf8() + '\n');
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return u"no answer to "_s + line;
        return QString::fromUtf8(m_process.readLine()).chopped(1);
    }

private:
    QProcess m_process;
};
} // namespace

void TestWorkstations::initTestCase()
{
    REQUIRE_TEST_SERVER();
    m_server = TestServer::fromEnvironment();
    m_path = m_server.createDatabase(m_admin, u"workstations"_s);
    m_stalePath = m_server.createDatabase(m_staleAdmin, u"stalesave"_s);
}

int TestWorkstations::count(const QString& select)
{
    return queryNumber(m_admin, select);
}

void TestWorkstations::includeAndAlterTogether()
{
    constexpr int perStation = 60;
    const QStringList names = {u"A"_s, u"B"_s};
    QTemporaryDir dir;
    const QString start = dir.filePath(u"start"_s);
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QString& name : names) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QStringLiteral(WORKSTATION_PATH),
                 {m_path, name, QString::number(perStation), start});
        QVERIFY(p->waitForStarted());
        stations.push_back(std::move(p));
    }
    QFile(start).open(QIODevice::WriteOnly); // both begin now
    int retries = 0;
    for (auto& p : stations) {
        QVERIFY(p->waitForFinished(240000));
        const QByteArray out = p->readAllStandardOutput();
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                 p->readAllStandardError().constData());
        retries += out.trimmed().split(' ').value(1).toInt();
    }
    qInfo("refused saves retried: %d", retries);

    const int total = perStation * int(names.size());
    const struct
    {
        const char* table;
        const char* key;
        const char* mark;
        const char* altered;
    } tables[] = {
        {"BoletoCedente", "BCECODIGO", "BCERAZAO", "BCEFANTASIA = 'alterado ' || BCERAZAO"},
        {"BoletoConta", "BCOCODIGO", "BCOCONTANUMERO", "BCOSTATUS = 'alterado'"},
        {"BoletoConvenio", "BCVCODIGO", "BCVCONVENIODESCRICAO", "BCVCONVENIOESTACAO = 'alterado'"},
    };
    for (const auto& t : tables) {
        const QString table = QLatin1String(t.table);
        QCOMPARE(count(u"select count(*) from "_s + table), total);
        // Keys one to the total: none given twice, none skipped by a retry
        // that took a key for nothing.
        QCOMPARE(count(u"select count(distinct "_s + QLatin1String(t.key) + u") from "_s + table),
                 total);
        QCOMPARE(count(u"select max("_s + QLatin1String(t.key) + u") from "_s + table), total);
        // Each workstation's rows exactly once, each altered.
        QCOMPARE(count(u"select count(distinct "_s + QLatin1String(t.mark) + u") from "_s + table),
                 total);
        for (const QString& name : names)
            QCOMPARE(count(u"select count(*) from "_s + table + u" where "_s +
                           QLatin1String(t.mark) + u" starting with '"_s + name + u"-'"_s),
                     perStation);
        QCOMPARE(
            count(u"select count(*) from "_s + table + u" where "_s + QLatin1String(t.altered)),
            total);
    }
    // The agreements of each station under its own account identifier.
    for (const QString& name : names)
        QCOMPARE(count(u"select count(*) from BoletoConvenio where BCOCONTAID = '"_s + name +
                       u"' and BCVCONVENIODESCRICAO starting with '"_s + name + u"-'"_s),
                 perStation);
}

void TestWorkstations::saveOfARowChangedElsewhere_data()
{
    // What workstation A does after B read the list; how B's save of a new
    // telephone ends; the row in the database afterwards ("COLUMN=value",
    // none: no row).
    QTest::addColumn<QStringList>("elsewhere");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("registered on the platform elsewhere")
        << QStringList{u"edit 1"_s,
                       u"set BCEIDCEDENTE 77"_s,
                       u"set BCETOKEN token-a"_s,
                       u"set BCETOKENESALES token-e"_s,
                       u"set BCESITUACAO ATIVO"_s,
                       u"post"_s}
        << u"ok"_s << QStringList{u"BCEIDCEDENTE=77"_s,         u"BCETOKEN=token-a"_s,
                                  u"BCETOKENESALES=token-e"_s,  u"BCESITUACAO=ATIVO"_s,
                                  u"BCETELEFONE=11999998888"_s, u"BCERAZAO=um"_s};
    QTest::newRow("telephone changed elsewhere")
        << QStringList{u"edit 1"_s, u"set BCETELEFONE 1133334444"_s, u"post"_s}
        << u"refused O campo \"Telefone\" foi alterado em outra estação"_s
        << QStringList{u"BCETELEFONE=1133334444"_s, u"BCEIDCEDENTE=<null>"_s};
    QTest::newRow("deleted elsewhere")
        << QStringList{u"delete 1"_s} << u"refused Este registro foi excluído em outra estação"_s
        << QStringList();
}

void TestWorkstations::saveOfARowChangedElsewhere()
{
    QFETCH(QStringList, elsewhere);
    QFETCH(QString, answer);
    QFETCH(QStringList, stored);
    m_staleAdmin.execute(u"delete from BoletoCedente"_s, {});
    m_staleAdmin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCETELEFONE) values "
                         u"(1, 'um', '1100000000')"_s,
                         {});
    Station a(m_stalePath, u"A"_s), b(m_stalePath, u"B"_s);
    QCOMPARE(b.step(u"open"_s), u"ok"_s);
    QCOMPARE(a.step(u"open"_s), u"ok"_s);
    for (const QString& step : elsewhere)
        QCOMPARE(a.step(step), u"ok"_s);

    QCOMPARE(b.step(u"edit 1"_s), u"ok"_s);
    QCOMPARE(b.step(u"set BCETELEFONE 11999998888"_s), u"ok"_s);
    const QString posted = b.step(u"post"_s);
    QVERIFY2(posted.startsWith(answer), qPrintable(posted));

    if (stored.isEmpty()) {
        QCOMPARE(queryNumber(m_staleAdmin, u"select count(*) from BoletoCedente"_s), 0);
    } else {
        for (const QString& s : stored)
            QCOMPARE(queryText(m_staleAdmin, u"select "_s + s.section(u'=', 0, 0) +
                                                 u" from BoletoCedente where BCECODIGO = 1"_s),
                     s.section(u'=', 1));
    }
    if (answer == u"ok"_s) {
        // B's row was read again: it shows what A stored.
        QCOMPARE(b.step(u"state"_s), u"ok browse"_s);
        QCOMPARE(b.step(u"get BCEIDCEDENTE"_s), u"ok 77"_s);
    } else {
        // Refused: B's row stays in edit with the telephone typed.
        QCOMPARE(b.step(u"state"_s), u"ok edit"_s);
        QCOMPARE(b.step(u"get BCETELEFONE"_s), u"ok 11999998888"_s);
    }
}

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
