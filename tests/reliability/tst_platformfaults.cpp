// Every platform operation from its window, against a platform that fails
// in every way we know of: one clear message, nothing changed in the
// database or on screen, the record set in browse state, and the same
// operation succeeding once the platform answers again.
#include "cedente/untCedente.h"
#include "conta/untConta.h"
#include "controls/dbgrid.h"
#include "convenio/untConvenio.h"
#include "platform/operationlog.h"
#include "support/guitestbase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString cnpjA = u"11111111000111"_s;
const QString cnpjB = u"22222222000122"_s;

// How the platform fails.
struct Fault
{
    const char* name;
    const char* certificate; // the simulator's; null: none runs (refused, unresolved)
    const char* fail;        // its --fail mode
    bool raises;             // no reply: the error box, naming the host
    const char16_t* logged;  // what the log of platform operations says of it
};
constexpr char16_t notSent[] = u"Não enviado";   // nothing left: nothing to fear
constexpr char16_t noAnswer[] = u"Sem resposta"; // the platform may have done it
constexpr char16_t refused[] = u"Recusado";
// faultChangesNothing picks the failing address from the first two fields. A certificate starts a
// simulator with it, adding --fail when a mode is given. A fail mode with no certificate uses a
// host under .invalid, and neither starts and then drops a simulator so that nobody listens on its
// port. Rows with raises false expect a notice instead of an error box.
const Fault faults[] = {
    {"connection refused", nullptr, nullptr, true, notSent},
    {"name not resolved", nullptr, "unresolved", true, notSent},
    {"self-signed certificate", "untrusted", nullptr, true, notSent},
    {"expired certificate", "expired", nullptr, true, notSent},
    {"certificate for another host", "wronghost", nullptr, true, notSent},
    {"stall past the time-out", "server", "stall", true, noAnswer},
    {"connection cut mid-body", "server", "cut-body", true, noAnswer},
    {"20 MiB body", "server", "huge-body", true, noAnswer},
    {"500 with HTML", "server", "http500-html", false, refused},
    {"500 with a JSON failure", "server", "http500-json", false, refused},
    {"not JSON", "server", "not-json", false, refused},
    {"empty body", "server", "empty-body", false, refused},
    {"\"Sucesso\"", "server", "status-capital", false, refused},
    {"\"sucesso\" without \"_dados\"", "server", "no-dados", false, refused},
    {"\"_dados\" not an object", "server", "dados-not-object", false, refused},
};

// One of the six operations: its window, the row it acts on, its button.
struct Operation
{
    const char* name;
    const char* table;
    const char* key;
    int codigo; // the record's key
    // The exact notice expected once the answering platform accepts; a carriage return separates
    // the message from the platform's ID.
    QString success;
};
// The index encodes the case: openOperation treats even indices as registration and odd as update,
// and index / 2 picks the window (0 beneficiary, 1 account, 2 agreement). Each codigo is the row
// that init prepares for that case. For agreements, row 1 is 'novo' and row 2 is the one init
// registers through the program. That is why registering an agreement expects ID 2: the fresh
// platform already gave ID 1 in init.
const Operation operations[] = {
    {"register beneficiary", "BoletoCedente", "BCECODIGO", 2,
     u"Empresa Cadastrada com Sucesso.\rID: 2"_s},
    {"update beneficiary", "BoletoCedente", "BCECODIGO", 1,
     u"Empresa Alterada com Sucesso.\rID: 1"_s},
    {"register account", "BoletoConta", "BCOCODIGO", 2, u"Conta Cadastrada com Sucesso.\rID: 2"_s},
    {"update account", "BoletoConta", "BCOCODIGO", 1, u"Conta Alterada com Sucesso.\rID: 1"_s},
    {"register agreement", "BoletoConvenio", "BCVCODIGO", 1,
     u"Convênio Cadastrado com Sucesso.\rID: 2"_s},
    {"update agreement", "BoletoConvenio", "BCVCODIGO", 2,
     u"Convênio Alterado com Sucesso.\rID: 1"_s},
};
} // namespace

