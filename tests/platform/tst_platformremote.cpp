// The transport of a build that cannot start platform-sim itself (the
// Windows one, run under Wine): against simulators its caller started.
//   TREVALO_TEST_PLATFORM_URL            certificate signed by the authority in
//   TREVALO_TEST_PLATFORM_CA             this PEM file
//   TREVALO_TEST_PLATFORM_UNTRUSTED_URL  certificate signed by nobody trusted
//   TREVALO_TEST_PLATFORM_OTHER_CA       PEM file of an authority that signed neither
// Through the system's own TLS (Schannel on Windows), with the "ca" file
// trusted besides its store.
#include "data/errors.h"
#include "platform/curltransport.h"
#include "platform/platformjson.h"
#include "support/platformrequests.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
// wincrypt.h needs windows.h first
#include <wincrypt.h>
#endif

using namespace Qt::StringLiterals;

namespace {

bool underWine()
{
#ifdef Q_OS_WIN
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The text of a refused connection, or an empty one when the platform answered.
QString refusal(const QString& caFile, const QString& url)
{
    CurlTransport transport(caFile);
    try {
        transport.send(cedenteRegistration(url, u"11222333000181"_s));
        return {};
    } catch (const Failure& e) {
        return e.message();
    }
}

} // namespace

class TestPlatformRemote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registrationTrustingTheCaFile();
    void untrustedWithoutIt();
    void untrustedServerDespiteTheCaFile();
    void storeTrustedBesidesTheCaFile();
    void addressInsteadOfName();

private:
    QString m_url;
    QString m_ca;
};

void TestPlatformRemote::initTestCase()
{
    m_url = qEnvironmentVariable("TREVALO_TEST_PLATFORM_URL");
    m_ca = qEnvironmentVariable("TREVALO_TEST_PLATFORM_CA");
    if (m_url.isEmpty() || m_ca.isEmpty())
        QSKIP("TREVALO_TEST_PLATFORM_URL and _CA name no simulator");
}

void TestPlatformRemote::registrationTrustingTheCaFile()
{
    CurlTransport transport(m_ca);
    try {
        const PlatformReply reply(transport.send(cedenteRegistration(m_url, u"12ABC34501DE35"_s)));
        QVERIFY2(reply.isSuccess(), qPrintable(reply.failureText()));
        QVERIFY(!reply.dataText("id").isEmpty());
    } catch (const Failure& e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestPlatformRemote::untrustedWithoutIt()
{
    // Wine's Schannel takes the request to check the chain and does not
    // (SCH_CRED_AUTO_CRED_VALIDATION builds no chain there); Windows does.
    if (underWine())
        QSKIP("Wine's Schannel does not check a certificate's chain by itself");
    const QString text = refusal(QString(), m_url);
    QVERIFY2(!text.isEmpty(), "a certificate no trusted authority signed was accepted");
    QVERIFY2(text.contains(QUrl(m_url).host()), qPrintable(text));
}

void TestPlatformRemote::untrustedServerDespiteTheCaFile()
{
    const QString url = qEnvironmentVariable("TREVALO_TEST_PLATFORM_UNTRUSTED_URL");
    if (url.isEmpty())
        QSKIP("TREVALO_TEST_PLATFORM_UNTRUSTED_URL names no simulator");
    const QString text = refusal(m_ca, url);
    QVERIFY2(!text.isEmpty(), "a certificate no trusted authority signed was accepted");
    QVERIFY2(text.contains(QUrl(url).host()), qPrintable(text));
}

// A "ca" file does not put the system's own authorities aside: the
// simulator's authority stands in the Windows store, the file holds another.
void TestPlatformRemote::storeTrustedBesidesTheCaFile()
{
    const QString otherCa = qEnvironmentVariable("TREVALO_TEST_PLATFORM_OTHER_CA");
    if (otherCa.isEmpty())
        QSKIP("TREVALO_TEST_PLATFORM_OTHER_CA names no file");
#ifdef Q_OS_WIN
    // Windows asks the user before an authority goes into the store.
    if (!underWine())
        QSKIP("only where an authority can be added to the store without asking");
    QFile pem(m_ca);
    QVERIFY(pem.open(QIODevice::ReadOnly));
    QByteArray text = pem.readAll();
    text = text.mid(text.indexOf('\n') + 1);
    text.truncate(text.indexOf("-----END"));
    const QByteArray der = QByteArray::fromBase64(text);
    const auto* bytes = reinterpret_cast<const BYTE*>(der.constData());
    // Each change is written when its store is closed.
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    QVERIFY(store);
    const bool added =
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, bytes, DWORD(der.size()),
                                         CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    QVERIFY(added);
    const auto removal = qScopeGuard([&] {
        HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
        PCCERT_CONTEXT cert =
            CertCreateCertificateContext(X509_ASN_ENCODING, bytes, DWORD(der.size()));
        PCCERT_CONTEXT found = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0,
                                                          CERT_FIND_EXISTING, cert, nullptr);
        if (found)
            CertDeleteCertificateFromStore(found);
        CertFreeCertificateContext(cert);
        CertCloseStore(root, 0);
    });
    const QString refused = refusal(otherCa, m_url);
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
#else
    QSKIP("the Windows store");
#endif
}

// Schannel matches a certificate's names only: reached by its address, the
// simulator is refused, and the refusal says to give url the name.
void TestPlatformRemote::addressInsteadOfName()
{
    QUrl byAddress(m_url);
    if (byAddress.host() != u"localhost"_s)
        QSKIP("TREVALO_TEST_PLATFORM_URL does not name localhost");
    byAddress.setHost(u"127.0.0.1"_s);
    const QString text = refusal(m_ca, byAddress.toString());
#ifdef Q_OS_WIN
    QVERIFY2(text.contains(u"dê em url o nome do servidor"_s), qPrintable(text));
#else
    QVERIFY2(text.isEmpty(), qPrintable(text));
#endif
}

QTEST_GUILESS_MAIN(TestPlatformRemote)
#include "tst_platformremote.moc"
