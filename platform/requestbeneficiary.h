#pragma once

#include <QString>

class RecordSet;
class Tdm;

// The beneficiary a request names, for as long as it lives.
//
// The platform files an account or agreement under the beneficiary named
// in the header "cnpj-cedente", which the data module reads from the
// current row of qrBoletoCedente. So for the length of the request that row
// is the record's own beneficiary: qrBoletoCedente is moved to the first
// beneficiary whose BCECNPJ is `cnpj`, and stays there. When no beneficiary
// has it, the current row carries `cnpj` only while the request is sent
// (the change is cancelled afterwards); a closed qrBoletoCedente is opened
// for the request and closed again.
class RequestBeneficiary
{
public:
    RequestBeneficiary(Tdm& dm, const QString& cnpj);
    ~RequestBeneficiary();
    RequestBeneficiary(const RequestBeneficiary&) = delete;
    RequestBeneficiary& operator=(const RequestBeneficiary&) = delete;

private:
    RecordSet* m_set;
    bool m_opened = false;
    bool m_standIn = false;
};
