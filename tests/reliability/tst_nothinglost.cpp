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
#include "reliability/nothinglost.h"
#include "support/login.h"
#include "support/scripteddialogs.h"
#include "support/simulator.h"
#include "support/testserver.h"

#include "controls/application.h"

#include <QFile>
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

const QString storedAgain = u"O resultado que a plataforma já tinha dado foi gravado agora; nada "
                            u"foi enviado de novo.\r\r"_s;

// The real transport, with a fault of the database made the moment the
// platform's reply has arrived.
class FaultAfterReply : public RequestTransport
{
public:
    explicit FaultAfterReply(RequestTransport& real) : m_real(real) {}
    std::function<void()> afterReply;
    QByteArray send(const HttpRequestData& request) override
    {
        const QByteArray reply = m_real.send(request);
        if (auto fault = std::exchange(afterReply, nullptr))
            fault();
        return reply;
    }

private:
    RequestTransport& m_real;
};

// Another workstation holding a row: isql with a transaction left open.
class RowLock
{
public:
    bool hold(const TestServer& server, const QString& path, const LostOperation& op)
    {
        m_isql.start(u"isql-fb"_s, {u"-q"_s, u"-user"_s, server.user, u"-password"_s,
                                    server.password, server.databaseValue(path)});
        if (!m_isql.waitForStarted())
            return false;
        m_isql.write(QStringLiteral("set autoddl off;\nupdate %1 set %2 = %2 where %2 = %3;\n"
                                    "select 'locked' from rdb$database;\n")
                         .arg(QLatin1String(op.table), QLatin1String(op.keyColumn))
                         .arg(op.key)
                         .toUtf8());
        return QTest::qWaitFor([&] { return m_isql.readAllStandardOutput().contains("locked"); },
                               10000);
    }
    void release()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.write("rollback;\nquit;\n");
        m_isql.closeWriteChannel();
        m_isql.waitForFinished(10000);
    }
    ~RowLock() { release(); }

private:
    QProcess m_isql;
};

enum class Fault
{
    Refused,
    Lost,
    Locked
};

} // namespace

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
    void lockedBeneficiaryFromTheWindows();
    void recordChangedMeanwhileKeepsTheResult();

private:
    const LostOperation& operation(int index) const { return lostOperations().at(size_t(index)); }
    // The requests the operation sent since init().
    QList<QJsonObject> requestsOf(const LostOperation& op) const;
    // The record holds exactly what the platform answered to its one
    // request, and nothing is kept any more.
    void verifyStored(const LostOperation& op);
    // A fault the next statement of the program meets, made by the test.
    void makeKeptResult(const LostOperation& op);

    TestServer m_server;
    QString m_path;
    Connection m_admin;
    TestCertificates m_certificates;
    QTemporaryDir m_work;
    std::unique_ptr<Simulator> m_sim;
    std::unique_ptr<CurlTransport> m_curl;
    std::unique_ptr<FaultAfterReply> m_transport;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Tdm> m_dm;
    qsizetype m_requestsBefore = 0;
};

void TestNothingLost::initTestCase()
{
    Application::setQuitHook([] {});
    QVERIFY2(m_certificates.make(), qPrintable(m_certificates.error()));
    REQUIRE_TEST_SERVER();
    m_server = TestServer::fromEnvironment();
    m_path = m_server.createDatabase(m_admin, u"nothinglost"_s);
    m_admin.execute(u"insert into usuarios (CODIGO, NOME, SENHA) values ('1', 'Ana', '1234')"_s,
                    {});
    m_curl = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
    m_transport = std::make_unique<FaultAfterReply>(*m_curl);
}

