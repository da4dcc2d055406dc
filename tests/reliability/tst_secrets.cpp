// No credential reaches the user through a platform failure: not the
// database password of Connect.ini, not the password the user logged in
// with, not the software house's token, not an agreement's API secret.
// The program runs as configured by a Connect.ini, logged in, and sends a
// real agreement from the database while the platform (platform-sim) fails
// in every way it can; every notice and error text is then searched.
#include "convenio/convenioplatform.h"
#include "data/errors.h"
#include "data/transport.h"
#include "data/untDM.h"
#include "platform/curltransport.h"
#include "platform/operationlog.h"
#include "support/simulator.h"
#include "support/testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString cnpj = u"12345678000195"_s;
const QString loginPassword = u"Lg7#q2"_s; // usuarios.SENHA has 6 characters
const QString apiSecret = u"Sx-9f3Kq7Pz2Vb8Wm1"_s;

enum class Platform
{
    Up,       // platform-sim with the beneficiary and its account registered
    Stopped,  // nothing listens on its port
    Elsewhere // the address in "url" replaces the simulator's
};

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noCredentialInWhatTheUserSees_data();
    void noCredentialInWhatTheUserSees();

private:
    QStringList secrets() const;

    TestServer m_server;
    TestCertificates m_certificates;
    QTemporaryDir m_config;
    QString m_state; // the simulator's registrations
    Connection m_admin;
    RecordingNotices m_notices;
    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<CurlTransport> m_transport;
    std::unique_ptr<Simulator> m_sim;
};

QStringList TestSecrets::secrets() const
{
    // The last one stands in an address given in Connect.ini.
    return {m_server.password, loginPassword, QLatin1String(softwareHouseToken), apiSecret,
            u"senha-do-endereco"_s};
}

void TestSecrets::initTestCase()
{
    QVERIFY2(m_certificates.make(), qPrintable(m_certificates.error()));
    if (!TestServer::available())
        return;
    m_server = TestServer::fromEnvironment();
    QVERIFY(m_server.password.size() >= 6); // a text that stands out in a message
    const QString path = m_server.createDatabase(m_admin, u"secrets"_s);
    m_admin.execute(u"insert into usuarios (CODIGO, NOME, SENHA) values ('1', 'Ana', ?)"_s,
                    {SqlValue::fromText(loginPassword)});
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEIDCEDENTE) "
                    "values (1, 'Alfa', ?, '1')"_s,
                    {SqlValue::fromText(cnpj)});
    m_admin.execute(
        u"insert into BoletoConta (BCOCODIGO, BCOCONTAID, BCECNPJ) values (1, '1', ?)"_s,
        {SqlValue::fromText(cnpj)});
    m_admin.execute(u"insert into BoletoConvenio (BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO, "
                    "BCVCONVENIOAPIID, BCVCONVENIOAPIKEY, BCVCONVENIOAPISECRET) "
                    "values (1, '1', '99', 'api-id', 'api-key', ?)"_s,
                    {SqlValue::fromText(apiSecret)});

    QFile ini(m_config.filePath(u"Connect.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(u"[TORVELA]\r\ndatabase=%1\r\nUser_Name=%2\r\nPassword=%3\r\n"_s
                  .arg(m_server.databaseValue(path), m_server.user, m_server.password)
                  .toUtf8());
    ini.close();

    // The beneficiary and its account as the platform knows them; each
    // test starts a simulator of its own on these registrations.
    m_state = m_config.filePath(u"platform.json"_s);
    Simulator sim;
    QVERIFY2(sim.start(&m_certificates, u"server"_s, {u"--state"_s, m_state}),
             qPrintable(sim.error()));
    CurlTransport transport(m_certificates.file(u"ca.pem"_s));
    QVERIFY(PlatformReply(transport.send(cedenteRegistration(sim.baseUrl(), cnpj))).isSuccess());
    const PlatformReply conta(transport.send(contaRegistration(sim.baseUrl(), cnpj)));
    QCOMPARE(conta.dataText("id"), u"1"_s);
}

void TestSecrets::init()
{
    REQUIRE_TEST_SERVER();
    // Each case registers the same agreement anew.
    m_admin.execute(u"delete from BoletoOperacao"_s, {});
    m_notices.texts.clear();
    m_dm = std::make_unique<Tdm>(&m_notices);
    m_dm->setConfigDirectory(m_config.path());
    m_dm->DataModuleCreate();
    QCOMPARE(m_notices.texts, QStringList()); // connected with Connect.ini's password
    m_transport = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
    m_transport->setTotalTimeoutMs(2000);
    m_dm->setTransport(m_transport.get());

    // Logged in, as the login window leaves it.
    m_dm->qrUsuario->ParamByName(u"xSenha"_s).SetAsString(loginPassword);
    m_dm->qrUsuario->Open();
    QCOMPARE(m_dm->qrUsuario->RecordCount(), 1);

    m_dm->qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(u"1"_s);
    m_dm->qrBoletoConvenio->Open();
    QCOMPARE(m_dm->qrBoletoConvenioBCVCONVENIOAPISECRET->AsString(), apiSecret);
}

void TestSecrets::cleanup()
{
    m_sim.reset();
    m_dm.reset();
}

