#include "cedente/untCedenteDados.h"

#include "checks/fieldchecks.h"
#include "controls/dbedit.h"
#include "controls/windowparts.h"
#include "data/untDM.h"

#include <QGroupBox>
#include <QPushButton>

#include <algorithm>

TfrmCedenteDados* frmCedenteDados = nullptr;

namespace {

QStringList municipalityOffers(const QString& typed)
{
    QStringList labels;
    // A name is typed; a code is checked, not offered.
    if (std::any_of(typed.begin(), typed.end(), [](QChar c) { return c.isLetter(); }))
        for (const ReferenceData::Municipality& m : ReferenceData::findMunicipalities(typed, 20))
            labels << m.label();
    return labels;
}

// "São Paulo - SP (3550308)" → "3550308".
QString codeInParentheses(const QString& label)
{
    const qsizetype open = label.lastIndexOf(u'(');
    return open < 0 ? label : label.mid(open + 1).chopped(1);
}

// "São Paulo - SP" beside a known code.
QString municipalityName(const QString& code)
{
    const auto m = ReferenceData::municipality(code.trimmed());
    return m ? m->name + QStringLiteral(" - ") + m->state : QString();
}

} // namespace

using WindowParts::Content;
using WindowParts::FieldRow;

TfrmCedenteDados::TfrmCedenteDados(QWidget* parent)
    : DataWindow(parent, QStringLiteral("frmCedenteDados"), QStringLiteral("Dados do Cedente"),
                 dm->dsBoletoCedente)
{
    FieldRow r1 = nextRow();
    dbCodigo = r1.add(QStringLiteral("Código"), keyText("BCECODIGO"), 1);
    DBEdit* cnpj = edit("BCECNPJ", "dbCNPJ", false, Content::Code);
    dbCNPJ = r1.addWithButton(QStringLiteral("CNPJ"), cnpj, hintFor(cnpj, checkCnpj), 2);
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
    dbBairro = r6.add(QStringLiteral("Bairro"), edit("BCEBAIRRO", "dbBairro"), 3);
    DBEdit* cep = edit("BCECEP", "dbCEP", false, Content::Digits);
    dbCEP = r6.addWithButton(QStringLiteral("CEP"), cep, hintFor(cep, checkCep), 1);
    DBEdit* ibge = edit("BCECODIBGECIDADE", "dbCodIBGECidade", false, Content::Digits);
    addPicker(ibge, municipalityOffers, codeInParentheses);
    dbCodIBGECidade = r6.addWithButton(QStringLiteral("Cód. IBGE Cidade"), ibge,
                                       hintFor(ibge, checkIbgeCode, municipalityName), 3);

    FieldRow r7 = nextRow();
    DBEdit* telefone = edit("BCETELEFONE", "dbTelefone", false, Content::Digits);
    dbTelefone =
        r7.addWithButton(QStringLiteral("Telefone"), telefone, hintFor(telefone, checkTelephone), 1,
                         QStringLiteral("(Somente Números)"));
    DBEdit* email = edit("BCEEMAIL", "dbEmail");
    dbEmail = r7.addWithButton(QStringLiteral("e-mail"), email, hintFor(email, checkEmail), 3);

    FieldRow r8 = nextRow();
    dbDataCriado = r8.add(QStringLiteral("Data Criado"),
                          edit("BCEDATACRIADO", "dbDataCriado", true, Content::Digits), 1);
    dbDataAtualizado =
        r8.add(QStringLiteral("Data Atualizado"),
               edit("BCEDATAATUALIZADO", "dbDataAtualizado", true, Content::Digits), 1);

    FieldRow r9 = nextRow();
    dbTOKEN = r9.add(QStringLiteral("TOKEN"), edit("BCETOKEN", "dbTOKEN", true, Content::Code), 1);
    dbTOKENeSales = r9.add(QStringLiteral("TOKEN eSales"),
                           edit("BCETOKENESALES", "dbTOKENeSales", true, Content::Code), 1);

    dbConfigEmail = nextRow().add(QStringLiteral("Config e-mail"),
                                  edit("BCECONFIGEMAIL", "dbConfigEmail", true), 1);
    dbConfigNotificacao =
        nextRow().add(QStringLiteral("Config Notificação"),
                      edit("BCECONFIGNOTIFICACAO", "dbConfigNotificacao", true), 1);
    dbMotivoInativacao = nextRow().add(QStringLiteral("Motivo Inativação"),
                                       edit("BCEMOTIVOINATIVACAO", "dbMotivoInativacao", true), 1);

    FieldRow r13 = nextRow();
    dbDataAtivacao = r13.add(QStringLiteral("Data Ativação"),
                             edit("BCEDATAATIVACAO", "dbDataAtivacao", true, Content::Digits), 1);
    dbDataInativacao =
        r13.add(QStringLiteral("Data Inativação"),
                edit("BCEDATAINATIVACAO", "dbDataInativacao", true, Content::Digits), 1);
    dbVencimentoCertificado = r13.add(
        QStringLiteral("Vencimento Certificado"),
        edit("BCEVENCIMENTOCERTIFICADO", "dbVencimentoCertificado", true, Content::Digits), 1);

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
