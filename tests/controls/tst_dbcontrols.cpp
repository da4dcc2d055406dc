// The data-bound grid and edits over real record sets.
#include "support/guitestbase.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test class whose private slots run as test functions. init runs before every function and
// data row and empties BoletoCedente, so each test sees only the rows it inserts itself, reached
// through m_dm->qrBoletoCedente and the data source dsBoletoCedente.
class TestDbControls : public GuiTestBase
{
    Q_OBJECT
private slots:
    // Runs once, before any test function, creating the database named "controls".
    void initTestCase();
    // Runs before each test function and each of its data rows, so counts such as two or three
    // rows depend only on that test's own inserts.
    void init();
    // Runs after each test function, ending what init's startTest began.
    void cleanup();

    void gridShowsChosenColumnsWithLabels();
    void gridFollowsTheRecordSet();
    void selectingARowMovesTheRecordSet();
    void ctrlDeleteAsksFirst_data();
    void ctrlDeleteAsksFirst();
    void cellClickNamesTheField();
    void editShowsAndWritesTheCurrentRow();
    void editTakesNoMoreThanTheColumn_data();
    void editTakesNoMoreThanTheColumn();
    void aFullEditRefusesMoreAndKeepsItsText();
    void editStoresTheColumnsForm_data();
    void editStoresTheColumnsForm();
    void readOnlyEditAndLabels();

private:
    // Inserts rows coded 1 to count: razão "Cedente i" and a CNPJ of i zero-padded to 14 digits,
    // so i = 2 gives "Cedente 2" and "00000000000002". A count of zero inserts nothing.
    void insertCedentes(int count);
};

void TestDbControls::initTestCase()
{
    createDatabase(u"controls"_s);
}

void TestDbControls::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoCedente"_s});
    startTest();
}

void TestDbControls::cleanup()
{
    endTest();
}

void TestDbControls::insertCedentes(int count)
{
    // Rows go straight into the table through m_admin, so each test calls this before opening
    // qrBoletoCedente.
    for (int i = 1; i <= count; ++i)
        m_admin.execute(
            u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ) values (?, ?, ?)"_s,
            {SqlValue::fromInteger(i), SqlValue::fromText(QStringLiteral("Cedente %1").arg(i)),
             SqlValue::fromText(QStringLiteral("%1").arg(i, 14, 10, QLatin1Char('0')))});
}

void TestDbControls::gridShowsChosenColumnsWithLabels()
{
    insertCedentes(2);
    // The grid shows only the listed fields, in the listed order. insertCedentes leaves
    // BCEVENCIMENTOCERTIFICADO unset, so that column's cells read as an empty string.
    DBGrid grid(m_dm->dsBoletoCedente,
                {u"BCERAZAO"_s, u"BCECODIGO"_s, u"BCEVENCIMENTOCERTIFICADO"_s});
    // The set is opened after the grid is built, so the grid must pick up rows that appear later.
    m_dm->qrBoletoCedente->Open();
    QAbstractItemModel* model = grid.model();
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->rowCount(), 2);
    // Header labels are the fields' display labels, not the column names.
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), u"Razão Social"_s);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), u"Código"_s);
    QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), u"Vencimento Certificado"_s);
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
    QCOMPARE(model->index(1, 0).data().toString(), u"Cedente 2"_s);
    QCOMPARE(model->index(1, 1).data().toString(), u"2"_s);
    QCOMPARE(model->index(0, 2).data().toString(), QString());
    // Cells cannot be edited in place, and a click selects a whole row.
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    // The row indicator marks the current row only.
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), u"▶"_s);
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QString());
}

void TestDbControls::gridFollowsTheRecordSet()
{
    insertCedentes(3);
    DBGrid grid(m_dm->dsBoletoCedente, {u"BCECODIGO"_s, u"BCERAZAO"_s});
    grid.show();
    RecordSet* set = m_dm->qrBoletoCedente;
    // While the set is closed, the model has no rows.
    QCOMPARE(grid.model()->rowCount(), 0);
    set->Open();
    QCOMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(grid.currentIndex().row(), 0);
    // Moving the record set moves the grid's current index, and only one row is selected.
    set->Last();
    QCOMPARE(grid.currentIndex().row(), 2);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);

    // An appended row shows at the end as row 3, marked "*" instead of the indicator. A value set
    // from code shows in its cell before Post.
    set->Append();
    QCOMPARE(grid.model()->rowCount(), 4);
    QCOMPARE(grid.currentIndex().row(), 3);
    QCOMPARE(grid.model()->headerData(3, Qt::Vertical).toString(), u"*"_s);
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"novo"_s);
    QCOMPARE(grid.model()->index(3, 1).data().toString(), u"novo"_s);
    // Cancel drops the appended row, and the current index returns to row 2.
    set->Cancel();
    QCOMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(grid.currentIndex().row(), 2);

    set->Close();
    QCOMPARE(grid.model()->rowCount(), 0);
}

