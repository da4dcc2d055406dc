// Nothing the platform has done is lost, and nothing is registered twice.
// Each of the six operations meets a database that cannot store the reply
// at that moment: it refuses the post, loses the connection, has the row
// locked by another workstation, or the program is ended (killed, in a
// second program) between the reply and the save. After recovery (pressing
// again, reopening the window, starting again) the database holds exactly
// the platform's values, and the platform got exactly one request.
#include "app/pendingresultswindow.h"
#include "app/untLogin.h"
#include "app/untPrincipal.h"
#include "cedente/untCedente.h"
#include "controls/dbgrid.h"
#include "controls/guard.h"
#include "data/errors.h"
#include "platform/curltransport.h"
#include "platform/keptresults.h"
#include "platform/operationlog.h"
#include "platform/pendingresults.h"
#include "reliability/nothinglost.h"
#include "support/login.h"
#include "support/oldjournal.h"
#include "support/scripteddialogs.h"
#include "support/simulator.h"
#include "support/testserver.h"

#include "controls/application.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Tests that a result the simulated platform has accepted reaches the database exactly once, and
// that no second request is sent for it, when the save fails because the database refuses the
// post, loses its connection or has the row locked, or because the program is killed before
// saving. FaultAfterReply wraps the real curl transport so a test can break the database just
// after a reply arrives, and RowLock holds a row through an isql session as another workstation
// would. Before each test, init() rebuilds the rows, the simulator and the kept-results store,
// then notes the simulator's log size, so requestsOf and verifyStored count only that test's
// requests. Recovery is done by pressing again, reopening a window, logging in or using the
// pending results window, and each path is checked both on the stored columns and on the request
// count. storedAgain is the start of the notice shown when a later press writes a kept result.
const QString storedAgain = u"O resultado que a plataforma já tinha dado foi gravado agora; nada "
                            u"foi enviado de novo.\r\r"_s;

// The real transport, with a fault of the database made the moment the
// platform's reply has arrived.
class FaultAfterReply : public RequestTransport
{
public:
    // Holds a reference only: the real transport must outlive this wrapper, which initTestCase
    // ensures by creating m_curl first and keeping both in the fixture.
    explicit FaultAfterReply(RequestTransport& real) : m_real(real) {}
    // A test sets this to make a database fault. It runs at most once, after the next reply has
    // arrived and before the caller receives that reply.
    std::function<void()> afterReply;
    QByteArray send(const HttpRequestData& request) override
    {
        // The request reaches the platform before any fault is made, so the platform has always
        // accepted it by the time the database breaks.
        const QByteArray reply = m_real.send(request);
        // std::exchange empties the hook before it is called, so the next press sends and receives
        // through the real transport untouched, and a hook that throws cannot fire again.
        if (auto fault = std::exchange(afterReply, nullptr))
            fault();
        return reply;
    }

private:
    RequestTransport& m_real;
};

// An entry as the line journal of older versions wrote it.
QByteArray journalLine(const PendingResult& e)
{
    QJsonArray locator, columns;
    // A locator value without content is written as JSON null, as for the account entry whose
    // BCOCONTAID the older version never had.
    for (const auto& [column, value] : e.locator)
        locator.append(QJsonObject{{u"column"_s, column},
                                   {u"value"_s, value ? QJsonValue(*value) : QJsonValue()}});
    for (const PendingColumn& c : e.columns)
        columns.append(QJsonObject{
            {u"column"_s, c.column}, {u"before"_s, QJsonValue()}, {u"after"_s, c.after}});
    const QByteArray json = QJsonDocument(QJsonObject{{u"id"_s, e.id},
                                                      {u"operation"_s, e.operation},
                                                      {u"description"_s, e.description},
                                                      {u"table"_s, e.table},
                                                      {u"keyColumn"_s, e.keyColumn},
                                                      {u"key"_s, QString::number(e.key)},
                                                      {u"database"_s, e.databaseName},
                                                      {u"locator"_s, locator},
                                                      {u"columns"_s, columns},
                                                      {u"platformId"_s, e.platformId},
                                                      {u"successText"_s, e.successText},
                                                      {u"reply"_s, e.reply},
                                                      {u"time"_s, u"2026-12-01T10:00:00.000Z"_s}})
                                .toJson(QJsonDocument::Compact);
    return oldJournalLine(json);
}

// A beneficiary's result as the platform would give it.
PendingResult cedenteResult(const QString& id, qint64 key, const QString& cnpj,
                            const QString& token)
{
    PendingResult e;
    e.id = u"kept-"_s + id;
    e.operation = u"Registrar Cedente"_s;
    e.description = u"Cedente %1 (CNPJ: %2)"_s.arg(key).arg(cnpj);
    e.table = u"BoletoCedente"_s;
    e.keyColumn = u"BCECODIGO"_s;
    e.key = key;
    e.locator = {{u"BCECNPJ"_s, cnpj}};
    e.columns = {{u"BCEIDCEDENTE"_s, std::nullopt, id}, {u"BCETOKEN"_s, std::nullopt, token}};
    e.platformId = id;
    e.successText = u"Empresa Cadastrada com Sucesso.\rID: "_s;
    e.reply = u"{\"_status\":\"sucesso\"}"_s;
    e.time = QDateTime::currentDateTimeUtc();
    return e;
}

// Another workstation holding a row: isql with a transaction left open.
class RowLock
{
public:
    // Starts isql on the test database, runs an update of the operation's row inside a transaction
    // it never commits, and waits up to ten seconds for a marker on standard output. It returns
    // false if isql does not start or the marker never shows, and true once the row is held.
    bool hold(const TestServer& server, const QString& path, const LostOperation& op)
    {
        m_isql.start(u"isql-fb"_s, {u"-q"_s, u"-user"_s, server.user, u"-password"_s,
                                    server.password, server.databaseValue(path)});
        if (!m_isql.waitForStarted())
            return false;
        // The update sets the key column to itself, which changes no value yet takes the row's
        // write lock until rollback. The select runs only after the update has finished, so seeing
        // "locked" means the lock is held. With autoddl off, isql starts no implicit commit around
        // the statements.
        m_isql.write(QStringLiteral("set autoddl off;\nupdate %1 set %2 = %2 where %2 = %3;\n"
                                    "select 'locked' from rdb$database;\n")
                         .arg(QLatin1String(op.table), QLatin1String(op.keyColumn))
                         .arg(op.key)
                         .toUtf8());
        return QTest::qWaitFor([&] { return m_isql.readAllStandardOutput().contains("locked"); },
                               10000);
    }
    // Rolls back, which frees the row, then quits isql and waits up to ten seconds for it to exit.
    // Once isql has stopped, or was never started, this returns at once, so a test may release
    // early and the destructor may release again.
    void release()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.write("rollback;\nquit;\n");
        m_isql.closeWriteChannel();
        m_isql.waitForFinished(10000);
    }
    // Releasing here frees the row even when a failed QVERIFY returns from the test early.
    ~RowLock() { release(); }

private:
    QProcess m_isql;
};

// The three ways databaseFaultBetweenReplyAndSave breaks the database: a check constraint refuses
// the post, every other attachment is cut, or RowLock holds the row.
enum class Fault
{
    Refused,
    Lost,
    Locked
};

} // namespace

