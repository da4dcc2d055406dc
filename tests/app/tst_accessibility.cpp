// Every window as a screen reader meets it: each control that can take the
// keyboard focus has a name, and the name is not merely the control's
// value ("240" for the CNAB standard); a field's description says what its
// hint says and the name beside its code (a municipality, a bank), and a
// tool button's description is its hint.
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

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

// What a screen reader would not hear of what `window` shows beside its
// controls: a hint's reason or a name beside a code missing from the
// field's description, a tool button's hint missing from its own.
QStringList descriptionProblems(QWidget* window)
{
    QStringList problems;
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        const QString description = field->accessibleDescription();
        auto* mark = window->findChild<QLabel*>(field->objectName() + u"Mark"_s);
        auto* note = window->findChild<QLabel*>(field->objectName() + u"Note"_s);
        if (mark && mark->isVisibleTo(window) && !description.contains(mark->toolTip()))
            problems << u"%1: \"%2\" does not say \"%3\""_s.arg(field->objectName(), description,
                                                                mark->toolTip());
        if (note && !note->text().isEmpty() && !description.contains(note->text()))
            problems << u"%1: \"%2\" does not say \"%3\""_s.arg(field->objectName(), description,
                                                                note->text());
        if (mark && !mark->isVisibleTo(window) && (!note || note->text().isEmpty()) &&
            !description.isEmpty())
            problems << u"%1: described \"%2\" with nothing to say"_s.arg(field->objectName(),
                                                                          description);
    }
    for (QToolButton* b : window->findChildren<QToolButton*>()) {
        const QString hint = b->property("hint").toString();
        if (!hint.isEmpty() && b->accessibleDescription() != hint)
            problems << u"%1: described \"%2\", its hint is \"%3\""_s.arg(
                b->objectName(), b->accessibleDescription(), hint);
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
    // A wrong CNPJ, a known municipality and a known bank: a hint and the
    // names beside the codes.
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCECNPJ, BCECODIBGECIDADE) "
                    u"values (1, 'A', '12345678000196', '3550308')"_s,
                    {});
    insertConta(u"BCOCODIGO, BCOCONTAID, BCECNPJ, BCOCONTATIPO, BCOCONTACODIGOBANCO"_s,
                u"1, '7', '12345678000196', 'CORRENTE', '041'"_s);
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
    // Fields and what their descriptions must say.
    QTest::addColumn<QStringList>("described");
    QTest::newRow("login") << Make([](QWidget* p) -> QWidget* { return new TfrmLogin(p); })
                           << QStringList();
    QTest::newRow("beneficiary data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoCedente->Open();
        return new TfrmCedenteDados(p);
    }) << QStringList{u"dbCNPJ"_s, u"dígito"_s, u"dbCodIBGECidade"_s, u"São Paulo - SP"_s};
    QTest::newRow("account data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoCedente->Open();
        dm->qrBoletoConta->Open();
        return new TfrmContaDados(p);
    }) << QStringList{u"dbCodBanco"_s, u"Banco do Estado do Rio Grande do Sul S.A."_s};
    QTest::newRow("agreement data") << Make([](QWidget* p) -> QWidget* {
        dm->qrBoletoConvenio->ParamByName(u"xContaID"_s).SetAsString(u"7"_s);
        dm->qrBoletoConvenio->Open();
        return new TfrmConvenioDados(p);
    }) << QStringList();
    QTest::newRow("pending platform results")
        << Make([](QWidget* p) -> QWidget* { return new PendingResultsWindow(p); })
        << QStringList();
}

void TestAccessibility::everyWindow()
{
    QFETCH(std::function<QWidget*(QWidget*)>, make);
    QFETCH(QStringList, described);
    QWidget owner;
    QWidget* window = make(&owner);
    window->setWindowModality(Qt::NonModal);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList problems = namingProblems(window) + descriptionProblems(window);
    for (qsizetype i = 0; i + 1 < described.size(); i += 2) {
        auto* field = window->findChild<QWidget*>(described[i]);
        if (!field || !field->accessibleDescription().contains(described[i + 1]))
            problems << u"%1 is not described by \"%2\""_s.arg(described[i], described[i + 1]);
    }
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
    const QStringList problems = namingProblems(&frm) + descriptionProblems(&frm);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