void TestNothingLost::init()
{
    for (const char* table : {"BoletoConvenio", "BoletoConta", "BoletoCedente"})
        m_admin.execute(u"delete from "_s + QLatin1String(table), {});
    QFile::remove(m_work.filePath(u"state.json"_s));
    QFile::remove(m_work.filePath(u"journal.log"_s));
    m_sim = std::make_unique<Simulator>();
    QVERIFY2(m_sim->start(&m_certificates, u"server"_s,
                          {u"--state"_s, m_work.filePath(u"state.json"_s)}),
             qPrintable(m_sim->error()));

    // A (1) registered with its account (1); B (2), account 2 and agreement
    // 1 not yet; agreement 2 registered through the program below.
    QVERIFY(PlatformReply(m_curl->send(cedenteRegistration(m_sim->baseUrl(), u"11111111000111"_s)))
                .isSuccess());
    QVERIFY(PlatformReply(m_curl->send(contaRegistration(m_sim->baseUrl(), u"11111111000111"_s)))
                .isSuccess());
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
    for (const char* values : {"1, '1'", "2, null"})
        m_admin.execute(u"insert into BoletoConta (BCOCODIGO, BCOCONTAID, BCECNPJ, "
                        u"BCOCONTACODIGOBANCO, BCOCONTAAGENCIA, BCOCONTANUMERO, "
                        u"BCOCONTACODBENEFICIARIO) values ("_s +
                            QLatin1String(values) +
                            u", '11111111000111', '237', '1234', '5678', '9')"_s,
                        {});
    for (const char* values : {"1, '1', 'novo'", "2, '1', 'registrado'"})
        m_admin.execute(u"insert into BoletoConvenio (BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO) "
                        u"values ("_s +
                            QLatin1String(values) + u")"_s,
                        {});

    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_dm = std::make_unique<Tdm>(m_dialogs.get());
    m_server.useDatabase(*m_dm, m_path);
    m_dm->BcoDados.setLockTimeout(1);
    m_dm->platform.url = m_sim->baseUrl();
    m_dm->setTransport(m_transport.get());
    m_dm->platformJournal.setPath(m_work.filePath(u"journal.log"_s));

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
    m_dm->platformJournal.setPath(m_work.filePath(u"journal.log"_s));
    m_dm->FormatoDiaMesAno =
        FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_dm->FormatoDiaMesAno.shortDateFormat = u"dd/mm/yyyy"_s;
    m_requestsBefore = m_sim->log().size();
}

void TestNothingLost::cleanup()
{
    const QStringList problems = m_dialogs ? m_dialogs->problems() : QStringList();
    // A refusal left behind by a failed check.
    for (const char* table : {"BoletoCedente", "BoletoConta", "BoletoConvenio"}) {
        try {
            m_admin.execute(
                u"alter table "_s + QLatin1String(table) + u" drop constraint CK_RECUSA"_s, {});
        } catch (const Failure&) {
        }
    }
    m_dm.reset();
    m_dialogs.reset();
    m_sim.reset();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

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

void TestNothingLost::verifyStored(const LostOperation& op)
{
    const QList<QJsonObject> requests = requestsOf(op);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.size(), m_sim->log().size() - m_requestsBefore);
    const PlatformReply reply(requests[0][u"reply"_s].toString().toUtf8());
    QVERIFY(reply.isSuccess());
    RecordSet* set = nullptr;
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
    QVERIFY(m_dm->platformJournal.entries().empty());
}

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
    const QString check =
        QStringLiteral("alter table %1 %2 constraint CK_RECUSA").arg(QLatin1String(op.table));
    openRecord(*m_dm, op);
    RecordSet* set = m_dm->ownedTables()[0].second;
    for (const auto& [table, owned] : m_dm->ownedTables())
        if (table == QLatin1String(op.table))
            set = owned;
    RowLock lock;
    switch (fault) {
    case Fault::Refused:
        m_transport->afterReply = [&] {
            m_admin.execute(check.arg(u"add"_s) +
                                QStringLiteral(" check (%1 < 0)").arg(QLatin1String(op.keyColumn)),
                            {});
        };
        break;
    case Fault::Lost:
        m_transport->afterReply = [&] {
            m_admin.execute(
                u"delete from mon$attachments where mon$attachment_id <> current_connection"_s, {});
        };
        break;
    case Fault::Locked:
        QVERIFY(lock.hold(m_server, m_path, op));
        break;
    }

    // The platform's answer arrives; the database cannot take it.
    m_dialogs->expectError(u"A plataforma aceitou a operação"_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QVERIFY2(m_dialogs->shown[0].text.contains(u"foi guardado neste computador"_s),
             qPrintable(m_dialogs->shown[0].text));
    QCOMPARE(m_dm->platformJournal.entries().size(), size_t(1));
    QCOMPARE(requestsOf(op).size(), 1);
    QCOMPARE(set->State(), dsEdit); // the record keeps the copied values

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
    lock.release();

    // Pressed again once the database can take it: stored, nothing sent.
    m_dialogs->clear();
    m_dialogs->expectNotice(storedAgain + QString::fromUtf8(op.success));
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(set->State(), dsBrowse);
    verifyStored(op);
    QTest::qWait(0); // a store queued by the reconnection finds nothing left
    VERIFY_DIALOGS(*m_dialogs);
}

