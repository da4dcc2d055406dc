// Finding a grid's rows by what they show: accents, case and a CNPJ's
// punctuation do not matter, Enter and Shift+Enter go on and back round the
// list, nothing is filtered, a miss is told and moves nothing, and an
// agreement's API secret is neither shown nor found.
#include "controls/dbgrid.h"
#include "controls/findbar.h"
#include "convenio/untConvenio.h"
#include "support/guitestbase.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestFindBar : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void findsWhatTheRowsShow_data();
    void findsWhatTheRowsShow();
    void enterGoesOnAndShiftEnterBack();
    void aMissIsToldAndTheGridStays();
    void aRowChangedSinceIsFound();
    void rowsAddedAndRemovedSinceAreFoundOrNot();
    void aFindBeforeTheRowsAreFoldedWaitsForThem();
    void ctrlFGoesToTheFindFields();
    void theApiSecretIsMaskedAndNotFound();

private:
    // The row the record set stands on after typing `text` into the bar.
    int typed(const QString& text);
    DBGrid* m_grid = nullptr;
    FindBar* m_bar = nullptr;
};

void TestFindBar::initTestCase()
{
    createDatabase(u"findbar"_s);
}

void TestFindBar::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoCedente"_s});
    const struct
    {
        const char* razao;
        const char* cnpj;
        const char* bairro;
    } rows[] = {
        {"Padaria Pão de Açúcar", "12345678000195", "Bela Vista"},
        {"Mercado Central", "11222333000181", "São Paulo"},
        {"Confeitaria Sao Paulo", "12ABC34501DE35", "Centro"},
        {"Açougue do Zé", "33000167000101", "SÃO PAULO"},
    };
    int codigo = 0;
    for (const auto& r : rows)
        m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCEBAIRRO) "
                        u"values (?, ?, ?, ?)"_s,
                        {SqlValue::fromInteger(++codigo),
                         SqlValue::fromText(QString::fromUtf8(r.razao)),
                         SqlValue::fromText(QString::fromUtf8(r.cnpj)),
                         SqlValue::fromText(QString::fromUtf8(r.bairro))});
    startTest();
    m_grid =
        new DBGrid(m_dm->dsBoletoCedente,
                   {u"BCECODIGO"_s, u"BCERAZAO"_s, u"BCECNPJ"_s, u"BCEBAIRRO"_s}, m_main.get());
    m_grid->setAccessibleName(u"CEDENTE"_s);
    m_bar = new FindBar(m_grid, m_main.get());
    m_dm->qrBoletoCedente->Open();
    m_main->show();
    QTRY_VERIFY(m_bar->indexed()); // folded while the event loop is idle
}

void TestFindBar::cleanup()
{
    endTest();
}

int TestFindBar::typed(const QString& text)
{
    m_bar->setFocus();
    m_bar->clear();
    typeCharacters(m_bar, text);
    return m_dm->qrBoletoCedente->RecNo();
}

void TestFindBar::findsWhatTheRowsShow_data()
{
    QTest::addColumn<int>("from"); // a row other than the one to be found
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row"); // -1: stays where it was
    QTest::newRow("accents and case ignored") << 3 << u"pao de acucar"_s << 0;
    QTest::newRow("typed with accents") << 0 << u"AÇOUGUE"_s << 3;
    QTest::newRow("words across a blank") << 0 << u"sao paulo"_s << 1;
    QTest::newRow("CNPJ with its punctuation, round the end") << 3 << u"11.222.333/0001-81"_s << 1;
    QTest::newRow("CNPJ shown with none") << 0 << u"33000167000101"_s << 3;
    QTest::newRow("alphanumeric CNPJ, lower case") << 0 << u"12.abc.345/01de-35"_s << 2;
    QTest::newRow("part of a word") << 0 << u"fei"_s << 2;
    QTest::newRow("another column") << 3 << u"centro"_s << 2;
    QTest::newRow("nothing matches") << 2 << u"xyz"_s << -1;
}

