// The company's own database, made as its older software makes it: another
// character set (UTF8, WIN1252, ISO8859_1, or NONE holding Windows-1252
// bytes), CHAR columns of other widths, extra columns in another order,
// NULLs, SQL dialect 1, and the server settings a company may have (legacy
// authentication, wire encryption off or required, an alias; every server
// here listens on a port other than 3050). For each, from the windows: the
// login with an accented password, the user's name in the status bar, the
// company grid, the copy, a typed address, the registration on the platform,
// and the older software reading back exactly what was copied and typed.
#include "app/untLogin.h"
#include "app/untPrincipal.h"
#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "controls/application.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "platform/curltransport.h"
#include "support/login.h"
#include "support/ownserver.h"
#include "support/scripteddialogs.h"
#include "support/simulator.h"
#include "support/testserver.h"

#include <map>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString senha = u"ção12"_s;
const QString usuario = u"João Ação"_s;
const QString razao = u"Padaria Pão de Açúcar"_s;
const QString fantasia = u"Pão Quente"_s;
// Windows-1252 has the dash and the euro sign; ISO 8859-1 has neither.
const QString logradouro = u"Avenida São João, 1º andar"_s;
const QString logradouro1252 = logradouro + u" – €"_s;

// A text as the request body writes it: every character beyond ASCII escaped.
QString escaped(const QString& text)
{
    QString out = u"\""_s;
    for (QChar c : text)
        out += c.unicode() < 0x80 ? QString(c) : u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
    return out + u'"';
}

enum class ServerKind
{
    Shared,
    LegacyAuth,
    WireCryptDisabled,
    WireCryptRequired,
    Alias
};

// The server settings a company may have, as scripts/fbserver writes them.
QStringList settingsOf(ServerKind kind, const QString& aliasPath)
{
    switch (kind) {
    case ServerKind::LegacyAuth:
        return {u"AuthServer=Legacy_Auth"_s};
    case ServerKind::WireCryptDisabled:
        return {u"WireCrypt=Disabled"_s};
    case ServerKind::WireCryptRequired:
        return {u"WireCrypt=Required"_s};
    case ServerKind::Alias:
        return {u"alias:TREVALO="_s + aliasPath};
    case ServerKind::Shared:
        break;
    }
    return {};
}

// The older software: isql with the character set it connects with. Its
// bytes are Windows-1252 whatever the database declares.
struct OlderSoftware
{
    QString charset; // the client character set: NONE for a NONE database
    QString user;
    QString password;

    // Runs `script` (Windows-1252 bytes); "{81}" stands for the byte 0x81,
    // which Windows-1252 leaves undefined. Returns the output, decoded.
    QString run(const QString& database, const QString& script) const
    {
        QByteArray bytes;
        const QStringList parts = script.split(u"{81}"_s);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QByteArray part;
            if (!CodePage::windows1252().fromUnicode(parts[i], part))
                qFatal("the older software cannot write this");
            bytes += (i ? "\x81" : "") + part;
        }
        // From a file: isql drops the bytes beyond ASCII it reads from a pipe.
        QTemporaryFile input;
        if (!input.open() || input.write(bytes) != bytes.size() || !input.flush())
            qFatal("cannot write isql's input");
        QProcess isql;
        QStringList args{u"-q"_s, u"-b"_s, u"-ch"_s, charset, u"-i"_s, input.fileName()};
        if (!database.isEmpty())
            args << u"-user"_s << user << u"-password"_s << password << database;
        isql.start(u"isql-fb"_s, args);
        if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
            qWarning("isql: %s", isql.readAllStandardError().constData());
        return CodePage::windows1252().toUnicode(isql.readAllStandardOutput().toStdString());
    }

    // One column of the first row, as "SET LIST ON" prints it.
    QString value(const QString& database, const QString& column, const QString& from) const
    {
        const QString out =
            run(database, QStringLiteral("SET LIST ON;\nselect %1 from %2;\n").arg(column, from));
        for (const QString& line : out.split(u'\n')) {
            if (line.startsWith(column + u' '))
                return line.mid(column.size()).trimmed();
        }
        return u"<none>"_s;
    }
};

struct Variant
{
    QString charset = u"NONE"_s;
    bool fixedWidth = true; // CHAR instead of VARCHAR
    int dialect = 3;
    ServerKind server = ServerKind::Shared;
};

} // namespace

