#include "reliability/nothinglost.h"

#include "cedente/cedenteplatform.h"
#include "conta/contaplatform.h"
#include "convenio/convenioplatform.h"

const std::vector<LostOperation>& lostOperations()
{
    static const std::vector<std::pair<const char*, const char*>> cedente = {
        {"criado", "BCEDATACRIADO"},
        {"atualizado", "BCEDATAATUALIZADO"},
        {"token_cedente", "BCETOKEN"},
        {"token_esales", "BCETOKENESALES"},
        {"situacao", "BCESITUACAO"},
        {"id_software_house", "BCECODSOFTWAREHOUSE"},
        {"config_email", "BCECONFIGEMAIL"},
        {"config_notificacao", "BCECONFIGNOTIFICACAO"},
        {"motivo_inativacao", "BCEMOTIVOINATIVACAO"},
        {"data_ativacao", "BCEDATAATIVACAO"},
        {"data_inativacao", "BCEDATAINATIVACAO"},
        {"certificado", "BCECERTIFICADO"},
        {"dtvencimentocertificado", "BCEVENCIMENTOCERTIFICADO"},
    };
    auto registered = cedente;
    registered.insert(registered.begin(), {"id", "BCEIDCEDENTE"});
    static const std::vector<LostOperation> operations = {
        {"register beneficiary", "BoletoCedente", "BCECODIGO", 2, "POST", "/api/v1/cedentes/",
         registerCedente, "Empresa Cadastrada com Sucesso.\rID: 2", registered},
        {"update beneficiary", "BoletoCedente", "BCECODIGO", 1, "PUT", "/api/v1/cedentes/",
         updateCedente, "Empresa Alterada com Sucesso.\rID: 1", cedente},
        {"register account",
         "BoletoConta",
         "BCOCODIGO",
         2,
         "POST",
         "/api/v1/cedentes/contas/",
         registerConta,
         "Conta Cadastrada com Sucesso.\rID: 2",
         {{"id", "BCOCONTAID"}, {"criado", "BCODATACRIADO"}, {"atualizado", "BCODATAATUALIZADO"}}},
        {"update account",
         "BoletoConta",
         "BCOCODIGO",
         1,
         "PUT",
         "/api/v1/cedentes/contas/",
         updateConta,
         "Conta Alterada com Sucesso.\rID: 1",
         {{"criado", "BCODATACRIADO"}, {"atualizado", "BCODATAATUALIZADO"}}},
        {"register agreement",
         "BoletoConvenio",
         "BCVCODIGO",
         1,
         "POST",
         "/api/v1/cedentes/contas/convenios/",
         registerConvenio,
         "Convênio Cadastrado com Sucesso.\rID: 2",
         {{"numero_remessa", "BCVCONVENIONUMERO"},
          {"criado", "BCVCONVENIODATACRIADO"},
          {"atualizado", "BCVCONVENIODATAATUALIZADO"}}},
        {"update agreement",
         "BoletoConvenio",
         "BCVCODIGO",
         2,
         "PUT",
         "/api/v1/cedentes/contas/convenios/",
         updateConvenio,
         "Convênio Alterado com Sucesso.\rID: 1",
         {{"criado", "BCVCONVENIODATACRIADO"}, {"atualizado", "BCVCONVENIODATAATUALIZADO"}}},
    };
    return operations;
}

void openRecord(Tdm& dm, const LostOperation& op)
{
    const QString table = QString::fromLatin1(op.table);
    RecordSet* set = nullptr;
    for (const auto& [name, owned] : dm.ownedTables())
        if (name == table)
            set = owned;
    dm.qrBoletoCedente->Close();
    dm.qrBoletoCedente->Open();
    dm.qrBoletoConta->Close();
    dm.qrBoletoConta->Open();
    if (set == dm.qrBoletoConvenio) {
        dm.qrBoletoConvenio->Close();
        dm.qrBoletoConvenio->ParamByName(QStringLiteral("xContaID"))
            .SetAsString(QStringLiteral("1"));
        dm.qrBoletoConvenio->Open();
    }
    set->Locate(QString::fromLatin1(op.keyColumn), QString::number(op.key));
}
