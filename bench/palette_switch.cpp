// How long a change of palette takes to reach the screen, and what the screen shows on the way,
// offscreen:
//   palette_switch [--rounds 3] [--page feed|salah]
//   palette_switch --rounds 1 --no-frames   (the switches alone, for a profiler)
// The application runs signed in against the demo replies of the local stand-in service, in a
// window of 1200 by 720 with the account panel open, first over the feed, then over the Salah
// page (or over the one page named). The palette chips are clicked as the user clicks them:
// Peach, Green, Dark, ... After each click the screen's pixels (what the window last put on
// screen) are read at every frame until nothing has been painted for half a second. Figures: the
// click's own call, the time until the screen shows what it finally shows (median and maximum),
// the frames painted, and the frames that were wrong on the way:
// - half-switched: parts of the screen already in the new palette while others were still in
//   the old one (a uniform mix of the old and the new screen, a cross-fade, is not);
// - two lit chips: a chip other than the clicked one was still drawn selected (or hovered) beside
//   it, also while the click itself was running;
// - displaced: a view stood away from the place it ends at, seen as pixels that no mix of the
//   old and the new screen explains (the palette chips aside).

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
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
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

// How far `frame` has gone from `from` to `to`, as one share for the whole screen: the middle
// share of the pixels where the two clearly differ.
double progressOf(const QImage& frame, const QImage& from, const QImage& to)
{
    std::vector<double> shares;
    for (int y = 0; y < frame.height(); y += 2) {
        const auto* shown = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(to.constScanLine(y));
        for (int x = 0; x < frame.width(); x += 2) {
            const double dr = qRed(b[x]) - qRed(a[x]);
            const double dg = qGreen(b[x]) - qGreen(a[x]);
            const double db = qBlue(b[x]) - qBlue(a[x]);
            const double length = dr * dr + dg * dg + db * db;
            if (length < 80.0 * 80.0)
                continue;
            shares.push_back(
                ((qRed(shown[x]) - qRed(a[x])) * dr + (qGreen(shown[x]) - qGreen(a[x])) * dg
                    + (qBlue(shown[x]) - qBlue(a[x])) * db)
                / length);
        }
    }
    if (shares.empty())
        return 1;
    std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
    return std::clamp(shares[shares.size() / 2], 0.0, 1.0);
}