// Qt Test fixture whose slots each run against the tables and answering simulator that init
// rebuilds, torn down again by cleanup.
class TestPlatformFaults : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void faultChangesNothing_data();
    void faultChangesNothing();
    void oddMemberTypesAreStoredAsText_data();
    void oddMemberTypesAreStoredAsText();
    void successWithBytesThatAreNotUtf8IsStored_data();
    void successWithBytesThatAreNotUtf8IsStored();

private:
    // Opens the operation's window on its record; its button.
    QToolButton* openOperation(int operation);
    RecordSet* recordOf(int operation) const;
    QStringList storedRow(int operation);
    QStringList shownRow(int operation) const;

    // Holds state.json for the fixture's lifetime; init deletes the file so each test's answering
    // simulator starts with no registrations.
    QTemporaryDir m_stateDir;
    QString m_stateFile; // the registrations of the platform that answers
    std::unique_ptr<Simulator> m_good;
    // Started only by the tests that need a failing platform; cleanup resets it so it never
    // outlives its test.
    std::unique_ptr<Simulator> m_bad;
    // Grid of the window most recently opened by openOperation; shownRow reads it, so a window
    // must be opened first.
    DBGrid* m_grid = nullptr;
};

// Certificates and the database are made once for the whole run; init empties the tables before
// each test.
void TestPlatformFaults::initTestCase()
{
    QVERIFY(prepareCertificates());
    createDatabase(u"platformfaults"_s);
}

void TestPlatformFaults::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoConvenio"_s, u"BoletoConta"_s, u"BoletoCedente"_s});

    // The platform that answers: A registered (1), with its account (1)
    // and an agreement of it.
    m_good = std::make_unique<Simulator>();
    m_stateFile = m_stateDir.filePath(u"state.json"_s);
    QFile::remove(m_stateFile);
    // Passing the same --state file lets the failing simulators of the success-shaped tests see
    // the registrations made here.
    QVERIFY2(m_good->start(&m_certificates, u"server"_s, {u"--state"_s, m_stateFile}),
             qPrintable(m_good->error()));
    // A transport of its own: each test lowers its time-out.
    m_transport = std::make_unique<CurlTransport>(m_certificates.file(u"ca.pem"_s));
    // Sent straight to the platform, not through the program, so A and its account get platform ID
    // 1, matching the '1' stored in beneficiary row 1 and account row 1.
    QVERIFY(sendDirectly(cedenteRegistration(m_good->baseUrl(), cnpjA)));
    QVERIFY(sendDirectly(contaRegistration(m_good->baseUrl(), cnpjA)));

    const QString address = u"'Rua A', '100', 'Centro', '01001000', '3550308'"_s;
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEIDCEDENTE, "
                    u"BCELOGRADOURO, BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values "
                    u"(1, 'Alfa', '11111111000111', '1', "_s +
                        address + u")"_s,
                    {});
    // Row 2 has no BCEIDCEDENTE, so it is the row that "register beneficiary" sends.
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, "
                    u"BCELOGRADOURO, BCENUMERO, BCEBAIRRO, BCECEP, BCECODIBGECIDADE) values "
                    u"(2, 'Beta', '22222222000122', "_s +
                        address + u")"_s,
                    {});
    // Account 1 carries platform ID '1' and account 2 a null one; both belong to CNPJ A.
    for (const char* values : {"1, '1'", "2, null"})
        insertConta(u"BCOCODIGO, BCOCONTAID, BCECNPJ, BCOCONTACODIGOBANCO, BCOCONTAAGENCIA, "
                    u"BCOCONTANUMERO, BCOCONTACODBENEFICIARIO"_s,
                    QLatin1String(values) + u", '11111111000111', '237', '1234', '5678', '9'"_s);
    insertConvenio(u"BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO, BCVCONVENIOCARTEIRACODIGO"_s,
                   u"1, '1', 'novo', '1'"_s);

    startTest();

    // The agreement the platform knows, registered through the program.
    m_dm->platform.url = m_good->baseUrl();
    insertConvenio(u"BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO"_s, u"2, '1', 'registrado'"_s);
    // The window for operation 4 (register agreement); SetRecNo(1) then moves off the row it
    // located before clicking, and ID 1 is the fresh platform's first agreement.
    QToolButton* registering = openOperation(4);
    m_dm->qrBoletoConvenio->SetRecNo(1);
    m_dialogs->expectNotice(u"Convênio Cadastrado com Sucesso.\rID: 1"_s);
    registering->click();
    VERIFY_DIALOGS(*m_dialogs);
    // Clears the recorded boxes so each test counts only its own.
    m_dialogs->clear();
    // Updated since, by someone else.
    m_admin.execute(u"update BoletoConvenio set BCVCONVENIODATAATUALIZADO = 'antes'"_s, {});
    m_main = std::make_unique<QWidget>(); // the window goes with it
    m_main->resize(1200, 700);
}

