// Registering and updating beneficiaries from the list window, against the
// platform simulator over HTTPS and a real database.
#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "platform/keptresults.h"
#include "support/guitestbase.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
const QString cnpjInvalid = u"CNPJ Inválido, por favor verifique."_s;
const QString already = u"Empresa já cadastrada como Cedente na API."_s;
const QString noStreet = u"O campo Logradouro é Obrigatório, preencha corretamente."_s;
const QString noCep = u"O campo CEP é Obrigatório, preencha corretamente."_s;
const QString noIbge = u"O campo Código IBGE da Cidade é Obrigatório, preencha corretamente."_s;
} // namespace

// Drives the beneficiary list window by pressing its buttons, then checks three things: the
// simulator's request log for what was sent, the database through m_admin for what was committed,
// and the open dataset for what the window still holds.
class TestCedentePlatform : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checksStopBeforeAnythingIsSent_data();
    void checksStopBeforeAnythingIsSent();
    void registerSendsTheRowAndStoresTheReply();
    void alphanumericCnpjIsRegistered();
    void copiedAndTypedFormsAreWhatIsSent();
    void updateSendsToTheIdentifierAndKeepsIt();
    void failureReplyIsShownWholeAndChangesNothing();
    void transportFailureChangesNothing();
    void failedPostKeepsTheResultAndTheNextPressStoresIt();

private:
    void insertCedente(const QString& values);
    QString column(const QString& name);
    void reopen();

    TfrmCedente* m_frm = nullptr;
};

// Runs once for the whole class: the certificates and the database outlive every test, and only
// the table contents are reset per test.
void TestCedentePlatform::initTestCase()
{
    QVERIFY(prepareCertificates());
    createDatabase(u"cedenteplatform"_s);
}

// Runs before each test.
void TestCedentePlatform::init()
{
    // Each test starts from an empty BoletoCedente table and a simulator started afresh, so the
    // request counts each test compares start from there.
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoCedente"_s});
    QVERIFY(startSimulator());
    startTest();
    // The tests press this window's buttons directly, so it must be fetched after startTest has
    // run.
    m_frm = listWindow<TfrmCedente>();
}

void TestCedentePlatform::cleanup()
{
    endTest();
}

// Columns BCECODIGO, BCERAZAO, BCECNPJ, BCELOGRADOURO, BCECEP,
// BCECODIBGECIDADE, BCEIDCEDENTE.
void TestCedentePlatform::insertCedente(const QString& values)
{
    // The values are pasted into the SQL text as written, so callers pass SQL literals: quoted
    // strings, bare numbers or null. They must be exactly seven, in the column order listed above;
    // a null BCEIDCEDENTE means never registered.
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCELOGRADOURO, "
                    u"BCECEP, BCECODIBGECIDADE, BCEIDCEDENTE) values ("_s +
                        values + u")"_s,
                    {});
    // The row was written behind the window's back, so the dataset must read it again before any
    // button is pressed.
    reopen();
}

void TestCedentePlatform::reopen()
{
    // Closing and reopening re-runs the query. Without it, rows inserted or updated through
    // m_admin would not reach the window, and the buttons would act on stale or absent data.
    m_dm->qrBoletoCedente->Close();
    m_dm->qrBoletoCedente->Open();
}

QString TestCedentePlatform::column(const QString& name)
{
    // Reads the database rather than the open record, so a test can tell what was committed from
    // what only sits in the dataset. There is no where clause, so this relies on the table holding
    // one row. A null comes back as "<null>", as the comparisons below expect.
    return text(u"select "_s + name + u" from BoletoCedente"_s);
}

