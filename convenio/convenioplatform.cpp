/*
 * Fills a PlatformOperation for the current agreement of qrBoletoConvenio and hands it to
 * runPlatformOperation. registerConvenio and updateConvenio set the name, checks, method, URL,
 * reply columns and success text. sendConvenio adds what both share: the record, its locator of
 * number and account fields, the request members read from the agreement, and a callback for the
 * beneficiary's CNPJ. agreementBeneficiaryCnpj reads the account from the current qrBoletoConta
 * row or else through the shared qrAux query, which it leaves closed.
 */
#include "convenio/convenioplatform.h"

#include "data/errors.h"
#include "data/notices.h"
#include "data/untDM.h"
#include "platform/operation.h"

namespace {

// Pairs each member name of the request with an agreement field, in this order; text members carry
// the field's string as it stands.
std::vector<RequestMember> requestMembers(Tdm& dm)
{
    const auto text = [](Field* f) { return RequestValue(f->AsString()); };
    // Only "1" is yes; "0", an empty flag or anything else is no.
    const auto flag = [](Field* f) { return RequestValue(f->AsString() == QStringLiteral("1")); };
    return {
        {QStringLiteral("ConvenioNumero"), text(dm.qrBoletoConvenioBCVCONVENIONUMERO)},
        {QStringLiteral("ConvenioDescricao"), text(dm.qrBoletoConvenioBCVCONVENIODESCRICAO)},
        {QStringLiteral("ConvenioCarteira"), text(dm.qrBoletoConvenioBCVCONVENIOCARTEIRA)},
        {QStringLiteral("carteira_codigo"), text(dm.qrBoletoConvenioBCVCONVENIOCARTEIRACODIGO)},
        {QStringLiteral("ConvenioEspecie"), text(dm.qrBoletoConvenioBCVCONVENIOESPECIE)},
        {QStringLiteral("ConvenioPadraoCNAB"), text(dm.qrBoletoConvenioBCVCONVENIOPADRAOCNAB)},
        {QStringLiteral("ConvenioReiniciarDiariamente"),
         flag(dm.qrBoletoConvenioBCVCONVENIOREINICIARDIARIA)},
        {QStringLiteral("ConvenioNumeroRemessa"),
         text(dm.qrBoletoConvenioBCVCONVENIONUMEROREMESSA)},
        {QStringLiteral("Conta"), text(dm.qrBoletoConvenioBCOCONTAID)},
        {QStringLiteral("ConvenioDensidaDeRemessa"),
         text(dm.qrBoletoConvenioBCVCONVENIODENSIDAREMESSA)},
        {QStringLiteral("ConvenioRegistroInstantaneo"),
         flag(dm.qrBoletoConvenioBCVCONVENIOREGINSTA)},
        {QStringLiteral("ConvenioApiId"), text(dm.qrBoletoConvenioBCVCONVENIOAPIID)},
        {QStringLiteral("ConvenioApiKey"), text(dm.qrBoletoConvenioBCVCONVENIOAPIKEY)},
        {QStringLiteral("ConvenioApiSecret"), text(dm.qrBoletoConvenioBCVCONVENIOAPISECRET)},
        {QStringLiteral("ConvenioEstacao"), text(dm.qrBoletoConvenioBCVCONVENIOESTACAO)},
        {QStringLiteral("ConvenioNossoNumeroBanco"),
         flag(dm.qrBoletoConvenioBCVCONVENIONOSSONUMEROBANCO)},
        {QStringLiteral("ConvenioNossoNumeroConciliarBanco"),
         flag(dm.qrBoletoConvenioBCVCONVENIONOSSONUMCONCILIA)},
        {QStringLiteral("Conveniotipowebservice"),
         text(dm.qrBoletoConvenioBCVCONVENIOTIPOWEBSERVICE)},
        {QStringLiteral("ConvenioConsultaws"), flag(dm.qrBoletoConvenioBCVCONVENIOCONSULTAWS)},
        {QStringLiteral("ConvenioNumeroContrato"),
         text(dm.qrBoletoConvenioBCVCONVENIONUMEROCONTRATO)},
        {QStringLiteral("ConvenioVersaoLayoutArquivo"),
         text(dm.qrBoletoConvenioBCVCONVENIOVERSAOLAYOUTARQ)},
    };
}

void sendConvenio(Tdm& dm, UserNotices& notices, PlatformOperation& op)
{
    op.recordName = QStringLiteral("Convênio");
    op.table = QStringLiteral("BoletoConvenio");
    // The members are read from the fields here, when the operation is built, before
    // runPlatformOperation runs its checks.
    op.requestMembers = requestMembers(dm);
    op.record = dm.qrBoletoConvenio;
    op.locator = {dm.qrBoletoConvenioBCVCONVENIONUMERO, dm.qrBoletoConvenioBCOCONTAID};
    // Captures dm by reference and looks up the CNPJ only when the operation calls it.
    op.requestBeneficiary = [&dm] { return agreementBeneficiaryCnpj(dm); };
    runPlatformOperation(dm, notices, op);
}

} // namespace