void TestFindBar::findsWhatTheRowsShow()
{
    QFETCH(int, from);
    QFETCH(QString, text);
    QFETCH(int, row);
    m_dm->qrBoletoCedente->SetRecNo(from);
    QCOMPARE(typed(text), row < 0 ? from : row);
    // A find, not a filter: every row is still there, nothing is edited.
    QCOMPARE(m_grid->model()->rowCount(), 4);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    QCOMPARE(m_grid->currentIndex().row(), m_dm->qrBoletoCedente->RecNo());
}

void TestFindBar::enterGoesOnAndShiftEnterBack()
{
    QCOMPARE(typed(u"sao paulo"_s), 1);
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 2);
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 3);
    QTest::keyClick(m_bar, Qt::Key_Return); // round the end
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 1);
    QTest::keyClick(m_bar, Qt::Key_Return, Qt::ShiftModifier); // and back round it
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 3);
    QTest::keyClick(m_bar, Qt::Key_Enter, Qt::ShiftModifier);
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 2);
    // Typing more keeps the row while it still matches.
    typeCharacters(m_bar, u" "_s);
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 2);
}

void TestFindBar::aMissIsToldAndTheGridStays()
{
    const QString missed = u"Não encontrado"_s;
    QCOMPARE(typed(u"padaria"_s), 0);
    QCOMPARE(m_bar->status()->text(), QString());
    typeCharacters(m_bar, u" xyz"_s);
    // The row that matched "padaria" no longer matches, and the grid stays.
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 0);
    QCOMPARE(m_grid->currentIndex().row(), 0);
    QCOMPARE(m_bar->status()->text(), missed);
    // What a screen reader reads of the field, which keeps the focus.
    QCOMPARE(QAccessible::queryAccessibleInterface(m_bar)->text(QAccessible::Description), missed);
    const QList<QAction*> marks = m_bar->actions();
    QVERIFY(std::any_of(marks.begin(), marks.end(),
                        [&](QAction* a) { return a->isVisible() && a->text() == missed; }));
    // Enter on a miss says it again and moves nothing.
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 0);
    QCOMPARE(m_bar->status()->text(), missed);

    // Found again, the words and the mark go.
    QTest::keyClick(m_bar, Qt::Key_Backspace);
    QTest::keyClick(m_bar, Qt::Key_Backspace);
    QTest::keyClick(m_bar, Qt::Key_Backspace);
    QTest::keyClick(m_bar, Qt::Key_Backspace);
    QCOMPARE(m_bar->status()->text(), QString());
    QCOMPARE(m_bar->accessibleDescription(), QString());
    QVERIFY(std::none_of(marks.begin(), marks.end(),
                         [&](QAction* a) { return a->isVisible() && a->text() == missed; }));
    typeCharacters(m_bar, u"q"_s);
    QCOMPARE(m_bar->status()->text(), missed);
    // Escape empties the field, and with it the words.
    QTest::keyClick(m_bar, Qt::Key_Escape);
    QCOMPARE(m_bar->status()->text(), QString());
}

void TestFindBar::aRowChangedSinceIsFound()
{
    QCOMPARE(typed(u"central"_s), 1);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Last();
    set->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"Farmácia Central"_s);
    set->Post();
    set->First();
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(set->RecNo(), 1);
    QTest::keyClick(m_bar, Qt::Key_Return);
    QCOMPARE(set->RecNo(), 3);
}

void TestFindBar::rowsAddedAndRemovedSinceAreFoundOrNot()
{
    QCOMPARE(typed(u"central"_s), 1); // every row folded by now
    QVERIFY(m_bar->indexed());
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Append();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"Farmácia Central"_s);
    set->Post();
    set->First();
    set->SetRecNo(1);
    set->Delete(); // Mercado Central
    set->First();
    typeCharacters(m_bar, u" "_s); // "central " still matches the new row only
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"Farmácia Central"_s);
    QCOMPARE(typed(u"mercado"_s), 3); // gone: the grid stays
    QCOMPARE(m_bar->status()->text(), u"Não encontrado"_s);
    QCOMPARE(typed(u"acougue"_s), 2); // a row after the one removed
}

