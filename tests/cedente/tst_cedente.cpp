// The beneficiary windows driven as a user would, against a real database.
#include "cedente/untCedente.h"
#include "cedente/untCedenteDados.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "support/guitestbase.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QValidator>

using namespace Qt::StringLiterals;

namespace {
const QString copied =
    u"Cedente copiado com Sucesso.\r\rRevise e complete os dados antes de enviar para a Plataforma."_s;
const QString alreadyCopied = u"Esta Empresa já foi Copiada para o Cadastro de Cedentes."_s;

// Where Tab goes from a widget: the next one in the focus chain that takes
// the focus by Tab.
QWidget* nextTabStop(QWidget* w)
{
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
        if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(w->window()) && n->isEnabled())
            return n;
    return nullptr;
}
} // namespace

class TestCedente : public GuiTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listWindowLayout();
    void copyCleansTheCnpjAndCutsLongTexts();
    void copyDropsTheCnpjsBlanksToo();
    void copyStoresTheBeneficiarysForms();
    void copyingTheSameCompanyTwiceAddsNothing();
    void alterOnAnEmptyList_data();
    void alterOnAnEmptyList();
    void alterSavesOrDiscards();
    void saveOfARowChangedElsewhere_data();
    void saveOfARowChangedElsewhere();
    void dataWindowLayout();
    void ctrlDeleteInTheBeneficiaryGridOnly_data();
    void ctrlDeleteInTheBeneficiaryGridOnly();
    void closingTheListClosesItsRecordSets();

private:
    void selectCompany(int codigo);

    TfrmCedente* m_frm = nullptr;
};

void TestCedente::initTestCase()
{
    createDatabase(u"cedente"_s, {u"data/demo.sql"_s});
    if (!TestServer::available())
        return;
    m_admin.execute(
        u"insert into Empresa (CODIGO, NOME, CNPJ, CEP, TELEFONE, ENDERECO) "
        u"values (4, 'Quatro', '44.444.444/0001-44', '12345-678', '123456789012', 'Rua')"_s,
        {});
    // A blank inside.
    m_admin.execute(
        u"insert into Empresa (CODIGO, NOME, CNPJ) values (5, 'Cinco', '55 555.555/0001-55')"_s,
        {});
    m_admin.execute(u"insert into Empresa (CODIGO, NOME, CNPJ, CEP, TELEFONE) values (6, 'Seis', "
                    u"'12.abc.345/01de-35', '01.310-100', '+55 (11) 3333-4444')"_s,
                    {});
}

