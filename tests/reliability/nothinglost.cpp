#include "reliability/nothinglost.h"

#include "cedente/cedenteplatform.h"
#include "conta/contaplatform.h"
#include "convenio/convenioplatform.h"

const std::vector<LostOperation>& lostOperations()
{
    using enum PlatformAction;
    static const std::vector<LostOperation> operations = {
        {"register beneficiary", "BoletoCedente", "BCECODIGO", 2, "POST", "/api/v1/cedentes/",
         registerCedente, "Empresa Cadastrada com Sucesso.\rID: 2", cedenteReplyColumns(Register)},
        {"update beneficiary", "BoletoCedente", "BCECODIGO", 1, "PUT", "/api/v1/cedentes/",
         updateCedente, "Empresa Alterada com Sucesso.\rID: 1", cedenteReplyColumns(Update)},
        {"register account", "BoletoConta", "BCOCODIGO", 2, "POST", "/api/v1/cedentes/contas/",
         registerConta, "Conta Cadastrada com Sucesso.\rID: 2", contaReplyColumns(Register)},
        {"update account", "BoletoConta", "BCOCODIGO", 1, "PUT", "/api/v1/cedentes/contas/",
         updateConta, "Conta Alterada com Sucesso.\rID: 1", contaReplyColumns(Update)},
        {"register agreement", "BoletoConvenio", "BCVCODIGO", 1, "POST",
         "/api/v1/cedentes/contas/convenios/", registerConvenio,
         "Convênio Cadastrado com Sucesso.\rID: 2", convenioReplyColumns(Register)},
        {"update agreement", "BoletoConvenio", "BCVCODIGO", 2, "PUT",
         "/api/v1/cedentes/contas/convenios/", updateConvenio,
         "Convênio Alterado com Sucesso.\rID: 1", convenioReplyColumns(Update)},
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
