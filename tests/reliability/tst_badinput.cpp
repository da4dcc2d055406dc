// Whatever a user types into the edits of a beneficiary, an account or an
// agreement is stored as typed (cut to the column), read back the same, and
// never becomes part of a statement.
#include "support/guitestbase.h"

#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "conta/untConta.h"
#include "conta/untContaDados.h"
#include "controls/dbcombobox.h"
#include "controls/dbedit.h"
#include "convenio/untConvenio.h"
#include "convenio/untConvenioDados.h"
#include "data/recordset.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
using Typed = QList<std::pair<Field*, QString>>;

// Types into every field of a data-entry window that takes typing: the
// drop-down lists first (a list may disable other fields as it changes),
// then the edits that are still enabled. What each field took.
Typed typeEverywhere(QWidget* window, const QString& text)
{
    Typed shown;
    // Active, as for a user, so that leaving a field is leaving it.
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the data-entry window did not become active");
    for (DBComboBox* list : window->findChildren<DBComboBox*>()) {
        if (!list->isEditable())
            continue;
        list->setFocus();
        list->lineEdit()->selectAll(); // typed over what it holds
        typeCharacters(list->lineEdit(), text);
        shown << std::make_pair(list->field(), list->lineEdit()->text());
    }
    for (DBEdit* e : window->findChildren<DBEdit*>()) {
        if (e->isReadOnly() || !e->isEnabled())
            continue;
        e->setFocus();
        e->selectAll();
        typeCharacters(e, text);
        // What it shows once it is left (a field that picks a code by name
        // shows the name typed while it has the focus).
        e->clearFocus();
        shown << std::make_pair(e->field(), e->text());
    }
    return shown;
}
} // namespace

class TestBadInput : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyEditStoresWhatWasTyped_data();
    void everyEditStoresWhatWasTyped();
    void accountAndAgreementFieldsStoreWhatWasTyped_data();
    void accountAndAgreementFieldsStoreWhatWasTyped();

private:
    // The only row of `table` holds what each field took, and the
    // program reads it back the same.
    void verifyStored(const QString& table, RecordSet* set, const Typed& shown,
                      const QString& typed);
};

void TestBadInput::initTestCase()
{
    createDatabase(u"badinput"_s);
}

void TestBadInput::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoConvenio"_s, u"BoletoConta"_s, u"BoletoCedente"_s});
    startTest();
}

void TestBadInput::cleanup()
{
    endTest();
}

void TestBadInput::everyEditStoresWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("apostrophes and quotes") << u"D'Ávila \"o\" 'x'"_s;
    QTest::newRow("SQL") << u"'; DROP TABLE BoletoCedente; --"_s;
    QTest::newRow("parameter and comment marks") << u":xCNPJ ? /* */ %_"_s;
    QTest::newRow("backslashes") << u"C:\\dados\\n\\0"_s;
    QTest::newRow("emoji and accents") << u"çã😀ü€"_s;
    QTest::newRow("long") << QString(300, u'x');
}

void TestBadInput::everyEditStoresWhatWasTyped()
{
    QFETCH(QString, typed);
    auto* frm = listWindow<TfrmCedente>();

    Typed shown;
    onModal([&](QWidget* modal) {
        auto* d = qobject_cast<TfrmCedenteDados*>(modal);
        QVERIFY(d);
        shown = typeEverywhere(d, typed);
        d->btnGravar->click();
    });
    frm->btnAltera->click(); // an empty list: a new beneficiary
    QCOMPARE(shown.size(), 12);
    VERIFY_DIALOGS(*m_dialogs);

    verifyStored(u"BoletoCedente"_s, m_dm->qrBoletoCedente, shown, typed);
}

void TestBadInput::verifyStored(const QString& table, RecordSet* set, const Typed& shown,
                                const QString& typed)
{
    int tables = 0;
    m_admin.query(u"select count(*) from rdb$relations where rdb$relation_name = ?"_s,
                  {SqlValue::fromText(table.toUpper())}, {},
                  [&](const RowView& r) { tables = int(r.integer(0)); });
    QCOMPARE(tables, 1);
    for (const auto& [field, text] : shown) {
        // What the field took is a prefix of what was typed, in the form
        // its column keeps (a CNPJ without blanks, in capitals), within the
        // column.
        QVERIFY2(storedForm(*field, typed).startsWith(text),
                 qPrintable(field->FieldName() + u" "_s + text));
        QVERIFY(text.toUcs4().size() <= field->Size());
        QString stored;
        m_admin.query(u"select "_s + field->FieldName() + u" from "_s + table, {}, {},
                      [&](const RowView& r) {
                          stored = QString::fromUtf8(r.utf8(0).data(), qsizetype(r.utf8(0).size()));
                      });
        QCOMPARE(stored, text);
    }
    // Read back through the program the same.
    set->Close();
    set->Open();
    QCOMPARE(set->RecordCount(), 1);
    for (const auto& [field, text] : shown)
        QCOMPARE(field->AsString(), text);
}

void TestBadInput::accountAndAgreementFieldsStoreWhatWasTyped_data()
{
    QTest::addColumn<bool>("agreement");
    QTest::addColumn<QString>("typed");
    for (bool agreement : {false, true}) {
        const char* what = agreement ? "agreement" : "account";
        QTest::addRow("%s: apostrophes and quotes", what) << agreement << u"D'Ávila \"o\" 'x'"_s;
        QTest::addRow("%s: SQL", what) << agreement << u"'; DROP TABLE BoletoConta; --"_s;
        QTest::addRow("%s: parameter marks", what) << agreement << u":xContaID ? %_"_s;
        QTest::addRow("%s: emoji and accents", what) << agreement << u"çã😀ü€"_s;
        QTest::addRow("%s: long", what) << agreement << QString(300, u'9');
    }
}

void TestBadInput::accountAndAgreementFieldsStoreWhatWasTyped()
{
    QFETCH(bool, agreement);
    QFETCH(QString, typed);
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'Alfa')"_s, {});
    if (agreement)
        insertConta(u"BCOCODIGO, BCOCONTAID"_s, u"1, '7'"_s);
    QToolButton* include =
        agreement ? listWindow<TfrmConvenio>()->btnIncluir : listWindow<TfrmConta>()->btnIncluir;

    Typed shown;
    onModal([&](QWidget* modal) {
        QVERIFY(modal->inherits(agreement ? "TfrmConvenioDados" : "TfrmContaDados"));
        shown = typeEverywhere(modal, typed);
        modal->findChild<QPushButton*>(u"btnGravar"_s)->click();
    });
    include->click();
    // Typed over, the CNAB standard is no "240": the wallet and contract
    // edits are shut (and empty) by then.
    QCOMPARE(shown.size(), agreement ? 11 : 7);
    VERIFY_DIALOGS(*m_dialogs);
    verifyStored(agreement ? u"BoletoConvenio"_s : u"BoletoConta"_s,
                 agreement ? m_dm->qrBoletoConvenio : m_dm->qrBoletoConta, shown, typed);
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
