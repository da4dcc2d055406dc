#include "platform/requestbeneficiary.h"

#include "data/untDM.h"

RequestBeneficiary::RequestBeneficiary(Tdm& dm, const QString& cnpj) : m_set(dm.qrBoletoCedente)
{
    if (!m_set->Active()) {
        m_set->Open();
        m_opened = true;
    }
    if (!cnpj.isEmpty() && m_set->Locate(QStringLiteral("BCECNPJ"), cnpj))
        return;
    m_set->Edit(); // a new row when there is none
    m_standIn = true;
    dm.qrBoletoCedenteBCECNPJ->SetAsString(cnpj);
}

// Leaves qrBoletoCedente as the windows know it: a stand-in value dropped,
// a set opened for the request closed again.
RequestBeneficiary::~RequestBeneficiary()
{
    if (m_standIn)
        m_set->Cancel();
    if (m_opened)
        m_set->Close();
}