void TestNothingLost::programEndedBetweenReplyAndSave_data()
{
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
    program.start(QStringLiteral(PLATFORMCLIENT_PATH),
                  {m_path, m_sim->baseUrl(), m_certificates.file(u"ca.pem"_s),
                   m_dm->platformJournal.path(), QString::number(index)});
    QVERIFY(program.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return !m_dm->platformJournal.entries().empty(); }, 30000));
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    lock.release();
    QCOMPARE(requestsOf(op).size(), 1);

    // Started again: after the login the result is stored, nothing sent.
    TfrmPrincipal frm;
    frm.today = [] { return QDate(2026, 12, 12); };
    showAndLogIn(frm, u"1234"_s);
    QTRY_VERIFY(!m_dialogs->shown.isEmpty());
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY2(m_dialogs->shown[0].text.startsWith(u"Resultados que a plataforma já tinha dado e "
                                                 "que estavam guardados neste computador foram "
                                                 "gravados agora"_s),
             qPrintable(m_dialogs->shown[0].text));
    m_dialogs->clear();
    verifyStored(op);
}

void TestNothingLost::lockedBeneficiaryFromTheWindows()
{
    // From the windows: registered once with the row locked, the user told
    // the result is kept, and stored when the window is opened again.
    const LostOperation& op = operation(0);
    QWidget main;
    main.resize(1200, 700);
    main.show();
    auto* window = new TfrmCedente(&main);
    window->show();
    QVERIFY(m_dm->qrBoletoCedente->Locate(u"BCECODIGO"_s, u"2"_s));
    RowLock lock;
    QVERIFY(lock.hold(m_server, m_path, op));
    m_dialogs->expectError(u"A plataforma aceitou a operação (ID: 2)"_s);
    window->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    lock.release();
    window->btnSair->click();

    window = new TfrmCedente(&main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_dialogs->expectNotice(u"Resultados que a plataforma já tinha dado e que estavam guardados "
                            u"neste computador foram gravados agora (nada foi enviado de novo):\r"
                            u"- Registrar Cedente, Cedente 2 (CNPJ: 22222222000122) (ID: 2)"_s);
    window->show();
    QTRY_VERIFY(m_dm->qrBoletoCedente->Active());
    VERIFY_DIALOGS(*m_dialogs);
    const int row = m_dm->qrBoletoCedente->findRow(u"BCECODIGO"_s, u"2"_s);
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
    m_admin.execute(u"update BoletoCedente set BCEIDCEDENTE = '99' where BCECODIGO = 2"_s, {});

    m_dialogs->expectNotice(u"A plataforma já tinha aceitado uma operação deste registro (ID: 2), "
                            u"e o resultado guardado neste computador não foi gravado: outra "
                            u"estação gravou outros valores no registro. Nada foi enviado. Veja "
                            u"Sistema > Pendências da Plataforma."_s);
    guarded([&] { op.run(*m_dm, *m_dialogs); });
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(requestsOf(op).size(), 1);
    QCOMPARE(m_dm->platformJournal.entries().size(), size_t(1));

    PendingResultsWindow window;
    QCOMPARE(window.table->rowCount(), 1);
    QCOMPARE(window.table->item(0, 1)->text(), u"Registrar Cedente"_s);
    QCOMPARE(window.table->item(0, 3)->text(), u"2"_s);
    QVERIFY(window.table->item(0, 4)->text().contains(u"\"_status\":\"sucesso\""_s));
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
    window.refresh();
    QCOMPARE(window.table->rowCount(), 1);
    m_dialogs->expectNotice(
        u"O registro não existe mais; o resultado continua guardado até ser descartado."_s);
    window.storeButton->click();
    QCOMPARE(window.table->rowCount(), 1);
    m_dialogs->expectQuestion(u"Descartar"_s,
                              u"Descartar o que a plataforma respondeu a "
                              u"\"Registrar Conta\" de Conta 2 (CNPJ do Cedente: "
                              u"11111111000111) (ID: 2)? O registro "
                              u"ficará sem esses valores, e isto não pode ser "
                              u"desfeito."_s,
                              false);
    window.discardButton->click();
    QCOMPARE(window.table->rowCount(), 1);
    m_dialogs->expectQuestion(u"Descartar"_s, m_dialogs->shown.last().text, true);
    window.discardButton->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(window.table->rowCount(), 0);
    QVERIFY(m_dm->platformJournal.entries().empty());
}

QTEST_MAIN(TestNothingLost)
#include "tst_nothinglost.moc"