Q_DECLARE_METATYPE(Variant)

class TestLegacyDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void fromTheWindows_data();
    void fromTheWindows();
    void anotherCodePageFromConnectIni();
    void legacyAuthenticationWithWireEncryptionRequired();

private:
    // A server of `kind`, started once; the shared one for Shared.
    TestServer server(ServerKind kind);
    // Makes the company's database as the older software would, adds the
    // program's tables with scripts/create-database, and returns the
    // database value for Connect.ini.
    QString makeDatabase(const Variant& v, const TestServer& s, const OlderSoftware& older,
                         const QString& grants, QString* isqlDatabase);
    void writeConnectIni(const QString& database, const QString& user, const QString& password,
                         const QString& extra = {});

    TestCertificates m_certificates;
    std::unique_ptr<CurlTransport> m_transport;
    QTemporaryDir m_config;
    std::map<ServerKind, std::unique_ptr<OwnServer>> m_ownServers;
    int m_databases = 0;
    // Database files of this run: a server keeps a removed file's name busy.
    const QString m_run = QUuid::createUuid().toString(QUuid::Id128).left(8);
};

void TestLegacyDatabase::initTestCase()
{
    Application::setQuitHook([] {});
    REQUIRE_TEST_SERVER();
    QVERIFY2(m_certificates.make(), qPrintable(m_certificates.error()));
    m_transport = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
}

void TestLegacyDatabase::cleanupTestCase()
{
    m_ownServers.clear();
}

TestServer TestLegacyDatabase::server(ServerKind kind)
{
    if (kind == ServerKind::Shared)
        return TestServer::fromEnvironment();
    auto& own = m_ownServers[kind];
    if (!own) {
        const QString name = u"legacy-server-%1"_s.arg(int(kind));
        own = std::make_unique<OwnServer>();
        // The alias names a database in the server's own folder.
        const QString aliased = QDir::cleanPath(TestServer::fromEnvironment().directory +
                                                u"/../"_s + name + u"/db/trevalo.fdb"_s);
        if (!own->start(name, settingsOf(kind, aliased)))
            return {};
    }
    return own->server();
}

QString TestLegacyDatabase::makeDatabase(const Variant& v, const TestServer& s,
                                         const OlderSoftware& older, const QString& grants,
                                         QString* isqlDatabase)
{
    const QString path = v.server == ServerKind::Alias
                             ? s.directory + u"/trevalo.fdb"_s
                             : s.directory + u"/legacy-%1-%2.fdb"_s.arg(m_run).arg(++m_databases);
    const QString text = v.fixedWidth ? u"CHAR"_s : u"VARCHAR"_s;
    const QString at = QStringLiteral("%1/%2:").arg(s.host).arg(s.port);
    *isqlDatabase = at + (v.server == ServerKind::Alias ? u"TREVALO"_s : path);
    // The older software's tables: wider and narrower columns than Trevalo's
    // own schema, extra ones, another order, NULLs; a code that dialect 1
    // keeps as a double.
    QString script =
        QStringLiteral(R"(SET SQL DIALECT %1;
CREATE DATABASE '%2' USER '%3' PASSWORD '%4' DEFAULT CHARACTER SET %5;
CREATE TABLE usuarios (SENHA %6(20), CODIGO %6(5), ULTIMO_ACESSO DATE, NOME %6(100),
  MASTER %6(1), LIBERA %6(202));
CREATE TABLE Empresa (CODIGO NUMERIC(15,0), INSCRICAO %6(20), NOME %6(100), CNPJ %6(18),
  NOME1 %6(60), ENDERECO %6(60), NLOCAL %6(10), COMPL %6(40), BAIRRO %6(30), CIDADE %6(30),
  ESTADO %6(2), CEP %6(9), TELEFONE %6(20), EMAIL %6(60), COD_MUN %6(7), CAPITAL NUMERIC(15,2));
INSERT INTO usuarios (SENHA, CODIGO, NOME) VALUES ('%7', '1', '%8');
INSERT INTO usuarios (SENHA, CODIGO, NOME) VALUES (NULL, NULL, NULL);
INSERT INTO usuarios (SENHA, NOME) VALUES ('1234', 'Outra Usuária');
INSERT INTO Empresa (CODIGO) VALUES (NULL);
INSERT INTO Empresa (CODIGO, NOME, CNPJ, NOME1, ENDERECO, NLOCAL, BAIRRO, CIDADE, ESTADO, CEP,
  TELEFONE, EMAIL, COD_MUN, CAPITAL)
  VALUES (1, '%9', '12.345.678/0001-95', '%10', 'Rua da Conceição', '100', 'Bela Vista',
  'São Paulo', 'SP', '01310100', '1133334444', 'padaria@example.com', '3550308', 1500.5);
INSERT INTO Empresa (CODIGO, NOME, BAIRRO) VALUES (2, 'Confeitaria', '%11');
%12COMMIT;
)")
            .arg(v.dialect)
            .arg(*isqlDatabase, older.user, older.password, v.charset, text, senha, usuario, razao)
            .arg(fantasia,
                 // A byte no code page defines, where the server lets it in.
                 v.charset == u"NONE"_s ? u"Ba{81}rro"_s : u"Bairro"_s, grants);
    OlderSoftware creator = older;
    creator.run(QString(), script);

    QProcess create;
    create.start(u"bash"_s, {sourcePath(u"scripts/create-database"_s), *isqlDatabase, older.user,
                             older.password});
    if (!create.waitForFinished(60000) || create.exitCode() != 0) {
        qWarning("create-database: %s", create.readAllStandardError().constData());
        return {};
    }
    return *isqlDatabase;
}

