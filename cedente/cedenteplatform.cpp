#include "cedente/cedenteplatform.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/untDM.h"
#include "platform/operation.h"

namespace {

// The checks both operations make, in this order; only the first failing
// one is shown.
void checkCnpjAndAddress(Tdm& dm, UserNotices& notices)
{
    if (dm.qrBoletoCedenteBCECNPJ->AsString().size() < 14)
        stopWithNotice(notices, QStringLiteral("CNPJ Inválido, por favor verifique."));
    if (dm.qrBoletoCedenteBCELOGRADOURO->AsString().isEmpty())
        stopWithNotice(notices,
                       QStringLiteral("O campo Logradouro é Obrigatório, preencha corretamente."));
    if (dm.qrBoletoCedenteBCECEP->AsString().isEmpty())
        stopWithNotice(notices,
                       QStringLiteral("O campo CEP é Obrigatório, preencha corretamente."));
    if (dm.qrBoletoCedenteBCECODIBGECIDADE->AsString().isEmpty())
        stopWithNotice(
            notices,
            QStringLiteral("O campo Código IBGE da Cidade é Obrigatório, preencha corretamente."));
}

std::vector<RequestMember> requestMembers(Tdm& dm)
{
    const auto text = [](Field* f) { return RequestValue(f->AsString()); };
    return {
        {QStringLiteral("CedenteRazaoSocial"), text(dm.qrBoletoCedenteBCERAZAO)},
        {QStringLiteral("CedenteCPFCNPJ"), text(dm.qrBoletoCedenteBCECNPJ)},
        {QStringLiteral("CedenteNomeFantasia"), text(dm.qrBoletoCedenteBCEFANTASIA)},
        {QStringLiteral("CedenteEnderecoLogradouro"), text(dm.qrBoletoCedenteBCELOGRADOURO)},
        {QStringLiteral("CedenteEnderecoNumero"), text(dm.qrBoletoCedenteBCENUMERO)},
        {QStringLiteral("CedenteEnderecoComplemento"), text(dm.qrBoletoCedenteBCECOMPLEMENTO)},
        {QStringLiteral("CedenteEnderecoBairro"), text(dm.qrBoletoCedenteBCEBAIRRO)},
        {QStringLiteral("CedenteEnderecoCEP"), text(dm.qrBoletoCedenteBCECEP)},
        {QStringLiteral("CedenteEnderecoCidadeIBGE"), text(dm.qrBoletoCedenteBCECODIBGECIDADE)},
        {QStringLiteral("CedenteTelefone"), text(dm.qrBoletoCedenteBCETELEFONE)},
        {QStringLiteral("CedenteEmail"), text(dm.qrBoletoCedenteBCEEMAIL)},
    };
}

// The members of "_dados" both operations store, after "id".
std::vector<std::pair<const char*, Field*>> replyMembers(Tdm& dm)
{
    return {
        {"criado", dm.qrBoletoCedenteBCEDATACRIADO},
        {"atualizado", dm.qrBoletoCedenteBCEDATAATUALIZADO},
        {"token_cedente", dm.qrBoletoCedenteBCETOKEN},
        {"token_esales", dm.qrBoletoCedenteBCETOKENESALES},
        {"situacao", dm.qrBoletoCedenteBCESITUACAO},
        {"id_software_house", dm.qrBoletoCedenteBCECODSOFTWAREHOUSE},
        {"config_email", dm.qrBoletoCedenteBCECONFIGEMAIL},
        {"config_notificacao", dm.qrBoletoCedenteBCECONFIGNOTIFICACAO},
        {"motivo_inativacao", dm.qrBoletoCedenteBCEMOTIVOINATIVACAO},
        {"data_ativacao", dm.qrBoletoCedenteBCEDATAATIVACAO},
        {"data_inativacao", dm.qrBoletoCedenteBCEDATAINATIVACAO},
        {"certificado", dm.qrBoletoCedenteBCECERTIFICADO},
        {"dtvencimentocertificado", dm.qrBoletoCedenteBCEVENCIMENTOCERTIFICADO},
    };
}

// What both operations share: the record, its members, the reply's.
PlatformOperation cedenteOperation(Tdm& dm, const QString& name)
{
    PlatformOperation op;
    op.name = name;
    op.recordName = QStringLiteral("Cedente");
    op.table = QStringLiteral("BoletoCedente");
    op.record = dm.qrBoletoCedente;
    op.locator = {dm.qrBoletoCedenteBCECNPJ};
    op.requestMembers = requestMembers(dm);
    op.replyMembers = replyMembers(dm);
    return op;
}

} // namespace

void registerCedente(Tdm& dm, UserNotices& notices)
{
    PlatformOperation op = cedenteOperation(dm, QStringLiteral("Registrar Cedente"));
    op.checks = [&] {
        // Any character, a blank too, means the platform already has it.
        if (!dm.qrBoletoCedenteBCEIDCEDENTE->AsString().isEmpty())
            stopWithNotice(notices, QStringLiteral("Empresa já cadastrada como Cedente na API."));
        checkCnpjAndAddress(dm, notices);
    };
    op.method = QStringLiteral("POST");
    op.url = dm.platform.url + PlatformPath::cedentes();
    op.replyMembers.insert(op.replyMembers.begin(), {"id", dm.qrBoletoCedenteBCEIDCEDENTE});
    op.successText = QStringLiteral("Empresa Cadastrada com Sucesso.\rID: ");
    runPlatformOperation(dm, notices, op);
}

void updateCedente(Tdm& dm, UserNotices& notices)
{
    PlatformOperation op = cedenteOperation(dm, QStringLiteral("Atualizar Cedente"));
    op.checks = [&] { checkCnpjAndAddress(dm, notices); };
    op.method = QStringLiteral("PUT");
    op.url =
        dm.platform.url + PlatformPath::cedentes() + dm.qrBoletoCedenteBCEIDCEDENTE->AsString();
    op.successText = QStringLiteral("Empresa Alterada com Sucesso.\rID: ");
    runPlatformOperation(dm, notices, op);
}
