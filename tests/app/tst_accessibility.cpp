// Every window as a screen reader meets it: each control that can take the
// keyboard focus has a name, and the name is not merely the control's
// value ("240" for the CNAB standard).
#include "support/guitestbase.h"

#include "app/pendingresultswindow.h"
#include "app/untLogin.h"
#include "app/untPrincipal.h"
#include "cedente/untCedenteDados.h"
#include "conta/untContaDados.h"
#include "controls/application.h"
#include "convenio/untConvenioDados.h"
#include "support/login.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The name a screen reader announces for `w`. A drop-down list is named by
// its accessible name alone: Windows' bridge announces its value otherwise
// (Qt's own name for it is its text, and only Linux's bridge also follows
// the label relation).
QString announcedName(QWidget* w, QAccessibleInterface* a)
{
    if (!w->accessibleName().isEmpty() || qobject_cast<QComboBox*>(w))
        return w->accessibleName().trimmed();
    return a->text(QAccessible::Name).trimmed();
}

// What the control shows, where that is a value a name could merely repeat.
QString shownValue(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().trimmed();
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->currentText().trimmed();
    return {};
}

// What a screen reader would say wrongly of the focusable controls of
// `window`: one line per control.
QStringList namingProblems(QWidget* window)
{
    QStringList problems;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : std::as_const(widgets)) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(window))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a)
            continue;
        const QString name = announcedName(w, a);
        const QString value = shownValue(w);
        const QString what = QStringLiteral("%1 \"%2\" in %3")
                                 .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                      window->objectName());
        if (name.isEmpty())
            problems << what + QStringLiteral(": no name (it shows \"%1\")").arg(value);
        else if (!value.isEmpty() && name == value)
            problems << what + QStringLiteral(": named only by its value \"%1\"").arg(value);
    }
    return problems;
}

} // namespace

Q_DECLARE_METATYPE(std::function<QWidget*(QWidget*)>)

class TestAccessibility : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindow_data();
    void everyWindow();
    void mainWindowWithItsListWindows();
};

void TestAccessibility::initTestCase()
{
    Application::setQuitHook([] {});
    createDatabase(u"accessibility"_s, {u"data/demo.sql"_s});
    if (!TestServer::available())
        return;
    insertCedente(1, u"A"_s, u"12345678000195"_s);
    insertConta(u"BCOCODIGO, BCOCONTAID, BCECNPJ, BCOCONTATIPO"_s,
                u"1, '7', '12345678000195', 'CORRENTE'"_s);
    insertConvenio(u"BCVCODIGO, BCOCONTAID, BCVCONVENIOPADRAOCNAB, BCVCONVENIOCARTEIRACODIGO, "
                   u"BCVCONVENIODENSIDAREMESSA, BCVCONVENIOTIPOWEBSERVICE"_s,
                   u"1, '7', '240', '1', '1600', 'v2'"_s);
}

void TestAccessibility::init()
{
    REQUIRE_TEST_SERVER();
    startTest();
    m_dm->FormatoDiaMesAno =
        FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_dm->FormatoDiaMesAno.shortDateFormat = u"dd/mm/yyyy"_s;
}

void TestAccessibility::cleanup()
{
    endTest();
}

void TestAccessibility::everyWindow_data()
{
    // Shows a window on the open record sets; returns it.
    using Make = std::function<QWidget*(QWidget * parent)>;
    QTest::addColumn<Make>("make");
    QTest::newRow("login") << Make([](QWidget* p) -> QWidget* { return new TfrmLogin(p); });
    QTest::newRow("beneficiary data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoCedente->Open();
        return new TfrmCedenteDados(p);
    });
    QTest::newRow("account data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoCedente->Open();
        dm->qrBoletoConta->Open();
        return new TfrmContaDados(p);
    });
    QTest::newRow("agreement data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(u"7"_s);
        dm->qrBoletoConvenio->Open();
        return new TfrmConvenioDados(p);
    });
    QTest::newRow("pending platform results")
        << Make([](QWidget* p) -> QWidget* { return new PendingResultsWindow(p); });
}

void TestAccessibility::everyWindow()
{
    QFETCH(std::function<QWidget*(QWidget*)>, make);
    QWidget owner;
    QWidget* window = make(&owner);
    window->setWindowModality(Qt::NonModal);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QStringList problems = namingProblems(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    window->close();
    for (RecordSet* set : {dm->qrBoletoCedente, dm->qrBoletoConta, dm->qrBoletoConvenio})
        set->Close();
}

void TestAccessibility::mainWindowWithItsListWindows()
{
    TfrmPrincipal frm;
    frm.today = [] { return QDate(2026, 12, 12); };
    showAndLogIn(frm, u"1234"_s);
    QTRY_VERIFY(acesso);
    frm.menCadCedenteClick();
    frm.menCadContaClick();
    frm.menCadConvenioClick();
    QVERIFY(frm.frmCedente && frm.frmConta && frm.frmConvenio);
    const QStringList problems = namingProblems(&frm);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