void TestCedente::init()
{
    REQUIRE_TEST_SERVER();
    emptyTables({u"BoletoCedente"_s});
    startTest();
    m_frm = listWindow<TfrmCedente>();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestCedente::cleanup()
{
    endTest();
}

void TestCedente::selectCompany(int codigo)
{
    RecordSet* empresa = m_dm->qrEmpresa;
    for (int row = 0; row < empresa->RecordCount(); ++row) {
        empresa->SetRecNo(row);
        if (m_dm->qrEmpresaCODIGO->AsInteger() == codigo)
            return;
    }
    QFAIL("no such company");
}

void TestCedente::listWindowLayout()
{
    QCOMPARE(m_frm->windowTitle(), u"Controle de Cedente"_s);
    const struct
    {
        QToolButton* button;
        QString caption, hint;
    } buttons[] = {
        {m_frm->btnSair, u"&Sair"_s, u"Sair do Controle de Cedente"_s},
        {m_frm->btnAltera, u"&Alterar Dados"_s, u"Alterar Dados do Cedente Selecionado"_s},
        {m_frm->btnRegistrar, u"&Registrar Cedente"_s, u"Registrar o Cedente no Sistema da API"_s},
        {m_frm->btnAPIAlterar, u"&Atualizar Cedente"_s,
         u"Alterar dados do Cedente no Sistema da API"_s},
        {m_frm->btnCopiar, u"&Copiar"_s,
         u"Copiar os Dados do Cadastro da Empresa Selecionada para o Cedente"_s},
    };
    for (const auto& b : buttons) {
        QCOMPARE(b.button->text(), b.caption);
        QCOMPARE(b.button->accessibleDescription(), b.hint);
        QCOMPARE(b.button->toolTip(), QString());
        // Copiar stands beside its band, the others above the list.
        QCOMPARE(b.button->toolButtonStyle(), b.button == m_frm->btnCopiar
                                                  ? Qt::ToolButtonTextBesideIcon
                                                  : Qt::ToolButtonTextUnderIcon);
        QVERIFY(!b.button->icon().isNull());
    }
    QCOMPARE(m_frm->panelBotoes->text(), u"CEDENTE"_s);
    QCOMPARE(m_frm->RxDBGrid1->accessibleName(), u"CEDENTE"_s);
    QCOMPARE(m_frm->RxDBGrid2->accessibleName(), u"EMPRESA"_s);
    QAbstractItemModel* cedentes = m_frm->RxDBGrid1->model();
    QCOMPARE(cedentes->columnCount(), 26);
    QCOMPARE(cedentes->headerData(0, Qt::Horizontal).toString(), u"Código"_s);
    QCOMPARE(cedentes->headerData(1, Qt::Horizontal).toString(), u"ID Cedente"_s);
    QCOMPARE(cedentes->headerData(7, Qt::Horizontal).toString(), u"Vencimento Certificado"_s);
    QCOMPARE(cedentes->headerData(25, Qt::Horizontal).toString(), u"Certificado"_s);
    QAbstractItemModel* empresas = m_frm->RxDBGrid2->model();
    QCOMPARE(empresas->columnCount(), 12);
    QCOMPARE(empresas->headerData(0, Qt::Horizontal).toString(), u"CNPJ"_s); // no label
    QCOMPARE(empresas->headerData(1, Qt::Horizontal).toString(), u"Razão Social"_s);
    QCOMPARE(empresas->headerData(11, Qt::Horizontal).toString(), u"Telefone"_s);
    // Shown: both record sets read anew.
    QCOMPARE(m_dm->qrEmpresa->State(), dsBrowse);
    QCOMPARE(m_dm->qrEmpresa->RecordCount(), 6);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
}

void TestCedente::copyCleansTheCnpjAndCutsLongTexts()
{
    selectCompany(1);
    m_dialogs->expectNotice(copied);
    m_frm->btnCopiar->click();
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
    const QString where = u" from BoletoCedente where BCECODIGO = 1"_s;
    QCOMPARE(text(u"select BCECNPJ"_s + where), u"12345678000195"_s);
    QCOMPARE(text(u"select BCERAZAO"_s + where), u"Padaria Pão de Açúcar Ltda"_s);
    QCOMPARE(text(u"select BCEFANTASIA"_s + where), u"Pão de Açúcar"_s);
    QCOMPARE(text(u"select BCELOGRADOURO"_s + where), u"Rua das Laranjeiras"_s);
    QCOMPARE(text(u"select BCENUMERO"_s + where), u"120"_s);
    QCOMPARE(text(u"select BCECOMPLEMENTO"_s + where), u"Loja 2"_s);
    QCOMPARE(text(u"select BCEBAIRRO"_s + where), u"Centro"_s);
    // The postal code as its digits, the telephone without its extension.
    QCOMPARE(text(u"select BCECEP"_s + where), u"01010000"_s);
    QCOMPARE(text(u"select BCECODIBGECIDADE"_s + where), u"3550308"_s);
    QCOMPARE(text(u"select BCETELEFONE"_s + where), u"1134567890"_s);
    QCOMPARE(text(u"select BCEEMAIL"_s + where), u"contato@paodeacucar.example"_s);
    for (const char* platform : {"BCEIDCEDENTE", "BCETOKEN", "BCEDATACRIADO", "BCESITUACAO",
                                 "BCECERTIFICADO", "BCEVENCIMENTOCERTIFICADO"})
        QCOMPARE(text(u"select "_s + QLatin1String(platform) + where), u"<null>"_s);
    // The new beneficiary is the current row, selected in the grid.
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    QCOMPARE(m_dm->qrBoletoCedenteBCECODIGO->AsInteger(), 1);
    QCOMPARE(m_frm->RxDBGrid1->currentIndex().row(), m_dm->qrBoletoCedente->RecNo());

    selectCompany(4);
    m_dialogs->expectNotice(copied);
    m_frm->btnCopiar->click();
    const QString four = u" from BoletoCedente where BCECODIGO = 2"_s;
    QCOMPARE(text(u"select BCECNPJ"_s + four), u"44444444000144"_s);
    QCOMPARE(text(u"select BCECEP"_s + four), u"12345678"_s);
    // No telephone: its 12 digits cut to the column, and marked.
    QCOMPARE(text(u"select BCETELEFONE"_s + four), u"12345678901"_s);
    QVERIFY(m_frm->RxDBGrid1->model()
                ->headerData(1, Qt::Vertical, Qt::ToolTipRole)
                .toString()
                .contains(u"Telefone: "_s));
    // A company column without value reads as "" and is copied as "".
    QCOMPARE(text(u"select BCEFANTASIA"_s + four), QString());
}

void TestCedente::copyDropsTheCnpjsBlanksToo()
{
    selectCompany(5);
    m_dialogs->expectNotice(copied);
    m_frm->btnCopiar->click();
    QCOMPARE(text(u"select BCECNPJ from BoletoCedente"_s), u"55555555000155"_s);
    // Copying it again finds the beneficiary by what was stored.
    m_dialogs->expectNotice(alreadyCopied);
    m_frm->btnCopiar->click();
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
}

void TestCedente::copyStoresTheBeneficiarysForms()
{
    selectCompany(6);
    m_dialogs->expectNotice(copied);
    m_frm->btnCopiar->click();
    const QString where = u" from BoletoCedente"_s;
    QCOMPARE(text(u"select BCECNPJ"_s + where), u"12ABC34501DE35"_s);
    QCOMPARE(text(u"select BCECEP"_s + where), u"01310100"_s);
    QCOMPARE(text(u"select BCETELEFONE"_s + where), u"1133334444"_s);
    QVERIFY(m_frm->RxDBGrid1->model()->headerData(0, Qt::Vertical, Qt::ToolTipRole).isNull());
    // Found again by the form it was stored in.
    m_dialogs->expectNotice(alreadyCopied);
    m_frm->btnCopiar->click();
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
}

void TestCedente::copyingTheSameCompanyTwiceAddsNothing()
{
    selectCompany(2);
    m_dialogs->expectNotice(copied);
    m_frm->btnCopiar->click();
    QCOMPARE(text(u"select BCERAZAO from BoletoCedente"_s), u"Ferragens Irmãos D'Ávila S.A."_s);
    m_dialogs->expectNotice(alreadyCopied);
    m_frm->btnCopiar->click();
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 1);
    QCOMPARE(m_dm->qrBoletoCedente->RecordCount(), 1);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);

    // Two beneficiaries with that CNPJ (made by editing) stop it as well.
    m_admin.execute(
        u"insert into BoletoCedente (BCECODIGO, BCECNPJ) values (9, '98765432000110')"_s, {});
    m_dialogs->expectNotice(alreadyCopied);
    m_frm->btnCopiar->click();
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 2);
}

