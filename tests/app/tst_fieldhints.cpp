// Hints and pickers in the data-entry windows, and the marks in the lists:
// a CNPJ with a wrong check digit is marked (an alphanumeric one that is
// right is not), a typed "01310-100" is stored as 8 digits, a municipality
// and a bank are picked by name and stored by code, and nothing is refused
// that was accepted before.
#include "support/guitestbase.h"

#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "checks/fieldchecks.h"
#include "conta/untConta.h"
#include "conta/untContaDados.h"
#include "controls/dbcombobox.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// The hint beside a field: its reason, "" when the mark is hidden.
QString hintOf(QWidget* window, DBEdit* field)
{
    auto* mark = window->findChild<QLabel*>(field->objectName() + u"Mark"_s);
    if (!mark)
        return u"<no mark>"_s;
    const QString reason = mark->isVisibleTo(window) ? mark->toolTip() : QString();
    // The same words for a screen reader, on the field itself, before the
    // name beside it.
    if (!field->accessibleDescription().startsWith(reason))
        return u"<described otherwise: %1>"_s.arg(field->accessibleDescription());
    return reason;
}

QString noteOf(QWidget* window, DBEdit* field)
{
    auto* note = window->findChild<QLabel*>(field->objectName() + u"Note"_s);
    return note ? note->text() : u"<no note>"_s;
}

// Picks the offer `label` after typing `typed`, by the keyboard.
bool pick(DBEdit* field, const QString& typed, const QString& label)
{
    field->setFocus();
    field->selectAll();
    typeCharacters(field, typed);
    QCompleter* completer = field->completer();
    if (!completer || !QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 2000))
        return false;
    QAbstractItemModel* offers = completer->popup()->model();
    for (int row = 0; row < offers->rowCount(); ++row) {
        if (offers->index(row, 0).data().toString() == label) {
            // The offer can be read whole, though the field is narrower.
            const int needed = QFontMetrics(completer->popup()->font()).horizontalAdvance(label);
            if (completer->popup()->width() < needed) {
                qWarning() << "a list" << completer->popup()->width() << "wide for" << label;
                return false;
            }
            completer->popup()->setCurrentIndex(offers->index(row, 0));
            QTest::keyClick(completer->popup(), Qt::Key_Return);
            return QTest::qWaitFor([&] { return !field->text().contains(u' '); }, 2000);
        }
    }
    qWarning() << "offered" << offers->rowCount() << "but not" << label;
    return false;
}

} // namespace

class TestFieldHints : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cnpjHint_data();
    void cnpjHint();
    void beneficiaryHintsAndPickers();
    void accountBankPicker();
    void listsMarkTheRowsWithHints();
    void focusedHintShownAndReadByKeyboard();
    void listsMarkUnknownCodesOnceRead();
};

void TestFieldHints::initTestCase()
{
    createDatabase(u"fieldhints"_s);
}

void TestFieldHints::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoConta"_s, u"BoletoCedente"_s});
    insertCedente(1, u"Padaria"_s, u"12345678000195"_s);
    startTest();
}

void TestFieldHints::cleanup()
{
    endTest();
}

void TestFieldHints::cnpjHint_data()
{
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("hint"); // a part of it; "" for none
    QTest::newRow("numeric, right") << u"11222333000181"_s << QString();
    QTest::newRow("alphanumeric, right") << u"12ABC34501DE35"_s << QString();
    QTest::newRow("wrong check digit") << u"11222333000182"_s << u"dígito"_s;
    QTest::newRow("too short") << u"1122233300018"_s << u"14"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestFieldHints::cnpjHint()
{
    QFETCH(QString, cnpj);
    QFETCH(QString, hint);
    auto* list = listWindow<TfrmCedente>();
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmCedenteDados>(modal);
        QVERIFY(d);
        retype(d->dbCNPJ, cnpj);
        const QString shown = hintOf(d, d->dbCNPJ);
        QVERIFY2(hint.isEmpty() ? shown.isEmpty() : shown.contains(hint, Qt::CaseInsensitive),
                 qPrintable(shown));
        // A hint blocks nothing: the beneficiary is saved as typed.
        d->btnGravar->click();
    });
    list->btnAltera->click();
    QCOMPARE(text(u"select BCECNPJ from BoletoCedente"_s), cnpj.isEmpty() ? u""_s : cnpj);
}

