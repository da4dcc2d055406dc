// bench-find: the find field of the beneficiary list on 100 000
// beneficiaries: one keystroke that takes the grid from the first row to
// the last, until the grid has painted the row found (the target: at most
// 50 ms), and the folding of every row's text that the field does once when
// it gets the focus.
// On Linux it runs under its own Xvfb (or $DISPLAY), with the program's
// xcb platform.
//
//   bench-find [--runs N] [--rows N] [--smoke]
#include "bench/support.h"
#include "cedente/untCedente.h"
#include "controls/dbgrid.h"
#include "controls/findbar.h"
#include "data/untDM.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <stdexcept>

using namespace bench;

namespace {

// Processes events until `done` or 60 s have passed.
template <typename Done> void waitFor(Done&& done)
{
    const double deadline = nowMs() + 60000;
    while (!done()) {
        if (nowMs() > deadline)
            throw std::runtime_error("nothing happened within 60 s");
        QTimer wake;
        wake.start(20);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Sees the grid paint with the record set on `row`.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget* viewport, RecordSet* set) : m_set(set)
    {
        viewport->installEventFilter(this);
    }
    int wanted = -1;
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_set->RecNo() == wanted)
            painted = true;
        return false;
    }

private:
    RecordSet* m_set;
};

// Types the last character of `text` into the bar, the rest standing in it
// already, with the list on its first row; until the grid has painted the
// row found.
double lastKeystroke(FindBar* bar, PaintWatch& watch, const QString& text, int expectedRow)
{
    RecordSet* set = dm->qrBoletoCedente;
    set->First();
    QCoreApplication::processEvents();
    bar->setText(text.chopped(1)); // as typed so far; no find
    watch.wanted = expectedRow;
    watch.painted = false;
    const QString last = text.right(1);
    const double t0 = nowMs();
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, last);
    QApplication::sendEvent(bar, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, last);
    QApplication::sendEvent(bar, &release);
    waitFor([&] { return watch.painted; });
    const double elapsed = nowMs() - t0;
    if (set->RecNo() != expectedRow)
        throw std::runtime_error("the find went to a wrong row");
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv, 15);
    header(QStringLiteral("Find in the beneficiary list: one keystroke to the last row"), options);
    std::unique_ptr<Xvfb> xvfb;
#if defined(Q_OS_LINUX)
    QString why;
    const QString display = displayForWindows(xvfb, why);
    if (display.isEmpty())
        return skipped(why);
    qputenv("DISPLAY", display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    QApplication app(argc, argv);
    if (!TestServer::available())
        return noServer();
    const TestServer server = TestServer::fromEnvironment();
    const int rows = options.smoke ? 200 : options.rows;

    RecordingNotices notices;
    int rc = 0;
    try {
        Tdm module(&notices);
        server.createDatabase(module.BcoDados, QStringLiteral("bench-find"));
        line("server: Firebird %s on %s", qPrintable(serverVersion(module.BcoDados)),
             qPrintable(serverLocation(server)));
        fillCedentes(module.BcoDados, 1, rows);

        auto* window = new TfrmCedente;
        window->resize(1200, 700);
        window->show();
        waitFor([&] { return module.qrBoletoCedente->RecordCount() == rows; });
        auto* bar = window->findChild<FindBar*>();
        PaintWatch watch(window->RxDBGrid1->viewport(), module.qrBoletoCedente);
        // Ctrl+F: the field folds the rows' text when it gets the focus.
        const double folding = timeMs([&] { bar->index(); });
        bar->setFocus();
        // The e-mail of the last beneficiary is in no other row.
        const QString last = QStringLiteral("financeiro%1@").arg(rows);

        Samples keystroke;
        for (int run = 0; run < options.runs; ++run)
            keystroke.add(lastKeystroke(bar, watch, last, rows - 1));
        line("%d beneficiaries: folding every row's text when the field gets the focus %.1f ms",
             rows, folding);
        line("%d beneficiaries: a keystroke from the first row to the last, until painted "
             "%.1f ms (%.1f to %.1f); target at most 50 ms",
             rows, keystroke.median(), keystroke.min(), keystroke.max());
        delete window;
    } catch (const std::exception& e) {
        line("failed: %s", e.what());
        rc = 1;
    }
    return rc;
}