void TestCedente::alterOnAnEmptyList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rows");
    QTest::newRow("Gravar") << "save" << 1;
    QTest::newRow("Cancelar") << "cancel" << 0;
    QTest::newRow("close box") << "close" << 0;
    QTest::newRow("Esc") << "esc" << 0;
}

void TestCedente::alterOnAnEmptyList()
{
    QFETCH(QString, how);
    QFETCH(int, rows);
    QCOMPARE(m_dm->qrBoletoCedente->RecordCount(), 0);
    onModal([&](QWidget* modal) {
        auto* dados = qobject_cast<TfrmCedenteDados*>(modal);
        QVERIFY(dados);
        QCOMPARE(m_dm->qrBoletoCedente->State(), dsInsert);
        QTest::keyClicks(dados->dbRazao, u"Nova Razao"_s); // the CNPJ stays empty
        if (how == u"save")
            dados->btnGravar->click();
        else if (how == u"cancel")
            dados->btnCancelar->click();
        else if (how == u"esc")
            QTest::keyClick(dados->dbRazao, Qt::Key_Escape);
        else
            dados->close();
    });
    m_frm->btnAltera->click();
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), rows);
    QCOMPARE(m_dm->qrBoletoCedente->RecordCount(), rows);
    QCOMPARE(m_frm->RxDBGrid1->model()->rowCount(), rows);
    if (rows) {
        QCOMPARE(text(u"select BCERAZAO from BoletoCedente where BCECODIGO = 1"_s),
                 u"Nova Razao"_s);
        QCOMPARE(text(u"select BCECNPJ from BoletoCedente where BCECODIGO = 1"_s), u"<null>"_s);
    }
}

