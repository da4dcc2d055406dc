// bench-reference: the municipality and bank lists read the first time they
// are needed, each run in a fresh process: from the lists built into the
// program, from later lists in the folder beside it, and built in but read
// on a thread of the pool as the list windows have it done. The time and CPU
// time of the read, then of one name search on each list, and the resident
// memory the lists add (VmRSS after against before) and how far the peak
// (VmHWM) rose.
//
//   bench-reference [--runs N] [--smoke]
#include "bench/support.h"
#include "checks/fieldchecks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

using namespace bench;
using namespace Qt::StringLiterals;

namespace {

// One fresh read, in the child process, on the main thread or (`pool`)
// on a thread of the pool as the list windows have it done; prints its
// figures on one line.
int child(const QString& folder, bool pool)
{
    ReferenceData::setFolder(folder);
    const qint64 rssBefore = residentKiB();
    const qint64 peakBefore = peakResidentKiB();
    const double cpu0 = cpuMs();
    const double t0 = nowMs();
    if (pool) {
        ReferenceData::whenRead(QCoreApplication::instance(), [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
    }
    const qsizetype municipalities = ReferenceData::municipalityCount();
    const qsizetype banks = ReferenceData::bankCount();
    const double readMs = nowMs() - t0;
    const double readCpuMs = cpuMs() - cpu0;
    const qint64 rssAfter = residentKiB();
    const qint64 peakAfter = peakResidentKiB();
    const double findMs = timeMs([] {
        ReferenceData::findMunicipalities(u"sao pau"_s, 20);
        ReferenceData::findBanks(u"bradesco"_s, 20);
    });
    if (municipalities < 5000 || banks < 100)
        return 1;
    const QString path = ReferenceData::municipalitiesSource().path;
    line("child %.3f %.3f %.3f %lld %lld %lld %lld %s", readMs, readCpuMs, findMs, rssBefore,
         rssAfter, peakBefore, peakAfter, qPrintable(path));
    return 0;
}

// The lists of the source tree, dated later than the built-in ones, in
// `folder`.
void writeLaterLists(const QString& folder)
{
    for (const QString name : {u"municipios.csv"_s, u"bancos.csv"_s}) {
        QFile source(sourcePath(u"checks/reference/"_s + name));
        if (!source.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the source tree's lists");
        QByteArray text = source.readAll();
        text.replace(2, 10, "2999-01-01");
        QFile later(folder + u'/' + name);
        if (!later.open(QIODevice::WriteOnly) || later.write(text) != text.size())
            throw std::runtime_error("cannot write the later lists");
    }
}

struct Figures
{
    Samples readMs, readCpuMs, findMs, rssAdded, peakRise;
    QString path;
};

// One run in a fresh process, added to `f`.
void measure(const QString& folder, Figures& f, bool pool = false)
{
    QProcess process;
    QStringList args = {u"--child"_s, folder};
    if (pool)
        args << u"--pool"_s;
    process.start(QCoreApplication::applicationFilePath(), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("the child failed: " +
                                 process.readAllStandardError().toStdString());
    const QList<QByteArray> w = process.readAllStandardOutput().trimmed().split(' ');
    if (w.size() != 9)
        throw std::runtime_error("the child printed something else");
    f.readMs.add(w[1].toDouble());
    f.readCpuMs.add(w[2].toDouble());
    f.findMs.add(w[3].toDouble());
    f.rssAdded.add(double(w[5].toLongLong() - w[4].toLongLong()));
    f.peakRise.add(double(w[7].toLongLong() - w[6].toLongLong()));
    f.path = QString::fromUtf8(w[8]);
}

void report(const char* what, const Figures& f)
{
    line("%s (%s): read %.1f ms (%.1f to %.1f), CPU %.1f ms; a name search on each list "
         "%.2f ms; resident +%.0f KiB, peak +%.0f KiB",
         what, qPrintable(f.path), f.readMs.median(), f.readMs.min(), f.readMs.max(),
         f.readCpuMs.median(), f.findMs.median(), f.rssAdded.median(), f.peakRise.median());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(argc, argv, 11);
    const qsizetype at = options.rest.indexOf(u"--child"_s);
    if (at >= 0)
        return child(options.rest.value(at + 1), options.rest.contains(u"--pool"_s));

    header(u"The municipality and bank lists read when first needed"_s, options);
    if (residentKiB() < 0)
        line("resident memory: not measured, cannot be read on this system");
    try {
        QTemporaryDir none, later;
        if (!none.isValid() || !later.isValid())
            throw std::runtime_error("no temporary folder");
        writeLaterLists(later.path());
        const int runs = options.smoke ? 1 : options.runs;
        // Taking turns, as the other benchmarks do.
        Figures builtIn, beside, pool;
        for (int run = 0; run < runs; ++run) {
            measure(none.path(), builtIn);
            measure(later.path(), beside);
            measure(none.path(), pool, true);
        }
        report("built in", builtIn);
        report("a later list beside the program", beside);
        report("built in, on a thread of the pool (the list windows)", pool);
    } catch (const std::exception& e) {
        line("FAILED: %s", e.what());
        return 1;
    }
    return 0;
}
