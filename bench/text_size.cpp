// How long a change of the user's text size and a resize across the phone layout's width take to
// settle, and what memory the changes leave behind, offscreen:
//   text_size [--page feed|salah] [--content demo|hostile] [--language ar] [--changes 20]
//   text_size --page salah --content demo --only burst   (one figure alone, for a profiler)
// The application runs signed in against the demo replies of the local stand-in service (with
// every text made hostile for "hostile"), at text size 2, in a window of 1280 by 720, on the
// feed or on the Salah page; without --page and --content, each of the four in turn. The desktop
// reports each text size as it does while the user drags its slider:
// - one change (2 to 1.75 and back, 2 to 1 and back);
// - a burst of five reported within one turn of the event loop (1.1, 1.25, 1.5, 1.75, 2 up from
//   1; 1.75, 1.5, 1.25, 1.1, 1 down from 2, at 600 wide);
// - a resize across 640 (1280 to 600 and back);
// - the memory the process holds before and after twenty changes (2 and 1.5 in turn).
// A step has settled when nothing has been painted for half a second: its figure is the time
// until the last paint, and the processor time the process spent meanwhile.

#include "main.h"

#include "core/controller.h"
#include "core/strings.h"
#include "core/text_scale.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/hostile_replies.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

// How long the set-up waits for the window to sign in and load, at the most.
constexpr int wait = 60000;
// Quiet for this long, a step has settled.
constexpr int quietMs = 500;

class PaintCount : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType() && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The resident memory of the process in MB.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

struct Step
{
    double settled = 0;
    double cpu = 0;
};

struct Bench
{
    AppRun& run;
    PaintCount& count;

    // Runs `action`, then the event loop until nothing has been painted for half a second.
    Step measure(const std::function<void()>& action)
    {
        AppRun::turns();
        Step step;
        QElapsedTimer clock;
        clock.start();
        const double cpu = cpuMs();
        int paints = count.paints;
        // A reported size is applied at the end of the event loop's turn, not in `action`: the
        // turn that applies it counts as the step's work even where it paints nothing.
        bool applied = false;
        const QMetaObject::Connection applying = QObject::connect(&TextScale::instance(),
            &TextScale::changed, [&applied] { applied = true; });
        action();
        double lastPaint = clock.nsecsElapsed() / 1e6;
        double lastCpu = cpuMs();
        while (clock.nsecsElapsed() / 1e6 - lastPaint < quietMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (count.paints == paints && !std::exchange(applied, false))
                continue;
            paints = count.paints;
            lastPaint = clock.nsecsElapsed() / 1e6;
            lastCpu = cpuMs();
        }
        QObject::disconnect(applying);
        step.settled = lastPaint;
        step.cpu = lastCpu - cpu;
        return step;
    }

    // The desktop's reports of the text size, all within one turn of the event loop.
    static void report(std::initializer_list<double> factors)
    {
        for (const double factor : factors)
            TextScale::instance().setFactor(factor);
    }

    static void print(const char* what, const Step& step)
    {
        std::printf("  %-44s settled %7.1f ms, cpu %7.1f ms\n", what, step.settled, step.cpu);
        std::fflush(stdout);
    }

    void resizeTo(int width) { run.window.resize(width, 720); }
};

bool showSalah(AppRun& run)
{
    auto* salah = run.shown<QAbstractButton>(QStringLiteral("rail-item-/deen/salah"));
    if (!salah)
        return false;
    salah->click();
    return QTest::qWaitFor(
        [&] { return run.shown(QStringLiteral("salah-dashboard-header")) != nullptr; }, wait);
}