void TestDbControls::selectingARowMovesTheRecordSet()
{
    insertCedentes(3);
    DBGrid grid(m_dm->dsBoletoCedente, {u"BCECODIGO"_s, u"BCERAZAO"_s});
    m_dm->qrBoletoCedente->Open();
    grid.show();
    // Waiting for exposure gives visualRect real geometry for the click.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    // Row 1 is the second row, "Cedente 2"; RecNo counts from 0 here.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 1);
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"Cedente 2"_s);
    // Key_Down moves to the third row, whose code is 3.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 3);

    // Moving away from a pending change saves it first.
    m_dm->qrBoletoCedente->Edit();
    m_dm->qrBoletoCedenteBCERAZAO->SetAsString(u"alterado"_s);
    // Moving off a row in dsEdit posts it. Counting through m_admin checks the table itself, not
    // just the record set.
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    int saved = 0;
    m_admin.query(u"select count(*) from BoletoCedente where BCERAZAO = 'alterado'"_s, {}, {},
                  [&](const RowView& r) { saved = int(r.integer(0)); });
    QCOMPARE(saved, 1);
}

void TestDbControls::ctrlDeleteAsksFirst_data()
{
    // answer is the reply to the confirmation, and rowsLeft is how many of the two inserted rows
    // remain.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("Yes") << true << false << 1;
    QTest::newRow("No") << false << false << 2;
    // A read-only grid neither asks nor deletes, so both rows stay even though answer is true.
    QTest::newRow("read-only grid") << true << true << 2;
}

void TestDbControls::ctrlDeleteAsksFirst()
{
    QFETCH(bool, answer);
    QFETCH(bool, readOnly);
    QFETCH(int, rowsLeft);
    insertCedentes(2);
    DBGrid grid(m_dm->dsBoletoCedente, {u"BCECODIGO"_s});
    grid.setReadOnly(readOnly);
    m_dm->qrBoletoCedente->Open();
    grid.show();
    // The question is armed only when the grid can delete.
    if (!readOnly)
        m_dialogs->expectQuestion(u"Confirm"_s, u"Delete record?"_s, answer);
    // After Open the current row is row 0, code 1, so "Yes" removes code 1.
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_dm->qrBoletoCedente->RecordCount(), rowsLeft);
    QCOMPARE(grid.model()->rowCount(), rowsLeft);
    int inTable = 0;
    m_admin.query(u"select count(*) from BoletoCedente"_s, {}, {},
                  [&](const RowView& r) { inTable = int(r.integer(0)); });
    QCOMPARE(inTable, rowsLeft);
    // After the delete, the set stands on the row that followed, code 2.
    if (rowsLeft == 1)
        QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 2); // the following row

    // With no rows nothing is asked.
    m_admin.execute(u"delete from BoletoCedente"_s, {});
    m_dm->qrBoletoCedente->Close();
    m_dm->qrBoletoCedente->Open();
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
}

void TestDbControls::cellClickNamesTheField()
{
    insertCedentes(1);
    DBGrid grid(m_dm->dsBoletoCedente, {u"BCECODIGO"_s, u"BCERAZAO"_s});
    m_dm->qrBoletoCedente->Open();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QList<Field*> clicks;
    // cellClicked carries the Field under the clicked column, not a column index.
    connect(&grid, &DBGrid::cellClicked, this, [&](Field* f) { clicks << f; });
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(0, 1)).center());
    // Column 1 is BCERAZAO, so the one click yields exactly that field.
    QCOMPARE(clicks, QList<Field*>{m_dm->qrBoletoCedenteBCERAZAO});
}