// Each row gives the table contents, which button to press and the notice expected; no request may
// reach the platform for any of them.
void TestCedentePlatform::checksStopBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("row"); // empty: no beneficiary at all
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QString>("message");

    // A valid row up to and including the comma before the identifier; the rows below append only
    // the identifier.
    const QString ok = u"1, 'R', '12345678000195', 'Rua', '01010000', '3550308', "_s;
    // Every local check is run through both buttons, so register and update must refuse the same
    // rows with the same notice.
    for (bool reg : {true, false}) {
        const char* op = reg ? "register" : "update";
        QTest::addRow("%s: no beneficiary", op) << QString() << reg << cnpjInvalid;
        QTest::addRow("%s: 13-character CNPJ", op)
            << u"1, 'R', '1234567800019', 'Rua', '01010000', '3550308', null"_s << reg
            << cnpjInvalid;
        // When two fields are wrong only the first failing check is reported. Here the CNPJ is
        // checked before the street, so the street message never appears.
        QTest::addRow("%s: CNPJ and street both bad: CNPJ only", op)
            << u"1, 'R', '123', '', '01010000', '3550308', null"_s << reg << cnpjInvalid;
        QTest::addRow("%s: no street", op)
            << u"1, 'R', '12345678000195', '', '01010000', '3550308', null"_s << reg << noStreet;
        QTest::addRow("%s: no CEP", op)
            << u"1, 'R', '12345678000195', 'Rua', '', '3550308', null"_s << reg << noCep;
        QTest::addRow("%s: no IBGE code", op)
            << u"1, 'R', '12345678000195', 'Rua', '01010000', null, null"_s << reg << noIbge;
    }
    // An identifier of one blank still counts as registered, so the register button refuses the
    // row even though every other field is valid.
    QTest::newRow("register: identifier of one blank") << ok + u"' '"_s << true << already;
    // The already-registered check comes before the CNPJ check: this row has no CNPJ at all, yet
    // the notice is the registered one.
    QTest::newRow("register: registered and no CNPJ: registered first")
        << u"1, 'R', null, null, null, null, '77'"_s << true << already;
}

void TestCedentePlatform::checksStopBeforeAnythingIsSent()
{
    QFETCH(QString, row);
    QFETCH(bool, registering);
    QFETCH(QString, message);
    // An empty row leaves the table empty, so the button is pressed with no beneficiary.
    if (!row.isEmpty())
        insertCedente(row);
    m_dialogs->expectNotice(message);
    (registering ? m_frm->btnRegistrar : m_frm->btnAPIAlterar)->click();
    // The notice must come before any request is made, and the dataset must not be left in edit
    // mode.
    QCOMPARE(m_sim->log().size(), 0);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
}

