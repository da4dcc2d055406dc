// Start-up without the Firebird client library (a Windows workstation
// without fbclient.dll): one notice that says what is missing, and start-up
// goes on.
#include "data/untDM.h"
#include "support/testserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFbClient : public QObject
{
    Q_OBJECT
private slots:
    void missingClientLibrary();
};

void TestFbClient::missingClientLibrary()
{
    qputenv("TREVALO_FBCLIENT", "/no/such/folder/fbclient.dll");
    QTemporaryDir dir;
    QFile ini(dir.filePath(u"Connect.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[TORVELA]\r\ndatabase=servidor:C:\\Dados\\TREVALO.FDB\r\nUser_Name=SYSDBA\r\n"
              "Password=masterkey\r\n");
    ini.close();
    RecordingNotices notices;
    Tdm module(&notices);
    module.setConfigDirectory(dir.path());
    module.DataModuleCreate();
    QCOMPARE(notices.texts.size(), 1);
    QVERIFY2(notices.texts[0].startsWith(u"A biblioteca cliente do Firebird não foi encontrada"_s),
             qPrintable(notices.texts[0]));
    QVERIFY(notices.texts[0].contains(u"fbclient.dll"_s));
    QVERIFY(!module.BcoDados.Connected());
    QCOMPARE(module.FormatoDiaMesAno.shortDateFormat, u"dd/mm/yyyy"_s);
    // A later action says the same, and nothing breaks.
    QVERIFY_THROWS_EXCEPTION(Failure, module.qrEmpresa->Open());
}

QTEST_GUILESS_MAIN(TestFbClient)
#include "tst_fbclient.moc"