void TestFieldHints::beneficiaryHintsAndPickers()
{
    auto* list = listWindow<TfrmCedente>();
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmCedenteDados>(modal);
        QVERIFY(d);
        // A postal code typed with its hyphen is stored as its 8 digits.
        retype(d->dbCEP, u"01310-100"_s);
        QCOMPARE(m_dm->qrBoletoCedenteBCECEP->AsString(), u"01310100"_s);
        QCOMPARE(hintOf(d, d->dbCEP), QString());
        retype(d->dbCEP, u"0131"_s);
        QVERIFY(!hintOf(d, d->dbCEP).isEmpty());

        // A municipality picked by name, without accents; stored by code.
        QVERIFY(pick(d->dbCodIBGECidade, u"sao pau"_s, u"São Paulo - SP (3550308)"_s));
        QCOMPARE(d->dbCodIBGECidade->text(), u"3550308"_s);
        QCOMPARE(m_dm->qrBoletoCedenteBCECODIBGECIDADE->AsString(), u"3550308"_s);
        QCOMPARE(noteOf(d, d->dbCodIBGECidade), u"São Paulo - SP"_s);
        QCOMPARE(hintOf(d, d->dbCodIBGECidade), QString());
        retype(d->dbCodIBGECidade, u"3550309"_s); // a wrong check digit
        QVERIFY(!hintOf(d, d->dbCodIBGECidade).isEmpty());
        QCOMPARE(noteOf(d, d->dbCodIBGECidade), QString());

        // A telephone as it is copied from anywhere; one that cannot be.
        retype(d->dbTelefone, u"+55 (11) 3333-4444 ramal 22"_s);
        QCOMPARE(m_dm->qrBoletoCedenteBCETELEFONE->AsString(), u"1133334444"_s);
        QCOMPARE(hintOf(d, d->dbTelefone), QString());
        retype(d->dbTelefone, u"3333-4444"_s);
        QVERIFY(hintOf(d, d->dbTelefone).contains(u"DDD"_s));

        retype(d->dbEmail, u"contato@padaria"_s);
        QVERIFY(!hintOf(d, d->dbEmail).isEmpty());
        retype(d->dbEmail, u"contato@padaria.com.br"_s);
        QCOMPARE(hintOf(d, d->dbEmail), QString());
        d->btnGravar->click();
    });
    list->btnAltera->click();
    QCOMPARE(text(u"select BCECEP from BoletoCedente"_s), u"0131"_s);
    QCOMPARE(text(u"select BCECODIBGECIDADE from BoletoCedente"_s), u"3550309"_s);
    QCOMPARE(text(u"select BCETELEFONE from BoletoCedente"_s), u"33334444"_s);
}

void TestFieldHints::accountBankPicker()
{
    auto* list = listWindow<TfrmConta>();
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmContaDados>(modal);
        QVERIFY(d);
        QVERIFY(pick(d->dbCodBanco, u"bradesco"_s, u"237 - Banco Bradesco S.A."_s));
        QCOMPARE(m_dm->qrBoletoContaBCOCONTACODIGOBANCO->AsString(), u"237"_s);
        QCOMPARE(noteOf(d, d->dbCodBanco), u"Banco Bradesco S.A."_s);
        QCOMPARE(hintOf(d, d->dbCodBanco), QString());
        retype(d->dbCodBanco, u"998"_s);
        QVERIFY(!hintOf(d, d->dbCodBanco).isEmpty());

        // A list typed into says why it refused a keystroke too, naming
        // the field by its label.
        QLineEdit* tipo = d->dbTipo->lineEdit();
        retype(tipo, u"POUPANCA"_s);
        QTest::keyClick(tipo, Qt::Key_S);
        QCOMPARE(tipo->text(), u"POUPANCA"_s);
        QCOMPARE(d->hintText->text(),
                 u"Tipo Conta cabe em 8 caracteres: o que passaria disso não entrou."_s);
        QTest::keyClick(tipo, Qt::Key_Backspace);
        QCOMPARE(d->hintText->text(), d->dbTipo->accessibleDescription());
        d->btnCancelar->click();
    });
    list->btnIncluir->click();
}