// Registers Fault with the meta-type system, which QTest::addColumn and QFETCH require for a
// custom column type.
Q_DECLARE_METATYPE(Fault)

class TestNothingLost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void databaseFaultBetweenReplyAndSave_data();
    void databaseFaultBetweenReplyAndSave();
    void programEndedBetweenReplyAndSave_data();
    void programEndedBetweenReplyAndSave();
    void anotherWorkstationDoesNotRegisterAgain_data();
    void anotherWorkstationDoesNotRegisterAgain();
    void lockedBeneficiaryFromTheWindows();
    void recordChangedMeanwhileKeepsTheResult();
    void aKeyGivenAgainIsAnotherRecord();
    void theSameDatabaseSpelledOtherwise_data();
    void theSameDatabaseSpelledOtherwise();
    void theOlderJournalIsStoredAtLogin();
    void anOlderJournalsAccountGoesToNoOtherAccount();
    void aRestoredDatabaseIsSentNothingAgain_data();
    void aRestoredDatabaseIsSentNothingAgain();
    void oneUnstorableResultBlocksNoOther_data();
    void oneUnstorableResultBlocksNoOther();

private:
    // Indexes lostOperations() with at(), so an index out of range throws instead of reading past
    // the end. The data rows of aRestoredDatabaseIsSentNothingAgain name index 0 "register
    // beneficiary" and index 2 "register account".
    const LostOperation& operation(int index) const { return lostOperations().at(size_t(index)); }
    // The requests the operation sent since init().
    QList<QJsonObject> requestsOf(const LostOperation& op) const;
    // The record holds exactly what the platform answered to its one
    // request, and nothing is kept any more.
    void verifyStored(const LostOperation& op);
    // The operation run with its row held by another workstation: the
    // platform answers, the result is kept.
    void keepResultOf(const LostOperation& op);
    // A data module on the same database through `database` ("host/port:path").
    std::unique_ptr<Tdm> otherModule(const QString& database);

    // The server settings, read from the environment once for the whole test case.
    TestServer m_server;
    // The database created in initTestCase and shared by every test; init() empties its tables.
    QString m_path;
    // A connection of its own, used to prepare rows, make faults and read stored values apart from
    // the module under test.
    Connection m_admin;
    // The certificates the simulator is started with; ca.pem among them is what curl trusts.
    TestCertificates m_certificates;
    // Holds the simulator's state file and the kept-results store; init() deletes both before each
    // test.
    QTemporaryDir m_work;
    // Recreated for each test, so the platform starts each test knowing only what init()
    // registers.
    std::unique_ptr<Simulator> m_sim;
    // The real transport. It is kept across tests and used directly by init() for registrations
    // that must bypass the fault hook.
    std::unique_ptr<CurlTransport> m_curl;
    // Wraps m_curl and is handed to every module, so each send from the program can carry a fault.
    std::unique_ptr<FaultAfterReply> m_transport;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Tdm> m_dm;
    // The simulator's log size at the end of init(); requests before that index belong to the
    // setup.
    qsizetype m_requestsBefore = 0;
};

void TestNothingLost::initTestCase()
{
    // With an empty quit hook, a quit requested through Application runs nothing.
    Application::setQuitHook([] {});
    QVERIFY2(m_certificates.make(), qPrintable(m_certificates.error()));
    REQUIRE_TEST_SERVER();
    m_server = TestServer::fromEnvironment();
    // One database for the whole test case. User 1 with password 1234 is the account that
    // showAndLogIn logs in with later.
    m_path = m_server.createDatabase(m_admin, u"nothinglost"_s);
    m_admin.execute(u"insert into usuarios (CODIGO, NOME, SENHA) values ('1', 'Ana', '1234')"_s,
                    {});
    // The transport trusts the CA file from the same certificates the simulator is started with.
    m_curl = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
    m_transport = std::make_unique<FaultAfterReply>(*m_curl);
}