void TestCedente::alterSavesOrDiscards()
{
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (1, 'um')"_s, {});
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (2, 'dois')"_s, {});
    m_dm->qrBoletoCedente->Close();
    m_dm->qrBoletoCedente->Open();
    m_dm->qrBoletoCedente->SetRecNo(1);

    onModal([&](QWidget* modal) {
        auto* dados = qobject_cast<TfrmCedenteDados*>(modal);
        QCOMPARE(dados->dbRazao->text(), u"dois"_s);
        QCOMPARE(dados->dbCodigo->text(), u"2"_s);
        dados->dbRazao->selectAll();
        QTest::keyClicks(dados->dbRazao, u"dois alterado"_s);
        QTest::keyClick(dados->dbRazao, Qt::Key_Escape);
    });
    m_frm->btnAltera->click();
    QCOMPARE(m_dm->qrBoletoCedenteBCERAZAO->AsString(), u"dois"_s);
    QCOMPARE(text(u"select BCERAZAO from BoletoCedente where BCECODIGO = 2"_s), u"dois"_s);

    onModal([&](QWidget* modal) {
        auto* dados = qobject_cast<TfrmCedenteDados*>(modal);
        dados->dbRazao->selectAll();
        QTest::keyClicks(dados->dbRazao, u"dois alterado"_s);
        dados->btnGravar->click();
    });
    m_frm->btnAltera->click();
    QCOMPARE(text(u"select BCERAZAO from BoletoCedente where BCECODIGO = 2"_s), u"dois alterado"_s);
    QCOMPARE(m_frm->RxDBGrid1->model()->index(1, 8).data().toString(), u"dois alterado"_s);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), 2);
}

void TestCedente::saveOfARowChangedElsewhere_data()
{
    // How the new telephone is saved: "Gravar" in the data-entry window, or
    // a move to another row of the list with the change pending (as a
    // platform reply that could not be stored leaves it). What another
    // workstation does after the list was read ("delete", or what it sets),
    // and the message the save is refused with (none: it is saved).
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("refusal");
    for (const QString& how : {u"Gravar"_s, u"move"_s}) {
        QTest::addRow("%s, registered elsewhere", qPrintable(how))
            << how << u"BCEIDCEDENTE = '77', BCETOKEN = 'token-a'"_s << QString();
        QTest::addRow("%s, registered and telephone changed elsewhere", qPrintable(how))
            << how << u"BCEIDCEDENTE = '77', BCETELEFONE = '1133334444'"_s
            << u"O campo \"Telefone\" foi alterado em outra estação"_s;
        QTest::addRow("%s, deleted elsewhere", qPrintable(how))
            << how << u"delete"_s << u"Este registro foi excluído em outra estação"_s;
    }
}

