#include "support/platformrequests.h"

using namespace Qt::StringLiterals;

std::vector<std::pair<QByteArray, QByteArray>> identificationHeaders(const QByteArray& cnpjCedente)
{
    return {{"Content-Type", "application/json"},
            {"cnpj-sh", "58204617000290"},
            {"token-sh", "b3f9e07a5d21c48f96a0e3d7152bc94e"},
            {"cnpj-cedente", cnpjCedente}};
}

std::vector<RequestMember> cedenteMembers(const QStringList& values)
{
    static const char* const names[] = {
        "CedenteRazaoSocial",        "CedenteCPFCNPJ",        "CedenteNomeFantasia",
        "CedenteEnderecoLogradouro", "CedenteEnderecoNumero", "CedenteEnderecoComplemento",
        "CedenteEnderecoBairro",     "CedenteEnderecoCEP",    "CedenteEnderecoCidadeIBGE",
        "CedenteTelefone",           "CedenteEmail"};
    std::vector<RequestMember> members;
    for (int i = 0; i < int(std::size(names)); ++i)
        members.emplace_back(QLatin1String(names[i]), values.value(i));
    return members;
}

HttpRequestData cedenteRegistration(const QString& baseUrl, const QString& cnpj)
{
    HttpRequestData request;
    request.method = "POST";
    request.url = baseUrl + u"/api/v1/cedentes/"_s;
    request.headers = identificationHeaders(cnpj.toUtf8());
    request.body =
        RequestObject(cedenteMembers({u"Empresa de Teste"_s, cnpj, QString(), u"Rua A"_s, u"1"_s,
                                      QString(), u"Centro"_s, u"01001000"_s, u"3550308"_s}))
            .bodyText()
            .toUtf8();
    return request;
}

HttpRequestData contaRegistration(const QString& baseUrl, const QString& cnpj)
{
    HttpRequestData request;
    request.method = "POST";
    request.url = baseUrl + u"/api/v1/cedentes/contas/"_s;
    request.headers = identificationHeaders(cnpj.toUtf8());
    request.body = RequestObject({{u"ContaCodigoBanco"_s, u"237"_s},
                                  {u"ContaAgencia"_s, u"1234"_s},
                                  {u"ContaAgenciaDV"_s, u""_s},
                                  {u"ContaNumero"_s, u"5678"_s},
                                  {u"ContaNumeroDV"_s, u""_s},
                                  {u"ContaTipo"_s, u"CORRENTE"_s},
                                  {u"ContaCodigoBeneficiario"_s, u"9"_s},
                                  {u"ContaCodigoEmpresa"_s, u""_s},
                                  {u"ContaValidacaoAtiva"_s, false},
                                  {u"ContaImpressaoAtualizada"_s, false}})
                       .bodyText()
                       .toUtf8();
    return request;
}
