// bench-find: the find field of the beneficiary list on 100 000
// beneficiaries, every keystroke until the window has painted its result
// (the target: at most 50 ms each, the slowest included):
// - Ctrl+F, from the grid to the find field;
// - the first keystroke after it;
// - a keystroke that takes the grid from the first row to the last;
// - a keystroke that finds nothing ("Não encontrado"), which searches
//   every row, twice round.
// The field folds the rows' text in slices while the event loop is idle,
// from the moment the rows are read; the program also reports how long
// that takes, the longest the event loop was held by it, and the same
// Ctrl+F and first keystroke made at once, before the folding is done.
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
#include <QLabel>
#include <QTimer>

#include <functional>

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

// Sees `widget` paint once `ready` holds.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    std::function<bool()> ready;
    bool painted = false;

    void arm(std::function<bool()> condition)
    {
        ready = std::move(condition);
        painted = false;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ready && ready())
            painted = true;
        return false;
    }
};

void sendKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// Ctrl+F from the grid, until the find field has the focus and has
// painted.
double ctrlF(TfrmCedente* window, FindBar* bar, PaintWatch& barPaint)
{
    window->RxDBGrid1->setFocus();
    QCoreApplication::processEvents();
    barPaint.arm([window, bar] { return window->focusWidget() == bar; });
    const double t0 = nowMs();
    sendKey(window->RxDBGrid1, Qt::Key_F, Qt::ControlModifier, QString());
    waitFor([&] { return barPaint.painted; });
    return nowMs() - t0;
}

// Types the last character of `text` into the bar, the rest standing in it
// already, with the list on its first row; until `watch` has seen its
// widget paint with `done` holding. `settled`: the rest of the text was
// searched for first (so that a miss shows anew), as when it was typed.
double lastKeystroke(FindBar* bar, PaintWatch& watch, std::function<bool()> done,
                     const QString& text, bool settled = true, double* handled = nullptr)
{
    RecordSet* set = dm->qrBoletoCedente;
    set->First();
    bar->setText(text.chopped(1));
    if (settled)
        bar->find(false, true);
    set->First();
    QCoreApplication::processEvents();
    watch.arm(std::move(done));
    const double t0 = nowMs();
    sendKey(bar, 0, Qt::NoModifier, text.right(1));
    if (handled)
        *handled = nowMs() - t0;
    waitFor([&] { return watch.painted; });
    return nowMs() - t0;
}

// The longest the event loop goes without running a 1 ms timer until
// `done`.
template <typename Done> double longestHold(Done&& done)
{
    QTimer tick;
    double last = nowMs();
    double longest = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = nowMs();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    waitFor(done);
    return longest;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv, 15);
    header(QStringLiteral("Find in the beneficiary list: every keystroke until painted"), options);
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

        const QString last = QStringLiteral("financeiro%1@").arg(rows);
        const QString missing = last + QStringLiteral("x");

        // Ctrl+F and the first keystroke at once, as the rows arrive.
        double earlyCtrlF = 0, earlyKeystroke = 0, earlyHandled = 0;
        {
            auto* window = new TfrmCedente;
            window->resize(1200, 700);
            window->show();
            window->activateWindow();
            waitFor([&] { return module.qrBoletoCedente->RecordCount() == rows; });
            auto* bar = window->findChild<FindBar*>();
            PaintWatch barPaint(bar), gridPaint(window->RxDBGrid1->viewport());
            earlyCtrlF = ctrlF(window, bar, barPaint);
            earlyKeystroke = lastKeystroke(
                bar, gridPaint, [&] { return module.qrBoletoCedente->RecNo() == rows - 1; }, last,
                false, &earlyHandled);
            delete window;
        }

        auto* window = new TfrmCedente;
        window->resize(1200, 700);
        window->show();
        window->activateWindow();
        waitFor([&] { return module.qrBoletoCedente->RecordCount() == rows; });
        const double read = nowMs();
        auto* bar = window->findChild<FindBar*>();
        const double hold = longestHold([&] { return bar->indexed(); });
        const double folded = nowMs() - read;
        PaintWatch barPaint(bar), gridPaint(window->RxDBGrid1->viewport());
        PaintWatch statusPaint(bar->status());

        Samples ctrlFs, firsts, toLast, misses, all;
        for (int run = 0; run < options.runs; ++run) {
            bar->clear();
            const double c = ctrlF(window, bar, barPaint);
            ctrlFs.add(c);
            const double f = lastKeystroke(
                bar, barPaint, [&] { return bar->text() == QStringLiteral("f"); },
                QStringLiteral("f"));
            firsts.add(f);
            const double l = lastKeystroke(
                bar, gridPaint, [&] { return module.qrBoletoCedente->RecNo() == rows - 1; }, last);
            toLast.add(l);
            const double m = lastKeystroke(
                bar, statusPaint, [&] { return !bar->status()->text().isEmpty(); }, missing);
            misses.add(m);
            if (module.qrBoletoCedente->RecNo() != 0)
                throw std::runtime_error("a miss moved the grid");
            for (double v : {c, f, l, m})
                all.add(v);
        }
        // The search alone, without the event loop or the paint.
        Samples searchLast, searchMiss, move;
        for (int run = 0; run < options.runs; ++run) {
            module.qrBoletoCedente->First();
            move.add(timeMs([&] { module.qrBoletoCedente->SetRecNo(rows - 1); }));
            for (auto [text, samples] : {std::pair{last, &searchLast}, {missing, &searchMiss}}) {
                module.qrBoletoCedente->First();
                bar->setText(text);
                samples->add(timeMs([&] { bar->find(false, true); }));
            }
        }
        const auto report = [&](const char* what, const Samples& s) {
            line("%d beneficiaries: %s: median %.1f ms, maximum %.1f ms (minimum %.1f, %d runs)",
                 rows, what, s.median(), s.max(), s.min(), s.count());
        };
        report("Ctrl+F until the field has painted", ctrlFs);
        report("first keystroke after Ctrl+F, until painted", firsts);
        report("a keystroke from the first row to the last, until painted", toLast);
        report("a keystroke that finds nothing, until \"Não encontrado\" has painted", misses);
        report("every keystroke above", all);
        line("target: at most 50 ms each, the maximum included");
        report("the search alone, to the last row", searchLast);
        report("the search alone, finding nothing", searchMiss);
        report("the list moved from the first row to the last alone, without the paint", move);
        line("%d beneficiaries: folding every row's text in slices after the rows are read: "
             "done %.1f ms later, the event loop held at most %.1f ms at a time",
             rows, folded, hold);
        line("%d beneficiaries: at once, before the folding is done: Ctrl+F %.1f ms, "
             "the first keystroke %.1f ms, its row (the last) painted %.1f ms after it, once "
             "folded",
             rows, earlyCtrlF, earlyHandled, earlyKeystroke);
        delete window;
    } catch (const std::exception& e) {
        line("failed: %s", e.what());
        rc = 1;
    }
    return rc;
}
