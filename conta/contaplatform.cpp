#include "conta/contaplatform.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/untDM.h"
#include "platform/operation.h"

namespace {

// The checks both operations make, in this order.
void checkConta(Tdm& dm, UserNotices& notices)
{
    if (dm.qrBoletoConta->RecordCount() == 0)
        stopWithNotice(notices, QStringLiteral("Selecione uma Conta para Registrar na API."));
    if (dm.qrBoletoContaBCOCONTACODBENEFICIARIO->AsString().isEmpty())
        stopWithNotice(notices,
                       QStringLiteral("Código da Conta do Beneficiário é campo obrigatório."));
}

std::vector<RequestMember> requestMembers(Tdm& dm)
{
    const auto text = [](Field* f) { return RequestValue(f->AsString()); };
    const QString empresa = dm.qrBoletoContaBCOCONTACODIGOEMPRESA->AsString();
    return {
        {QStringLiteral("ContaCodigoBanco"), text(dm.qrBoletoContaBCOCONTACODIGOBANCO)},
        {QStringLiteral("ContaAgencia"), text(dm.qrBoletoContaBCOCONTAAGENCIA)},
        {QStringLiteral("ContaAgenciaDV"), text(dm.qrBoletoContaBCOCONTAAGENCIADV)},
        {QStringLiteral("ContaNumero"), text(dm.qrBoletoContaBCOCONTANUMERO)},
        {QStringLiteral("ContaNumeroDV"), text(dm.qrBoletoContaBCOCONTANUMERODV)},
        {QStringLiteral("ContaTipo"), text(dm.qrBoletoContaBCOCONTATIPO)},
        {QStringLiteral("ContaCodigoBeneficiario"), text(dm.qrBoletoContaBCOCONTACODBENEFICIARIO)},
        {QStringLiteral("ContaCodigoEmpresa"),
         RequestValue(empresa.isEmpty() ? QStringLiteral("") : empresa)},
        // The platform's validation and updated printing stay off whatever
        // the account's flags say.
        {QStringLiteral("ContaValidacaoAtiva"), RequestValue(false)},
        {QStringLiteral("ContaImpressaoAtualizada"), RequestValue(false)},
    };
}

void sendConta(Tdm& dm, UserNotices& notices, PlatformOperation& op)
{
    op.recordName = QStringLiteral("Conta");
    op.table = QStringLiteral("BoletoConta");
    op.checks = [&] { checkConta(dm, notices); };
    op.requestMembers = requestMembers(dm);
    op.record = dm.qrBoletoConta;
    // The account itself: its beneficiary, bank, agency and number.
    op.locator = {dm.qrBoletoContaBCOCONTAID, dm.qrBoletoContaBCECNPJ,
                  dm.qrBoletoContaBCOCONTACODIGOBANCO, dm.qrBoletoContaBCOCONTAAGENCIA,
                  dm.qrBoletoContaBCOCONTANUMERO};
    op.requestBeneficiary = [&dm] { return dm.qrBoletoContaBCECNPJ->AsString(); };
    runPlatformOperation(dm, notices, op);
}

} // namespace

void registerConta(Tdm& dm, UserNotices& notices)
{
    // An account that has an identifier already is sent again: the
    // platform's answer replaces it.
    PlatformOperation op;
    op.name = QStringLiteral("Registrar Conta");
    op.method = QStringLiteral("POST");
    op.url = dm.platform.url + PlatformPath::contas();
    op.replyMembers = replyFields(*dm.qrBoletoConta, contaReplyColumns(PlatformAction::Register));
    op.successText = QStringLiteral("Conta Cadastrada com Sucesso.\rID: ");
    sendConta(dm, notices, op);
}

void updateConta(Tdm& dm, UserNotices& notices)
{
    // The identifier as stored, not encoded; without one the request goes
    // to the resource itself, and the platform answers.
    PlatformOperation op;
    op.name = QStringLiteral("Atualizar Conta");
    op.method = QStringLiteral("PUT");
    op.url = dm.platform.url + PlatformPath::contas() + dm.qrBoletoContaBCOCONTAID->AsString();
    op.replyMembers = replyFields(*dm.qrBoletoConta, contaReplyColumns(PlatformAction::Update));
    op.successText = QStringLiteral("Conta Alterada com Sucesso.\rID: ");
    sendConta(dm, notices, op);
}

std::vector<ReplyColumn> contaReplyColumns(PlatformAction action)
{
    std::vector<ReplyColumn> columns = {{"criado", "BCODATACRIADO"},
                                        {"atualizado", "BCODATAATUALIZADO"}};
    if (action == PlatformAction::Register)
        columns.insert(columns.begin(), {"id", "BCOCONTAID"});
    return columns;
}
