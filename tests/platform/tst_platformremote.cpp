// The transport of a build that cannot start platform-sim itself (the
// Windows one, run under Wine): against the simulator its caller started,
// at TREVALO_TEST_PLATFORM_URL, whose certificate the authority in the PEM
// file TREVALO_TEST_PLATFORM_CA signed. Through the system's own TLS
// (Schannel on Windows), with the "ca" file trusted besides its store.
#include "data/errors.h"
#include "platform/curltransport.h"
#include "platform/platformjson.h"
#include "support/platformrequests.h"

#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

class TestPlatformRemote : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registrationTrustingTheCaFile();
    void untrustedWithoutIt();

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
    const PlatformReply reply(transport.send(cedenteRegistration(m_url, u"12ABC34501DE35"_s)));
    QVERIFY2(reply.isSuccess(), qPrintable(reply.failureText()));
    QVERIFY(!reply.dataText("id").isEmpty());
}

void TestPlatformRemote::untrustedWithoutIt()
{
    CurlTransport transport{QString()};
    try {
        transport.send(cedenteRegistration(m_url, u"11222333000181"_s));
        QFAIL("a certificate no trusted authority signed was accepted");
    } catch (const Failure& e) {
        QVERIFY2(e.message().contains(QUrl(m_url).host()), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestPlatformRemote)
#include "tst_platformremote.moc"
