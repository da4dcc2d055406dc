// Every window at the scale and on the screen CTest gives this program
// (QT_SCALE_FACTOR and the offscreen platform's screen): no field is
// narrower than the widest value its column may hold, no caption or note
// is cut, every window lies within the work area (less a task bar) with
// its buttons in sight, and every list shows five rows at least. The data
// hold the widest values: digits, capital letters, the longest
// municipality and bank names.
#include "support/guitestbase.h"
#include "support/login.h"

#include "app/pendingresultswindow.h"
#include "app/untLogin.h"
#include "app/untPrincipal.h"
#include "cedente/untCedenteDados.h"
#include "conta/untContaDados.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "convenio/untConvenioDados.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The widest of `characters`, `length` times, in the program's font.
QString widest(const QString& characters, int length)
{
    const QFontMetrics metrics(QApplication::font());
    QChar w = characters.front();
    for (QChar c : characters)
        if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(w))
            w = c;
    return QString(length, w);
}
QString digits(int length)
{
    return widest(u"0123456789"_s, length);
}
QString capitals(int length)
{
    return widest(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s, length);
}
QString alphanumeric(int length)
{
    return widest(u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"_s, length);
}
// Free text: twenty letters of middling width; longer names scroll.
QString freeText(int length)
{
    return QString(std::min(length, 20), u'a');
}

std::vector<SqlValue> values(const QStringList& texts)
{
    std::vector<SqlValue> list;
    for (const QString& t : texts)
        list.push_back(SqlValue::fromText(t));
    return list;
}

// The work area Windows leaves at this screen: the whole screen less a
// 48-pixel task bar.
QRect workArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QRect area = screen->availableGeometry();
    area.setBottom(std::min(area.bottom(), screen->geometry().bottom() - 48));
    return area;
}
// Windows 10's title bar and borders around a window.
const QMargins decoration(8, 31, 8, 8);

QString nameOf(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// The width a line edit needs to show `text` whole: its text plus what its
// frame and margins take (its size hint is 17 x's plus those).
int neededWidth(const QLineEdit* edit, const QString& text)
{
    const QFontMetrics metrics = edit->fontMetrics();
    return metrics.horizontalAdvance(text) + edit->sizeHint().width() -
           17 * metrics.horizontalAdvance(u'x');
}

// What of `window` is cut: editors narrower than their text, lists
// narrower than their choices, captions and notes shown in part.
QStringList cutContents(QWidget* window)
{
    QStringList problems;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(window) || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        const int needed = neededWidth(edit, edit->displayText());
        if (edit->width() < needed)
            problems << u"%1 is %2 wide for \"%3\", which needs %4"_s.arg(nameOf(edit))
                            .arg(edit->width())
                            .arg(edit->text())
                            .arg(needed);
    }
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        if (list->isVisibleTo(window) && list->width() < list->sizeHint().width())
            problems << u"%1 is %2 wide, its choices need %3"_s.arg(nameOf(list))
                            .arg(list->width())
                            .arg(list->sizeHint().width());
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        if (label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                              : label->width() < label->minimumSizeHint().width() ||
                                    label->height() < label->minimumSizeHint().height())
            problems << u"%1 shows \"%2\" cut (%3×%4)"_s.arg(nameOf(label), label->text())
                            .arg(label->width())
                            .arg(label->height());
    }
    return problems;
}

// Whether `w` lies within `area`, its frame included.
bool fitsIn(const QRect& frame, const QRect& area)
{
    return area.contains(frame);
}

} // namespace

class TestLayout : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windows_data();
    void windows();
    void listWindows();
    void windowMenu();

private:
    void logIn(TfrmPrincipal& frm);
};