void TestPlatformFaults::cleanup()
{
    // Only the fixture's own simulators are dropped here; m_bad is null unless the test started
    // one.
    endTest();
    m_bad.reset();
    m_good.reset();
}

// The window is created as a child of m_main, so it lives until init replaces m_main. A failed
// Locate only warns and still returns the button.
QToolButton* TestPlatformFaults::openOperation(int operation)
{
    const bool registering = operation % 2 == 0;
    QToolButton* button = nullptr;
    switch (operation / 2) {
    case 0: {
        auto* w = new TfrmCedente(m_main.get());
        m_grid = w->RxDBGrid1;
        button = registering ? w->btnRegistrar : w->btnAPIAlterar;
        break;
    }
    case 1: {
        auto* w = new TfrmConta(m_main.get());
        m_grid = w->RxDBGrid1;
        button = registering ? w->btnAPIRegistrar : w->btnAPIAlterar;
        break;
    }
    default: {
        auto* w = new TfrmConvenio(m_main.get());
        m_grid = w->RxDBGrid1;
        button = registering ? w->btnAPIRegistrar : w->btnAPIAlterar;
        break;
    }
    }
    m_main->show();
    RecordSet* set = recordOf(operation);
    const Operation& op = operations[operation];
    if (!set->Locate(QLatin1String(op.key), QString::number(op.codigo)))
        qWarning("no record %d in %s", op.codigo, op.table);
    return button;
}

// Must map indices exactly as openOperation does, or the snapshots would be taken from a different
// table than the window's.
RecordSet* TestPlatformFaults::recordOf(int operation) const
{
    switch (operation / 2) {
    case 0:
        return m_dm->qrBoletoCedente;
    case 1:
        return m_dm->qrBoletoConta;
    default:
        return m_dm->qrBoletoConvenio;
    }
}

// Builds the select from Firebird's rdb$relation_fields in column order, casting each column to
// varchar(300) so every type comes back as text. The table name is upper-cased because unquoted
// names are stored that way. For example, operation 1 reads BOLETOCEDENTE where BCECODIGO = 1,
// with nulls written as <null>.
QStringList TestPlatformFaults::storedRow(int operation)
{
    const Operation& op = operations[operation];
    const QString table = QString::fromLatin1(op.table).toUpper();
    QStringList columns;
    m_admin.query(u"select trim(rdb$field_name) from rdb$relation_fields "
                  u"where rdb$relation_name = ? order by rdb$field_position"_s,
                  {SqlValue::fromText(table)}, {}, [&](const RowView& r) {
                      columns << u"cast("_s +
                                     QString::fromUtf8(r.utf8(0).data(),
                                                       qsizetype(r.utf8(0).size())) +
                                     u" as varchar(300))"_s;
                  });
    QStringList row;
    m_admin.query(u"select "_s + columns.join(u", "_s) + u" from "_s + table + u" where "_s +
                      QLatin1String(op.key) + u" = ?"_s,
                  {SqlValue::fromInteger(op.codigo)}, {}, [&](const RowView& r) {
                      for (int c = 0; c < columns.size(); ++c)
                          row << (r.isNull(c) ? u"<null>"_s
                                              : QString::fromUtf8(r.utf8(c).data(),
                                                                  qsizetype(r.utf8(c).size())));
                  });
    return row;
}