void TestLegacyDatabase::writeConnectIni(const QString& database, const QString& user,
                                         const QString& password, const QString& extra)
{
    QFile ini(m_config.filePath(u"Connect.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[TORVELA]\r\ndatabase=%1\r\nUser_Name=%2\r\nPassword=%3\r\n%4")
                  .arg(database, user, password, extra)
                  .toUtf8());
}

void TestLegacyDatabase::fromTheWindows_data()
{
    QTest::addColumn<Variant>("variant");
    for (const QString& charset : {u"NONE"_s, u"WIN1252"_s, u"ISO8859_1"_s, u"UTF8"_s})
        for (bool fixedWidth : {true, false})
            for (int dialect : {1, 3}) {
                const QString tag = QStringLiteral("%1 %2 dialect %3")
                                        .arg(charset, fixedWidth ? u"CHAR"_s : u"VARCHAR"_s)
                                        .arg(dialect);
                QTest::newRow(qPrintable(tag)) << Variant{charset, fixedWidth, dialect};
            }
    // The older software's usual database on the company's server settings.
    QTest::newRow("legacy authentication") << Variant{u"NONE"_s, true, 3, ServerKind::LegacyAuth};
    QTest::newRow("wire encryption disabled")
        << Variant{u"NONE"_s, true, 3, ServerKind::WireCryptDisabled};
    QTest::newRow("wire encryption required")
        << Variant{u"NONE"_s, true, 3, ServerKind::WireCryptRequired};
    QTest::newRow("alias") << Variant{u"WIN1252"_s, true, 1, ServerKind::Alias};
}

