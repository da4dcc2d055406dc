#include "convenio/untConvenioDados.h"

#include "controls/dbcheckbox.h"
#include "controls/dbcombobox.h"
#include "controls/dbedit.h"
#include "controls/guard.h"
#include "controls/windowparts.h"
#include "data/untDM.h"

#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

QPointer<TfrmConvenioDados> frmConvenioDados;

using WindowParts::Content;
using WindowParts::FieldRow;

TfrmConvenioDados::TfrmConvenioDados(QWidget* parent)
    : DataWindow(parent, QStringLiteral("frmConvenioDados"), QStringLiteral("Dados do Cedente"),
                 dm->dsBoletoConvenio)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const auto list = [this](const char* column, const char* name, const QStringList& items) {
        DBComboBox* c = comboBox(column, name, DBComboBox::Style::Editable);
        c->setChoices(items);
        return c;
    };
    const auto check = [this](const char* column, const char* name, const QString& caption) {
        return checkBox(column, name, caption);
    };

    FieldRow r1 = nextRow();
    dbCodigo = r1.add(QStringLiteral("Código"), keyText("BCVCODIGO"), 1);
    dbContaID = r1.add(QStringLiteral("ID Conta"), edit("BCOCONTAID", "dbContaID", true), 2);
    r1.addSpace(3);

    FieldRow r2 = nextRow();
    dbConvenioNum = r2.add(QStringLiteral("Número Convênio"),
                           edit("BCVCONVENIONUMERO", "dbConvenioNum", false, Content::Digits), 2);
    dbConvenioDescr = r2.add(QStringLiteral("Descrição Convênio"),
                             edit("BCVCONVENIODESCRICAO", "dbConvenioDescr"), 4);

    FieldRow r3 = nextRow();
    dbCarteira = r3.add(QStringLiteral("Carteira"),
                        edit("BCVCONVENIOCARTEIRA", "dbCarteira", false, Content::Digits), 2);
    dbCarteiraCodigo = r3.add(
        QStringLiteral("Código do Carteira"),
        comboBox("BCVCONVENIOCARTEIRACODIGO", "dbCarteiraCodigo", DBComboBox::Style::FixedList), 4);
    dbCarteiraCodigo->addChoice(QStringLiteral("1 - Cobrança Simples"), QStringLiteral("1"));
    dbCarteiraCodigo->addChoice(QStringLiteral("2 - Cobrança Vinculada"), QStringLiteral("2"));
    dbCarteiraCodigo->addChoice(QStringLiteral("3 - Cobrança Caucionada"), QStringLiteral("3"));
    dbCarteiraCodigo->addChoice(QStringLiteral("4 - Cobrança Descontada"), QStringLiteral("4"));
    dbCarteiraCodigo->addChoice(QStringLiteral("5 - Cobrança Vendor"), QStringLiteral("5"));

    FieldRow r4 = nextRow();
    dbEspecie = r4.add(QStringLiteral("Espécie"), edit("BCVCONVENIOESPECIE", "dbEspecie"), 2);
    dbPadraoCNAB = r4.add(QStringLiteral("Padrão CNAB"),
                          list("BCVCONVENIOPADRAOCNAB", "dbPadraoCNAB",
                               {QStringLiteral("240"), QStringLiteral("400")}),
                          2);
    r4.addSpace(2);

    FieldRow r5 = nextRow();
    dbReiniciaRemessaDiario =
        r5.addCaptioned(check("BCVCONVENIOREINICIARDIARIA", "dbReiniciaRemessaDiario",
                              QStringLiteral("Reinicia Remessa Diariamente")),
                        3);
    dbNumeroRemessa =
        r5.add(QStringLiteral("Número da Remessa"),
               edit("BCVCONVENIONUMEROREMESSA", "dbNumeroRemessa", false, Content::Digits), 3);

    FieldRow r6 = nextRow();
    dbDensidade = r6.add(QStringLiteral("Densidade"),
                         list("BCVCONVENIODENSIDAREMESSA", "dbDensidade",
                              {QStringLiteral("1600"), QStringLiteral("6250")}),
                         3);
    dbRegistroInstantaneo = r6.addCaptioned(check("BCVCONVENIOREGINSTA", "dbRegistroInstantaneo",
                                                  QStringLiteral("Transmissão Instantânea")),
                                            3);

    FieldRow r7 = nextRow();
    dbApiID = r7.add(QStringLiteral("API ID"),
                     edit("BCVCONVENIOAPIID", "dbApiID", false, Content::Code), 1);
    dbApiKey = r7.add(QStringLiteral("API Key"),
                      edit("BCVCONVENIOAPIKEY", "dbApiKey", false, Content::Code), 1);
    // A credential: shown only while its button is held down (by the mouse
    // or the space bar).
    btnMostrarSecret = new QToolButton(grDados);
    btnMostrarSecret->setObjectName(QStringLiteral("btnMostrarSecret"));
    btnMostrarSecret->setText(QStringLiteral("Mostrar"));
    btnMostrarSecret->setAccessibleName(QStringLiteral("Mostrar API Secret"));
    btnMostrarSecret->setAccessibleDescription(
        QStringLiteral("Mostra o API Secret enquanto o botão estiver pressionado"));
    btnMostrarSecret->setFocusPolicy(Qt::StrongFocus);
    dbApiSecret = r7.addWithButton(
        QStringLiteral("API Secret"),
        edit("BCVCONVENIOAPISECRET", "dbApiSecret", false, Content::Code), btnMostrarSecret, 1);
    dbApiSecret->setEchoMode(QLineEdit::Password);
    connect(btnMostrarSecret, &QToolButton::pressed, this,
            [this] { dbApiSecret->setEchoMode(QLineEdit::Normal); });
    connect(btnMostrarSecret, &QToolButton::released, this,
            [this] { dbApiSecret->setEchoMode(QLineEdit::Password); });

    FieldRow r8 = nextRow();
    dbEstacao = r8.add(QStringLiteral("Estação"), edit("BCVCONVENIOESTACAO", "dbEstacao"), 3);
    dbNossoNumeroPelaAgencia =
        r8.addCaptioned(check("BCVCONVENIONOSSONUMEROBANCO", "dbNossoNumeroPelaAgencia",
                              QStringLiteral("Controle do Nosso Número pela Agência")),
                        3);

    FieldRow r9 = nextRow();
    dbTipoWebService =
        r9.add(QStringLiteral("Tipo Web Service"),
               list("BCVCONVENIOTIPOWEBSERVICE", "dbTipoWebService",
                    {QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v2.2"),
                     QStringLiteral("v3"), QStringLiteral("NORMAL"), QStringLiteral("SHOP FACIL")}),
               2);
    dbConsultaWS = r9.addCaptioned(
        check("BCVCONVENIOCONSULTAWS", "dbConsultaWS", QStringLiteral("Consulta WS")), 1);
    dbNumeroContrato =
        r9.add(QStringLiteral("Número Contrato"),
               edit("BCVCONVENIONUMEROCONTRATO", "dbNumeroContrato", false, Content::Digits), 3);

    FieldRow r10 = nextRow();
    dbDataCriado = r10.add(QStringLiteral("Data Criado"),
                           edit("BCVCONVENIODATACRIADO", "dbDataCriado", true, Content::Digits), 1);
    dbDataAtualizado =
        r10.add(QStringLiteral("Data Atualizado"),
                edit("BCVCONVENIODATAATUALIZADO", "dbDataAtualizado", true, Content::Digits), 1);

    connect(dbPadraoCNAB, &DBComboBox::valueEdited, this,
            [this] { guarded([this] { dbPadraoCNABChange(); }); });

    finish(680, {dbContaID,
                 dbConvenioNum,
                 dbConvenioDescr,
                 dbCarteira,
                 dbCarteiraCodigo,
                 dbEspecie,
                 dbPadraoCNAB,
                 dbReiniciaRemessaDiario,
                 dbNumeroRemessa,
                 dbDensidade,
                 dbRegistroInstantaneo,
                 dbApiID,
                 dbApiKey,
                 dbApiSecret,
                 btnMostrarSecret,
                 dbEstacao,
                 dbNossoNumeroPelaAgencia,
                 dbTipoWebService,
                 dbConsultaWS,
                 dbNumeroContrato,
                 dbDataCriado,
                 dbDataAtualizado});
}

void TfrmConvenioDados::FormShow()
{
    btnGravar->setEnabled(grDados->isEnabled());
    if (grDados->isEnabled())
        dbConvenioNum->setFocus(Qt::OtherFocusReason);
}

void TfrmConvenioDados::dbPadraoCNABChange()
{
    // CNAB 240 files carry a wallet and a contract number; any other
    // standard, or one still being typed, carries neither.
    const bool cnab240 = dbPadraoCNAB->currentText() == QStringLiteral("240");
    dbCarteira->setEnabled(cnab240);
    dm->qrBoletoConvenioBCVCONVENIOCARTEIRA->SetAsString(cnab240 ? QStringLiteral("1") : QString());
    dbNumeroContrato->setEnabled(cnab240);
    dm->qrBoletoConvenioBCVCONVENIONUMEROCONTRATO->SetAsString(QString());
}