// The argument is ignored; the row comes from m_grid's current index, giving each column's display
// text, so it matches whatever window was opened last.
QStringList TestPlatformFaults::shownRow(int) const
{
    QStringList row;
    QAbstractItemModel* model = m_grid->model();
    const int current = m_grid->currentIndex().row();
    for (int c = 0; c < model->columnCount(); ++c)
        row << model->index(current, c).data().toString();
    return row;
}

void TestPlatformFaults::faultChangesNothing_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("fault");
    // Cross product: 6 operations by 15 faults gives 90 rows.
    for (int o = 0; o < int(std::size(operations)); ++o)
        for (int f = 0; f < int(std::size(faults)); ++f)
            QTest::addRow("%s: %s", operations[o].name, faults[f].name) << o << f;
}

// A failed click must leave database, grid, record position and state untouched and log the
// outcome. Afterwards, the same button must succeed against the answering platform.
void TestPlatformFaults::faultChangesNothing()
{
    QFETCH(int, operation);
    QFETCH(int, fault);
    const Fault& how = faults[fault];

    QString badUrl;
    if (how.certificate) {
        m_bad = std::make_unique<Simulator>();
        QVERIFY2(m_bad->start(&m_certificates, QLatin1String(how.certificate),
                              how.fail ? QStringList{u"--fail"_s, QLatin1String(how.fail)}
                                       : QStringList()),
                 qPrintable(m_bad->error()));
        badUrl = m_bad->baseUrl();
    } else if (how.fail) {
        badUrl = u"https://plataforma.invalid"_s;
    } else {
        Simulator gone;
        QVERIFY(gone.start(&m_certificates, u"server"_s));
        badUrl = gone.baseUrl();
    }                                     // stopped here: nobody listens on its port
    m_transport->setTotalTimeoutMs(2000); // the stall ends quickly

    m_dm->platform.url = badUrl;
    QToolButton* button = openOperation(operation);
    RecordSet* set = recordOf(operation);
    // Snapshots taken after the window has located the record and before the click.
    const QStringList stored = storedRow(operation);
    const QStringList shown = shownRow(operation);
    const int row = set->RecNo();

    button->click();
    // Exactly one box; a second one would mean the failure was reported twice.
    QCOMPARE(m_dialogs->shown.size(), 1);
    const ScriptedDialogs::Box box = m_dialogs->shown[0];
    QCOMPARE(box.kind, how.raises ? ScriptedDialogs::Kind::Error : ScriptedDialogs::Kind::Notice);
    QVERIFY(!box.text.trimmed().isEmpty());
    // Keeps whole bodies, such as the 20 MiB one or an HTML page, out of the box; only the first
    // 200 characters are printed on failure.
    QVERIFY2(box.text.size() < 2000, qPrintable(box.text.left(200)));
    if (how.raises) {
        // Either the .invalid host or the simulator's own host, depending on how the address was
        // made.
        const QString host = QUrl(badUrl).host();
        QVERIFY2(box.text.contains(host), qPrintable(box.text));
    }
    m_dialogs->clear();
    QCOMPARE(set->State(), dsBrowse);
    QCOMPARE(set->RecNo(), row);
    QCOMPARE(storedRow(operation), stored);
    QCOMPARE(shownRow(operation), shown);

    // The log says what became of it.
    OperationLog log(m_admin);
    // The test reads the first row returned for this table and key.
    const std::vector<LoggedOperation> rows =
        log.rowsOf(QLatin1String(operations[operation].table), operations[operation].codigo);
    QVERIFY(!rows.empty());
    QCOMPARE(rows[0].state, QString::fromUtf16(how.logged));
    QVERIFY(!rows[0].answer.isEmpty());

    // The platform is back. A registration it may have made already is not
    // sent again until someone says it was not.
    m_dm->platform.url = m_good->baseUrl();
    // Only registrations after stall, cut-body or huge-body reach here. The click must be refused
    // with no request reaching m_good, whose log length must not change. The entry is then settled
    // under a user and a place, which lets the next click send it.
    if (QLatin1String(operations[operation].name).startsWith(u"register"_s) &&
        rows[0].state == QString::fromUtf16(noAnswer)) {
        const auto before = m_good->log().size();
        button->click();
        QCOMPARE(m_dialogs->shown.size(), 1);
        QVERIFY2(m_dialogs->shown[0].text.contains(u"não se sabe se ela o recebeu"_s),
                 qPrintable(m_dialogs->shown[0].text));
        QCOMPARE(m_good->log().size(), before);
        m_dialogs->clear();
        QVERIFY(log.settle(rows[0].id, u"Supervisor"_s, u"Matriz"_s));
    }
    // The same operation goes through.
    m_dialogs->expectNotice(operations[operation].success);
    button->click();
    VERIFY_DIALOGS(*m_dialogs);
    // The success must write the platform's answer into the row, so the row can no longer equal
    // the earlier snapshot.
    QVERIFY(storedRow(operation) != stored);
    QCOMPARE(set->State(), dsBrowse);
}

