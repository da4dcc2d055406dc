// The database server stopped while the program runs and started again:
// the save made meanwhile shows the error and keeps what was typed; once
// the server is back the same save works, without restarting the program.
// The test runs a server of its own (scripts/fbserver), so that stopping it
// disturbs no other test.
#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "controls/dbedit.h"
#include "data/untDM.h"
#include "support/ownserver.h"
#include "support/scripteddialogs.h"
#include "support/testserver.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestServerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void saveAfterTheServerCameBack();

private:
    OwnServer m_own;
    QString m_path;
};

void TestServerRestart::initTestCase()
{
    REQUIRE_TEST_SERVER();
    QVERIFY(m_own.start(u"restart-server"_s));
    Connection admin;
    m_path = m_own.server().createDatabase(admin, u"restart"_s);
    admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'antes')"_s, {});
}

void TestServerRestart::cleanupTestCase()
{
    m_own.stop();
}

void TestServerRestart::saveAfterTheServerCameBack()
{
    ScriptedDialogs dialogs;
    Tdm module(&dialogs);
    m_own.server().useDatabase(module, m_path);
    QWidget main;
    auto* frm = new TfrmCedente(&main);
    main.show();
    QCOMPARE(module.qrBoletoCedente->RecordCount(), 1);

    bool saved = false;
    onModal([&](QWidget* modal) {
        auto* d = qobject_cast<TfrmCedenteDados*>(modal);
        QVERIFY(d);
        d->dbRazao->selectAll();
        QTest::keyClicks(d->dbRazao, u"depois"_s);
        QVERIFY(m_own.stop());
        d->btnGravar->click();
        // One error, the window open with what was typed.
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, ScriptedDialogs::Kind::Error);
        QVERIFY2(dialogs.shown[0].text.startsWith(u"A conexão com o banco de dados foi perdida."_s),
                 qPrintable(dialogs.shown[0].text));
        dialogs.clear();
        QVERIFY(d->isVisible());
        QCOMPARE(d->dbRazao->text(), u"depois"_s);
        QCOMPARE(module.qrBoletoCedente->State(), dsEdit);

        QVERIFY(m_own.restart());
        d->btnGravar->click();
        saved = !d->isVisible();
    });
    frm->btnAltera->click();
    QVERIFY(saved);
    VERIFY_DIALOGS(dialogs);
    // And the program goes on reading.
    module.qrBoletoCedente->Close();
    module.qrBoletoCedente->Open();
    QCOMPARE(module.qrBoletoCedenteBCERAZAO->AsString(), u"depois"_s);
    Connection admin;
    m_own.server().attach(admin, m_path);
    int n = 0;
    admin.query(u"select count(*) from BoletoCedente where BCERAZAO = 'depois'"_s, {}, {},
                [&](const RowView& r) { n = int(r.integer(0)); });
    QCOMPARE(n, 1);
}

QTEST_MAIN(TestServerRestart)
#include "tst_serverrestart.moc"