void TestLayout::initTestCase()
{
    createDatabase(u"layout"_s, {u"data/demo.sql"_s});
    if (!TestServer::available())
        return;
    emptyTables({u"BoletoConvenio"_s, u"BoletoConta"_s, u"BoletoCedente"_s});
    // Vila Bela da Santíssima Trindade - MT and a bank of 150 letters: the
    // longest names beside their codes.
    const QString cnpj = capitals(14);
    m_admin.execute(
        u"insert into BoletoCedente values (1, ?, ?, ?, ?, ?, ?, ?, ?, '5105507', ?, ?, ?, ?, ?, "
        u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        values({freeText(200), freeText(200), cnpj,          freeText(200),    freeText(10),
                freeText(100), freeText(100), digits(8),     digits(11),       freeText(150),
                freeText(20),  digits(20),    digits(20),    alphanumeric(32), alphanumeric(32),
                freeText(20),  freeText(20),  freeText(150), freeText(100),    freeText(150),
                digits(20),    digits(20),    freeText(20),  digits(20)}));
    m_admin.execute(
        u"insert into BoletoConta values (1, '582', ?, ?, ?, ?, 'POUPANCA', ?, ?, ?, "
        u"'1', '1', '1', '1', ?, ?, ?, ?, '1', ?, ?)"_s,
        values({digits(4), capitals(1), digits(20), capitals(1), digits(10), digits(3), digits(10),
                digits(20), digits(20), freeText(15), freeText(20), freeText(20), cnpj}));
    m_admin.execute(u"insert into BoletoConvenio values (1, ?, ?, ?, ?, '3', ?, '240', '1', ?, "
                    u"'6250', '1', ?, ?, ?, ?, '1', '1', 'SHOP FACIL', '1', ?, ?, '1', ?, ?)"_s,
                    values({freeText(20), digits(20), freeText(50), digits(15), freeText(10),
                            digits(10), freeText(20), freeText(20), freeText(20), freeText(20),
                            digits(20), freeText(20), digits(20), digits(20)}));
}

void TestLayout::init()
{
    REQUIRE_TEST_SERVER();
    startTest();
}

void TestLayout::cleanup()
{
    endTest();
}

void TestLayout::windows_data()
{
    using Make = std::function<QDialog*()>;
    QTest::addColumn<Make>("make");
    QTest::newRow("login") << Make([] { return new TfrmLogin(nullptr); });
    QTest::newRow("pending platform results")
        << Make([] { return new PendingResultsWindow(nullptr); });
    QTest::newRow("beneficiary") << Make([] {
        dm->qrBoletoCedente->Open();
        dm->qrBoletoCedente->Edit();
        return new TfrmCedenteDados(nullptr);
    });
    QTest::newRow("account") << Make([] {
        dm->qrBoletoCedente->Open();
        dm->qrBoletoConta->Open();
        dm->qrBoletoConta->Edit();
        return new TfrmContaDados(nullptr);
    });
    QTest::newRow("agreement") << Make([] {
        dm->qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(freeText(20));
        dm->qrBoletoConvenio->Open();
        dm->qrBoletoConvenio->Edit();
        return new TfrmConvenioDados(nullptr);
    });
}

void TestLayout::windows()
{
    QFETCH(std::function<QDialog*()>, make);
    std::unique_ptr<QDialog> window(make());
    window->setWindowModality(Qt::NonModal);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());

    const QRect frame = window->geometry().marginsAdded(decoration);
    QVERIFY2(fitsIn(frame, workArea()),
             qPrintable(u"%1 at %2,%3 %4×%5 in a work area of %6×%7"_s.arg(window->objectName())
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(workArea().width())
                            .arg(workArea().height())));
    // Every button lies within the window.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        QVERIFY2(window->rect().contains(QRect(b->mapTo(window.get(), QPoint()), b->size())),
                 qPrintable(nameOf(b)));
    QStringList problems = cutContents(window.get());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    auto* data = qobject_cast<DataWindow*>(window.get());
    if (!data)
        return;
    QCOMPARE(data->record()->RecordCount(), 1);
    // The buttons stay outside what scrolls.
    for (QPushButton* b : {data->btnGravar, data->btnCancelar}) {
        QVERIFY(b->isVisible());
        QVERIFY(!data->fieldArea->isAncestorOf(b));
    }
    // Resizable, down to a part of its fields; they scroll up and down,
    // never sideways.
    QVERIFY(data->minimumHeight() < data->maximumHeight());
    QVERIFY2(data->fieldArea->horizontalScrollBar()->maximum() == 0,
             qPrintable(u"the fields need %1 more"_s.arg(
                 data->fieldArea->horizontalScrollBar()->maximum())));

    // Every field scrolls into sight when it takes the focus.
    for (DBEdit* edit : data->grDados->findChildren<DBEdit*>()) {
        edit->setFocus();
        const auto inSight = [&] {
            const QRect shown(edit->mapTo(data->fieldArea->viewport(), QPoint()), edit->size());
            return data->fieldArea->viewport()->rect().contains(shown);
        };
        if (!QTest::qWaitFor(inSight, 1000))
            problems << nameOf(edit) + u" out of sight when focused"_s;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    window->close();
}

