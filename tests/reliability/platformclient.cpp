// The second program of tst_nothinglost: runs one platform operation as its
// window would, waiting as long as the database makes it wait, so that the
// test can end it between the platform's reply and the save.
//   platformclient DATABASE-PATH URL CA-FILE JOURNAL-FILE OPERATION [LOCK-SECONDS]
// Prints what the user would be shown. LOCK-SECONDS (120 unless given) is
// how long it waits for a row another transaction holds.
#include "data/errors.h"
#include "platform/curltransport.h"
#include "platform/keptresults.h"
#include "reliability/nothinglost.h"
#include "support/testserver.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 7) {
        std::fprintf(stderr, "usage: platformclient DATABASE-PATH URL CA-FILE JOURNAL OPERATION "
                             "[LOCK-SECONDS]\n");
        return 2;
    }
    RecordingNotices notices;
    Tdm dm(&notices);
    TestServer::fromEnvironment().useDatabase(dm, args[1]);
    dm.BcoDados.setLockTimeout(args.size() == 7 ? args[6].toInt() : 120);
    dm.platform.url = args[2];
    CurlTransport transport(args[3]);
    dm.setTransport(&transport);
    keptResults().setPath(args[4]);
    const LostOperation& op = lostOperations().at(size_t(args[5].toInt()));
    int status = 0;
    try {
        openRecord(dm, op);
        op.run(dm, notices);
    } catch (const Failure& e) {
        notices.texts << e.message();
        status = 1;
    } catch (const SilentAbort&) {
        status = 1;
    }
    for (const QString& text : std::as_const(notices.texts))
        std::printf("%s\n", text.toUtf8().constData());
    return status;
}