void TestLegacyDatabase::fromTheWindows()
{
    QFETCH(Variant, variant);
    const TestServer s = server(variant.server);
    QVERIFY2(s.port, "the server did not start");
    OlderSoftware older{variant.charset == u"NONE"_s ? u"NONE"_s : u"WIN1252"_s, s.user,
                        s.password};
    QString grants;
    if (variant.server == ServerKind::LegacyAuth) {
        // The program and the older software log in as a user made the old
        // way, with rights on the company's tables.
        older.run(QString(), u"CREATE DATABASE '%1/%2:%3/users-%4.fdb' USER '%5' PASSWORD '%6';\n"
                             "CREATE OR ALTER USER LEGADO PASSWORD 'velha' USING PLUGIN "
                             "Legacy_UserManager;\nCOMMIT;\n"_s.arg(s.host)
                                 .arg(s.port)
                                 .arg(s.directory, m_run, s.user, s.password));
        grants = u"GRANT ALL ON usuarios TO LEGADO;\nGRANT ALL ON Empresa TO LEGADO;\n"_s;
    }
    QString isqlDatabase;
    const QString database = makeDatabase(variant, s, older, grants, &isqlDatabase);
    QVERIFY(!database.isEmpty());
    if (!grants.isEmpty()) {
        older.user = u"LEGADO"_s;
        older.password = u"velha"_s;
    }
    writeConnectIni(database, older.user, older.password);

    ScriptedDialogs dialogs;
    Tdm dm(&dialogs);
    dm.setConfigDirectory(m_config.path());
    dm.DataModuleCreate();
    VERIFY_DIALOGS(dialogs);
    QVERIFY(dm.BcoDados.Connected());
    // A simulator of its own: the same company is registered in every variant.
    Simulator sim;
    QVERIFY2(sim.start(&m_certificates, u"server"_s), qPrintable(sim.error()));
    dm.platform.url = sim.baseUrl();
    dm.setTransport(m_transport.get());

    // The login with the accented password, and the user's name.
    TfrmPrincipal frm;
    frm.today = [] { return QDate(2026, 12, 12); };
    showAndLogIn(frm, senha);
    QTRY_COMPARE(frm.StatusBarPanels[2]->text(), u"Usuário: "_s + usuario);
    VERIFY_DIALOGS(dialogs);

    // The company grid: accents, no padding, and a byte no code page
    // defines shown as something readable.
    frm.menCadCedenteClick();
    auto* cedentes = qobject_cast<TfrmCedente*>(frm.frmCedente.data());
    QVERIFY(cedentes);
    QAbstractItemModel* empresas = cedentes->RxDBGrid2->model();
    QCOMPARE(empresas->rowCount(), 3);
    int padaria = -1;
    for (int row = 0; row < empresas->rowCount(); ++row)
        if (empresas->index(row, 1).data().toString() == razao)
            padaria = row;
    QVERIFY2(padaria >= 0, qPrintable(empresas->index(1, 1).data().toString()));
    QCOMPARE(empresas->index(padaria, 0).data().toString(), u"12.345.678/0001-95"_s);
    QCOMPARE(empresas->index(padaria, 8).data().toString(), u"São Paulo"_s);
    const QString bairro = empresas->index(padaria + 1, 7).data().toString();
    QCOMPARE(bairro, variant.charset == u"NONE"_s ? u"Ba\uFFFDrro"_s : u"Bairro"_s);

    // The copy stores the accented texts, without padding.
    cedentes->RxDBGrid2->selectRow(padaria);
    QCOMPARE(dm.qrEmpresaCODIGO->AsInteger(), 1);
    dialogs.expectNotice(u"Cedente copiado com Sucesso.\r\rRevise e complete os dados antes de "
                         "enviar para a Plataforma."_s);
    cedentes->btnCopiar->click();
    VERIFY_DIALOGS(dialogs);
    QCOMPARE(queryText(dm.BcoDados, u"select BCERAZAO from BoletoCedente"_s), razao);
    QCOMPARE(queryText(dm.BcoDados, u"select BCEFANTASIA from BoletoCedente"_s), fantasia);
    QCOMPARE(queryText(dm.BcoDados, u"select BCECNPJ from BoletoCedente"_s), u"12345678000195"_s);
    // The duplicate test finds it.
    dialogs.expectNotice(u"Esta Empresa já foi Copiada para o Cadastro de Cedentes."_s);
    cedentes->btnCopiar->click();
    VERIFY_DIALOGS(dialogs);

    // A typed address.
    const QString typed = variant.charset == u"ISO8859_1"_s ? logradouro : logradouro1252;
    onModal([typed](QWidget* modal) {
        auto* d = qobject_cast<TfrmCedenteDados*>(modal);
        QVERIFY(d);
        d->dbLogradouro->setFocus();
        d->dbLogradouro->selectAll();
        typeCharacters(d->dbLogradouro, typed);
        d->btnGravar->click();
    });
    cedentes->btnAltera->click();
    VERIFY_DIALOGS(dialogs);
    QCOMPARE(queryText(dm.BcoDados, u"select BCELOGRADOURO from BoletoCedente"_s), typed);

    // The platform receives the texts escaped in the body.
    dialogs.expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    cedentes->btnRegistrar->click();
    VERIFY_DIALOGS(dialogs);
    const QList<QJsonObject> log = sim.log();
    QCOMPARE(log.size(), 1);
    const QString body = log.last()[u"body"_s].toString();
    QVERIFY2(body.contains(uR"("Padaria P\u00e3o de A\u00e7\u00facar")"_s), qPrintable(body));
    QVERIFY2(body.contains(escaped(typed)), qPrintable(body));
    QCOMPARE(queryText(dm.BcoDados, u"select BCEIDCEDENTE from BoletoCedente"_s), u"1"_s);

    // The older software reads back exactly what was copied and typed.
    QCOMPARE(older.value(isqlDatabase, u"BCERAZAO"_s, u"BoletoCedente"_s), razao);
    QCOMPARE(older.value(isqlDatabase, u"BCELOGRADOURO"_s, u"BoletoCedente"_s), typed);

    cedentes->btnSair->click();
    VERIFY_DIALOGS(dialogs);
}