void TestFieldHints::listsMarkTheRowsWithHints()
{
    insertCedente(2, u"Mercado"_s, u"11222333000182"_s); // a wrong check digit
    insertCedente(3, u"Farmácia"_s, u"11222333000181"_s);
    m_admin.execute(u"update BoletoCedente set BCETELEFONE = '113333444' where BCECODIGO = 3"_s,
                    {});
    auto* list = listWindow<TfrmCedente>();
    QAbstractItemModel* rows = list->RxDBGrid1->model();
    QVERIFY(rows->headerData(0, Qt::Vertical, Qt::DecorationRole).isNull());
    QVERIFY(!rows->headerData(1, Qt::Vertical, Qt::DecorationRole).isNull());
    QVERIFY2(rows->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString().startsWith(u"CNPJ: "_s),
             qPrintable(rows->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString()));
    QVERIFY2(
        rows->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString().startsWith(u"Telefone: "_s),
        qPrintable(rows->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString()));

    // From the keyboard: the current row's hint is the grid's description,
    // and F1 shows it as text.
    DBGrid* grid = list->RxDBGrid1;
    grid->setFocus();
    QCOMPARE(grid->accessibleDescription(), QString());
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(dm->qrBoletoCedente->RecNo(), 1);
    QVERIFY(grid->accessibleDescription().startsWith(u"CNPJ: "_s));
    QTest::keyClick(grid, Qt::Key_F1);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), grid->accessibleDescription());
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(grid->accessibleDescription(), QString());
    QTest::keyClick(grid, Qt::Key_F1);
    QTRY_COMPARE(QToolTip::text(), u"Esta linha não tem dica."_s);
}

void TestFieldHints::focusedHintShownAndReadByKeyboard()
{
    auto* list = listWindow<TfrmCedente>();
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmCedenteDados>(modal);
        QVERIFY(d);
        // The focused field's hint, as text in the window.
        retype(d->dbCNPJ, u"11222333000182"_s);
        const QString reason = hintOf(d, d->dbCNPJ);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(d->hintText->text(), reason);
        QVERIFY(d->hintMark->isVisible());
        // The name beside a code is said with it.
        QVERIFY(pick(d->dbCodIBGECidade, u"sao pau"_s, u"São Paulo - SP (3550308)"_s));
        QCOMPARE(d->hintText->text(), u"São Paulo - SP"_s);
        QVERIFY(!d->hintMark->isVisible());

        // F1 takes the keyboard to the hint, named by it; F1 again goes back.
        QApplication::setActiveWindow(d); // the list of names had it
        d->dbCNPJ->setFocus();
        QTRY_COMPARE(d->hintText->text(), reason);
        QTest::keyClick(d->dbCNPJ, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->hintText);
        QCOMPARE(d->hintText->accessibleName(), u"Dica: "_s + reason);
        QTest::keyClick(d->hintText, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->dbCNPJ);
        // Escape goes back too, and leaves the window open.
        QTest::keyClick(d->dbCNPJ, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->hintText);
        QTest::keyClick(d->hintText, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::focusWidget(), d->dbCNPJ);
        QVERIFY(d->isVisible());
        // A field without a hint says so.
        d->dbRazao->setFocus();
        QTRY_COMPARE(d->hintText->text(), QString());
        QTest::keyClick(d->dbRazao, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->hintText);
        QVERIFY(d->hintText->accessibleName().contains(u"não tem dica"_s));
        QTest::keyClick(d->hintText, Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), d->dbRazao);

        // A keystroke past the column says why it did not go in, until the
        // next change.
        d->dbCNPJ->setFocus();
        retype(d->dbCNPJ, u"11222333000181"_s);
        QTest::keyClick(d->dbCNPJ, Qt::Key_End);
        QTest::keyClick(d->dbCNPJ, Qt::Key_9);
        QCOMPARE(d->dbCNPJ->text(), u"11222333000181"_s);
        QVERIFY2(d->hintText->text().contains(u"CNPJ cabe em 14 caracteres sem a pontuação"_s),
                 qPrintable(d->hintText->text()));
        QVERIFY(d->hintText->accessibleName().contains(u"cabe em 14 caracteres"_s));
        // F1 reads why, not the field's own hint.
        QTest::keyClick(d->dbCNPJ, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->hintText);
        QVERIFY2(d->hintText->accessibleName().contains(u"cabe em 14 caracteres"_s),
                 qPrintable(d->hintText->accessibleName()));
        QTest::keyClick(d->hintText, Qt::Key_F1);
        QTRY_COMPARE(QApplication::focusWidget(), d->dbCNPJ);
        QTest::keyClick(d->dbCNPJ, Qt::Key_Backspace);
        QCOMPARE(d->hintText->text(), hintOf(d, d->dbCNPJ));
        d->btnCancelar->click();
    });
    list->btnAltera->click();
}