void TestDbControls::editTakesNoMoreThanTheColumn_data()
{
    // BCENUMERO holds 10 characters, as the database counts them; the
    // keystrokes past them are refused.
    QTest::addColumn<QString>("typed");
    // kept is what both the field and the edit hold after typing.
    QTest::addColumn<QString>("kept");
    const QString emoji = u"😀"_s;
    // Of 20 ones typed, the first 10 are kept.
    QTest::newRow("past the size") << QString(20, u'1') << QString(10, u'1');
    // Nine ones plus one emoji already make 10 characters, so the second emoji is refused whole.
    // The kept QString is 11 UTF-16 units long, so the limit is not QString::length.
    QTest::newRow("emoji as the last character")
        << QString(9, u'1') + emoji + emoji << QString(9, u'1') + emoji;
    // Of 11 emoji typed, 10 are kept: 20 UTF-16 units in a 10-character column.
    QTest::newRow("emoji only") << emoji.repeated(11) << emoji.repeated(10);
    // "çãé" four times is 12 characters; left(10) keeps the first 10, each accented letter
    // counting once.
    QTest::newRow("accents count once") << u"çãé"_s.repeated(4) << u"çãé"_s.repeated(4).left(10);
}

void TestDbControls::editTakesNoMoreThanTheColumn()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    insertCedentes(1);
    DBEdit edit(m_dm->dsBoletoCedente, u"BCENUMERO"_s);
    m_dm->qrBoletoCedente->Open();
    edit.show();
    edit.setFocus();
    // Selecting all makes the typed text replace the current value instead of inserting into it.
    edit.selectAll();
    typeCharacters(&edit, typed);
    // Never half of an emoji: the edit shows what the field holds.
    QCOMPARE(m_dm->qrBoletoCedenteBCENUMERO->AsString(), kept);
    QCOMPARE(edit.text(), kept);
    // Post keeps the limited value unchanged.
    m_dm->qrBoletoCedente->Post();
    QCOMPARE(m_dm->qrBoletoCedenteBCENUMERO->AsString(), kept);
}

void TestDbControls::aFullEditRefusesMoreAndKeepsItsText()
{
    insertCedentes(1);
    DBEdit edit(m_dm->dsBoletoCedente, u"BCENUMERO"_s);
    m_dm->qrBoletoCedente->Open();
    edit.show();
    edit.setFocus();
    edit.selectAll();
    // This fills all ten characters of BCENUMERO.
    QTest::keyClicks(&edit, u"0123456789"_s);
    // A character typed in the middle of the full field: refused, nothing
    // dropped at the end, the cursor where it was.
    edit.setCursorPosition(4);
    QTest::keyClick(&edit, Qt::Key_X);
    QCOMPARE(edit.text(), u"0123456789"_s);
    QCOMPARE(edit.cursorPosition(), 4);
    QCOMPARE(m_dm->qrBoletoCedenteBCENUMERO->AsString(), u"0123456789"_s);
    // A paste that would not fit is refused whole.
    edit.setCursorPosition(10);
    // "ab" would make 12 characters, and even the "a" is not kept.
    edit.insert(u"ab"_s);
    QCOMPARE(edit.text(), u"0123456789"_s);
    // With room made, a character goes in where it is typed.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.setCursorPosition(4);
    QTest::keyClick(&edit, Qt::Key_X);
    QCOMPARE(edit.text(), u"0123x45678"_s);
    QCOMPARE(edit.cursorPosition(), 5);
    QCOMPARE(m_dm->qrBoletoCedenteBCENUMERO->AsString(), u"0123x45678"_s);
}

void TestDbControls::editStoresTheColumnsForm_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed"); // or pasted
    QTest::addColumn<QString>("stored");
    // stored is the field's form: punctuation removed and letters upper-cased.
    QTest::newRow("CNPJ, punctuated")
        << u"BCECNPJ"_s << u"11.222.333/0001-81"_s << u"11222333000181"_s;
    QTest::newRow("CNPJ, alphanumeric in lower case")
        << u"BCECNPJ"_s << u"12.abc.345/01de-35"_s << u"12ABC34501DE35"_s;
    // The typed text's last digit would be a 15th character, so it is refused and 14 are stored.
    QTest::newRow("CNPJ, a 15th character refused")
        << u"BCECNPJ"_s << u"11.222.333/0001-819"_s << u"11222333000181"_s;
    QTest::newRow("CEP") << u"BCECEP"_s << u"01310-100"_s << u"01310100"_s;
    // Telephones keep area code and number. A "+55" prefix, an extension ("r.22" or "ramal 22")
    // and a leading 0 are all dropped, leaving 10 or 11 digits.
    QTest::newRow("telephone, +55")
        << u"BCETELEFONE"_s << u"+55 (11) 3333-4444"_s << u"1133334444"_s;
    QTest::newRow("telephone, extension")
        << u"BCETELEFONE"_s << u"(11) 3456-7890 r.22"_s << u"1134567890"_s;
    QTest::newRow("telephone, ramal and 0")
        << u"BCETELEFONE"_s << u"011 98765-4321 ramal 22"_s << u"11987654321"_s;
    // A column with no form is stored exactly, blanks and punctuation included.
    QTest::newRow("plain text as it is")
        << u"BCEBAIRRO"_s << u" Sao-Paulo. "_s << u" Sao-Paulo. "_s;
}