void TestCedentePlatform::registerSendsTheRowAndStoresTheReply()
{
    // The values carry accents, double quotes and a slash so that the body's escaping can be
    // checked byte for byte. BCECERTIFICADO is filled in, but it is not among the members sent.
    m_admin.execute(
        u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEFANTASIA, "
        u"BCELOGRADOURO, BCENUMERO, BCECOMPLEMENTO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE, "
        u"BCETELEFONE, BCEEMAIL, BCECERTIFICADO) values (1, 'Padaria Pão de Açúcar', "
        u"'12345678000195', 'Pão \"Doce\"', 'Rua A/B', '120', '', 'Centro', '01010000', "
        u"'3550308', '1134567890', 'a@b.example', 'meu certificado')"_s,
        {});
    reopen();
    // The lines of a notice are separated by a bare carriage return.
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    m_frm->btnRegistrar->click();

    const QList<QJsonObject> log = m_sim->log();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0][u"method"_s].toString(), u"POST"_s);
    QCOMPARE(log[0][u"path"_s].toString(), u"/api/v1/cedentes/"_s);
    // The program's own four, in order, among those the HTTP client adds.
    QList<std::pair<QString, QString>> headers;
    // Header names are matched case-insensitively, but their order is kept and the exact
    // comparisons below still check the program's own spelling.
    for (const auto& h : loggedHeaders(log[0]))
        if (QStringList{u"Content-Type"_s, u"cnpj-sh"_s, u"token-sh"_s, u"cnpj-cedente"_s}.contains(
                h.first, Qt::CaseInsensitive))
            headers << h;
    QCOMPARE(headers.size(), 4);
    QCOMPARE(headers[0], std::make_pair(u"Content-Type"_s, u"application/json"_s));
    QCOMPARE(headers[1], std::make_pair(u"cnpj-sh"_s, u"58204617000290"_s));
    QCOMPARE(headers[2], std::make_pair(u"token-sh"_s, u"b3f9e07a5d21c48f96a0e3d7152bc94e"_s));
    QCOMPARE(headers[3], std::make_pair(u"cnpj-cedente"_s, u"12345678000195"_s));
    const QByteArray body = loggedBody(log[0]);
    const QByteArray expected =
        "{\r\n"
        " \"CedenteRazaoSocial\": \"Padaria P\\u00e3o de A\\u00e7\\u00facar\",\r\n"
        " \"CedenteCPFCNPJ\": \"12345678000195\",\r\n"
        " \"CedenteNomeFantasia\": \"P\\u00e3o \\\"Doce\\\"\",\r\n"
        " \"CedenteEnderecoLogradouro\": \"Rua A\\/B\",\r\n"
        " \"CedenteEnderecoNumero\": \"120\",\r\n"
        " \"CedenteEnderecoComplemento\": \"\",\r\n"
        " \"CedenteEnderecoBairro\": \"Centro\",\r\n"
        " \"CedenteEnderecoCEP\": \"01010000\",\r\n"
        " \"CedenteEnderecoCidadeIBGE\": \"3550308\",\r\n"
        " \"CedenteTelefone\": \"1134567890\",\r\n"
        " \"CedenteEmail\": \"a@b.example\"\r\n"
        "}";
    // This is a byte comparison, so any change in member order, spacing or escaping fails the
    // test.
    QCOMPARE(body, expected);

    // Stored as the platform answered, "null" for a null member.
    const QJsonObject dados = loggedReplyData(log[0]);
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"1"_s);
    // The token is stored cut to its first 32 characters and the creation time to its first 20.
    QCOMPARE(column(u"BCETOKEN"_s), dados[u"token_cedente"_s].toString().left(32));
    QCOMPARE(column(u"BCEDATACRIADO"_s), dados[u"criado"_s].toString().left(20));
    QCOMPARE(column(u"BCESITUACAO"_s), u"ATIVO"_s);
    QCOMPARE(column(u"BCEMOTIVOINATIVACAO"_s), u"null"_s);
    QVERIFY(column(u"BCECERTIFICADO"_s) != u"meu certificado"_s); // overwritten by the platform
    // After storing, the record is posted and the grid shows the new identifier in its second
    // column.
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    QCOMPARE(m_dm->qrBoletoCedenteBCEIDCEDENTE->AsString(), u"1"_s);
    QCOMPARE(m_frm->RxDBGrid1->model()->index(0, 1).data().toString(), u"1"_s);

    // Registered: a second press sends nothing.
    m_dialogs->expectNotice(already);
    m_frm->btnRegistrar->click();
    // The count stays at one: the refusal happened locally.
    QCOMPARE(m_sim->log().size(), 1);
}

void TestCedentePlatform::alphanumericCnpjIsRegistered()
{
    // The CNPJs the Receita Federal issues since July 2026: letters too.
    insertCedente(u"1, 'R', '12ABC34501DE35', 'Rua', '01010000', '3550308', null"_s);
    // The identifier in the notice is the one the simulator assigns to its first beneficiary.
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    m_frm->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    const QList<QJsonObject> log = m_sim->log();
    QCOMPARE(log.size(), 1);
    // The letters reach both the header and the body unchanged.
    QCOMPARE(loggedHeader(log[0], u"cnpj-cedente"_s), u"12ABC34501DE35"_s);
    QVERIFY(log[0][u"body"_s].toString().contains(u"\"CedenteCPFCNPJ\": \"12ABC34501DE35\""_s));
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"1"_s);
}