void TestCedente::saveOfARowChangedElsewhere()
{
    QFETCH(QString, how);
    QFETCH(QString, elsewhere);
    QFETCH(QString, refusal);
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO, BCETELEFONE) "
                    u"values (1, 'um', '1100000000')"_s,
                    {});
    m_admin.execute(u"insert into BoletoCedente (BCECODIGO, BCERAZAO) values (2, 'dois')"_s, {});
    m_dm->qrBoletoCedente->Close();
    m_dm->qrBoletoCedente->Open();
    m_admin.execute(elsewhere == u"delete"_s
                        ? u"delete from BoletoCedente where BCECODIGO = 1"_s
                        : u"update BoletoCedente set "_s + elsewhere + u" where BCECODIGO = 1"_s,
                    {});
    const QString typed = u"11999998888"_s;
    const QString storedBefore =
        text(u"select BCETELEFONE from BoletoCedente where BCECODIGO = 1"_s);
    QAbstractItemModel* grid = m_frm->RxDBGrid1->model();
    const int idColumn = 1, telephoneColumn = 16;
    if (!refusal.isEmpty())
        m_dialogs->expectError(refusal);

    if (how == u"Gravar"_s) {
        bool checked = false;
        onModal([&](QWidget* modal) {
            auto* dados = dataWindow<TfrmCedenteDados>(modal);
            QVERIFY(dados);
            retype(dados->dbTelefone, typed);
            dados->btnGravar->click();
            if (!refusal.isEmpty()) {
                // The window stays with what was typed, and shows the rest
                // as stored now.
                QVERIFY(dados->isVisible());
                QCOMPARE(m_dm->qrBoletoCedente->State(), dsEdit);
                QCOMPARE(dados->dbTelefone->text(), typed);
                if (elsewhere != u"delete"_s)
                    QCOMPARE(dados->DBEdit12->text(), u"77"_s);
                dados->btnCancelar->click();
            }
            checked = true;
        });
        m_frm->btnAltera->click();
        QVERIFY(checked);
        QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
    } else {
        m_dm->qrBoletoCedente->Edit();
        m_dm->qrBoletoCedenteBCETELEFONE->SetAsString(typed);
        clickCell(m_frm->RxDBGrid1, 1, 0);
        if (!refusal.isEmpty()) {
            // Not moved, still in edit with the telephone typed.
            QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 0);
            QCOMPARE(m_frm->RxDBGrid1->currentIndex().row(), 0);
            QCOMPARE(m_dm->qrBoletoCedente->State(), dsEdit);
            QCOMPARE(grid->index(0, telephoneColumn).data().toString(), typed);
        } else {
            QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 1);
            QCOMPARE(m_dm->qrBoletoCedente->State(), dsBrowse);
        }
    }
    VERIFY_DIALOGS(*m_dialogs);

    const QString stored = text(u"select BCETELEFONE from BoletoCedente where BCECODIGO = 1"_s);
    QCOMPARE(stored, refusal.isEmpty() ? typed : storedBefore);
    if (elsewhere != u"delete"_s) {
        // What the other workstation stored is kept, and shown.
        QCOMPARE(text(u"select BCEIDCEDENTE from BoletoCedente where BCECODIGO = 1"_s), u"77"_s);
        QCOMPARE(grid->index(0, idColumn).data().toString(), u"77"_s);
        if (how == u"Gravar"_s)
            QCOMPARE(grid->index(0, telephoneColumn).data().toString(), stored);
    }
    if (how == u"move"_s && !refusal.isEmpty() && elsewhere != u"delete"_s) {
        // Moving again saves what was typed over the other workstation's
        // telephone, now knowingly.
        clickCell(m_frm->RxDBGrid1, 1, 0);
        QCOMPARE(m_dm->qrBoletoCedente->RecNo(), 1);
        QCOMPARE(text(u"select BCETELEFONE from BoletoCedente where BCECODIGO = 1"_s), typed);
        QCOMPARE(text(u"select BCEIDCEDENTE from BoletoCedente where BCECODIGO = 1"_s), u"77"_s);
    }
}