void TestPlatformFaults::oddMemberTypesAreStoredAsText_data()
{
    QTest::addColumn<int>("operation");
    for (int o = 0; o < int(std::size(operations)); ++o)
        QTest::addRow("%s", operations[o].name) << o;
}

// Only "com Sucesso.\rID: " is checked, since the ID the odd-members reply carries is not compared
// here.
void TestPlatformFaults::oddMemberTypesAreStoredAsText()
{
    // A success whose members are objects, lists, null, numbers and
    // booleans: taken as the platform's texts, cut to the columns.
    QFETCH(int, operation);
    m_bad = std::make_unique<Simulator>();
    QVERIFY(m_bad->start(&m_certificates, u"server"_s,
                         {u"--fail"_s, u"odd-members"_s, u"--state"_s, m_stateFile}));
    m_dm->platform.url = m_bad->baseUrl();
    QToolButton* button = openOperation(operation);
    RecordSet* set = recordOf(operation);
    button->click();
    QCOMPARE(m_dialogs->shown.size(), 1);
    QVERIFY2(m_dialogs->shown[0].text.contains(u"com Sucesso.\rID: "_s),
             qPrintable(m_dialogs->shown[0].text));
    m_dialogs->clear();
    QCOMPARE(set->State(), dsBrowse);
    // What is stored is what the program shows.
    set->Close();
    set->Open();
    QVERIFY(set->Locate(QLatin1String(operations[operation].key),
                        QString::number(operations[operation].codigo)));
    QCOMPARE(shownRow(operation).size(), m_grid->model()->columnCount());
}

void TestPlatformFaults::successWithBytesThatAreNotUtf8IsStored_data()
{
    // Same rows as the odd-members test: one per operation.
    oddMemberTypesAreStoredAsText_data();
}

void TestPlatformFaults::successWithBytesThatAreNotUtf8IsStored()
{
    // "sucesso" with a Latin-1 "é" in its message: the platform did the
    // work, so its values are stored like any success.
    QFETCH(int, operation);
    m_bad = std::make_unique<Simulator>();
    QVERIFY(m_bad->start(&m_certificates, u"server"_s,
                         {u"--fail"_s, u"bad-utf8"_s, u"--state"_s, m_stateFile}));
    m_dm->platform.url = m_bad->baseUrl();
    QToolButton* button = openOperation(operation);
    const QStringList before = storedRow(operation);
    m_dialogs->expectNotice(operations[operation].success);
    button->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(recordOf(operation)->State(), dsBrowse);
    QVERIFY(storedRow(operation) != before);
    // One request reached the failing simulator, so the click was sent once and not retried.
    QCOMPARE(m_bad->log().size(), 1);
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestPlatformFaults)
#include "tst_platformfaults.moc"
