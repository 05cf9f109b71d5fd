// How long a change of palette takes to reach the screen, and whether the screen ever shows the
// old and the new palette side by side on the way, offscreen:
//   palette_switch [--rounds 3]
//   palette_switch --rounds 1 --no-frames   (the switches alone, for a profiler)
// The application runs signed in against the demo replies of the local stand-in service, in a
// window of 1200 by 720 with the feed loaded and the account panel open, and changes its palette
// Dark, Peach, Green, Dark, ... through the account controller as the panel's chips do. After
// each request the screen's pixels (what the window last put on screen) are read at every frame
// until nothing has been painted for half a second. Figures: the request's own call, the time
// until the screen shows what it finally shows (median and maximum), the frames painted, and the
// frames that were half-switched: parts of the screen already in the new palette while others
// were still in the old one. A frame that is a uniform mix of the old and the new screen (a
// cross-fade) is not half-switched.

#include "main.h"

#include "core/controller.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/screen_frames.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// How long the set-up waits for the window to sign in and load, at the most.
constexpr int wait = 30000;

// Counts what reaches the widgets of the window: paints, and the style and palette changes each
// widget is told of.
class EventCount : public QObject
{
public:
    int paints = 0;
    int styleChanges = 0;
    int paletteChanges = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            ++paints;
            break;
        case QEvent::StyleChange:
            ++styleChanges;
            break;
        case QEvent::PaletteChange:
            ++paletteChanges;
            break;
        default:
            break;
        }
        return false;
    }
};

// What the window last put on screen.
QImage screenOf(const QWidget& window)
{
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that differ between two frames of the same size.
double differing(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            count += (p[x] & 0xFFFFFF) != (q[x] & 0xFFFFFF);
    }
    return double(count) / (qint64(a.width()) * a.height());
}

struct Switch
{
    double call = 0;
    double whole = 0;
    int frames = 0;
    int mixedFrames = 0;
    double stylesPerWidget = 0;
    double palettesPerWidget = 0;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    int rounds = 3;
    bool frames = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--no-frames"))
            frames = false;
    }

    QApplication application(argc, argv);
    AppRun run(true, ApiOptions().deadline, {1200, 720});
    DemoService demo(run.fake);
    run.preferences->setString("tq.theme", "dark");
    if (!run.start()
        || !settle(run.app->controller().login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok()) {
        std::fprintf(stderr, "palette_switch: signing in failed\n");
        return 1;
    }
    const QWidget& window = run.window;
    if (!QTest::qWaitFor(
            [&] { return !visibleNames(window, QStringLiteral("post-card-")).isEmpty(); }, wait)) {
        std::fprintf(stderr, "palette_switch: the feed never showed a post\n");
        return 1;
    }
    auto* account = run.shown<QAbstractButton>(QStringLiteral("header-account"));
    if (!account) {
        std::fprintf(stderr, "palette_switch: no account button\n");
        return 1;
    }
    account->click();
    if (!QTest::qWaitFor(
            [&] { return run.shown(QStringLiteral("palette-chip-peach")) != nullptr; }, wait)) {
        std::fprintf(stderr, "palette_switch: the account panel showed no palettes\n");
        return 1;
    }
    // Pictures and side cards loaded, and a second of quiet for what they started.
    (void)QTest::qWaitFor([&] { return nothingLoading(window); }, wait);
    EventCount count;
    application.installEventFilter(&count);
    const auto quiet = [&](int milliseconds) {
        QElapsedTimer since;
        since.start();
        int paints = count.paints;
        (void)QTest::qWaitFor(
            [&] {
                if (count.paints != paints) {
                    paints = count.paints;
                    since.restart();
                }
                return since.elapsed() >= milliseconds;
            },
            wait);
    };
    quiet(1000);

    // Wakes the loop while the screen is watched, so that a frame is read soon after it is made.
    QTimer wake;
    wake.setInterval(2);
    wake.start();

    const char* order[] = {"peach", "green", "dark"};
    std::vector<Switch> switches;
    for (int round = 0; round < rounds; ++round) {
        for (const char* key : order) {
            Switch result;
            const QImage before = frames ? screenOf(window) : QImage();
            const int widgets = window.findChildren<QWidget*>().size() + 1;
            const int styles = count.styleChanges;
            const int palettes = count.paletteChanges;
            std::vector<std::pair<double, QImage>> shown;
            QElapsedTimer clock;
            clock.start();
            run.app->controller().choosePalette(QString::fromLatin1(key));
            result.call = clock.nsecsElapsed() / 1e6;
            int paints = count.paints;
            double lastPaint = result.call;
            // Until half a second without a paint.
            while (clock.nsecsElapsed() / 1e6 - lastPaint < 500) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (count.paints == paints)
                    continue;
                paints = count.paints;
                lastPaint = clock.nsecsElapsed() / 1e6;
                if (frames)
                    shown.emplace_back(lastPaint, screenOf(window));
            }
            // Views dropped by the switch go, as at the end of a turn of the application's loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            result.stylesPerWidget = double(count.styleChanges - styles) / widgets;
            result.palettesPerWidget = double(count.paletteChanges - palettes) / widgets;
            result.frames = int(shown.size());
            if (frames && !shown.empty()) {
                const QImage& last = shown.back().second;
                // The first frame from which the screen stays as it ends.
                size_t settled = shown.size() - 1;
                while (settled > 0 && differing(shown[settled - 1].second, last) < 0.002)
                    --settled;
                result.whole = shown[settled].first;
                for (size_t i = 0; i < settled; ++i)
                    result.mixedFrames += halfSwitched(shown[i].second, before, last);
            } else {
                result.whole = lastPaint;
            }
            std::printf("-> %-5s call %6.1f ms, screen whole at %6.1f ms, %2d frames, %d "
                        "half-switched, %.1f style and %.1f palette changes a widget (%d "
                        "widgets)\n",
                key, result.call, result.whole, result.frames, result.mixedFrames,
                result.stylesPerWidget, result.palettesPerWidget, widgets);
            std::fflush(stdout);
            switches.push_back(result);
        }
    }

    std::vector<double> calls;
    std::vector<double> wholes;
    int halfSwitchedFrames = 0;
    for (const Switch& s : switches) {
        calls.push_back(s.call);
        wholes.push_back(s.whole);
        halfSwitchedFrames += s.mixedFrames;
    }
    std::printf(
        "palette switch (%zu switches, 1200x720, feed and account panel open):\n", switches.size());
    std::printf("  request's own call: median %.1f ms, max %.1f ms\n", median(calls),
        *std::max_element(calls.begin(), calls.end()));
    if (frames) {
        std::printf("  until the screen is whole: median %.1f ms, max %.1f ms\n", median(wholes),
            *std::max_element(wholes.begin(), wholes.end()));
        std::printf("  half-switched frames: %d\n", halfSwitchedFrames);
    }
    // The end is torn down by the process: its cost is no part of a switch.
    std::fflush(nullptr);
    std::_Exit(0);
}
