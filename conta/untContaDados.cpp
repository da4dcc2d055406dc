#include "conta/untContaDados.h"

#include "checks/fieldchecks.h"
#include "controls/dbcheckbox.h"
#include "controls/dbcombobox.h"
#include "controls/dbedit.h"
#include "controls/dblookup.h"
#include "controls/dialogs.h"
#include "controls/guard.h"
#include "controls/windowparts.h"
#include "data/errors.h"
#include "data/untDM.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TfrmContaDados> frmContaDados;

using WindowParts::Content;
using WindowParts::FieldRow;

TfrmContaDados::TfrmContaDados(QWidget* parent)
    : DataWindow(parent, QStringLiteral("frmContaDados"), QStringLiteral("Dados do Cedente"),
                 dm->dsBoletoConta)
{
    setAttribute(Qt::WA_DeleteOnClose);

    FieldRow r1 = nextRow();
    dbCodigo = r1.add(QStringLiteral("Código"), keyText("BCOCODIGO"), 1);
    dbCedente =
        r1.add(QStringLiteral("Cedente"),
               new DBLookupComboBox(dataSource(), QStringLiteral("BCECNPJ"), dm->dsBoletoCedente,
                                    QStringLiteral("BCECNPJ"), QStringLiteral("BCERAZAO"), grDados),
               5);
    dbCedente->setObjectName(QStringLiteral("dbCedente"));
    // Long legal names must not widen the window.
    dbCedente->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dbCedente->setMinimumContentsLength(20);
    dbIDCedente =
        r1.add(QStringLiteral("ID Cedente"), edit("BCEIDCEDENTE", "dbIDCedente", true), 2);

    FieldRow r2 = nextRow();
    DBEdit* banco = edit("BCOCONTACODIGOBANCO", "dbCodBanco", false, Content::Digits);
    addPicker(
        banco,
        [](const QString& typed) {
            QStringList labels;
            for (const ReferenceData::Bank& b : ReferenceData::findBanks(typed, 20))
                labels << b.label();
            return labels;
        },
        [](const QString& label) { return label.section(u' ', 0, 0); }); // "001 - Banco…"
    dbCodBanco = r2.addWithButton(QStringLiteral("Código Banco"), banco,
                                  hintFor(banco, checkBankCode,
                                          [](const QString& code) {
                                              const auto b = ReferenceData::bank(code.trimmed());
                                              return b ? b->name : QString();
                                          }),
                                  6);
    dbAgencia = r2.add(QStringLiteral("Agência"),
                       edit("BCOCONTAAGENCIA", "dbAgencia", false, Content::Digits), 1);
    dbAgenciaDV = r2.add(QStringLiteral("Agência DV"),
                         edit("BCOCONTAAGENCIADV", "dbAgenciaDV", false, Content::Code), 1);

    FieldRow r3 = nextRow();
    dbNumConta = r3.add(QStringLiteral("Número Conta"),
                        edit("BCOCONTANUMERO", "dbNumConta", false, Content::Digits), 3);
    dbNumContaDV = r3.add(QStringLiteral("Número Conta DV"),
                          edit("BCOCONTANUMERODV", "dbNumContaDV", false, Content::Code), 1);
    dbContaAtiva = r3.addCaptioned(
        checkBox("BCOCONTAATIVA", "dbContaAtiva", QStringLiteral("Conta Ativa")), 2);

    FieldRow r4 = nextRow();
    dbTipo = r4.add(QStringLiteral("Tipo Conta"),
                    comboBox("BCOCONTATIPO", "dbTipo", DBComboBox::Style::Editable), 2);
    dbTipo->setChoices({QStringLiteral("CORRENTE"), QStringLiteral("POUPANCA")});
    dbCodBeneficiario =
        r4.add(QStringLiteral("Código do Beneficiário"),
               edit("BCOCONTACODBENEFICIARIO", "dbCodBeneficiario", false, Content::Digits), 2);
    r4.addSpace(2);

    FieldRow r5 = nextRow();
    dbCedenteCNPJ = r5.add(QStringLiteral("CNPJ Cedente"),
                           edit("BCECNPJ", "dbCedenteCNPJ", true, Content::Code), 2);
    r5.addSpace(4);

    FieldRow r6 = nextRow();
    dbContaID = r6.add(QStringLiteral("ID Conta"), edit("BCOCONTAID", "dbContaID", true), 1);
    dbStatus = r6.add(QStringLiteral("Status"), edit("BCOSTATUS", "dbStatus", true), 1);

    FieldRow r7 = nextRow();
    dbDataCriado = r7.add(QStringLiteral("Data Criado"),
                          edit("BCODATACRIADO", "dbDataCriado", true, Content::Digits), 1);
    dbDataAtualizado =
        r7.add(QStringLiteral("Data Atualizado"),
               edit("BCODATAATUALIZADO", "dbDataAtualizado", true, Content::Digits), 1);

    connect(dbCedente, &DBLookupComboBox::exited, this, guard([this] { dbCedenteExit(); }));

    finish(720, {dbCedente, dbIDCedente, dbCodBanco, dbAgencia, dbAgenciaDV, dbNumConta,
                 dbNumContaDV, dbContaAtiva, dbTipo, dbCodBeneficiario, dbContaID, dbStatus,
                 dbDataCriado, dbDataAtualizado, dbCedenteCNPJ});
}

void TfrmContaDados::FormShow()
{
    btnGravar->setEnabled(grDados->isEnabled());
    if (grDados->isEnabled())
        dbCedente->setFocus(Qt::OtherFocusReason);
}

void TfrmContaDados::dbCedenteExit()
{
    // No beneficiary chosen yet (a new account): nothing to look up, and
    // the identifier stays as it is.
    const QString cnpj = dbCedente->keyValue();
    if (cnpj.isEmpty())
        return;
    RecordSet* aux = dm->qrAux;
    aux->Close();
    // Of several beneficiaries with the CNPJ, the one the selector shows.
    aux->SetSQL(QStringLiteral("select bceIDCedente from BoletoCedente where bceCNPJ = :xCNPJ "
                               "order by bceCodigo"));
    aux->ParamByName(QStringLiteral("xCNPJ")).SetAsString(cnpj);
    aux->Open();
    const QString id = aux->RecordCount() > 0 ? aux->Fields(0).AsString() : QString();
    aux->Close();
    dm->qrBoletoContaBCEIDCEDENTE->SetAsString(id);
}

void TfrmContaDados::btnGravarClick()
{
    // Characters are counted, blanks too; nothing asks for digits.
    if (dm->qrBoletoContaBCOCONTACODIGOBANCO->AsString().size() < 3)
        stopWithNotice(dialogs(),
                       QStringLiteral("O Número do Banco deve ter pelo menos 3 digitos."));
    if (dm->qrBoletoContaBCOCONTAAGENCIA->AsString().size() < 4)
        stopWithNotice(dialogs(),
                       QStringLiteral("O Número do Agência deve ter pelo menos 4 digitos."));
    if (dm->qrBoletoContaBCOCONTANUMERO->AsString().size() < 3)
        stopWithNotice(
            dialogs(),
            QStringLiteral("Número da Conta do Cedente é de Preenchimento Obrigatório."));
    if (dm->qrBoletoContaBCOCONTACODBENEFICIARIO->AsString().isEmpty())
        stopWithNotice(dialogs(),
                       QStringLiteral("Código do Beneficiário é de Preenchimento Obrigatório."));
    DataWindow::btnGravarClick();
}