int runOne(
    const QString& page, bool hostile, const QString& language, int changes, const QString& only)
{
    // The desktop's text size, read at start.
    TextScale::instance().setFactor(2.0);
    AppRun::turns(1);
    AppRun run(true, ApiOptions().deadline, {1280, 720});
    DemoService demo(run.fake);
    if (hostile)
        run.fake.setReplyFilter(hostileReplies());
    run.preferences->setString("tq.locale", utf8(language));
    if (!run.start()
        || !settle(run.app->controller().login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok()) {
        std::fprintf(stderr, "text_size: signing in failed\n");
        return 1;
    }
    const QWidget& window = run.window;
    if (!QTest::qWaitFor(
            [&] { return !visibleNames(window, QStringLiteral("post-card-")).isEmpty(); }, wait)) {
        std::fprintf(stderr, "text_size: the feed never showed a post\n");
        return 1;
    }
    if (page == QLatin1String("salah") && !showSalah(run)) {
        std::fprintf(stderr, "text_size: the Salah page never showed\n");
        return 1;
    }
    (void)QTest::qWaitFor([&] { return nothingLoading(window); }, wait);
    PaintCount count;
    qApp->installEventFilter(&count);
    Bench bench{run, count};
    // Pictures and side cards loaded, and quiet after what they started.
    bench.measure([] {});

    std::printf("%s page, %s content, %s, text size 2, %zu widgets:\n", qPrintable(page),
        hostile ? "hostile" : "the demo's", qPrintable(language),
        size_t(window.findChildren<QWidget*>().size()));
    const auto wanted
        = [&only](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
    if (wanted("change")) {
        bench.print("one change, 2 to 1.75", bench.measure([] { Bench::report({1.75}); }));
        bench.print("one change, 1.75 to 2", bench.measure([] { Bench::report({2.0}); }));
    }
    Step one;
    if (wanted("change") || wanted("burst")) {
        bench.print("one change, 2 to 1", bench.measure([] { Bench::report({1.0}); }));
        one = bench.measure([] { Bench::report({2.0}); });
        bench.print("one change, 1 to 2", one);
    }
    if (wanted("burst")) {
        bench.print("one change, 2 to 1", bench.measure([] { Bench::report({1.0}); }));
        const Step up = bench.measure([] { Bench::report({1.1, 1.25, 1.5, 1.75, 2.0}); });
        bench.print("a burst of five, 1 up to 2", up);
        std::printf("  %-44s %.2f of one change\n", "the burst up takes",
            one.settled > 0 ? up.settled / one.settled : 0.0);
    }
    if (wanted("resize")) {
        bench.print("a resize, 1280 to 600", bench.measure([&] { bench.resizeTo(600); }));
        if (wanted("burst") || only.isEmpty()) {
            const Step down = bench.measure([] { Bench::report({1.75, 1.5, 1.25, 1.1, 1.0}); });
            bench.print("a burst of five at 600, 2 down to 1", down);
            bench.measure([] { Bench::report({2.0}); });
        }
        bench.print("a resize, 600 to 1280", bench.measure([&] { bench.resizeTo(1280); }));
    }
    if (wanted("memory")) {
        const auto held = [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return residentMb();
        };
        const double before = held();
        std::vector<double> settled;
        for (int change = 0; change < changes; ++change) {
            const double factor = change % 2 ? 2.0 : 1.5;
            settled.push_back(bench.measure([factor] { Bench::report({factor}); }).settled);
        }
        if (TextScale::instance().factor() != 2.0)
            bench.measure([] { Bench::report({2.0}); });
        const double after = held();
        malloc_trim(0);
        const double trimmed = residentMb();
        std::sort(settled.begin(), settled.end());
        std::printf("  %d changes: settled median %.1f ms, max %.1f ms\n", changes,
            settled[settled.size() / 2], settled.back());
        std::printf("  memory: %.1f MB before, %.1f MB after (%+.1f MB; %.1f MB once the heap "
                    "gave back its free pages), %zu widgets\n",
            before, after, after - before, trimmed, size_t(window.findChildren<QWidget*>().size()));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QString page;
    QString content;
    QString language = QStringLiteral("ar");
    QString only;
    int changes = 20;
    for (int i = 1; i < argc; ++i) {
        const auto next
            = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]) : QString(); };
        if (!std::strcmp(argv[i], "--page"))
            page = next();
        else if (!std::strcmp(argv[i], "--content"))
            content = next();
        else if (!std::strcmp(argv[i], "--language"))
            language = next();
        else if (!std::strcmp(argv[i], "--only"))
            only = next();
        else if (!std::strcmp(argv[i], "--changes"))
            changes = std::max(2, next().toInt());
    }
    // Each configuration in a process of its own: memory is the process's.
    if (page.isEmpty() || content.isEmpty()) {
        int failed = 0;
        for (const char* eachPage : {"salah", "feed"}) {
            for (const char* eachContent : {"demo", "hostile"}) {
                if ((!page.isEmpty() && page != QLatin1String(eachPage))
                    || (!content.isEmpty() && content != QLatin1String(eachContent)))
                    continue;
                const QByteArray command = QByteArray("'") + argv[0] + "' --page " + eachPage
                    + " --content " + eachContent + " --language " + language.toUtf8()
                    + " --changes " + QByteArray::number(changes)
                    + (only.isEmpty() ? QByteArray() : " --only " + only.toUtf8());
                std::fflush(stdout);
                failed += std::system(command.constData()) != 0;
            }
        }
        return failed ? 1 : 0;
    }

    QApplication application(argc, argv);
    const int result = runOne(page, content == QLatin1String("hostile"), language, changes, only);
    // The end is torn down by the process: its cost is no part of a change.
    std::fflush(nullptr);
    std::_Exit(result);
}