void TestCedentePlatform::copiedAndTypedFormsAreWhatIsSent()
{
    // The company row uses the usual punctuated forms, for example a CNPJ with dots, slash and
    // hyphen, a CEP with a hyphen, and a telephone with +55 and parentheses.
    m_admin.execute(u"insert into Empresa (CODIGO, NOME, CNPJ, ENDERECO, CEP, COD_MUN, TELEFONE) "
                    u"values (1, 'Padaria', '11.222.333/0001-81', 'Rua A', '01310-100', "
                    u"'3550308', '+55 (11) 3333-4444')"_s,
                    {});
    // The company query is reopened so the copy button sees the row just inserted.
    m_dm->qrEmpresa->Close();
    m_dm->qrEmpresa->Open();
    m_dialogs->expectNotice(u"Cedente copiado com Sucesso.\r\rRevise e complete os dados antes de "
                            u"enviar para a Plataforma."_s);
    m_frm->btnCopiar->click();
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    m_frm->btnRegistrar->click();
    QList<QJsonObject> log = m_sim->log();
    QCOMPARE(log.size(), 1);
    QCOMPARE(loggedHeader(log[0], u"cnpj-cedente"_s), u"11222333000181"_s);
    const QString registered = QString::fromUtf8(loggedBody(log[0]));
    // What is sent is the stored form: a CNPJ of 14 bare characters, a CEP of 8 digits, and a
    // telephone with the country code and punctuation dropped.
    for (const char* member :
         {"\"CedenteCPFCNPJ\": \"11222333000181\"", "\"CedenteEnderecoCEP\": \"01310100\"",
          "\"CedenteTelefone\": \"1133334444\""})
        QVERIFY2(registered.contains(QLatin1String(member)), qPrintable(registered));

    // Typed in the data window as they are usually written.
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmCedenteDados>(modal);
        QVERIFY(d);
        // The leading long-distance 0 and the extension after "r." are both dropped, so "0 11
        // 98765-4321 r. 5" is sent as 11987654321.
        retype(d->dbTelefone, u"0 11 98765-4321 r. 5"_s);
        retype(d->dbCEP, u"01.310-200"_s);
        d->btnGravar->click();
    });
    m_frm->btnAltera->click();
    m_dialogs->expectNotice(u"Empresa Alterada com Sucesso.\rID: 1"_s);
    m_frm->btnAPIAlterar->click();
    log = m_sim->log();
    QCOMPARE(log.size(), 2);
    const QString updated = QString::fromUtf8(loggedBody(log[1]));
    for (const char* member :
         {"\"CedenteCPFCNPJ\": \"11222333000181\"", "\"CedenteEnderecoCEP\": \"01310200\"",
          "\"CedenteTelefone\": \"11987654321\""})
        QVERIFY2(updated.contains(QLatin1String(member)), qPrintable(updated));
}

// Registers first, so the update has an identifier to address.
void TestCedentePlatform::updateSendsToTheIdentifierAndKeepsIt()
{
    insertCedente(u"1, 'R', '12345678000195', 'Rua', '01010000', '3550308', null"_s);
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    m_frm->btnRegistrar->click();
    const QString created = column(u"BCEDATACRIADO"_s);

    // Changes the name directly in the database, then reopens so the window sends the new value.
    m_admin.execute(u"update BoletoCedente set BCERAZAO = 'Nova Razão'"_s, {});
    reopen();
    m_dialogs->expectNotice(u"Empresa Alterada com Sucesso.\rID: 1"_s);
    m_frm->btnAPIAlterar->click();
    const QList<QJsonObject> log = m_sim->log();
    QCOMPARE(log.size(), 2);
    // An update goes out as PUT to the path ending in the stored identifier.
    QCOMPARE(log[1][u"method"_s].toString(), u"PUT"_s);
    QCOMPARE(log[1][u"path"_s].toString(), u"/api/v1/cedentes/1"_s);
    QVERIFY(log[1][u"body"_s].toString().contains(u"Nova Raz\\u00e3o"_s));
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"1"_s);
    QVERIFY(!column(u"BCEDATAATUALIZADO"_s).isEmpty());
    // An update fills in the update time and leaves the creation time as it was at registration.
    QCOMPARE(column(u"BCEDATACRIADO"_s), created);
}