void TestNothingLost::init()
{
    // Emptied before each test so every test starts from the rows inserted below.
    for (const char* table : {"BoletoConvenio", "BoletoConta", "BoletoCedente", "BoletoOperacao"})
        m_admin.execute(u"delete from "_s + QLatin1String(table), {});
    QFile::remove(m_work.filePath(u"state.json"_s));
    // The store's SQLite file and its write-ahead-log and shared-memory companions are removed
    // together, so each test starts with an empty store.
    for (const char* file : {"kept.sqlite", "kept.sqlite-wal", "kept.sqlite-shm"})
        QFile::remove(m_work.filePath(QLatin1String(file)));
    m_sim = std::make_unique<Simulator>();
    // The simulator keeps its state in the state.json that was just deleted, so it starts empty
    // each time.
    QVERIFY2(m_sim->start(&m_certificates, u"server"_s,
                          {u"--state"_s, m_work.filePath(u"state.json"_s)}),
             qPrintable(m_sim->error()));

    // A (1) registered with its account (1); B (2), account 2 and agreement
    // 1 not yet; agreement 2 registered through the program below.
    QVERIFY(PlatformReply(m_curl->send(cedenteRegistration(m_sim->baseUrl(), u"11111111000111"_s)))
                .isSuccess());
    // Both registrations go through m_curl rather than m_transport, so no fault hook can fire, and
    // they happen before m_requestsBefore is taken, so no test counts them. Beneficiary 1 and
    // account 1 below carry the id '1' that these registrations stand for.
    QVERIFY(PlatformReply(m_curl->send(contaRegistration(m_sim->baseUrl(), u"11111111000111"_s)))
                .isSuccess());
    // The address columns shared by both beneficiaries.
    const QString address = u"'Rua A', '100', 'Centro', '01001000', '3550308'"_s;
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEIDCEDENTE, "
                    u"BCELOGRADOURO, BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values "
                    u"(1, 'Alfa', '11111111000111', '1', "_s +
                        address + u")"_s,
                    {});
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCELOGRADOURO, "
                    u"BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values "
                    u"(2, 'Beta', '22222222000122', "_s +
                        address + u")"_s,
                    {});
    // Account 1 already has its platform id '1', while account 2 has none, so registering account
    // 2 is the pending operation. Both belong to CNPJ 11111111000111.
    for (const char* values : {"1, '1'", "2, null"})
        m_admin.execute(u"insert into BoletoConta (BCOCODIGO, BCOCONTAID, BCECNPJ, "
                        u"BCOCONTACODIGOBANCO, BCOCONTAAGENCIA, BCOCONTANUMERO, "
                        u"BCOCONTACODBENEFICIARIO) values ("_s +
                            QLatin1String(values) +
                            u", '11111111000111', '237', '1234', '5678', '9')"_s,
                        {});
    // Two agreements, both on account id '1'; agreement 2 is registered just below.
    for (const char* values : {"1, '1', 'novo'", "2, '1', 'registrado'"})
        m_admin.execute(u"insert into BoletoConvenio (BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO) "
                        u"values ("_s +
                            QLatin1String(values) + u")"_s,
                        {});

    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dm = std::make_unique<Tdm>(m_dialogs.get());
    m_server.useDatabase(*m_dm, m_path);
    // A one-unit lock timeout makes a save blocked by RowLock fail quickly instead of waiting.
    m_dm->BcoDados.setLockTimeout(1);
    m_dm->platform.url = m_sim->baseUrl();
    m_dm->setTransport(m_transport.get());
    // keptResults() is one store shared by the whole process; it is pointed at the file in m_work
    // that was just deleted.
    keptResults().setPath(m_work.filePath(u"kept.sqlite"_s));
    storeKeptResultsOnReconnection(*m_dm);

    // Opens the agreement record through operation 5, moves to agreement 2 and registers it with
    // operation 4, expecting the platform's ID 1. The request falls before m_requestsBefore.
    openRecord(*m_dm, operation(5));
    QVERIFY(m_dm->qrBoletoConvenio->Locate(u"BCVCODIGO"_s, u"2"_s));
    m_dialogs->expectNotice(u"Convênio Cadastrado com Sucesso.\rID: 1"_s);
    guarded([&] { operation(4).run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    // An update within the second of the registration answers the same
    // stamps (they count seconds), which leaves nothing to store.
    m_admin.execute(
        u"update BoletoConvenio set BCVCONVENIODATAATUALIZADO = null where BCVCODIGO = 2"_s, {});
    // A program of its own from here on: its statements are prepared with
    // the tables' rules as the faults below make them.
    m_dm.reset();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dm = std::make_unique<Tdm>(m_dialogs.get());
    m_server.useDatabase(*m_dm, m_path);
    m_dm->BcoDados.setLockTimeout(1);
    m_dm->platform.url = m_sim->baseUrl();
    m_dm->setTransport(m_transport.get());
    // The same setup as for the first module, repeated in full because the new module starts from
    // nothing.
    keptResults().setPath(m_work.filePath(u"kept.sqlite"_s));
    storeKeptResultsOnReconnection(*m_dm);
    // Brazilian formats with an explicit short date format, for the dates the operations copy into
    // the record.
    m_dm->FormatoDiaMesAno =
        FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_dm->FormatoDiaMesAno.shortDateFormat = u"dd/mm/yyyy"_s;
    // Everything sent so far, the direct registrations and agreement 2, lies before this index and
    // is left out of every count the tests make.
    m_requestsBefore = m_sim->log().size();
}

void TestNothingLost::cleanup()
{
    // Read before the module and dialogs are destroyed, and checked only after teardown, so a
    // failed check still leaves the fixture released.
    const QStringList problems = m_dialogs ? m_dialogs->problems() : QStringList();
    // A refusal left behind by a failed check.
    for (const char* table : {"BoletoCedente", "BoletoConta", "BoletoConvenio"}) {
        // CK_RECUSA is dropped from each table where a returning test may have left it; it would
        // refuse every post in later tests. A Failure means the constraint was not there and is
        // ignored.
        try {
            m_admin.execute(
                u"alter table "_s + QLatin1String(table) + u" drop constraint CK_RECUSA"_s, {});
        } catch (const Failure&) {
        }
    }
    // The module is destroyed before the dialogs because it was built with a raw pointer to them.
    m_dm.reset();
    m_dialogs.reset();
    m_sim.reset();
    // Dialogs the test expected but never saw, or saw without expecting, fail the test here.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

// Collects the simulator's log entries since init() whose method matches the operation's and whose
// path is the operation's resource or one record under it. For a resource "/r", "/r" and "/r/5"
// are counted, while "/r/5/x" is not, because the rest after the resource still contains a slash.
QList<QJsonObject> TestNothingLost::requestsOf(const LostOperation& op) const
{
    QList<QJsonObject> requests;
    const QList<QJsonObject> log = m_sim->log();
    const QString resource = QLatin1String(op.path);
    for (qsizetype i = m_requestsBefore; i < log.size(); ++i) {
        const QString path = log[i][u"path"_s].toString();
        // The resource itself, or one record of it.
        if (log[i][u"method"_s].toString() == QLatin1String(op.method) &&
            path.startsWith(resource) && !path.mid(resource.size()).contains(u'/'))
            requests << log[i];
    }
    return requests;
}

// Requires exactly one request for the operation and none of any other kind since init(), and
// requires it to have succeeded. Each member of the reply is then compared with its column as read
// through m_admin, after the module's field of that column has fitted the reply text. Finally the
// kept store must be empty.
void TestNothingLost::verifyStored(const LostOperation& op)
{
    const QList<QJsonObject> requests = requestsOf(op);
    QCOMPARE(requests.size(), 1);
    // Equal sizes mean the only request since init() was this operation's, so a retry or a stray
    // send of any other kind fails here.
    QCOMPARE(requests.size(), m_sim->log().size() - m_requestsBefore);
    const PlatformReply reply(requests[0][u"reply"_s].toString().toUtf8());
    QVERIFY(reply.isSuccess());
    RecordSet* set = nullptr;
    // The module's dataset for the operation's table supplies the field whose fit() gives the
    // expected stored text.
    for (const auto& [table, owned] : m_dm->ownedTables())
        if (table == QLatin1String(op.table))
            set = owned;
    for (const auto& [member, column] : op.members) {
        const QString stored =
            queryText(m_admin, QStringLiteral("select %1 from %2 where %3 = %4")
                                   .arg(QLatin1String(column), QLatin1String(op.table),
                                        QLatin1String(op.keyColumn))
                                   .arg(op.key));
        QCOMPARE(stored, set->FieldByName(QLatin1String(column)).fit(reply.dataText(member)));
    }
    QVERIFY(keptResults().entries().empty());
}

// Three rows per operation, one per fault, named like "<operation>: row locked".
void TestNothingLost::databaseFaultBetweenReplyAndSave_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Fault>("fault");
    for (int o = 0; o < int(lostOperations().size()); ++o) {
        QTest::addRow("%s: post refused", operation(o).name) << o << Fault::Refused;
        QTest::addRow("%s: connection lost", operation(o).name) << o << Fault::Lost;
        QTest::addRow("%s: row locked", operation(o).name) << o << Fault::Locked;
    }
}

void TestNothingLost::databaseFaultBetweenReplyAndSave()
{
    QFETCH(int, index);
    QFETCH(Fault, fault);
    const LostOperation& op = operation(index);
    // QString::arg fills the lowest placeholder first, so the table goes into %1 and %2 is left
    // for the later call. For BoletoCedente, check.arg("add") gives "alter table BoletoCedente add
    // constraint CK_RECUSA", and the appended "check (BCECODIGO < 0)" refuses every row with a key
    // of zero or more. check.arg("drop") removes the constraint again.
    const QString check =
        QStringLiteral("alter table %1 %2 constraint CK_RECUSA").arg(QLatin1String(op.table));
    openRecord(*m_dm, op);
    // Starts at the first owned dataset and is replaced by the one for the operation's table, so
    // the record's edit state can be checked before and after.
    RecordSet* set = m_dm->ownedTables()[0].second;
    for (const auto& [table, owned] : m_dm->ownedTables())
        if (table == QLatin1String(op.table))
            set = owned;
    // Declared outside the switch so its destructor releases the row on every return, including
    // from a failed check.
    RowLock lock;
    switch (fault) {
    case Fault::Refused:
        // The hook captures check and op by reference; both outlive the press in which it fires.
        m_transport->afterReply = [&] {
            m_admin.execute(check.arg(u"add"_s) +
                                QStringLiteral(" check (%1 < 0)").arg(QLatin1String(op.keyColumn)),
                            {});
        };
        break;
    case Fault::Lost:
        m_transport->afterReply = [&] {
            // Deleting rows of the monitoring table ends those attachments on Firebird. The
            // module's connection is cut and m_admin's is kept.
            m_admin.execute(
                u"delete from mon$attachments where mon$attachment_id <> current_connection"_s, {});
        };
        break;
    case Fault::Locked:
        // The lock is taken before the press, so the save after the reply finds the row held and
        // fails on the short lock timeout.
        QVERIFY(lock.hold(m_server, m_path, op));
        break;
    }

    // The platform's answer arrives; the database cannot take it.
    m_dialogs->expectError(u"A plataforma aceitou a operação"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    // The first shown dialog must tell the user that the result was kept on this computer, besides
    // saying the platform accepted it.
    QVERIFY2(m_dialogs->shown[0].text.contains(u"foi guardado neste computador"_s),
             qPrintable(m_dialogs->shown[0].text));
    QCOMPARE(keptResults().entries().size(), size_t(1));
    QCOMPARE(requestsOf(op).size(), 1);
    // The failed save leaves the platform's values copied into the record in edit state, not
    // discarded.
    QCOMPARE(set->State(), dsEdit); // the record keeps the copied values

    // A lost connection is a one-time cut, not a lasting state, so that case has no press while
    // the fault lasts.
    if (fault != Fault::Lost) {
        // Pressed again while the fault lasts: nothing is sent.
        m_dialogs->clear();
        m_dialogs->expectError(u"ainda não pôde ser gravado. Nada foi enviado de novo."_s);
        guarded([&] { op.run(*m_dm, *m_dialogs); });
        VERIFY_DIALOGS(*m_dialogs);
        QCOMPARE(requestsOf(op).size(), 1);
    }
    if (fault == Fault::Refused)
        m_admin.execute(check.arg(u"drop"_s), {});
    // For the refused and lost cases isql was never started, so this returns at once.
    lock.release();

    // Pressed again once the database can take it: stored, nothing sent.
    m_dialogs->clear();
    // The notice must be storedAgain followed by the operation's own success text, which tells the
    // user the kept result was written and nothing was sent.
    m_dialogs->expectNotice(storedAgain + QString::fromUtf8(op.success));
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    // A successful store posts the record, leaving edit state.
    QCOMPARE(set->State(), dsBrowse);
    verifyStored(op);
    QTest::qWait(0); // a store queued by the reconnection finds nothing left
    VERIFY_DIALOGS(*m_dialogs);
}

void TestNothingLost::programEndedBetweenReplyAndSave_data()
{
    // One row per operation, named by the operation.
    QTest::addColumn<int>("index");
    for (int o = 0; o < int(lostOperations().size()); ++o)
        QTest::addRow("%s", operation(o).name) << o;
}

void TestNothingLost::programEndedBetweenReplyAndSave()
{
    QFETCH(int, index);
    const LostOperation& op = operation(index);
    // The second program waits for the row another workstation holds, with
    // the platform's answer in hand, and is killed there.
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    QProcess program;
    // The second program gets the database path, the simulator URL, the CA file, this process's
    // kept-results path and the operation index. It sends the request, keeps the result in the
    // shared store, and then blocks on the held row.
    program.start(QStringLiteral(PLATFORMCLIENT_PATH),
                  {m_path, m_sim->baseUrl(), m_certificates.file(u"ca.pem"_s), keptResults().path(),
                   QString::number(index)});
    QVERIFY(program.waitForStarted());
    // An entry in the shared store means the reply arrived and was kept before the save. The
    // program still running means it has not finished saving, so killing it ends it between reply
    // and save.
    QVERIFY(QTest::qWaitFor([&] { return !keptResults().entries().empty(); }, 30000));
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    lock.release();
    // The killed program sent exactly one request.
    QCOMPARE(requestsOf(op).size(), 1);

    // Started again: after the login the result is stored, nothing sent.
    TfrmPrincipal frm;
    // A fixed today's date keeps what the main window does on login independent of the day the
    // test runs.
    frm.today = [] { return QDate(2026, 12, 12); };
    showAndLogIn(frm, u"1234"_s);
    // QTRY_VERIFY polls, since the notice about stored results may be shown only after
    // showAndLogIn has returned.
    QTRY_VERIFY(!m_dialogs->shown.isEmpty());
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY2(m_dialogs->shown[0].text.startsWith(u"Resultados que a plataforma já tinha dado e "
                                                 "que estavam guardados neste computador foram "
                                                 "gravados agora"_s),
             qPrintable(m_dialogs->shown[0].text));
    m_dialogs->clear();
    verifyStored(op);
}

void TestNothingLost::anotherWorkstationDoesNotRegisterAgain_data()
{
    // "killed" true kills workstation A while it waits for the row; false lets A's save fail on a
    // one-second lock wait and A exit by itself.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("killed"); // while waiting to save; else its save failed
    // Only operations sent with POST get rows here.
    for (int o = 0; o < int(lostOperations().size()); ++o)
        if (QLatin1String(operation(o).method) == u"POST"_s)
            for (bool killed : {true, false})
                QTest::addRow("%s, first one %s", operation(o).name,
                              killed ? "killed" : "closed after its save failed")
                    << o << killed;
}

void TestNothingLost::anotherWorkstationDoesNotRegisterAgain()
{
    // Workstation A has the platform's success in hand and cannot save it;
    // then it is gone. Workstation B, another program of another user with
    // results kept apart, presses the same button.
    QFETCH(int, index);
    QFETCH(bool, killed);
    const LostOperation& op = operation(index);
    // Starts one copy of the client program as another workstation. USER and USERNAME carry the
    // user name the log shows at the end of the workstation name, the kept path gives the copy its
    // own store, and lockSeconds sets how long it waits for a held row.
    const auto station = [&](QProcess& program, const QString& user, const QString& kept,
                             int lockSeconds) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"USER"_s, user);
        environment.insert(u"USERNAME"_s, user);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PLATFORMCLIENT_PATH),
                      {m_path, m_sim->baseUrl(), m_certificates.file(u"ca.pem"_s), kept,
                       QString::number(index), QString::number(lockSeconds)});
        return program.waitForStarted();
    };
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    QProcess a;
    // A uses this process's store. It waits 120 seconds when it is to be killed while waiting, and
    // 1 second so that its save fails and it exits.
    QVERIFY(station(a, u"estacao-a"_s, keptResults().path(), killed ? 120 : 1));
    if (killed) {
        QVERIFY(QTest::qWaitFor([&] { return !keptResults().entries().empty(); }, 30000));
        a.kill();
        QVERIFY(a.waitForFinished(10000));
    } else {
        QVERIFY(a.waitForFinished(30000));
        // A reports through standard output that the platform accepted the operation, which is the
        // message shown when a result is kept.
        QVERIFY2(a.readAllStandardOutput().contains("A plataforma aceitou a opera"),
                 "A was not told its result is kept");
    }
    lock.release();
    QCOMPARE(requestsOf(op).size(), 1);
    // The database's operation log must hold one row for the record, made by A. Its state is sent
    // when A was killed and accepted when A's save failed, as the comparison below requires.
    const std::vector<LoggedOperation> rows =
        OperationLog(m_admin).rowsOf(QLatin1String(op.table), op.key);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].state, killed ? OperationState::sent() : OperationState::accepted());
    QVERIFY2(rows[0].workstation.endsWith(u"(estacao-a)"_s), qPrintable(rows[0].workstation));

    QProcess b;
    // B uses a store of its own, b.sqlite, so it cannot see A's kept result. Only the operation
    // log in the database stops B, and its output must name A's workstation and say nothing was
    // sent.
    QVERIFY(station(b, u"estacao-b"_s, m_work.filePath(u"b.sqlite"_s), 120));
    QVERIFY(b.waitForFinished(30000));
    const QString told = QString::fromUtf8(b.readAllStandardOutput());
    QVERIFY2(told.contains(u"(estacao-a)"_s) && told.contains(u"Nada foi enviado"_s),
             qPrintable(told));
    QCOMPARE(requestsOf(op).size(), 1);

    // A's result, stored where it is kept, completes the row.
    storeKeptResults(*m_dm, m_dialogs.get(), {}, true);
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY2(m_dialogs->shown[0].text.startsWith(u"Resultados que a plataforma já tinha dado"_s),
             qPrintable(m_dialogs->shown[0].text));
    m_dialogs->clear();
    verifyStored(op);
    const LoggedOperation stored = OperationLog(m_admin).row(rows[0].id);
    QCOMPARE(stored.state, OperationState::stored());
    QVERIFY(!stored.platformId.isEmpty());
    QVERIFY(!stored.answer.isEmpty());
}

