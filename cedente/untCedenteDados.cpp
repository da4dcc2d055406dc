#include "cedente/untCedenteDados.h"

#include "controls/dbedit.h"
#include "controls/windowparts.h"
#include "data/untDM.h"

#include <QGroupBox>
#include <QPushButton>

TfrmCedenteDados* frmCedenteDados = nullptr;

using WindowParts::FieldRow;

TfrmCedenteDados::TfrmCedenteDados(QWidget* parent)
    : DataWindow(parent, QStringLiteral("frmCedenteDados"), QStringLiteral("Dados do Cedente"),
                 dm->dsBoletoCedente)
{
    FieldRow r1 = nextRow();
    dbCodigo = r1.add(QStringLiteral("Código"), keyText("BCECODIGO"), 1);
    dbCNPJ = r1.add(QStringLiteral("CNPJ"), edit("BCECNPJ", "dbCNPJ"), 2);
    DBEdit12 = r1.add(QStringLiteral("ID Cedente"), edit("BCEIDCEDENTE", "DBEdit12", true), 2);
    dbSituacao = r1.add(QStringLiteral("Situação"), edit("BCESITUACAO", "dbSituacao", true), 2);

    dbRazao = nextRow().add(QStringLiteral("Razão Social"), edit("BCERAZAO", "dbRazao"), 1);
    dbFantasia =
        nextRow().add(QStringLiteral("Nome Fantasia"), edit("BCEFANTASIA", "dbFantasia"), 1);
    dbLogradouro =
        nextRow().add(QStringLiteral("Logradouro"), edit("BCELOGRADOURO", "dbLogradouro"), 1);

    FieldRow r5 = nextRow();
    dbNumero = r5.add(QStringLiteral("Número"), edit("BCENUMERO", "dbNumero"), 1);
    dbComplemento =
        r5.add(QStringLiteral("Complemento"), edit("BCECOMPLEMENTO", "dbComplemento"), 4);

    FieldRow r6 = nextRow();
    dbBairro = r6.add(QStringLiteral("Bairro"), edit("BCEBAIRRO", "dbBairro"), 4);
    dbCEP = r6.add(QStringLiteral("CEP"), edit("BCECEP", "dbCEP"), 1);
    dbCodIBGECidade =
        r6.add(QStringLiteral("Cód. IBGE Cidade"), edit("BCECODIBGECIDADE", "dbCodIBGECidade"), 1);

    FieldRow r7 = nextRow();
    dbTelefone = r7.add(QStringLiteral("Telefone"), edit("BCETELEFONE", "dbTelefone"), 1,
                        QStringLiteral("(Somente Números)"));
    dbEmail = r7.add(QStringLiteral("e-mail"), edit("BCEEMAIL", "dbEmail"), 3);

    FieldRow r8 = nextRow();
    dbDataCriado =
        r8.add(QStringLiteral("Data Criado"), edit("BCEDATACRIADO", "dbDataCriado", true), 1);
    dbDataAtualizado = r8.add(QStringLiteral("Data Atualizado"),
                              edit("BCEDATAATUALIZADO", "dbDataAtualizado", true), 1);

    FieldRow r9 = nextRow();
    dbTOKEN = r9.add(QStringLiteral("TOKEN"), edit("BCETOKEN", "dbTOKEN", true), 1);
    dbTOKENeSales =
        r9.add(QStringLiteral("TOKEN eSales"), edit("BCETOKENESALES", "dbTOKENeSales", true), 1);

    dbConfigEmail = nextRow().add(QStringLiteral("Config e-mail"),
                                  edit("BCECONFIGEMAIL", "dbConfigEmail", true), 1);
    dbConfigNotificacao =
        nextRow().add(QStringLiteral("Config Notificação"),
                      edit("BCECONFIGNOTIFICACAO", "dbConfigNotificacao", true), 1);
    dbMotivoInativacao = nextRow().add(QStringLiteral("Motivo Inativação"),
                                       edit("BCEMOTIVOINATIVACAO", "dbMotivoInativacao", true), 1);

    FieldRow r13 = nextRow();
    dbDataAtivacao = r13.add(QStringLiteral("Data Ativação"),
                             edit("BCEDATAATIVACAO", "dbDataAtivacao", true), 1);
    dbDataInativacao = r13.add(QStringLiteral("Data Inativação"),
                               edit("BCEDATAINATIVACAO", "dbDataInativacao", true), 1);
    dbVencimentoCertificado =
        r13.add(QStringLiteral("Vencimento Certificado"),
                edit("BCEVENCIMENTOCERTIFICADO", "dbVencimentoCertificado", true), 1);

    dbCertificado =
        nextRow().add(QStringLiteral("Certificado"), edit("BCECERTIFICADO", "dbCertificado"), 1);

    finish(760, {dbRazao,
                 dbFantasia,
                 dbCNPJ,
                 dbLogradouro,
                 dbNumero,
                 dbComplemento,
                 dbBairro,
                 dbCEP,
                 dbCodIBGECidade,
                 dbTelefone,
                 dbEmail,
                 DBEdit12,
                 dbDataCriado,
                 dbDataAtualizado,
                 dbTOKEN,
                 dbTOKENeSales,
                 dbSituacao,
                 dbConfigEmail,
                 dbConfigNotificacao,
                 dbMotivoInativacao,
                 dbDataAtivacao,
                 dbDataInativacao,
                 dbCertificado,
                 dbVencimentoCertificado});
}

void TfrmCedenteDados::FormShow()
{
    btnGravar->setVisible(grDados->isEnabled());
    if (grDados->isEnabled())
        dbCNPJ->setFocus(Qt::OtherFocusReason);
}