QRgb mix(QRgb a, QRgb b, double share)
{
    const auto channel = [share](int p, int q) { return int(std::lround(p + (q - p) * share)); };
    return qRgb(
        channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// How lit a fill is between the unlit and the lit fill: 0 unlit, 1 lit.
double litShare(QRgb fill, QRgb unlit, QRgb lit)
{
    const double dr = qRed(lit) - qRed(unlit);
    const double dg = qGreen(lit) - qGreen(unlit);
    const double db = qBlue(lit) - qBlue(unlit);
    const double length = dr * dr + dg * dg + db * db;
    if (length < 1)
        return 0;
    return ((qRed(fill) - qRed(unlit)) * dr + (qGreen(fill) - qGreen(unlit)) * dg
               + (qBlue(fill) - qBlue(unlit)) * db)
        / length;
}

// The palette chips of the open panel, where they stand in the window.
struct Chips
{
    QHash<QString, QRect> areas;
    QRect row;
};

Chips chipsOf(const QWidget& window)
{
    Chips chips;
    for (const char* key : {"green", "peach", "blue", "dark"}) {
        const QWidget* chip = firstShown(window, QStringLiteral("palette-chip-") + key);
        if (!chip)
            continue;
        const QRect area(chip->mapTo(&window, QPoint()), chip->size());
        chips.areas.insert(QString::fromLatin1(key), area);
        chips.row |= area;
    }
    chips.row.adjust(-6, -6, 6, 6);
    return chips;
}

// The chips drawn lit in `frame`, a screen on the way from `before` (where `from` is the chosen
// palette) to `after` (where `to` is), at `progress` between them. A chip counts as lit from a
// third of the way from an unlit fill to a lit one: the clicked chip always is, any other is
// one lit too many.
int litChips(const QImage& frame, const QImage& before, const QImage& after, double progress,
    const Chips& chips, const QString& from, const QString& to, const QString& other)
{
    const QRgb unlit
        = mix(fillOf(before, chips.areas[other]), fillOf(after, chips.areas[other]), progress);
    const QRgb lit
        = mix(fillOf(before, chips.areas[from]), fillOf(after, chips.areas[to]), progress);
    int count = 0;
    for (const QString& key : {from, to})
        count += litShare(fillOf(frame, chips.areas[key]), unlit, lit) > 1.0 / 3;
    return count;
}

// Whether a view stands away from where it ends: a patch of the screen, outside the palette
// chips, that differs clearly from the mix of `before` and `after` the frame shows elsewhere.
bool displaced(const QImage& frame, const QImage& before, const QImage& after, double progress,
    const QRect& chips, QRect* where = nullptr)
{
    constexpr int tile = 16;
    const int columns = (frame.width() + tile - 1) / tile;
    std::vector<int> off(size_t(columns) * ((frame.height() + tile - 1) / tile));
    for (int y = 0; y < frame.height(); ++y) {
        const auto* shown = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (chips.contains(x, y))
                continue;
            const QRgb expected = mix(a[x], b[x], progress);
            const int gap = std::max({std::abs(qRed(shown[x]) - qRed(expected)),
                std::abs(qGreen(shown[x]) - qGreen(expected)),
                std::abs(qBlue(shown[x]) - qBlue(expected))});
            off[size_t(y / tile) * columns + x / tile] += gap > 48;
        }
    }
    bool any = false;
    for (size_t i = 0; i < off.size(); ++i) {
        // A few pixels say nothing (an edge drawn a shade apart); a line of text moved does.
        if (off[i] < 24)
            continue;
        any = true;
        if (where)
            *where |= QRect(int(i % columns) * tile, int(i / columns) * tile, tile, tile);
    }
    return any;
}

struct Switch
{
    double call = 0;
    double whole = 0;
    int frames = 0;
    int mixedFrames = 0;
    int twoLitFrames = 0;
    int displacedFrames = 0;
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

struct Bench
{
    AppRun& run;
    EventCount& count;
    int rounds;
    bool frames;

    const QWidget& window() const { return run.window; }

    // Until nothing has been painted for `milliseconds`.
    void quiet(int milliseconds)
    {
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
    }

    bool openAccountPanel()
    {
        if (!run.shown(QStringLiteral("palette-chip-peach"))) {
            auto* account = run.shown<QAbstractButton>(QStringLiteral("header-account"));
            if (!account)
                return false;
            account->click();
        }
        return QTest::qWaitFor(
            [&] { return run.shown(QStringLiteral("palette-chip-peach")) != nullptr; }, wait);
    }

    Switch measure(const QString& from, const QString& to)
    {
        Switch result;
        auto* chip = run.shown<QAbstractButton>(QStringLiteral("palette-chip-") + to);
        const Chips chips = chipsOf(window());
        // The pointer rests on the chip, as the user's does before pressing it.
        QTest::mouseMove(chip, chip->rect().center());
        quiet(300);
        const QImage before = frames ? screenOf(window()) : QImage();
        const int widgets = window().findChildren<QWidget*>().size() + 1;
        const int styles = count.styleChanges;
        const int palettes = count.paletteChanges;
        std::vector<std::pair<double, QImage>> shown;
        int paints = count.paints;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        result.call = clock.nsecsElapsed() / 1e6;
        double lastPaint = result.call;
        // What the click painted stayed on screen while it ran.
        if (count.paints != paints) {
            paints = count.paints;
            if (frames)
                shown.emplace_back(lastPaint, screenOf(window()));
        }
        // Until half a second without a paint.
        while (clock.nsecsElapsed() / 1e6 - lastPaint < 500) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (count.paints == paints)
                continue;
            paints = count.paints;
            lastPaint = clock.nsecsElapsed() / 1e6;
            if (frames)
                shown.emplace_back(lastPaint, screenOf(window()));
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
            QString other;
            for (auto it = chips.areas.cbegin(); it != chips.areas.cend(); ++it) {
                if (it.key() != from && it.key() != to)
                    other = it.key();
            }
            for (size_t i = 0; i < shown.size(); ++i) {
                const QImage& frame = shown[i].second;
                const double progress = progressOf(frame, before, last);
                if (i < settled)
                    result.mixedFrames += halfSwitched(frame, before, last);
                if (!other.isEmpty()
                    && litChips(frame, before, last, progress, chips, from, to, other) > 1)
                    ++result.twoLitFrames;
                QRect where;
                if (displaced(frame, before, last, progress, chips.row, &where)) {
                    ++result.displacedFrames;
                    if (qEnvironmentVariableIsSet("PALETTE_SWITCH_SHOW"))
                        std::printf("   frame %zu at %.0f ms: away at %d,%d %dx%d\n", i,
                            shown[i].first, where.x(), where.y(), where.width(), where.height());
                }
            }
        } else {
            result.whole = lastPaint;
        }
        std::printf("-> %-5s call %6.1f ms, screen whole at %6.1f ms, %2d frames, %d "
                    "half-switched, %d two lit, %d displaced, %.1f style and %.1f palette "
                    "changes a widget (%d widgets)\n",
            qPrintable(to), result.call, result.whole, result.frames, result.mixedFrames,
            result.twoLitFrames, result.displacedFrames, result.stylesPerWidget,
            result.palettesPerWidget, widgets);
        std::fflush(stdout);
        return result;
    }

    void page(const char* name)
    {
        QTimer wake;
        // Wakes the loop while the screen is watched, so that a frame is read soon after it is
        // made.
        wake.setInterval(2);
        wake.start();
        QString from = run.app->controller().paletteKey();
        std::vector<Switch> switches;
        for (int round = 0; round < rounds; ++round) {
            for (const char* key : {"peach", "green", "dark"}) {
                const QString to = QString::fromLatin1(key);
                switches.push_back(measure(from, to));
                from = to;
            }
        }
        std::vector<double> calls;
        std::vector<double> wholes;
        int mixed = 0;
        int twoLit = 0;
        int away = 0;
        for (const Switch& s : switches) {
            calls.push_back(s.call);
            wholes.push_back(s.whole);
            mixed += s.mixedFrames;
            twoLit += s.twoLitFrames;
            away += s.displacedFrames;
        }
        std::printf("palette switch on the %s (%zu switches, 1200x720, account panel open):\n",
            name, switches.size());
        std::printf("  the click's own call: median %.1f ms, max %.1f ms\n", median(calls),
            *std::max_element(calls.begin(), calls.end()));
        if (frames) {
            std::printf("  until the screen is whole: median %.1f ms, max %.1f ms\n",
                median(wholes), *std::max_element(wholes.begin(), wholes.end()));
            std::printf("  half-switched frames: %d\n", mixed);
            std::printf("  frames with two lit chips: %d\n", twoLit);
            std::printf("  displaced frames: %d\n", away);
        }
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    int rounds = 3;
    bool frames = true;
    QString only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--page") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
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
    EventCount count;
    Bench bench{run, count, rounds, frames};
    const auto ready = [&] {
        if (!bench.openAccountPanel()) {
            std::fprintf(stderr, "palette_switch: the account panel showed no palettes\n");
            return false;
        }
        // Pictures and side cards loaded, and a second of quiet for what they started.
        (void)QTest::qWaitFor([&] { return nothingLoading(window); }, wait);
        bench.quiet(1000);
        return true;
    };
    application.installEventFilter(&count);

    if (only.isEmpty() || only == QLatin1String("feed")) {
        if (!ready())
            return 1;
        bench.page("feed");
    }
    if (only.isEmpty() || only == QLatin1String("salah")) {
        auto* salah = run.shown<QAbstractButton>(QStringLiteral("rail-item-/deen/salah"));
        if (!salah) {
            std::fprintf(stderr, "palette_switch: no Salah item in the rail\n");
            return 1;
        }
        salah->click();
        if (!QTest::qWaitFor(
                [&] { return run.shown(QStringLiteral("salah-dashboard-header")) != nullptr; },
                wait)) {
            std::fprintf(stderr, "palette_switch: the Salah page never showed\n");
            return 1;
        }
        if (!ready())
            return 1;
        bench.page("Salah page");
    }
    // The end is torn down by the process: its cost is no part of a switch.
    std::fflush(nullptr);
    std::_Exit(0);
}