void TestSecrets::noCredentialInWhatTheUserSees_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("certificate"); // the simulator's
    QTest::addColumn<QString>("fail");        // its --fail mode
    QTest::addColumn<QString>("url");         // for Platform::Elsewhere
    QTest::addColumn<bool>("update");         // update rather than register
    QTest::addColumn<QString>("expected");    // part of what is shown

    const QString server = u"server"_s;
    // No reply: the transport's error names the host.
    QTest::newRow("connection refused")
        << Platform::Stopped << server << QString() << QString() << false << u"(127.0.0.1)"_s;
    QTest::newRow("name not resolved")
        << Platform::Elsewhere << server << QString() << u"https://plataforma.invalid"_s << false
        << u"(plataforma.invalid)"_s;
    QTest::newRow("plain http to another computer")
        << Platform::Elsewhere << server << QString() << u"http://plataforma.invalid"_s << false
        << u"não é aceito"_s;
    QTest::newRow("plain http, a password in the address")
        << Platform::Elsewhere << server << QString()
        << u"http://usuario:senha-do-endereco@plataforma.invalid/"_s << false
        << u"http://plataforma.invalid//api/"_s;
    QTest::newRow("an address curl cannot read")
        << Platform::Elsewhere << server << QString() << u"https://[::1"_s << false
        << u"Endereço da plataforma inválido"_s;
    for (const char* certificate : {"untrusted", "expired", "wronghost"})
        QTest::newRow(qPrintable(u"certificate "_s + QLatin1String(certificate)))
            << Platform::Up << QString::fromLatin1(certificate) << QString() << QString() << false
            << u"(127.0.0.1)"_s;
    for (const char* fail : {"stall", "cut-body", "huge-body", "huge-chunked"})
        QTest::newRow(fail) << Platform::Up << server << QString::fromLatin1(fail) << QString()
                            << false << u"(127.0.0.1)"_s;

    // A reply that is no success: shown as the platform sent it.
    QTest::newRow("refused: unknown agreement")
        << Platform::Up << server << QString() << QString() << true << u"Convênio não encontrado"_s;
    QTest::newRow("the agreement echoed under Sucesso")
        << Platform::Up << server << u"status-capital"_s << QString() << false
        << uR"("ConvenioApiSecret":"***")"_s;
    QTest::newRow("the request quoted in a refusal")
        << Platform::Up << server << u"quote-body"_s << QString() << false
        << u"Requisição recusada"_s;
    QTest::newRow("sucesso without _dados")
        << Platform::Up << server << u"no-dados"_s << QString() << false << u"_dados"_s;
    for (const char* fail : {"http500-html", "http500-json", "not-json", "empty-body"})
        QTest::newRow(fail) << Platform::Up << server << QString::fromLatin1(fail) << QString()
                            << false << u"plataforma"_s;
}

void TestSecrets::noCredentialInWhatTheUserSees()
{
    QFETCH(Platform, platform);
    QFETCH(QString, certificate);
    QFETCH(QString, fail);
    QFETCH(QString, url);
    QFETCH(bool, update);
    QFETCH(QString, expected);

    m_sim = std::make_unique<Simulator>();
    QStringList extra = {u"--state"_s, m_state};
    if (!fail.isEmpty())
        extra << u"--fail"_s << fail;
    QVERIFY2(m_sim->start(&m_certificates, certificate, extra), qPrintable(m_sim->error()));
    m_dm->platform.url = platform == Platform::Elsewhere ? url : m_sim->baseUrl();
    if (platform == Platform::Stopped)
        m_sim->stop();

    QStringList shown;
    try {
        if (update)
            updateConvenio(*m_dm, m_notices);
        else
            registerConvenio(*m_dm, m_notices);
    } catch (const Failure& e) {
        shown << e.message();
    }
    shown << m_notices.texts;
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).contains(expected), qPrintable(shown.at(0)));
    for (const QString& secret : secrets())
        QVERIFY2(!shown.at(0).contains(secret, Qt::CaseInsensitive),
                 qPrintable(u"shows \"%1\": %2"_s.arg(secret, shown.at(0))));

    // Nor does the log of platform operations, which leaves out the
    // agreement's key as well.
    const std::vector<LoggedOperation> logged =
        OperationLog(m_admin).rowsOf(u"BoletoConvenio"_s, 1);
    QCOMPARE(logged.size(), size_t(1));
    QVERIFY(!logged[0].request.isEmpty());
    QVERIFY(!logged[0].answer.isEmpty());
    for (const QString& secret : secrets() + QStringList{u"api-key"_s})
        for (const QString& text : {logged[0].request, logged[0].answer, logged[0].record})
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive),
                     qPrintable(u"logs \"%1\": %2"_s.arg(secret, text)));

    // Not vacuous: whatever reached the platform carried the secret, and
    // the echo really held it.
    const QList<QJsonObject> log = m_sim->log();
    if (platform == Platform::Up && certificate == u"server"_s) {
        QCOMPARE(log.size(), 1);
        QVERIFY(log.at(0).value(u"body"_s).toString().contains(apiSecret));
        if (fail == u"status-capital"_s || fail == u"quote-body"_s)
            QVERIFY(log.at(0).value(u"reply"_s).toString().contains(apiSecret));
    }
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
