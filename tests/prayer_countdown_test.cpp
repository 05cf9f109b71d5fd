// The prayer countdown: the value at an instant around a window's ends, and the banner's label,
// duration and window line in the interface language, its ticking, its phase callback and its
// silence while it is not current or the application is not in the foreground.

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/date_format.h"
#include "core/prayer_countdown.h"
#include "core/strings.h"
#include "core/zone_db.h"
#include "widgets/prayer_countdown.h"

#include "support/controller_run.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono;

// The countdown is tested at two levels: PrayerCountdownValue alone, from tables of microsecond
// instants, and the banner widget through BannerRun, which shows one on a fake clock and its own
// lifecycle. A banner test moves the clock, then causes a refresh through a controller change, new
// inputs, a lifecycle state or a real tick, and reads the child labels back by object name.
// Advancing the clock comes first because the refresh reads it. Declaring the phase as a metatype
// lets it be a column of a QTest data table.
Q_DECLARE_METATYPE(PrayerCountdownPhase)

namespace {

// 05:00 to 06:10 in Dhaka (UTC+6) on 2024-03-10.
const Instant windowStart = sys_days(2024y / March / 9) + 23h;
const Instant windowEnd = windowStart + 70min;
// Built from the two constants above, so it has to stay below them: objects at namespace scope in
// one file are initialised in order of definition.
const PrayerWindow fajr(windowStart, windowEnd);

// The banner holds pointers to the clock and lifecycle and callbacks that capture this, so a run
// has to stay where it was built.
struct BannerRun
{
    // By default the clock stands one hour before the start, so the banner waits with 01:00:00
    // left.
    explicit BannerRun(std::optional<PrayerWindow> window = fajr,
        QString zone = QStringLiteral("Asia/Dhaka"), Instant now = windowStart - 1h)
        : clock(now)
    {
        // Set before the banner is built, because one created in the background does not tick.
        lifecycle.setState(LifecycleState::resumed);
        // The first callback reads the current member anew at each call, so a test can flip it
        // after construction; the second only counts.
        banner = std::make_unique<PrayerCountdownBanner>(
            window, zone, *run.controller, [this] { return current; }, [this] { ++phaseChanges; },
            &clock, &lifecycle);
        banner->resize(420, 120);
        banner->show();
    }

    QLabel* label(const QString& name) const { return banner->findChild<QLabel*>(name); }
    QString duration() const
    {
        QLabel* view = label(QStringLiteral("prayer-countdown-duration"));
        return view->isVisibleTo(banner.get()) ? view->text() : QStringLiteral("<none>");
    }
    QString windowLine() const
    {
        QLabel* view = label(QStringLiteral("prayer-countdown-window"));
        return view->isVisibleTo(banner.get()) ? view->text() : QStringLiteral("<none>");
    }
    bool drawn() const
    {
        return banner->findChild<QWidget*>(QStringLiteral("prayer-countdown"))
            ->isVisibleTo(banner.get());
    }
    // What a change notification of the account controller does.
    void notify() { Q_EMIT run.controller->changed(); }

    // The order of the members matters: the banner is declared last and so destroyed first, while
    // the controller, clock and lifecycle it uses still exist.
    ControllerRun run;
    FakeClock clock;
    AppLifecycle lifecycle;
    bool current = true;
    int phaseChanges = 0;
    std::unique_ptr<PrayerCountdownBanner> banner;
};

} // namespace

class PrayerCountdownTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ZoneDb::initialize(); }
    // Runs after each test function and data row; without it the Bengali row of duration() would
    // leave its language to the tests that compare English text.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void valueAt_data()
    {
        QTest::addColumn<qint64>("startMicros");
        QTest::addColumn<qint64>("endMicros");
        QTest::addColumn<qint64>("nowMicros");
        QTest::addColumn<PrayerCountdownPhase>("phase");
        QTest::addColumn<qint64>("seconds"); // -1: none

        const qint64 hour = 3'600'000'000;
        // A started second counts as a whole one, so a waiting countdown does not show zero before
        // the window opens.
        QTest::newRow("1 µs before the start")
            << hour << 2 * hour << hour - 1 << PrayerCountdownPhase::waiting << qint64(1);
        // Now is 338.8 s and the start 4000 s: 3661.2 s remain, rounded up to 3662.
        QTest::newRow("3,661.2 s before the start")
            << 4000'000'000LL << 8000'000'000LL << 4000'000'000LL - 3'661'200'000LL
            << PrayerCountdownPhase::waiting << qint64(3662);
        // A whole number of seconds is not rounded up further, so 60 does not become 61.
        QTest::newRow("exactly 60 s before the start")
            << hour << 2 * hour << hour - 60'000'000 << PrayerCountdownPhase::waiting << qint64(60);
        // The start belongs to the window: at that instant the phase is already active and the
        // count runs to the end, a full 3600 s.
        QTest::newRow("exactly at the start")
            << hour << 2 * hour << hour << PrayerCountdownPhase::active << qint64(3600);
        QTest::newRow("1 µs before the end")
            << hour << 2 * hour << 2 * hour - 1 << PrayerCountdownPhase::active << qint64(1);
        // The end does not belong to the window, and an ended countdown has no seconds rather than
        // zero.
        QTest::newRow("exactly at the end")
            << hour << 2 * hour << 2 * hour << PrayerCountdownPhase::ended << qint64(-1);
        QTest::newRow("long after the end")
            << hour << 2 * hour << 50 * hour << PrayerCountdownPhase::ended << qint64(-1);
        // Now lies before both ends, which would otherwise mean waiting; an empty or reversed
        // window is unavailable whatever the time.
        QTest::newRow("end equal to start")
            << hour << hour << 0LL << PrayerCountdownPhase::unavailable << qint64(-1);
        QTest::newRow("end before start")
            << 2 * hour << hour << 0LL << PrayerCountdownPhase::unavailable << qint64(-1);
    }

    void valueAt()
    {
        QFETCH(qint64, startMicros);
        QFETCH(qint64, endMicros);
        QFETCH(qint64, nowMicros);
        QFETCH(PrayerCountdownPhase, phase);
        QFETCH(qint64, seconds);
        const auto instant = [](qint64 micros) { return Instant(microseconds(micros)); };
        const auto value = PrayerCountdownValue::at(
            instant(startMicros), instant(endMicros), instant(nowMicros));
        QCOMPARE(value.phase(), phase);
        QCOMPARE(value.seconds().value_or(-1), seconds);
    }

    void noWindowIsUnavailable()
    {
        QCOMPARE(
            PrayerCountdownValue::at(std::nullopt, windowStart), PrayerCountdownValue::unavailable);
    }

    void duration_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("micros"); // before the start
        QTest::addColumn<QString>("text");
        QTest::newRow("1 µs") << "en" << 1LL << "00:00:01";
        QTest::newRow("3,661.2 s") << "en" << 3'661'200'000LL << "01:01:02";
        QTest::newRow("3,661.2 s in Bengali") << "bn" << 3'661'200'000LL << "০১:০১:০২";
        // Hours are not carried into days: 360,000 s is 100 hours, and the hour field widens to
        // three digits.
        QTest::newRow("100 hours") << "en" << 360'000'000'000LL << "100:00:00";
    }

    void duration()
    {
        QFETCH(QString, language);
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        setInterfaceLanguage(language);
        // The language is set before this, so the first drawing already uses it.
        BannerRun banner(fajr, QStringLiteral("Asia/Dhaka"), windowStart - microseconds(micros));
        // The expected label goes through the translation too, so one check serves both languages.
        // The leading :: picks the global function, since QObject::tr would hide it inside this
        // class.
        QCOMPARE(banner.label(QStringLiteral("prayer-countdown-label"))->text(),
            ::tr(QStringLiteral("Starts in")));
        QCOMPARE(banner.duration(), text);
    }

    void windowLine()
    {
        BannerRun banner;
        QVERIFY(banner.drawn());
        QCOMPARE(banner.windowLine(),
            QStringLiteral("Prayer window · %1 – %2")
                .arg(formatTimeOfDay(5, 0, QStringLiteral("en")),
                    formatTimeOfDay(6, 10, QStringLiteral("en"))));
    }

    void unknownZoneDropsOnlyTheWindowLine()
    {
        BannerRun banner(fajr, QStringLiteral("Mars/Olympus_Mons"));
        // The time left comes from instants alone; a zone is needed only to write the window's
        // ends as local times.
        QCOMPARE(banner.duration(), QStringLiteral("01:00:00"));
        QCOMPARE(banner.windowLine(), QStringLiteral("<none>"));
        QVERIFY(banner.banner->ticking());
    }

    void endedKeepsTheWindowLine()
    {
        BannerRun banner(fajr, QStringLiteral("Asia/Dhaka"), windowEnd);
        QCOMPARE(banner.label(QStringLiteral("prayer-countdown-label"))->text(),
            QStringLiteral("Prayer window ended"));
        QCOMPARE(banner.duration(), QStringLiteral("<none>"));
        QVERIFY(banner.windowLine().startsWith(QStringLiteral("Prayer window · ")));
        QVERIFY(!banner.banner->ticking());
    }

    void noWindowShowsUnavailableAlone()
    {
        BannerRun banner(std::nullopt);
        QVERIFY(banner.drawn());
        QCOMPARE(banner.label(QStringLiteral("prayer-countdown-label"))->text(),
            QStringLiteral("Prayer time unavailable"));
        QCOMPARE(banner.duration(), QStringLiteral("<none>"));
        QCOMPARE(banner.windowLine(), QStringLiteral("<none>"));
        QVERIFY(!banner.banner->ticking());
    }

    void ticksFromTheClock()
    {
        BannerRun banner;
        QVERIFY(banner.banner->ticking());
        // Time moves on by more than a tick: the next tick shows the clock, not one second less.
        banner.clock.advance(90s);
        // Of 3600 s, 90 have gone, leaving 3510 s, or 00:58:30; subtracting one per tick would
        // give 00:59:59. QTRY_COMPARE runs the event loop while it waits, which lets the banner's
        // timer fire.
        QTRY_COMPARE(banner.duration(), QStringLiteral("00:58:30"));
    }

    void phaseCallbackRunsOnceWhenTheWindowOpens()
    {
        BannerRun banner(fajr, QStringLiteral("Asia/Dhaka"), windowStart - 1s);
        banner.notify();
        QCOMPARE(banner.phaseChanges, 0);
        // From 1 s before the start to half a second after it, so this refresh is the first to see
        // the active phase.
        banner.clock.advance(1500ms);
        banner.notify();
        QCOMPARE(banner.banner->value().phase(), PrayerCountdownPhase::active);
        QCOMPARE(banner.label(QStringLiteral("prayer-countdown-label"))->text(),
            QStringLiteral("Window ends in"));
        QCOMPARE(banner.phaseChanges, 1);
        // Still inside the window: a refresh that finds the same phase must not call back again.
        banner.clock.advance(1s);
        banner.notify();
        QCOMPARE(banner.phaseChanges, 1);
        QVERIFY(banner.banner->ticking());
    }

    void reachingTheEndStopsTheTicking()
    {
        BannerRun banner(fajr, QStringLiteral("Asia/Dhaka"), windowEnd - 1s);
        QVERIFY(banner.banner->ticking());
        // Lands exactly on the end, which already counts as ended; active to ended is the one
        // phase change expected.
        banner.clock.advance(1s);
        banner.notify();
        QCOMPARE(banner.phaseChanges, 1);
        QVERIFY(!banner.banner->ticking());
    }

    void notCurrentDrawsNothing()
    {
        BannerRun banner;
        banner.current = false;
        banner.banner->setInputs(fajr, QStringLiteral("Asia/Dhaka"), *banner.run.controller);
        QVERIFY(!banner.drawn());
        QVERIFY(!banner.banner->ticking());
        // A zero height hint means a layout need not reserve room for the undrawn banner.
        QCOMPARE(banner.banner->sizeHint().height(), 0);
    }

    void turningNotCurrentStopsTheTimerAtTheNextRefresh()
    {
        BannerRun banner(fajr, QStringLiteral("Asia/Dhaka"), windowStart - 1s);
        QVERIFY(banner.banner->ticking());
        banner.current = false;
        banner.clock.advance(2s); // the window opens, unseen
        banner.notify();
        QVERIFY(!banner.banner->ticking());
        QVERIFY(!banner.drawn());
        // The clock went from waiting into the active phase, yet a banner that is not current does
        // not report the change.
        QCOMPARE(banner.phaseChanges, 0);
    }

    void backgroundStopsTheTicking()
    {
        BannerRun banner;
        banner.lifecycle.setState(LifecycleState::inactive);
        QVERIFY(!banner.banner->ticking());
        banner.clock.advance(10min);
        banner.lifecycle.setState(LifecycleState::paused);
        QVERIFY(!banner.banner->ticking());
        banner.lifecycle.setState(LifecycleState::resumed);
        // Ten of the sixty minutes passed in the background. The plain QCOMPARE does not wait, so
        // resuming has to redraw at once, not at the next tick.
        QCOMPARE(banner.duration(), QStringLiteral("00:50:00"));
        QVERIFY(banner.banner->ticking());
    }

    // Built by hand because BannerRun always resumes the lifecycle first. The value is still
    // worked out on creation, 3600 s here, though no timer runs.
    void startsStillWhenCreatedInTheBackground()
    {
        ControllerRun run;
        FakeClock clock(windowStart - 1h);
        AppLifecycle lifecycle;
        lifecycle.setState(LifecycleState::hidden);
        PrayerCountdownBanner banner(
            fajr, QStringLiteral("Asia/Dhaka"), *run.controller, [] { return true; }, {}, &clock,
            &lifecycle);
        QVERIFY(!banner.ticking());
        QCOMPARE(banner.value().seconds().value_or(-1), 3600);
    }
};

// Widgets need a QApplication, which this macro creates when the test is linked with Qt Widgets.
QTEST_MAIN(PrayerCountdownTest)
#include "prayer_countdown_test.moc"