QString agreementBeneficiaryCnpj(Tdm& dm)
{
    const QString contaId = dm.qrBoletoConvenioBCOCONTAID->AsString();
    RecordSet* conta = dm.qrBoletoConta;
    // The account row on screen is used when one is current and it is the agreement's, which
    // spares a query.
    if (conta->Active() && conta->RecNo() >= 0 && dm.qrBoletoContaBCOCONTAID->AsString() == contaId)
        return dm.qrBoletoContaBCECNPJ->AsString();
    RecordSet* aux = dm.qrAux;
    // qrAux is closed before its SQL changes and closed again afterwards, so it is left closed
    // whatever it held before.
    aux->Close();
    aux->SetSQL(QStringLiteral("select bceCNPJ from BoletoConta where bcoContaID = :xContaID "
                               "order by bcoCodigo"));
    aux->ParamByName(QStringLiteral("xContaID")).SetAsString(contaId);
    aux->Open();
    // No account row gives an empty string rather than an error.
    const QString cnpj = aux->RecordCount() > 0 ? aux->Fields(0).AsString() : QString();
    aux->Close();
    return cnpj;
}

void registerConvenio(Tdm& dm, UserNotices& notices)
{
    PlatformOperation op;
    op.name = QStringLiteral("Registrar Convênio");
    // These checks run before anything is sent. A creation date marks an agreement the platform
    // already holds, which only updateConvenio changes.
    op.checks = [&] {
        if (dm.qrBoletoConvenio->RecordCount() == 0)
            stopWithNotice(notices, QStringLiteral("Selecione um Convênio para Registrar na API."));
        if (!dm.qrBoletoConvenioBCVCONVENIODATACRIADO->AsString().isEmpty())
            stopWithNotice(notices,
                           QStringLiteral("Convênio cadastrado na API, só pode ser Alterado."));
    };
    op.method = QStringLiteral("POST");
    op.url = dm.platform.url + PlatformPath::convenios();
    op.replyMembers =
        replyFields(*dm.qrBoletoConvenio, convenioReplyColumns(PlatformAction::Register));
    op.successText = QStringLiteral("Convênio Cadastrado com Sucesso.\rID: ");
    sendConvenio(dm, notices, op);
}

void updateConvenio(Tdm& dm, UserNotices& notices)
{
    // The number as stored, not encoded; without one the request goes to
    // the resource itself, and the platform answers. A never-registered
    // agreement is sent too: only the platform's reply decides.
    PlatformOperation op;
    op.name = QStringLiteral("Atualizar Convênio");
    op.checks = [&] {
        if (dm.qrBoletoConvenio->RecordCount() == 0)
            stopWithNotice(notices, QStringLiteral("Selecione um Convênio para Alterar na API."));
    };
    op.method = QStringLiteral("PUT");
    // Example: a number "1234" is appended as it stands after the path from
    // PlatformPath::convenios().
    op.url = dm.platform.url + PlatformPath::convenios() +
             dm.qrBoletoConvenioBCVCONVENIONUMERO->AsString();
    op.replyMembers =
        replyFields(*dm.qrBoletoConvenio, convenioReplyColumns(PlatformAction::Update));
    op.successText = QStringLiteral("Convênio Alterado com Sucesso.\rID: ");
    sendConvenio(dm, notices, op);
}

std::vector<ReplyColumn> convenioReplyColumns(PlatformAction action)
{
    std::vector<ReplyColumn> columns = {{"criado", "BCVCONVENIODATACRIADO"},
                                        {"atualizado", "BCVCONVENIODATAATUALIZADO"}};
    // The platform numbers the agreement: its number replaces the one typed.
    if (action == PlatformAction::Register)
        columns.insert(columns.begin(), {"numero_remessa", "BCVCONVENIONUMERO"});
    return columns;
}