void TestCedente::dataWindowLayout()
{
    bool checked = false;
    onModal([&](QWidget* modal) {
        auto* d = qobject_cast<TfrmCedenteDados*>(modal);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), u"Dados do Cedente"_s);
        QVERIFY(d->btnGravar->isVisible());
        QCOMPARE(d->focusWidget(), d->dbCNPJ);
        QCOMPARE(d->btnCancelar->text(), u"   &Cancelar"_s);
        QCOMPARE(d->btnGravar->text(), u"   &Gravar"_s);
        // The CNPJ's punctuation is no part of its 14 characters.
        for (QString cnpj : {u"11.222.333/0001-81"_s, u"11222333000181"_s}) {
            int cursor = 0;
            QCOMPARE(d->dbCNPJ->validator()->validate(cnpj, cursor), QValidator::Acceptable);
            cnpj += u'1';
            QCOMPARE(d->dbCNPJ->validator()->validate(cnpj, cursor), QValidator::Invalid);
        }
        for (DBEdit* readOnly :
             {d->DBEdit12, d->dbSituacao, d->dbDataCriado, d->dbDataAtualizado, d->dbTOKEN,
              d->dbTOKENeSales, d->dbConfigEmail, d->dbConfigNotificacao, d->dbMotivoInativacao,
              d->dbDataAtivacao, d->dbDataInativacao, d->dbVencimentoCertificado})
            QVERIFY2(readOnly->isReadOnly(), qPrintable(readOnly->objectName()));
        for (DBEdit* editable : {d->dbCNPJ, d->dbRazao, d->dbFantasia, d->dbLogradouro, d->dbNumero,
                                 d->dbComplemento, d->dbBairro, d->dbCEP, d->dbCodIBGECidade,
                                 d->dbTelefone, d->dbEmail, d->dbCertificado})
            QVERIFY2(!editable->isReadOnly(), qPrintable(editable->objectName()));
        // Tab order: Razão Social, Nome Fantasia, CNPJ, ... Certificado,
        // Vencimento Certificado, Gravar, Cancelar.
        QWidget* order[] = {d->dbRazao,
                            d->dbFantasia,
                            d->dbCNPJ,
                            d->dbLogradouro,
                            d->dbNumero,
                            d->dbComplemento,
                            d->dbBairro,
                            d->dbCEP,
                            d->dbCodIBGECidade,
                            d->dbTelefone,
                            d->dbEmail,
                            d->DBEdit12,
                            d->dbDataCriado,
                            d->dbDataAtualizado,
                            d->dbTOKEN,
                            d->dbTOKENeSales,
                            d->dbSituacao,
                            d->dbConfigEmail,
                            d->dbConfigNotificacao,
                            d->dbMotivoInativacao,
                            d->dbDataAtivacao,
                            d->dbDataInativacao,
                            d->dbCertificado,
                            d->dbVencimentoCertificado,
                            d->btnGravar,
                            d->btnCancelar};
        for (size_t i = 0; i + 1 < std::size(order); ++i)
            QCOMPARE(nextTabStop(order[i]), order[i + 1]);
        // Labels name their edits.
        bool telefoneLabelled = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            telefoneLabelled =
                telefoneLabelled || (l->buddy() == d->dbTelefone && l->text() == u"Telefone");
        QVERIFY(telefoneLabelled);
        checked = true;
        d->btnCancelar->click();
    });
    m_frm->btnAltera->click();
    QVERIFY(checked);
    QVERIFY(frmCedenteDados);
    QVERIFY(!frmCedenteDados->isVisible()); // hidden, kept
}

void TestCedente::ctrlDeleteInTheBeneficiaryGridOnly_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestCedente::ctrlDeleteInTheBeneficiaryGridOnly()
{
    QFETCH(bool, answer);
    m_admin.execute(
        u"insert into BoletoCedente (BCECODIGO, BCEIDCEDENTE) values (1, 'registrado')"_s, {});
    m_dm->qrBoletoCedente->Close();
    m_dm->qrBoletoCedente->Open();
    m_frm->RxDBGrid1->setFocus();
    m_dialogs->expectQuestion(u"Confirm"_s, u"Delete record?"_s, answer);
    QTest::keyClick(m_frm->RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(count(u"select count(*) from BoletoCedente"_s), answer ? 0 : 1);
    QCOMPARE(m_frm->RxDBGrid1->model()->rowCount(), answer ? 0 : 1);

    // The company grid never deletes: no question, no change.
    m_frm->RxDBGrid2->setFocus();
    QTest::keyClick(m_frm->RxDBGrid2, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(count(u"select count(*) from Empresa"_s), 6);
}

void TestCedente::closingTheListClosesItsRecordSets()
{
    m_frm->btnSair->click();
    QCOMPARE(m_dm->qrEmpresa->State(), dsInactive);
    QCOMPARE(m_dm->qrBoletoCedente->State(), dsInactive);
}

QTEST_MAIN(TestCedente)
#include "tst_cedente.moc"