// A list's first paint does not wait for the municipality and bank lists: a
// code none of them has is marked once they are read, in the background.
void TestFieldHints::listsMarkUnknownCodesOnceRead()
{
    m_admin.execute(u"update BoletoCedente set BCECODIBGECIDADE = '3599990'"_s, {});
    insertConta(u"BCOCODIGO, BCECNPJ, BCOCONTACODIGOBANCO"_s, u"1, '12345678000195', '999'"_s);
    ReferenceData::setFolder(ReferenceData::folder()); // read again
    auto* cedentes = listWindow<TfrmCedente>();
    auto* contas = listWindow<TfrmConta>();
    contas->show(); // made after the main window was shown
    QAbstractItemModel* cedenteRows = cedentes->RxDBGrid1->model();
    QAbstractItemModel* contaRows = contas->RxDBGrid1->model();
    QTRY_VERIFY(ReferenceData::isRead());
    QTRY_VERIFY2(cedenteRows->headerData(0, Qt::Vertical, Qt::ToolTipRole)
                     .toString()
                     .contains(u"Nenhum município tem o código IBGE 3599990"_s),
                 qPrintable(cedenteRows->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString()));
    QTRY_VERIFY2(contaRows->headerData(0, Qt::Vertical, Qt::ToolTipRole)
                     .toString()
                     .contains(u"Nenhum banco conhecido tem o código 999"_s),
                 qPrintable(contaRows->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString()));
    // The current rows are described as they are marked.
    QTRY_VERIFY2(cedentes->RxDBGrid1->accessibleDescription().contains(u"3599990"_s),
                 qPrintable(cedentes->RxDBGrid1->accessibleDescription()));
    QTRY_VERIFY2(contas->RxDBGrid1->accessibleDescription().contains(u"999"_s),
                 qPrintable(contas->RxDBGrid1->accessibleDescription()));

    // Put right in its window, the row is described anew.
    onModal([&](QWidget* modal) {
        auto* d = dataWindow<TfrmCedenteDados>(modal);
        QVERIFY(d);
        retype(d->dbCodIBGECidade, u"3550308"_s);
        d->btnGravar->click();
    });
    cedentes->btnAltera->click();
    QCOMPARE(text(u"select BCECODIBGECIDADE from BoletoCedente"_s), u"3550308"_s);
    QCOMPARE(cedentes->RxDBGrid1->accessibleDescription(), QString());
}

QTEST_MAIN(TestFieldHints)
#include "tst_fieldhints.moc"
