#pragma once

// Requests the platform (or platform-sim) accepts as they are, sent behind
// the program's back by the tests.

#include "data/transport.h"
#include "platform/platformjson.h"

#include <QStringList>

// The program's four identification headers for a beneficiary's CNPJ.
std::vector<std::pair<QByteArray, QByteArray>> identificationHeaders(const QByteArray& cnpjCedente);

// A request the simulator accepts as it is: registers the beneficiary
// of CNPJ `cnpj` (14 characters).
HttpRequestData cedenteRegistration(const QString& baseUrl, const QString& cnpj);

// A request the simulator accepts as it is: registers an account of the
// beneficiary of CNPJ `cnpj`, which must be registered already. The reply's
// "_dados" "id" is the account's identifier.
HttpRequestData contaRegistration(const QString& baseUrl, const QString& cnpj);

// The members of the beneficiaries resource, texts taken from `values`
// in order (missing ones are "").
std::vector<RequestMember> cedenteMembers(const QStringList& values);
