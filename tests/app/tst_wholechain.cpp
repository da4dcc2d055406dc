// The whole chain from the windows, as a new user would go through it on
// the demo data: a company copied to a beneficiary and registered, an
// account included for it and registered, an agreement included for the
// account, registered and updated; against the platform simulator over
// HTTPS and a real database.
#include "cedente/untCedente.h"
#include "conta/untConta.h"
#include "conta/untContaDados.h"
#include "controls/dbedit.h"
#include "controls/dblookup.h"
#include "convenio/untConvenio.h"
#include "convenio/untConvenioDados.h"
#include "support/guitestbase.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestWholeChain : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void beneficiaryAccountAgreement();

private:
    // Shows a list window in the stand-in main window; closed by its "Sair".
    template <typename Window> Window* open();
};

// A single test: the data module and the windows made here serve it to the
// end.
void TestWholeChain::initTestCase()
{
    QVERIFY(prepareCertificates());
    if (!TestServer::available())
        QSKIP("no test server");
    createDatabase(u"wholechain"_s, {u"data/demo.sql"_s});
    QVERIFY(startSimulator());
    startTest();
    m_main->show();
}

void TestWholeChain::cleanup()
{
    if (m_dialogs)
        VERIFY_DIALOGS(*m_dialogs);
}

template <typename Window> Window* TestWholeChain::open()
{
    auto* w = new Window(m_main.get());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(m_main->size());
    w->show();
    return w;
}

void TestWholeChain::beneficiaryAccountAgreement()
{
    // The first company of the demo becomes a beneficiary, registered.
    auto* cedentes = open<TfrmCedente>();
    m_dialogs->expectNotice(u"Cedente copiado com Sucesso.\r\rRevise e complete os dados antes "
                            u"de enviar para a Plataforma."_s);
    cedentes->btnCopiar->click();
    m_dialogs->expectNotice(u"Empresa Cadastrada com Sucesso.\rID: 1"_s);
    cedentes->btnRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(text(u"select BCEIDCEDENTE from BoletoCedente"_s), u"1"_s);
    cedentes->btnSair->click();

    // An account for it, chosen by name in the selector.
    auto* contas = open<TfrmConta>();
    onModal([](QWidget* modal) {
        auto* d = dataWindow<TfrmContaDados>(modal);
        QVERIFY(d);
        d->dbCedente->setFocus();
        QTest::keyClick(d->dbCedente, Qt::Key_Down);
        QTest::keyClick(d->dbCedente, Qt::Key_Tab);
        retype(d->dbCodBanco, u"237"_s);
        retype(d->dbAgencia, u"1234"_s);
        retype(d->dbNumConta, u"56789"_s);
        retype(d->dbCodBeneficiario, u"4321"_s);
        d->btnGravar->click();
    });
    contas->btnIncluir->click();
    QTRY_VERIFY(!frmContaDados);
    QCOMPARE(text(u"select BCECNPJ from BoletoConta"_s), u"12345678000195"_s);
    QCOMPARE(text(u"select BCEIDCEDENTE from BoletoConta"_s), u"1"_s);
    m_dialogs->expectNotice(u"Conta Cadastrada com Sucesso.\rID: 1"_s);
    contas->btnAPIRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(text(u"select BCOCONTAID from BoletoConta"_s), u"1"_s);
    contas->btnSair->click();

    // An agreement for the account: included, registered, updated.
    auto* convenios = open<TfrmConvenio>();
    onModal([](QWidget* modal) {
        auto* d = dataWindow<TfrmConvenioDados>(modal);
        QVERIFY(d);
        QCOMPARE(d->dbContaID->text(), u"1"_s);
        retype(d->dbConvenioNum, u"provisorio"_s);
        retype(d->dbConvenioDescr, u"Cobranca registrada"_s);
        d->btnGravar->click();
    });
    convenios->btnIncluir->click();
    QTRY_VERIFY(!frmConvenioDados);
    m_dialogs->expectNotice(u"Convênio Cadastrado com Sucesso.\rID: 1"_s);
    convenios->btnAPIRegistrar->click();
    VERIFY_DIALOGS(*m_dialogs);
    const QString numero = text(u"select BCVCONVENIONUMERO from BoletoConvenio"_s);
    QVERIFY(numero != u"provisorio"_s);
    QVERIFY(!text(u"select BCVCONVENIODATACRIADO from BoletoConvenio"_s).startsWith(u'<'));
    m_dialogs->expectNotice(u"Convênio Alterado com Sucesso.\rID: 1"_s);
    convenios->btnAPIAlterar->click();
    VERIFY_DIALOGS(*m_dialogs);
    convenios->btnSair->click();

    // The platform holds the chain as the program stored it.
    const QList<QJsonObject> log = m_sim->log();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.last()[u"path"_s].toString(), u"/api/v1/cedentes/contas/convenios/"_s + numero);
    const QJsonObject dados = loggedReplyData(log.last());
    QCOMPARE(dados[u"conta"_s].toInt(), 1);
    QCOMPARE(dados[u"ConvenioDescricao"_s].toString(), u"Cobranca registrada"_s);
}

QTEST_MAIN(TestWholeChain)
#include "tst_wholechain.moc"