void TestLegacyDatabase::anotherCodePageFromConnectIni()
{
    // Workstations in the DOS code page 850: Connect.ini names it, and the
    // program reads and writes NONE columns in it.
    const TestServer s = server(ServerKind::Shared);
    const QString path = s.directory + u"/legacy-850-%1.fdb"_s.arg(m_run);
    const QString database = QStringLiteral("%1/%2:%3").arg(s.host).arg(s.port).arg(path);
    const QByteArray script = "CREATE DATABASE '" + database.toUtf8() + "' USER '" +
                              s.user.toUtf8() + "' PASSWORD '" + s.password.toUtf8() +
                              "';\nCREATE TABLE t (x VARCHAR(20));\n"
                              // "Ação" in code page 850
                              "INSERT INTO t VALUES ('A\x87\xC6o');\nCOMMIT;\n";
    QTemporaryFile input;
    QVERIFY(input.open() && input.write(script) == script.size() && input.flush());
    QProcess isql;
    isql.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s, u"-ch"_s, u"NONE"_s, u"-i"_s, input.fileName()});
    QVERIFY(isql.waitForFinished(60000) && isql.exitCode() == 0);

    writeConnectIni(database, s.user, s.password, u"CodePage=850\r\n"_s);
    ScriptedDialogs dialogs;
    Tdm dm(&dialogs);
    dm.setConfigDirectory(m_config.path());
    dm.DataModuleCreate();
    VERIFY_DIALOGS(dialogs);
    QCOMPARE(dm.BcoDados.codePage().name(), u"DOS850"_s);
    QCOMPARE(queryText(dm.BcoDados, u"select x from t"_s), u"Ação"_s);
    dm.BcoDados.execute(u"insert into t values (?)"_s, {SqlValue::fromText(u"Pão"_s)});
    QCOMPARE(queryNumber(dm.BcoDados, u"select count(*) from t where x = ?"_s,
                         {SqlValue::fromText(u"Pão"_s)}),
             1);
    // "ã" went as the one byte 0xC6 of code page 850.
    QCOMPARE(
        queryNumber(dm.BcoDados,
                    u"select ascii_val(substring(x from 2 for 1)) from t where octet_length(x) "
                    "= 3 and x starting with 'P'"_s),
        0xC6);
    // A character code page 850 lacks is refused, not stored damaged.
    try {
        dm.BcoDados.execute(u"insert into t values (?)"_s, {SqlValue::fromText(u"€"_s)});
        QFAIL("stored a character the code page lacks");
    } catch (const DatabaseError& e) {
        QVERIFY(e.hasCode(DatabaseError::Transliteration));
        QVERIFY2(e.message().contains(u"DOS850"_s), qPrintable(e.message()));
    }
    QCOMPARE(queryNumber(dm.BcoDados, u"select count(*) from t"_s), 2);
}

void TestLegacyDatabase::legacyAuthenticationWithWireEncryptionRequired()
{
    // A combination that cannot work: the start-up notice names the cause.
    OwnServer own;
    QVERIFY(own.start(u"legacy-server-required"_s,
                      {u"AuthServer=Legacy_Auth"_s, u"WireCrypt=Required"_s}));
    writeConnectIni(own.server().databaseValue(own.server().directory + u"/x.fdb"_s),
                    own.server().user, own.server().password);
    RecordingNotices notices;
    Tdm dm(&notices);
    dm.setConfigDirectory(m_config.path());
    dm.DataModuleCreate();
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].contains(u"WireCrypt = Required"_s), qPrintable(notices.texts[0]));
    QVERIFY(!dm.BcoDados.Connected());
}

QTEST_MAIN(TestLegacyDatabase)
#include "tst_legacydatabase.moc"
