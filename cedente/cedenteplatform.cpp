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

// What both operations share: the record, its members, the reply's.
PlatformOperation cedenteOperation(Tdm& dm, const QString& name, PlatformAction action)
{
    PlatformOperation op;
    op.name = name;
    op.recordName = QStringLiteral("Cedente");
    op.table = QStringLiteral("BoletoCedente");
    op.record = dm.qrBoletoCedente;
    op.locator = {dm.qrBoletoCedenteBCECNPJ};
    op.requestMembers = requestMembers(dm);
    op.replyMembers = replyFields(*dm.qrBoletoCedente, cedenteReplyColumns(action));
    return op;
}

} // namespace

void registerCedente(Tdm& dm, UserNotices& notices)
{
    PlatformOperation op =
        cedenteOperation(dm, QStringLiteral("Registrar Cedente"), PlatformAction::Register);
    op.checks = [&] {
        // Any character, a blank too, means the platform already has it.
        if (!dm.qrBoletoCedenteBCEIDCEDENTE->AsString().isEmpty())
            stopWithNotice(notices, QStringLiteral("Empresa já cadastrada como Cedente na API."));
        checkCnpjAndAddress(dm, notices);
    };
    op.method = QStringLiteral("POST");
    op.url = dm.platform.url + PlatformPath::cedentes();
    op.successText = QStringLiteral("Empresa Cadastrada com Sucesso.\rID: ");
    runPlatformOperation(dm, notices, op);
}

void updateCedente(Tdm& dm, UserNotices& notices)
{
    PlatformOperation op =
        cedenteOperation(dm, QStringLiteral("Atualizar Cedente"), PlatformAction::Update);
    op.checks = [&] { checkCnpjAndAddress(dm, notices); };
    op.method = QStringLiteral("PUT");
    op.url =
        dm.platform.url + PlatformPath::cedentes() + dm.qrBoletoCedenteBCEIDCEDENTE->AsString();
    op.successText = QStringLiteral("Empresa Alterada com Sucesso.\rID: ");
    runPlatformOperation(dm, notices, op);
}

std::vector<ReplyColumn> cedenteReplyColumns(PlatformAction action)
{
    std::vector<ReplyColumn> columns = {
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
    if (action == PlatformAction::Register)
        columns.insert(columns.begin(), {"id", "BCEIDCEDENTE"});
    return columns;
}
