#include "cedente/untCedente.h"

#include "cedente/cedenteplatform.h"
#include "cedente/untCedenteDados.h"
#include "checks/fieldchecks.h"
#include "checks/valueforms.h"
#include "controls/dbgrid.h"
#include "controls/dialogs.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "controls/rowhint.h"
#include "controls/windowparts.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "history/historywindow.h"
#include "platform/pendingresults.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using WindowParts::toolButton;

TfrmCedente::TfrmCedente(QWidget* parent) : ListWindow(parent, {dm->qrEmpresa, dm->qrBoletoCedente})
{
    setObjectName(QStringLiteral("frmCedente"));
    setWindowTitle(QStringLiteral("Controle de Cedente"));
    setWindowIcon(Icons::boleto());

    panelFerramentas = new QToolBar(this);
    panelFerramentas->setObjectName(QStringLiteral("panelFerramentas"));
    btnSair = toolButton(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"),
                         QStringLiteral("Sair do Controle de Cedente"), Icons::exit());
    btnAltera = toolButton(this, QStringLiteral("btnAltera"), QStringLiteral("&Alterar Dados"),
                           QStringLiteral("Alterar Dados do Cedente Selecionado"), Icons::edit());
    btnRegistrar =
        toolButton(this, QStringLiteral("btnRegistrar"), QStringLiteral("&Registrar Cedente"),
                   QStringLiteral("Registrar o Cedente no Sistema da API"), Icons::send());
    btnAPIAlterar =
        toolButton(this, QStringLiteral("btnAPIAlterar"), QStringLiteral("&Atualizar Cedente"),
                   QStringLiteral("Alterar dados do Cedente no Sistema da API"), Icons::refresh());
    btnHistorico = historyButton(this);
    for (QToolButton* b : {btnSair, btnAltera, btnRegistrar, btnAPIAlterar, btnHistorico})
        panelFerramentas->addWidget(b);

    panelBotoes =
        WindowParts::titleBand(this, QStringLiteral("panelBotoes"), QStringLiteral("CEDENTE"));

    RxDBGrid1 = new DBGrid(dm->dsBoletoCedente,
                           {QStringLiteral("BCECODIGO"),
                            QStringLiteral("BCEIDCEDENTE"),
                            QStringLiteral("BCESITUACAO"),
                            QStringLiteral("BCECNPJ"),
                            QStringLiteral("BCETOKEN"),
                            QStringLiteral("BCEDATACRIADO"),
                            QStringLiteral("BCEDATAATUALIZADO"),
                            QStringLiteral("BCEVENCIMENTOCERTIFICADO"),
                            QStringLiteral("BCERAZAO"),
                            QStringLiteral("BCEFANTASIA"),
                            QStringLiteral("BCELOGRADOURO"),
                            QStringLiteral("BCENUMERO"),
                            QStringLiteral("BCECOMPLEMENTO"),
                            QStringLiteral("BCEBAIRRO"),
                            QStringLiteral("BCECEP"),
                            QStringLiteral("BCECODIBGECIDADE"),
                            QStringLiteral("BCETELEFONE"),
                            QStringLiteral("BCEEMAIL"),
                            QStringLiteral("BCETOKENESALES"),
                            QStringLiteral("BCECODSOFTWAREHOUSE"),
                            QStringLiteral("BCECONFIGEMAIL"),
                            QStringLiteral("BCECONFIGNOTIFICACAO"),
                            QStringLiteral("BCEMOTIVOINATIVACAO"),
                            QStringLiteral("BCEDATAATIVACAO"),
                            QStringLiteral("BCEDATAINATIVACAO"),
                            QStringLiteral("BCECERTIFICADO")},
                           this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setAccessibleName(QStringLiteral("CEDENTE"));
    // Seen before "Registrar Cedente" is pressed.
    RxDBGrid1->setRowHint([](int row) {
        return rowHint(dm->qrBoletoCedente, row,
                       {{"BCECNPJ", checkCnpj},
                        {"BCECEP", checkCep},
                        {"BCETELEFONE", checkTelephone},
                        {"BCECODIBGECIDADE", checkIbgeCodeOnceRead},
                        {"BCEEMAIL", checkEmail}});
    });
    repaintRowHintsOnceRead(RxDBGrid1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    btnCopiar = toolButton(
        Panel2, QStringLiteral("btnCopiar"), QStringLiteral("&Copiar"),
        QStringLiteral("Copiar os Dados do Cadastro da Empresa Selecionada para o Cedente"),
        Icons::copy());
    // Beside the band, not above it: the lists keep their room.
    btnCopiar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* empresaBand =
        WindowParts::titleBand(Panel2, QStringLiteral("lblEmpresa"), QStringLiteral("EMPRESA"));
    auto* band = new QHBoxLayout(Panel2);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(btnCopiar);
    band->addWidget(empresaBand, 1);

    // The company grid offers no deletion: the program never writes to Empresa.
    RxDBGrid2 =
        new DBGrid(dm->dsEmpresa,
                   {QStringLiteral("CNPJ"), QStringLiteral("NOME"), QStringLiteral("NOME1"),
                    QStringLiteral("COD_MUN"), QStringLiteral("ENDERECO"), QStringLiteral("NLOCAL"),
                    QStringLiteral("COMPL"), QStringLiteral("BAIRRO"), QStringLiteral("CIDADE"),
                    QStringLiteral("ESTADO"), QStringLiteral("CEP"), QStringLiteral("TELEFONE")},
                   this);
    RxDBGrid2->setObjectName(QStringLiteral("RxDBGrid2"));
    RxDBGrid2->setAccessibleName(QStringLiteral("EMPRESA"));
    RxDBGrid2->setReadOnly(true);
    // Five rows of each list at least, whatever the screen.
    WindowParts::showRows(RxDBGrid1, 5);
    WindowParts::showRows(RxDBGrid2, 5);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(panelFerramentas);
    layout->addLayout(WindowParts::titleRow(panelBotoes, addFindBar(RxDBGrid1)));
    layout->addWidget(RxDBGrid1, 3);
    layout->addWidget(Panel2);
    layout->addWidget(RxDBGrid2, 2);
    layout->addWidget(Panel1);

    connect(btnSair, &QToolButton::clicked, this, guard([this] { btnSairClick(); }));
    connect(btnAltera, &QToolButton::clicked, this, guard([this] { btnAlteraClick(); }));
    connect(btnRegistrar, &QToolButton::clicked, this, guard([this] { btnRegistrarClick(); }));
    connect(btnAPIAlterar, &QToolButton::clicked, this, guard([this] { btnAPIAlterarClick(); }));
    connect(btnHistorico, &QToolButton::clicked, this, guard([this] {
                showHistoryOf(this, *dm, dm->qrBoletoCedente, QStringLiteral("BoletoCedente"),
                              QStringLiteral("Cedente"));
            }));
    connect(btnCopiar, &QToolButton::clicked, this, guard([this] { btnCopiarClick(); }));

    resize(1000, 620);
}

void TfrmCedente::FormShow()
{
    // Results the platform gave that their records could not hold yet.
    storeKeptResults(*dm, &dialogs(), {QStringLiteral("BoletoCedente")});
    reopenRecordSets();
}

void TfrmCedente::btnSairClick()
{
    closeWindow();
}

void TfrmCedente::btnAlteraClick()
{
    frmCedenteDados = new TfrmCedenteDados(window());
    frmCedenteDados->grDados->setEnabled(true);
    dm->qrBoletoCedente->Edit();
    frmCedenteDados->exec();
}

void TfrmCedente::btnCopiarClick()
{
    const QString cnpj = storedForm(*dm->qrBoletoCedenteBCECNPJ, dm->qrEmpresaCNPJ->AsString());
    // Looks for the tax number as the beneficiary would hold it: a longer
    // one is stored cut to the column, and the server refuses to compare a
    // parameter longer than the column.
    const QString stored = cnpj.left(dm->qrBoletoCedenteBCECNPJ->Size());
    dm->qrAux->Close();
    dm->qrAux->SetSQL(QStringLiteral("select * from BoletoCedente where bceCNPJ = :xCNPJ"));
    dm->qrAux->ParamByName(QStringLiteral("xCNPJ")).SetAsString(stored);
    dm->qrAux->Open();
    // One or more beneficiaries with this tax number: already copied.
    if (dm->qrAux->RecordCount() >= 1) {
        stopWithNotice(dialogs(),
                       QStringLiteral("Esta Empresa já foi Copiada para o Cadastro de Cedentes."));
    }
    RecordSet* cedente = dm->qrBoletoCedente;
    cedente->Append();
    // In the beneficiary's forms, as if typed, then cut to the column:
    // "01310-100" cut as it stands would lose a digit.
    const auto copy = [](Field* to, const Field* from) {
        to->SetAsString(storedForm(*to, from->AsString()));
    };
    copy(dm->qrBoletoCedenteBCERAZAO, dm->qrEmpresaNOME);
    copy(dm->qrBoletoCedenteBCEFANTASIA, dm->qrEmpresaNOME1);
    copy(dm->qrBoletoCedenteBCECNPJ, dm->qrEmpresaCNPJ);
    copy(dm->qrBoletoCedenteBCELOGRADOURO, dm->qrEmpresaENDERECO);
    copy(dm->qrBoletoCedenteBCENUMERO, dm->qrEmpresaNLOCAL);
    copy(dm->qrBoletoCedenteBCECOMPLEMENTO, dm->qrEmpresaCOMPL);
    copy(dm->qrBoletoCedenteBCEBAIRRO, dm->qrEmpresaBAIRRO);
    copy(dm->qrBoletoCedenteBCECEP, dm->qrEmpresaCEP);
    copy(dm->qrBoletoCedenteBCECODIBGECIDADE, dm->qrEmpresaCOD_MUN);
    copy(dm->qrBoletoCedenteBCETELEFONE, dm->qrEmpresaTELEFONE);
    copy(dm->qrBoletoCedenteBCEEMAIL, dm->qrEmpresaEMAIL);
    cedente->Post();
    dialogs().notice(QStringLiteral("Cedente copiado com Sucesso.\r\rRevise e complete os dados "
                                    "antes de enviar para a Plataforma."));
}

void TfrmCedente::btnRegistrarClick()
{
    registerCedente(*dm, dialogs());
}

void TfrmCedente::btnAPIAlterarClick()
{
    updateCedente(*dm, dialogs());
}