void TestNothingLost::lockedBeneficiaryFromTheWindows()
{
    // From the windows: registered once with the row locked, the user told
    // the result is kept, and stored when the window is opened again.
    const LostOperation& op = operation(0);
    // A visible parent widget for the beneficiary window, as the main window would give it.
    QWidget main;
    main.resize(1200, 700);
    main.show();
    auto* window = new TfrmCedente(&main);
    window->show();
    QVERIFY(m_dm->qrBoletoCedente->Locate(u"BCECODIGO"_s, u"2"_s));
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    // The platform already gave ID 1 to beneficiary 1 in init(), so Beta's registration is
    // answered with ID 2.
    m_dialogs->expectError(u"A plataforma aceitou a operação (ID: 2)"_s);
    window->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    lock.release();
    // The window is closed while the record still holds unsaved values; the result stays only in
    // the kept store.
    window->btnSair->click();

    window = new TfrmCedente(&main);
    // Deleted on close, as a window opened from the menus would be.
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_dialogs->expectNotice(u"Resultados que a plataforma já tinha dado e que estavam guardados "
                            u"neste computador foram gravados agora (nada foi enviado de novo):\r"
                            u"- Registrar Cedente, Cedente 2 (CNPJ: 22222222000122) (ID: 2)"_s);
    // Showing the window stores the kept result, which the notice expected above must announce.
    window->show();
    QTRY_VERIFY(m_dm->qrBoletoCedente->Active());
    VERIFY_DIALOGS(*m_dialogs);
    const int row = m_dm->qrBoletoCedente->findRow(u"BCECODIGO"_s, u"2"_s);
    // Column 1 of the grid shows the id 2 stored for Beta.
    QCOMPARE(window->RxDBGrid1->model()->index(row, 1).data().toString(), u"2"_s);
    verifyStored(op);
}