void TestDbControls::editStoresTheColumnsForm()
{
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    insertCedentes(1);
    QWidget window;
    auto* edit = new DBEdit(m_dm->dsBoletoCedente, column, &window);
    // A second widget in the window gives the focus somewhere to go, so leaving the edit can be
    // tested.
    auto* other = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    window.show();
    // Waiting for activation lets setFocus really give keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // The field takes the stored form at each keystroke, before focus leaves.
    QCOMPARE(set->FieldByName(column).AsString(), stored);
    // What was typed stays while the field is being typed in; once it is
    // left the field shows what is stored.
    QVERIFY2(typed.startsWith(edit->text()) && !edit->text().isEmpty(), qPrintable(edit->text()));
    other->setFocus();
    QCOMPARE(edit->text(), stored);

    // Pasted over a selection, the same.
    edit->setFocus();
    edit->selectAll();
    // Inserting over a full selection works like pasting over the whole value.
    edit->insert(typed);
    QCOMPARE(set->FieldByName(column).AsString(), stored);
    set->Post();
    QCOMPARE(set->FieldByName(column).AsString(), stored);
}

void TestDbControls::editShowsAndWritesTheCurrentRow()
{
    insertCedentes(2);
    DBEdit edit(m_dm->dsBoletoCedente, u"BCECNPJ"_s);
    // Both controls follow the one data source, so they change rows together.
    DBText code(m_dm->dsBoletoCedente, u"BCECODIGO"_s);
    RecordSet* set = m_dm->qrBoletoCedente;
    set->Open();
    // Open shows row 0: the zero-padded CNPJ and code "1".
    QCOMPARE(edit.text(), u"00000000000001"_s);
    QCOMPARE(code.text(), u"1"_s);
    set->Next();
    QCOMPARE(edit.text(), u"00000000000002"_s);
    QCOMPARE(code.text(), u"2"_s);

    edit.show();
    edit.setFocus();
    edit.selectAll();
    // Typing puts the set into dsEdit with no explicit Edit call.
    QTest::keyClicks(&edit, u"12.345.678/0001-95"_s);
    QCOMPARE(set->State(), dsEdit);
    QCOMPARE(edit.text(), u"12.345.678/0001-95"_s); // as typed, while it is typed
    QCOMPARE(m_dm->qrBoletoCedenteBCECNPJ->AsString(), u"12345678000195"_s);
    // Cancel brings back the row's value, and the edit shows it even while focused.
    set->Cancel();
    QCOMPARE(edit.text(), u"00000000000002"_s);

    // A value set by code shows at once.
    set->Edit();
    // A value set from code reaches the edit without any focus change.
    m_dm->qrBoletoCedenteBCECNPJ->SetAsString(u"99"_s);
    QCOMPARE(edit.text(), u"99"_s);
    set->Close();
    QCOMPARE(edit.text(), QString());
}

void TestDbControls::readOnlyEditAndLabels()
{
    QWidget window;
    auto* label = new QLabel(u"ID Cedente"_s, &window);
    auto* edit = new DBEdit(m_dm->dsBoletoCedente, u"BCEIDCEDENTE"_s, &window);
    edit->setReadOnly(true);
    // The buddy label's text becomes the edit's accessible name.
    label->setBuddy(edit);
    // A read-only edit shows white text on a base that is not white.
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::white));
    QVERIFY(edit->palette().color(QPalette::Base) != QColor(Qt::white));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), u"ID Cedente"_s);

    m_dm->qrBoletoCedente->Open();
    window.show();
    edit->setFocus();
    // A keystroke in a read-only edit does not start editing.
    QTest::keyClicks(edit, u"x"_s);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
}

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