void TestFindBar::aFindBeforeTheRowsAreFoldedWaitsForThem()
{
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Close();
    set->Open(); // the folding starts over, once the event loop runs
    QVERIFY(!m_bar->indexed());
    m_bar->setText(u"centro"_s);
    QVERIFY(!m_bar->find(false, true)); // nothing folded yet: it waits
    QCOMPARE(set->RecNo(), 0);
    QCOMPARE(m_bar->status()->text(), QString());
    QTRY_COMPARE(set->RecNo(), 2);
    QCOMPARE(m_bar->status()->text(), QString());

    set->Close();
    set->Open();
    m_bar->setText(u"xyz"_s);
    QVERIFY(!m_bar->find(false, true));
    QTRY_COMPARE(m_bar->status()->text(), u"Não encontrado"_s);
    QCOMPARE(set->RecNo(), 0);
}

void TestFindBar::ctrlFGoesToTheFindFields()
{
    // The agreement window: a find field above each of its two grids.
    insertConta(u"BCOCODIGO, BCOCONTAID"_s, u"1, '7'"_s);
    auto* window = listWindow<TfrmConvenio>();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    QList<FindBar*> bars = window->findChildren<FindBar*>();
    QCOMPARE(bars.size(), 2);
    window->RxDBGrid1->setFocus();
    QTest::keyClick(window->RxDBGrid1, Qt::Key_F, Qt::ControlModifier);
    auto* focused = qobject_cast<FindBar*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->grid(), window->RxDBGrid1);
    QCOMPARE(focused->accessibleName(), u"Localizar em CONVÊNIO"_s);
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    focused = qobject_cast<FindBar*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->grid(), window->RxDBGrid2);
    window->btnSair->click();
}

void TestFindBar::theApiSecretIsMaskedAndNotFound()
{
    emptyTables({u"BoletoConvenio"_s, u"BoletoConta"_s});
    insertConta(u"BCOCODIGO, BCOCONTAID"_s, u"1, '7'"_s);
    insertConvenio(u"BCVCODIGO, BCOCONTAID, BCVCONVENIONUMERO, BCVCONVENIOAPIKEY, "
                   u"BCVCONVENIOAPISECRET"_s,
                   u"1, '7', '123', 'chave-publica', 'segredo-9f2c'"_s);
    auto* window = listWindow<TfrmConvenio>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    QAbstractItemModel* agreements = window->RxDBGrid1->model();
    QCOMPARE(agreements->rowCount(), 1);
    int secret = -1;
    for (int c = 0; c < agreements->columnCount(); ++c)
        if (agreements->headerData(c, Qt::Horizontal).toString() == u"Secret API"_s)
            secret = c;
    QVERIFY(secret >= 0);
    for (int role : {Qt::DisplayRole, Qt::ToolTipRole}) {
        const QString shown = agreements->index(0, secret).data(role).toString();
        QVERIFY2(!shown.isEmpty() && !shown.contains(u"segredo"_s), qPrintable(shown));
    }
    // The key beside it is no secret.
    QCOMPARE(agreements->index(0, secret - 1).data().toString(), u"chave-publica"_s);
    FindBar* bar = nullptr;
    for (FindBar* b : window->findChildren<FindBar*>())
        if (b->grid() == window->RxDBGrid1)
            bar = b;
    QVERIFY(bar);
    QTRY_VERIFY(bar->indexed());
    bar->setFocus();
    typeCharacters(bar, u"segredo"_s);
    QCOMPARE(bar->status()->text(), u"Não encontrado"_s);
    bar->clear();
    typeCharacters(bar, u"chave"_s);
    QCOMPARE(bar->status()->text(), QString());
    window->btnSair->click();
}

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