void TestCedentePlatform::failureReplyIsShownWholeAndChangesNothing()
{
    // Never registered: the update goes to the bare path, which the
    // platform refuses.
    insertCedente(u"1, 'R', '12345678000195', 'Rua', '01010000', '3550308', null"_s);
    // The full reply is not known in advance, so the text actually shown is checked below.
    m_dialogs->expectNotice(u"{\"_status\":\"erro\""_s); // prefix checked below
    m_frm->btnAPIAlterar->click();
    QCOMPARE(m_sim->log().size(), 1);
    // With no identifier stored, the update path has nothing after its last slash.
    QCOMPARE(m_sim->log()[0][u"path"_s].toString(), u"/api/v1/cedentes/"_s);
    const QString shown = m_dialogs->shown.last().text;
    QVERIFY2(shown.startsWith(u"{\"_status\":\"erro\",\"_mensagem\":"_s), qPrintable(shown));
    // The whole reply is shown as it came back, on one line.
    QVERIFY(!shown.contains(u'\n'));
    m_dialogs->clear();
    // A refused reply stores nothing: the identifier and the update time stay null.
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"<null>"_s);
    QCOMPARE(column(u"BCEDATAATUALIZADO"_s), u"<null>"_s);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);

    // "Sucesso" is no success either.
    m_sim = std::make_unique<Simulator>();
    QVERIFY(m_sim->start(&m_certificates, u"server"_s, {u"--fail"_s, u"status-capital"_s}));
    m_dm->platform.url = m_sim->baseUrl();
    m_frm->btnRegistrar->click();
    // No notice was expected here, so the shown dialogs are inspected directly.
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY(m_dialogs->shown[0].text.contains(u"\"_status\":\"Sucesso\""_s));
    m_dialogs->clear();
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"<null>"_s);
}

void TestCedentePlatform::transportFailureChangesNothing()
{
    insertCedente(u"1, 'R', '12345678000195', 'Rua', '01010000', '3550308', null"_s);
    // With the simulator stopped the connection fails. The expected error names the address that
    // was tried.
    m_sim->stop();
    m_dialogs->expectError(u"127.0.0.1"_s);
    m_frm->btnRegistrar->click();
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"<null>"_s);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
}

void TestCedentePlatform::failedPostKeepsTheResultAndTheNextPressStoresIt()
{
    insertCedente(u"1, 'R', '12345678000195', 'Rua', '01010000', '3550308', null"_s);
    // The check constraint lets the platform accept the registration but makes storing the reply
    // fail, because the reply fills BCETOKEN.
    m_admin.execute(
        u"alter table BoletoCedente add constraint CK_SEM_TOKEN check (BCETOKEN is null)"_s, {});
    m_dialogs->expectError(u"A plataforma aceitou a operação (ID: 1)"_s);
    m_frm->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    // The constraint is dropped before the next press so that storing can succeed; the message
    // checks below do not depend on it.
    m_admin.execute(u"alter table BoletoCedente drop constraint CK_SEM_TOKEN"_s, {});
    QVERIFY(m_dialogs->shown[0].text.contains(u"CK_SEM_TOKEN"_s));
    QVERIFY(m_dialogs->shown[0].text.contains(u"guardado neste computador"_s));
    // The record keeps the copied values; the database does not have them.
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsEdit);
    QCOMPARE(m_dm->qrBoletoCedenteBCEIDCEDENTE->AsString(), u"1"_s);
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"<null>"_s);
    QCOMPARE(keptResults().entries().size(), size_t(1));

    // The next press stores what the platform gave, and sends nothing.
    m_dialogs->clear();
    // The second press stores the kept result without calling the platform again: the log stays at
    // one request and the kept list is emptied.
    m_dialogs->expectNotice(u"O resultado que a plataforma já tinha dado foi gravado agora; nada "
                            "foi enviado de novo.\r\rEmpresa Cadastrada com Sucesso.\rID: 1"_s);
    m_frm->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_sim->log().size(), 1);
    QCOMPARE(column(u"BCEIDCEDENTE"_s), u"1"_s);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    QCOMPARE(m_dm->qrBoletoCedenteBCEIDCEDENTE->AsString(), u"1"_s);
    QVERIFY(keptResults().entries().empty());
}

QTEST_MAIN(TestCedentePlatform)
#include "tst_cedenteplatform.moc"