void TestNothingLost::recordChangedMeanwhileKeepsTheResult()
{
    // Another workstation stores platform values of its own in the record
    // before this one could: the result stays kept, nothing is sent, and
    // "Pendências da Plataforma" stores it over them when the user says so.
    const LostOperation& op = operation(0);
    openRecord(*m_dm, op);
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    m_dialogs->expectError(u"A plataforma aceitou a operação (ID: 2)"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    lock.release();
    // m_admin stores other platform values in the row, so the kept result no longer matches what
    // the record holds.
    m_admin.execute(u"update BoletoCedente set BCEIDCEDENTE = '99' where BCECODIGO = 2"_s, {});

    m_dialogs->expectNotice(u"A plataforma já tinha aceitado uma operação deste registro (ID: 2), "
                            u"e o resultado guardado neste computador não foi gravado: outra "
                            u"estação gravou outros valores no registro. Nada foi enviado. Veja "
                            u"Sistema > Pendências da Plataforma."_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(requestsOf(op).size(), 1);
    QCOMPARE(keptResults().entries().size(), size_t(1));

    PendingResultsWindow window;
    // The columns read here are the operation, the record's key and the platform's reply.
    QCOMPARE(window.table->rowCount(), 1);
    QCOMPARE(window.table->item(0, 1)->text(), u"Registrar Cedente"_s);
    QCOMPARE(window.table->item(0, 3)->text(), u"2"_s);
    QVERIFY(window.table->item(0, 6)->text().contains(u"\"_status\":\"sucesso\""_s));
    // The overwrite question is answered yes, so the kept values are written over the '99' stored
    // meanwhile.
    m_dialogs->expectQuestion(u"Pendências da Plataforma"_s,
                              u"Outra estação gravou outros valores da plataforma neste registro "
                              u"(Cedente 2 (CNPJ: 22222222000122)). Gravar por cima deles o que a "
                              u"plataforma respondeu a esta operação?"_s,
                              true);
    m_dialogs->expectNotice(u"Gravado no registro.\r\rEmpresa Cadastrada com Sucesso.\rID: 2"_s);
    window.storeButton->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(window.table->rowCount(), 0);
    verifyStored(op);

    // A result whose record is gone stays until it is discarded, which asks.
    openRecord(*m_dm, operation(2));
    QVERIFY(lock.hold(m_server, m_path, operation(2)));
    m_dialogs->expectError(u"A plataforma aceitou a operação (ID: 2)"_s);
    guarded([&] { operation(2).run(*m_dm, *m_dialogs); });
    lock.release();
    m_admin.execute(u"delete from BoletoConta where BCOCODIGO = 2"_s, {});
    // The result whose record is gone stays listed after refresh.
    window.refresh();
    QCOMPARE(window.table->rowCount(), 1);
    m_dialogs->expectNotice(u"O registro não existe mais (ou a sua chave é agora de outro "
                            u"registro); o resultado continua guardado até ser descartado."_s);
    window.storeButton->click();
    QCOMPARE(window.table->rowCount(), 1);
    m_dialogs->expectQuestion(u"Descartar"_s,
                              u"Descartar o que a plataforma respondeu a "
                              u"\"Registrar Conta\" de Conta 2 (CNPJ do Cedente: "
                              u"11111111000111, Cód. Banco: 237, Agência: 1234, Número Conta: "
                              u"5678) (ID: 2)? O registro "
                              u"ficará sem esses valores, e isto não pode ser "
                              u"desfeito."_s,
                              false);
    // The first discard question is answered no, so the entry stays listed.
    window.discardButton->click();
    QCOMPARE(window.table->rowCount(), 1);
    // Reuses the text of the question just shown, so the second discard must ask in identical
    // words; this time the answer is yes.
    m_dialogs->expectQuestion(u"Descartar"_s, m_dialogs->shown.last().text, true);
    window.discardButton->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(window.table->rowCount(), 0);
    QVERIFY(keptResults().entries().empty());
}

// Runs the operation on the record with its row held, so the platform answers, the save fails and
// exactly one result is kept. Edits still open on the module's datasets are then cancelled, so
// later steps start from records in browse state.
void TestNothingLost::keepResultOf(const LostOperation& op)
{
    openRecord(*m_dm, op);
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    m_dialogs->expectError(u"A plataforma aceitou a operação"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    lock.release();
    VERIFY_DIALOGS(*m_dialogs);
    m_dialogs->clear();
    QCOMPARE(keptResults().entries().size(), size_t(1));
    // The window that showed the record is closed.
    for (const auto& [table, set] : m_dm->ownedTables())
        if (set->State() == dsEdit)
            set->Cancel();
}

// Builds a module on the test database through the given "host/port:path" spelling, sharing this
// fixture's dialogs. No platform URL or transport is set, so a test that sends through it must set
// both.
std::unique_ptr<Tdm> TestNothingLost::otherModule(const QString& database)
{
    auto module = std::make_unique<Tdm>(m_dialogs.get());
    module->BcoDados.location().parse(database);
    module->BcoDados.SetUser(m_server.user);
    module->BcoDados.SetPassword(m_server.password);
    return module;
}

void TestNothingLost::aKeyGivenAgainIsAnotherRecord()
{
    // Beneficiary 2 (CNPJ A) is registered, its result kept, and the row
    // deleted; a new beneficiary gets key 2 again with CNPJ B.
    const LostOperation& op = operation(0);
    keepResultOf(op);
    m_admin.execute(u"delete from BoletoCedente where BCECODIGO = 2"_s, {});
    // The new row reuses key 2 with another CNPJ, so the kept result's locator, Beta's CNPJ, no
    // longer finds a matching row.
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCELOGRADOURO, "
                    u"BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values (2, 'Gama', "
                    u"'33333333000133', 'Rua G', '7', 'Centro', '01001000', '3550308')"_s,
                    {});
    // Reads the row's platform id and token joined by "/", with "-" for a null, so "-/-" means
    // neither was written.
    const auto platformColumns = [&] {
        return queryText(m_admin,
                         u"select coalesce(BCEIDCEDENTE, '-') || '/' || "
                         u"coalesce(BCETOKEN, '-') from BoletoCedente where BCECODIGO = 2"_s);
    };

    // At login: not stored in B, and named with its reason.
    m_dialogs->expectNotice(u"Resultados da plataforma continuam guardados neste computador, sem "
                            u"gravar (veja Sistema > Pendências da Plataforma):\r- Registrar "
                            u"Cedente, Cedente 2 (CNPJ: 22222222000122) (ID: 2): o registro não "
                            u"existe mais"_s);
    storeKeptResults(*m_dm, m_dialogs.get(), {}, true);
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(platformColumns(), u"-/-"_s);

    // "Gravar no registro" says the record is gone, and offers no overwrite.
    {
        PendingResultsWindow window;
        QCOMPARE(window.table->rowCount(), 1);
        // Column 5 shows the reason the result is not stored.
        QCOMPARE(window.table->item(0, 5)->text(), u"o registro não existe mais"_s);
        m_dialogs->expectNotice(u"O registro não existe mais (ou a sua chave é agora de outro "
                                u"registro); o resultado continua guardado até ser descartado."_s);
        window.storeButton->click();
        VERIFY_DIALOGS(*m_dialogs);
        QCOMPARE(window.table->rowCount(), 1);
    }
    QCOMPARE(platformColumns(), u"-/-"_s);

    // "Registrar Cedente" on B registers B, with B's own answer.
    openRecord(*m_dm, op);
    QCOMPARE(m_dm->qrBoletoCedenteBCECNPJ->AsString(), u"33333333000133"_s);
    // A third beneficiary on the platform, so the answer carries ID 3.
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 3"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(requestsOf(op).size(), 2);
    QVERIFY(platformColumns().startsWith(u"3/"_s));
    // The second request for the operation carries the new row's CNPJ in its header, which shows B
    // was registered with its own data.
    QCOMPARE(loggedHeader(requestsOf(op)[1], u"cnpj-cedente"_s), u"33333333000133"_s);
    // A's result is still kept, for the user to see.
    QCOMPARE(keptResults().entries().size(), size_t(1));
    QCOMPARE(keptResults().entries()[0].platformId, u"2"_s);
}

void TestNothingLost::theSameDatabaseSpelledOtherwise_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path"); // relative to the server's folder
    // "%1": the database's file name.
    QTest::newRow("a host name") << u"localhost"_s << u"%1"_s;
    QTest::newRow("a path through \"./\"") << QString() << u"./%1"_s;
    QTest::newRow("a link to the file") << QString() << u"link-to-nothinglost.fdb"_s;
}

void TestNothingLost::theSameDatabaseSpelledOtherwise()
{
    // The result kept through one spelling of the "database" value is
    // stored through another that reaches the same database.
    QFETCH(QString, host);
    QFETCH(QString, path);
    const LostOperation& op = operation(0);
    keepResultOf(op);
    // A symbolic link beside the database, removed first in case an earlier run left one.
    const QString link = m_server.directory + u"/link-to-nothinglost.fdb"_s;
    QFile::remove(link);
    QVERIFY(QFile::link(m_path, link));
    // With host h, port p, directory /d and file n.fdb, the "./" row gives "h/p:/d/./n.fdb".
    const QString database = QStringLiteral("%1/%2:%3/%4")
                                 .arg(host.isEmpty() ? m_server.host : host)
                                 .arg(m_server.port)
                                 .arg(m_server.directory, path.arg(QFileInfo(m_path).fileName()));
    // The spelling must differ from the module's connection string, or the row would test nothing.
    QVERIFY(database != m_dm->BcoDados.connectionString());
    const std::unique_ptr<Tdm> other = otherModule(database);
    m_dialogs->expectNotice(u"Resultados que a plataforma já tinha dado e que estavam guardados "
                            u"neste computador foram gravados agora (nada foi enviado de novo):\r"
                            u"- Registrar Cedente, Cedente 2 (CNPJ: 22222222000122) (ID: 2)"_s);
    storeKeptResults(*other, m_dialogs.get(), {}, true);
    VERIFY_DIALOGS(*m_dialogs);
    verifyStored(op);
    QFile::remove(link);
}

void TestNothingLost::theOlderJournalIsStoredAtLogin()
{
    // What an older version kept in its line journal, saved since by an
    // editor with Windows line ends, and with its first line damaged.
    PendingResult damaged = cedenteResult(u"8"_s, 1, u"11111111000111"_s, u"tok-8"_s);
    damaged.databaseName = m_dm->BcoDados.connectionString();
    PendingResult whole = cedenteResult(u"7"_s, 2, u"22222222000122"_s, u"tok-7"_s);
    whole.databaseName = m_dm->BcoDados.connectionString();
    QByteArray bent = journalLine(damaged);
    // Sets the byte to 'y' when it is 'x' and to 'x' otherwise, so the first line always changes.
    bent[60] = bent[60] == 'x' ? 'y' : 'x';
    QByteArray journal = bent + journalLine(whole);
    // Rewrites every line end as Windows line ends, as an editor would save the file.
    journal.replace("\n", "\r\n");
    {
        QFile file(keptResults().legacyJournalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }

    TfrmPrincipal frm;
    frm.today = [] { return QDate(2026, 12, 12); };
    showAndLogIn(frm, u"1234"_s);
    QTRY_VERIFY(!m_dialogs->shown.isEmpty());
    QCOMPARE(m_dialogs->shown.size(), 1);
    QCOMPARE(m_dialogs->shown[0].text,
             u"Resultados que a plataforma já tinha dado e que estavam guardados neste "
             u"computador foram gravados agora (nada foi enviado de novo):\r- Registrar Cedente, "
             u"Cedente 2 (CNPJ: 22222222000122) (ID: 7)"_s);
    m_dialogs->clear();
    QCOMPARE(queryText(m_admin, u"select BCEIDCEDENTE || '/' || BCETOKEN from BoletoCedente "
                                u"where BCECODIGO = 2"_s),
             u"7/tok-7"_s);
    // No request since init(): the result was stored from the journal, not sent again.
    QCOMPARE(m_sim->log().size(), m_requestsBefore);
    QVERIFY(keptResults().entries().empty());
    // The older journal is removed once read, and the damaged line is kept in a file of its own,
    // recognised here by its token.
    QVERIFY(!QFile::exists(keptResults().legacyJournalPath()));
    QFile side(keptResults().damagedLinesPath());
    QVERIFY(side.open(QIODevice::ReadOnly));
    QVERIFY(side.readAll().contains("tok-8"));
}

void TestNothingLost::anOlderJournalsAccountGoesToNoOtherAccount()
{
    // The older version knew an account by its identifier and its
    // beneficiary only. Its account 2 (bank 237) was registered and its
    // answer kept; the account was deleted, and the next one made for the
    // same beneficiary got key 2 again (keys are the highest plus one), at
    // another bank. The kept answer is not that account's.
    m_admin.execute(u"delete from BoletoConta where BCOCODIGO = 2"_s, {});
    m_admin.execute(u"insert into BoletoConta (BCOCODIGO, BCECNPJ, BCOCONTACODIGOBANCO, "
                    u"BCOCONTAAGENCIA, BCOCONTANUMERO, BCOCONTACODBENEFICIARIO) values "
                    u"(2, '11111111000111', '341', '4321', '8765', '9')"_s,
                    {});
    PendingResult old;
    old.id = u"old-account"_s;
    old.operation = u"Registrar Conta"_s;
    old.description = u"Conta 2 (CNPJ do Cedente: 11111111000111)"_s;
    old.table = u"BoletoConta"_s;
    old.keyColumn = u"BCOCODIGO"_s;
    old.key = 2;
    old.databaseName = m_dm->BcoDados.connectionString();
    // The locator has no account id and only the beneficiary's CNPJ, which the new account also
    // matches, so it cannot tell the two accounts apart.
    old.locator = {{u"BCOCONTAID"_s, std::nullopt}, {u"BCECNPJ"_s, u"11111111000111"_s}};
    old.columns = {{u"BCOCONTAID"_s, std::nullopt, u"77"_s}};
    old.platformId = u"77"_s;
    old.successText = u"Conta Cadastrada com Sucesso.\rID: "_s;
    old.reply = u"{\"_status\":\"sucesso\"}"_s;
    {
        QFile file(keptResults().legacyJournalPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(journalLine(old));
    }
    RecordingNotices notices;
    // The result is not written: the account id stays null, the entry stays kept, and the one
    // notice gives the confirm-first reason for ID 77.
    storeKeptResults(*m_dm, &notices, {}, true);
    QCOMPARE(queryText(m_admin, u"select coalesce(BCOCONTAID, '-') from BoletoConta where "
                                u"BCOCODIGO = 2"_s),
             u"-"_s);
    QCOMPARE(keptResults().entries().size(), size_t(1));
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(u"(ID: 77): "_s + confirmFirstReason()),
             qPrintable(notices.texts[0]));

    // Its button sends nothing while the answer is there; the user, told
    // to check, says it is not this account's and discards it.
    const LostOperation& op = operation(2);
    openRecord(*m_dm, op);
    m_dialogs->expectNotice(u"A plataforma já tinha aceitado uma operação de um registro com esta "
                            u"chave (ID: 77), anotada pela versão anterior do programa sem o que "
                            u"identifica o registro. Nada foi enviado. Confira e decida em "
                            u"Sistema > Pendências da Plataforma."_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    // No request: the kept answer blocks the button until the user decides.
    QCOMPARE(requestsOf(op).size(), 0);
    {
        PendingResultsWindow window;
        QCOMPARE(window.table->item(0, 5)->text(), confirmFirstReason());
        // The store question is answered no; the discard question that follows is answered yes.
        m_dialogs->expectQuestion(u"Pendências da Plataforma"_s,
                                  u"A versão anterior do programa não anotou o que identifica "
                                  u"este registro (Conta 2 (CNPJ do Cedente: 11111111000111)). "
                                  u"Confira no painel da plataforma que o ID 77 é dele antes de "
                                  u"gravar. Gravar no registro o que a plataforma respondeu?"_s,
                                  false);
        window.storeButton->click();
        m_dialogs->expectQuestion(u"Descartar"_s,
                                  u"Descartar o que a plataforma respondeu a \"Registrar Conta\" "
                                  u"de Conta 2 (CNPJ do Cedente: 11111111000111) (ID: 77)? O "
                                  u"registro ficará sem esses valores, e isto não pode ser "
                                  u"desfeito."_s,
                                  true);
        window.discardButton->click();
        VERIFY_DIALOGS(*m_dialogs);
    }
    QCOMPARE(queryText(m_admin, u"select coalesce(BCOCONTAID, '-') from BoletoConta where "
                                u"BCOCODIGO = 2"_s),
             u"-"_s);
    // With the answer discarded, the press registers the account anew and sends exactly one
    // request.
    m_dialogs->expectNotice(u"Conta Cadastrada com Sucesso.\rID: 2"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(requestsOf(op).size(), 1);
}

void TestNothingLost::aRestoredDatabaseIsSentNothingAgain_data()
{
    QTest::addColumn<int>("index");
    // Indices into lostOperations() with their meaning as row names.
    QTest::newRow("register beneficiary") << 0;
    QTest::newRow("register account") << 2;
}

void TestNothingLost::aRestoredDatabaseIsSentNothingAgain()
{
    // The administrator restores the database from its backup (onto a new
    // disk here; in place, too, the server gives it a new creation moment):
    // the server names it otherwise, yet it holds the same records. The
    // platform button of the record whose answer is kept sends nothing, and
    // "Pendências da Plataforma" stores the answer there once the user says so.
    QFETCH(int, index);
    const LostOperation& op = operation(index);
    keepResultOf(op);
    const PendingResult kept = keptResults().entries().at(0);
    const QString backup = m_work.filePath(u"nothinglost.fbk"_s);
    // Named with the process id and the row's index, so runs and rows never restore onto the same
    // file.
    const QString restored =
        m_server.directory +
        u"/restored-%1-%2.fdb"_s.arg(QCoreApplication::applicationPid()).arg(index);
    QFile::remove(backup);
    // gbak backs up the test database with -b and creates the restored copy from the backup with
    // -c.
    for (const QStringList& args :
         {QStringList{u"-b"_s, m_server.databaseValue(m_path), backup},
          QStringList{u"-c"_s, backup, m_server.databaseValue(restored)}}) {
        QProcess gbak;
        gbak.start(u"gbak"_s,
                   QStringList{u"-user"_s, m_server.user, u"-password"_s, m_server.password} +
                       args);
        QVERIFY(gbak.waitForFinished(60000));
        QVERIFY2(gbak.exitCode() == 0, gbak.readAllStandardError().constData());
    }
    const QString database = m_server.databaseValue(restored);
    std::unique_ptr<Tdm> other = otherModule(database);
    other->platform.url = m_sim->baseUrl();
    other->setTransport(m_transport.get());
    // The restored database must have another identity, or the kept result would be treated as its
    // own.
    QVERIFY(other->BcoDados.databaseIdentity() != m_dm->BcoDados.databaseIdentity());

    openRecord(*other, op);
    // The notice names the kept platform id and the connection string the result was kept for, the
    // original database.
    m_dialogs->expectNotice(
        u"A plataforma já tinha aceitado uma operação deste registro (ID: %1), e o resultado "
        u"foi guardado neste computador para o banco de dados %2. Nada foi enviado. Veja "
        u"Sistema > Pendências da Plataforma."_s.arg(kept.platformId,
                                                     m_dm->BcoDados.connectionString()));
    guarded([&] { op.run(*other, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(requestsOf(op).size(), 1);

    std::swap(m_dm, other); // the windows use the program's module
    {
        PendingResultsWindow window;
        QCOMPARE(window.table->rowCount(), 1);
        // After the swap, other holds the original module, so the question names the original
        // database and the kept record's description.
        QVERIFY(window.storeButton->isEnabled());
        m_dialogs->expectQuestion(
            u"Pendências da Plataforma"_s,
            u"Este resultado foi guardado para o banco de dados %1, que o servidor não reconhece "
            u"como o aberto agora (outro banco de dados, ou este restaurado ou movido). Gravar "
            u"no registro deste banco de dados (%2) o que a plataforma respondeu?"_s.arg(
                other->BcoDados.connectionString(), kept.description),
            true);
        // The notice is the kept success text followed by the platform id.
        m_dialogs->expectNotice(u"Gravado no registro.\r\r"_s + kept.successText + kept.platformId);
        window.storeButton->click();
        VERIFY_DIALOGS(*m_dialogs);
        QCOMPARE(window.table->rowCount(), 0);
    }
    // Swapped back so the fixture's module is the original again, and the restored module is
    // destroyed here rather than at cleanup.
    std::swap(m_dm, other);
    other.reset();
    QCOMPARE(requestsOf(op).size(), 1);
    Connection check;
    // A fresh connection reads the restored file and checks that each kept column holds its after
    // value.
    m_server.attach(check, restored);
    for (const PendingColumn& c : kept.columns)
        QCOMPARE(queryText(check,
                           QStringLiteral("select %1 from %2 where %3 = %4")
                               .arg(c.column, QLatin1String(op.table), QLatin1String(op.keyColumn))
                               .arg(op.key)),
                 c.after);
}

void TestNothingLost::oneUnstorableResultBlocksNoOther_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("unstorable");
    // Each row pairs a character set with a character that test counts as unstorable in it.
    QTest::newRow("NONE") << u"NONE"_s << u"→"_s;
    QTest::newRow("WIN1252") << u"WIN1252"_s << u"🙂"_s;
    QTest::newRow("ISO8859_1") << u"ISO8859_1"_s << u"€"_s;
}

void TestNothingLost::oneUnstorableResultBlocksNoOther()
{
    // A database of the older software's character set, and two kept
    // results: the first holds a character that database cannot hold.
    QFETCH(QString, charset);
    QFETCH(QString, unstorable);
    // A file per character set and process id, so rows and runs do not collide.
    const QString path = m_server.directory + u"/unstorable-%1-%2.fdb"_s.arg(charset).arg(
                                                  QCoreApplication::applicationPid());
    const QString database = m_server.databaseValue(path);
    QProcess isql;
    // The -b flag makes isql stop at the first error, so a failed CREATE DATABASE gives a nonzero
    // exit code.
    isql.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s});
    QVERIFY(isql.waitForStarted());
    isql.write(QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER "
                              "SET %4;\nCOMMIT;\n")
                   .arg(database, m_server.user, m_server.password, charset)
                   .toUtf8());
    isql.closeWriteChannel();
    QVERIFY(isql.waitForFinished(60000));
    QVERIFY2(isql.exitCode() == 0, isql.readAllStandardError().constData());
    {
        Connection c;
        m_server.attach(c, path);
        createTables(c);
        // Only key, name and CNPJ are filled; the platform columns stay null.
        for (const char* row : {"1, 'Alfa', '11111111000111'", "2, 'Beta', '22222222000122'"})
            c.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ) values ("_s +
                          QLatin1String(row) + u")"_s,
                      {});
    }
    const std::unique_ptr<Tdm> other = otherModule(database);
    PendingResult bad = cedenteResult(u"51"_s, 1, u"11111111000111"_s, u"tok"_s + unstorable);
    PendingResult good = cedenteResult(u"52"_s, 2, u"22222222000122"_s, u"tok-52"_s);
    // The unstorable result is added first, so the test shows that its failure does not stop the
    // second from being written.
    for (PendingResult* e : {&bad, &good}) {
        e->database = other->BcoDados.databaseIdentity();
        e->databaseName = database;
        keptResults().add(*e);
    }

    RecordingNotices notices;
    storeKeptResults(*other, &notices, {}, true);
    // One notice lists the results stored and one lists the results left kept with their reasons.
    QCOMPARE(notices.texts.size(), 2);
    QVERIFY2(notices.texts[0].endsWith(u"- Registrar Cedente, Cedente 2 (CNPJ: 22222222000122) "
                                       u"(ID: 52)"_s),
             qPrintable(notices.texts[0]));
    QVERIFY2(notices.texts[1].contains(u"- Registrar Cedente, Cedente 1 (CNPJ: 11111111000111) "
                                       u"(ID: 51): "_s),
             qPrintable(notices.texts[1]));
    Connection check;
    m_server.attach(check, path);
    QCOMPARE(queryText(check, u"select BCEIDCEDENTE || '/' || BCETOKEN from BoletoCedente where "
                              u"BCECODIGO = 2"_s),
             u"52/tok-52"_s);
    QCOMPARE(queryText(check, u"select coalesce(BCEIDCEDENTE, '-') from BoletoCedente where "
                              u"BCECODIGO = 1"_s),
             u"-"_s);

    // Listed with its reason; its values can be copied.
    const std::vector<PendingResult> left = keptResults().entries();
    QCOMPARE(left.size(), size_t(1));
    // The failure text is kept with the entry and shown in column 5 of the window.
    QVERIFY(!left[0].lastFailure.isEmpty());
    PendingResultsWindow window;
    QCOMPARE(window.table->rowCount(), 1);
    QCOMPARE(window.table->item(0, 5)->text(), left[0].lastFailure);
    QVERIFY(window.storeButton->isEnabled());
    window.copyButton->click();
    const QString copied = QGuiApplication::clipboard()->text();
    // The copied text carries the unstorable token as it is and the platform id, so the user can
    // enter them by hand.
    QVERIFY2(copied.contains(u"BCETOKEN: tok"_s + unstorable) &&
                 copied.contains(u"ID na plataforma: 51"_s),
             qPrintable(copied));
    // Storing kept results sent no request.
    QCOMPARE(m_sim->log().size(), m_requestsBefore);
}

// Creates the application object and runs every private slot of TestNothingLost, with initTestCase
// once at the start and init and cleanup around each test function and data row.
QTEST_MAIN(TestNothingLost)
#include "tst_nothinglost.moc"
