/*
 * Builds the agreements list window: a tool bar, a title band, the accounts grid on the left and
 * the agreements grid on the right, each grid under its find bar. The accounts drive the
 * agreements. Once FormShow has run, qrBoletoConvenio is reopened with its xContaID parameter set
 * to the current account whenever that account changes. Incluir and Alterar put qrBoletoConvenio
 * into insert or edit mode and open TfrmConvenioDados modally over it. The API buttons pass the
 * current agreement to registerConvenio or updateConvenio.
 */
#include "convenio/untConvenio.h"

#include "controls/dbgrid.h"
#include "controls/dialogs.h"
#include "controls/guard.h"
#include "controls/icons.h"
#include "controls/windowparts.h"
#include "convenio/convenioplatform.h"
#include "convenio/untConvenioDados.h"
#include "data/errors.h"
#include "data/untDM.h"
#include "history/historywindow.h"
#include "platform/pendingresults.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using WindowParts::toolButton;

TfrmConvenio::TfrmConvenio(QWidget* parent)
    : ListWindow(parent, {dm->qrEmpresa, dm->qrBoletoCedente, dm->qrBoletoConta},
                 {dm->qrBoletoConvenio})
{
    setObjectName(QStringLiteral("frmConvenio"));
    setWindowTitle(QStringLiteral("Controle de Convênios"));
    setWindowIcon(Icons::boleto());

    panelFerramentas = new QToolBar(this);
    panelFerramentas->setObjectName(QStringLiteral("panelFerramentas"));
    btnSair = toolButton(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"),
                         QStringLiteral("Sair do Controle de Convênios"), Icons::exit());
    btnIncluir = toolButton(this, QStringLiteral("btnIncluir"), QStringLiteral("&Incluir"),
                            QStringLiteral("Inclui um Novo Convênio para a Conta"), Icons::add());
    btnAltera =
        toolButton(this, QStringLiteral("btnAltera"), QStringLiteral("&Alterar"),
                   QStringLiteral("Alterar os Dados do Convênio Selecionado"), Icons::edit());
    btnInativar = toolButton(this, QStringLiteral("btnInativar"), QStringLiteral("I&nativar"),
                             QStringLiteral("Inativar o Convênio Selecionado"), Icons::toggle());
    btnAPIRegistrar =
        toolButton(this, QStringLiteral("btnAPIRegistrar"), QStringLiteral("&Registrar Convênio"),
                   QStringLiteral("Registrar o Convênio no Sistema da API"), Icons::send());
    btnAPIAlterar =
        toolButton(this, QStringLiteral("btnAPIAlterar"), QStringLiteral("&Atualizar Convênio"),
                   QStringLiteral("Alterar dados do Convênio no Sistema da API"), Icons::refresh());
    // Inactivating agreements is not offered.
    btnInativar->setVisible(false);
    btnInativar->setEnabled(false);
    for (QToolButton* b : {btnAPIRegistrar, btnAPIAlterar})
        b->setMinimumWidth(2 * btnSair->minimumWidth());
    btnHistorico = historyButton(this);
    for (QToolButton* b :
         {btnSair, btnIncluir, btnAltera, btnAPIRegistrar, btnAPIAlterar, btnHistorico})
        panelFerramentas->addWidget(b);

    panelBotoes =
        WindowParts::titleBand(this, QStringLiteral("panelBotoes"), QStringLiteral("CONVÊNIO"));
    lblCedente = new QLabel(QStringLiteral("CONTA"), panelBotoes);
    lblCedente->setObjectName(QStringLiteral("lblCedente"));
    QFont small = lblCedente->font();
    // The size is taken from the window's font rather than the band's enlarged one, so the account
    // caption stays smaller than the title: 1.2 against 1.6 times.
    small.setPointSizeF(font().pointSizeF() * 1.2);
    lblCedente->setFont(small);
    // This layout places the band's child label at the band's left edge, while the band's own text
    // stays centred.
    auto* heading = new QHBoxLayout(panelBotoes);
    heading->setContentsMargins(8, 0, 8, 0);
    heading->addWidget(lblCedente, 0, Qt::AlignLeft | Qt::AlignVCenter);
    heading->addStretch(1);

    RxDBGrid2 =
        new DBGrid(dm->dsBoletoConta,
                   {QStringLiteral("BCOCONTAID"), QStringLiteral("BCEIDCEDENTE"),
                    QStringLiteral("BCOCONTACODIGOBANCO"), QStringLiteral("BCOCONTAAGENCIA"),
                    QStringLiteral("BCOCONTANUMERO"), QStringLiteral("BCOCONTANUMERODV"),
                    QStringLiteral("BCOCONTATIPO"), QStringLiteral("BCOSTATUS")},
                   this);
    RxDBGrid2->setObjectName(QStringLiteral("RxDBGrid2"));
    RxDBGrid2->setAccessibleName(QStringLiteral("CONTA"));
    RxDBGrid2->setReadOnly(true);
    // Wide enough for most accounts' columns where there is room; never
    // more than the agreements get.
    const int accountsWidth = std::min(RxDBGrid2->fitColumnsToTitles(), 560);
    RxDBGrid2->setMaximumWidth(accountsWidth);
    // Both grids get at least half that width; with the 560 cap, that is 280 pixels each.
    RxDBGrid2->setMinimumWidth(accountsWidth / 2);
    WindowParts::showRows(RxDBGrid2, 5);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // With the body's spacing at 0, this 6-pixel panel is the only gap between the two grids.
    Panel2->setFixedWidth(6);

    RxDBGrid1 = new DBGrid(dm->dsBoletoConvenio,
                           {QStringLiteral("BCVCODIGO"),
                            QStringLiteral("BCOCONTAID"),
                            QStringLiteral("BCVCONVENIONUMERO"),
                            QStringLiteral("BCVCONVENIODESCRICAO"),
                            QStringLiteral("BCVCONVENIOCARTEIRA"),
                            QStringLiteral("BCVCONVENIOCARTEIRACODIGO"),
                            QStringLiteral("BCVCONVENIOESPECIE"),
                            QStringLiteral("BCVCONVENIOPADRAOCNAB"),
                            QStringLiteral("BCVCONVENIOREINICIARDIARIA"),
                            QStringLiteral("BCVCONVENIONUMEROREMESSA"),
                            QStringLiteral("BCVCONVENIODENSIDAREMESSA"),
                            QStringLiteral("BCVCONVENIOREGINSTA"),
                            QStringLiteral("BCVCONVENIOAPIID"),
                            QStringLiteral("BCVCONVENIOAPIKEY"),
                            QStringLiteral("BCVCONVENIOAPISECRET"),
                            QStringLiteral("BCVCONVENIOESTACAO"),
                            QStringLiteral("BCVCONVENIONOSSONUMEROBANCO"),
                            QStringLiteral("BCVCONVENIONOSSONUMCONCILIA"),
                            QStringLiteral("BCVCONVENIOTIPOWEBSERVICE"),
                            QStringLiteral("BCVCONVENIOCONSULTAWS"),
                            QStringLiteral("BCVCONVENIONUMEROCONTRATO"),
                            QStringLiteral("BCVCONVENIOVERSAOLAYOUTARQ"),
                            QStringLiteral("BCVCONVENIOALTWEBSERVICE")},
                           this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setAccessibleName(QStringLiteral("CONVÊNIO"));
    RxDBGrid1->setMinimumWidth(accountsWidth / 2);
    WindowParts::showRows(RxDBGrid1, 5);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(8);

    // Each grid with its find field above it.
    auto* accounts = new QVBoxLayout;
    // The accounts' find bar is added first. It is therefore the one Ctrl+F picks when neither
    // grid has the focus, and the agreements' bar comes after it in the cycle.
    accounts->addWidget(addFindBar(RxDBGrid2));
    accounts->addWidget(RxDBGrid2, 1);
    auto* agreements = new QVBoxLayout;
    agreements->addWidget(addFindBar(RxDBGrid1));
    agreements->addWidget(RxDBGrid1, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addLayout(accounts, 1);
    body->addWidget(Panel2);
    body->addLayout(agreements, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(panelFerramentas);
    layout->addWidget(panelBotoes);
    layout->addLayout(body, 1);
    layout->addWidget(Panel1);

    connect(btnSair, &QToolButton::clicked, this, guard([this] { btnSairClick(); }));
    connect(btnIncluir, &QToolButton::clicked, this, guard([this] { btnIncluirClick(); }));
    connect(btnAltera, &QToolButton::clicked, this, guard([this] { btnAlteraClick(); }));
    connect(btnInativar, &QToolButton::clicked, this, guard([this] { btnInativarClick(); }));
    connect(btnHistorico, &QToolButton::clicked, this, guard([this] {
                showHistoryOf(this, *dm, dm->qrBoletoConvenio, QStringLiteral("BoletoConvenio"),
                              QStringLiteral("Convênio"));
            }));
    connect(btnAPIRegistrar, &QToolButton::clicked, this,
            guard([this] { btnAPIRegistrarClick(); }));
    connect(btnAPIAlterar, &QToolButton::clicked, this, guard([this] { btnAPIAlterarClick(); }));
    // The grid passes the clicked column, which RxDBGrid2CellClick does not use.
    connect(RxDBGrid2, &DBGrid::cellClicked, this,
            [this](Field* column) { guarded([&] { RxDBGrid2CellClick(column); }); });
    // The agreements on screen are always the current account's, however
    // the account was chosen (a click, the keyboard, another window), so
    // "Incluir" never files an agreement under an account not shown.
    connect(dm->qrBoletoConta, &RecordSet::currentRowChanged, this,
            [this] { guarded([this] { showAgreementsOfCurrentAccount(false); }); });

    resize(1260, 560);
}

void TfrmConvenio::FormShow()
{
    // Results the platform gave that their records could not hold yet.
    storeKeptResults(*dm, &dialogs(), {QStringLiteral("BoletoConvenio")});
    // Reopening leaves the accounts on their first row. m_followAccounts is still false, so any
    // row change along the way opens no agreements.
    reopenRecordSets();
    // With no account there is nothing to file agreements under. FormClose closes the sets now,
    // and closeOnceShown puts off closing the window until this show is over.
    if (dm->qrBoletoConta->RecordCount() == 0) {
        dialogs().notice(
            QStringLiteral("Cadastre pelo menos uma conta para cadastrar um Cedente."));
        FormClose();
        closeOnceShown();
        return;
    }
    // The first account's agreements are read with always = true, and only after that does the
    // window follow account changes.
    dm->qrBoletoConta->First();
    showAgreementsOfCurrentAccount(true);
    m_followAccounts = true;
}

void TfrmConvenio::showAgreementsOfCurrentAccount(bool always)
{
    // always forces a re-read. Otherwise nothing happens before FormShow has run or after
    // FormClose.
    if (!always && !m_followAccounts)
        return;
    RecordSet* conta = dm->qrBoletoConta;
    RecordSet* convenio = dm->qrBoletoConvenio;
    // With no open account set or no current row, there is no account to show agreements for.
    if (!conta->Active() || conta->RecNo() < 0)
        return;
    // An agreement being edited is never dropped (the data-entry window
    // is modal, so this is another window's doing).
    if (convenio->State() == dsEdit || convenio->State() == dsInsert)
        return;
    Param& contaId = convenio->ParamByName(QStringLiteral("xContaID"));
    const QString current = dm->qrBoletoContaBCOCONTAID->AsString();
    // Example: agreements already open for account 12 are left alone while 12 stays current.
    // Moving to 15 closes them, sets xContaID to 15 and reopens them.
    if (!always && convenio->Active() && contaId.AsString() == current)
        return;
    convenio->Close();
    contaId.SetAsString(current);
    convenio->Open();
}

void TfrmConvenio::RxDBGrid2CellClick(Field*)
{
    // The grid has made the clicked account current; a click re-reads its
    // agreements even when they are on screen already.
    showAgreementsOfCurrentAccount(true);
}

void TfrmConvenio::FormClose()
{
    // Following stops before the sets close, so a later account change from another window does
    // not reopen agreements for a window that has closed.
    m_followAccounts = false;
    ListWindow::FormClose();
}

void TfrmConvenio::btnSairClick()
{
    closeWindow();
}

void TfrmConvenio::btnIncluirClick()
{
    // The new row is appended before the dialog is built, and its defaults are set on the inserted
    // row. BCOCONTAID is taken from the current account, whose agreements are the ones shown. The
    // dialog is parented to the top-level window and runs modally through exec().
    dm->qrBoletoConvenio->Append();
    frmConvenioDados = new TfrmConvenioDados(window());
    frmConvenioDados->grDados->setEnabled(true);
    // The defaults of a new agreement are wallet code 1, CNAB 240 and species R$. The flag columns
    // start at "0", which the platform request sends as no.
    dm->qrBoletoConvenioBCVCONVENIOCARTEIRACODIGO->SetAsString(QStringLiteral("1"));
    dm->qrBoletoConvenioBCVCONVENIOPADRAOCNAB->SetAsString(QStringLiteral("240"));
    dm->qrBoletoConvenioBCVCONVENIOREINICIARDIARIA->SetAsString(QStringLiteral("0"));
    dm->qrBoletoConvenioBCOCONTAID->SetAsString(dm->qrBoletoContaBCOCONTAID->AsString());
    dm->qrBoletoConvenioBCVCONVENIONOSSONUMEROBANCO->SetAsString(QStringLiteral("0"));
    dm->qrBoletoConvenioBCVCONVENIOREGINSTA->SetAsString(QStringLiteral("0"));
    dm->qrBoletoConvenioBCVCONVENIOESPECIE->SetAsString(QStringLiteral("R$"));
    dm->qrBoletoConvenioBCVCONVENIOCONSULTAWS->SetAsString(QStringLiteral("0"));
    frmConvenioDados->exec();
}

void TfrmConvenio::btnAlteraClick()
{
    // With no agreement listed, stopWithNotice shows this notice, and editing goes on only when a
    // row is there.
    if (dm->qrBoletoConvenio->RecordCount() == 0) {
        stopWithNotice(dialogs(), QStringLiteral("Selecione um Convênio para editar."));
    }
    // Edit puts the current agreement into edit mode before the modal dialog opens over it; unlike
    // Incluir, no defaults are set.
    dm->qrBoletoConvenio->Edit();
    frmConvenioDados = new TfrmConvenioDados(window());
    frmConvenioDados->grDados->setEnabled(true);
    frmConvenioDados->exec();
}

void TfrmConvenio::btnInativarClick() {}

void TfrmConvenio::btnAPIRegistrarClick()
{
    // dialogs() supplies the notices through which the operation's checks and results are shown.
    registerConvenio(*dm, dialogs());
}

void TfrmConvenio::btnAPIAlterarClick()
{
    updateConvenio(*dm, dialogs());
}