void TestLayout::logIn(TfrmPrincipal& frm)
{
    frm.today = [] { return QDate(2026, 12, 12); };
    m_dm->FormatoDiaMesAno =
        FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_dm->FormatoDiaMesAno.shortDateFormat = u"dd/mm/yyyy"_s;
    // Maximized, as the program starts: the work area less the title bar.
    frm.setGeometry(workArea().marginsRemoved(QMargins(0, decoration.top(), 0, 0)));
    showAndLogIn(frm, u"1234"_s);
    QTRY_VERIFY(acesso);
}

void TestLayout::listWindows()
{
    TfrmPrincipal frm;
    logIn(frm);
    frm.menCadCedenteClick();
    frm.menCadContaClick();
    frm.menCadConvenioClick();
    const QList<QMdiSubWindow*> windows = frm.mdiArea->subWindowList();
    QCOMPARE(windows.size(), 3);
    QApplication::processEvents();

    const QRect area = frm.mdiArea->viewport()->rect();
    QStringList problems;
    for (QMdiSubWindow* sub : windows) {
        const QString name = sub->widget()->objectName();
        if (!area.contains(sub->geometry()))
            problems << u"%1 (%2×%3) leaves the workspace (%4×%5)"_s.arg(name)
                            .arg(sub->width())
                            .arg(sub->height())
                            .arg(area.width())
                            .arg(area.height());
        for (DBGrid* grid : sub->widget()->findChildren<DBGrid*>()) {
            const int rows =
                grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
            if (rows < 5)
                problems << u"%1 of %2 shows %3 rows"_s.arg(grid->objectName(), name).arg(rows);
            if (!grid->horizontalHeader()->isVisible() ||
                grid->horizontalHeader()->height() < grid->horizontalHeader()->sizeHint().height())
                problems << u"%1 of %2 hides its headings"_s.arg(grid->objectName(), name);
            // Its columns are wider than it: the scroll bar must show.
            if (grid->horizontalScrollBar()->maximum() > 0 &&
                !grid->horizontalScrollBar()->isVisible())
                problems << u"%1 of %2 hides its scroll bar"_s.arg(grid->objectName(), name);
            if (grid->width() < 8 * grid->fontMetrics().averageCharWidth() * 4)
                problems << u"%1 of %2 is a sliver (%3 wide)"_s.arg(grid->objectName(), name)
                                .arg(grid->width());
        }
        problems << cutContents(sub->widget());
    }
    // Each opened below and right of the others: every title bar shows.
    for (qsizetype i = 0; i < windows.size(); ++i)
        for (qsizetype j = i + 1; j < windows.size(); ++j)
            if (windows[i]->y() == windows[j]->y())
                problems << u"%1 opened over %2"_s.arg(windows[j]->widget()->objectName(),
                                                       windows[i]->widget()->objectName());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void TestLayout::windowMenu()
{
    TfrmPrincipal frm;
    logIn(frm);
    frm.menCadCedenteClick();
    frm.menCadContaClick();
    QMdiSubWindow* cedente = frm.mdiArea->subWindowList().front();
    QCOMPARE(frm.mdiArea->activeSubWindow()->widget(), frm.frmConta.data());

    // Alt+J opens it; it lists the windows, the active one checked.
    QApplication::setActiveWindow(&frm);
    QTest::keyClick(frm.menuBar(), Qt::Key_J, Qt::AltModifier);
    QTRY_VERIFY(frm.windowMenu->isVisible());
    QStringList items;
    for (QAction* a : frm.windowMenu->actions())
        if (!a->isSeparator())
            items << a->text() + (a->isChecked() ? u" ✓"_s : QString());
    QCOMPARE(items, (QStringList{u"&Cascata"_s, u"&Lado a Lado"_s, u"&1 Controle de Cedente"_s,
                                 u"&2 Controle de Contas do Cedente ✓"_s}));
    // "1" switches to the beneficiaries.
    QTest::keyClick(frm.windowMenu, Qt::Key_1);
    QTRY_COMPARE(frm.mdiArea->activeSubWindow(), cedente);

    frm.tileAction->trigger();
    const QList<QMdiSubWindow*> tiled = frm.mdiArea->subWindowList();
    QVERIFY(!tiled[0]->geometry().intersects(tiled[1]->geometry()));
    frm.cascadeAction->trigger();
    QVERIFY(tiled[0]->pos() != tiled[1]->pos());
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
