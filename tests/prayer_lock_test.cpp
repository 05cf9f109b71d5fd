// Prayer-lock settings (their stored form and copies) and the day's lock windows.

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/protection/prayer_lock.h"
#include "core/zone_db.h"

using namespace std::chrono;

namespace {

// 2024-06-07 is a Friday.
Instant at(int hour, int minute, int second = 0)
{
    // The sum is in UTC, so at(12, 15) is 12:15 UTC on that Friday whatever the machine's time
    // zone.
    return Instant(sys_days(2024y / June / 7) + hours(hour) + minutes(minute) + seconds(second));
}

// The smallest gap is 90 minutes, from Maghrib to Isha, so no window of up to 60 minutes is cut
// here. Tests that need a cut move entries in a copy.
const PrayerInstants prayerDay{
    {"fajr", at(4, 0)},
    {"dhuhr", at(12, 0)},
    {"asr", at(15, 30)},
    {"maghrib", at(18, 45)},
    {"isha", at(20, 15)},
};

PrayerLockSettings enabled()
{
    // Default settings are off and make no windows. Turned on, they give Fajr and Maghrib 10
    // minutes, the other three 15 and Jumu'ah 45, which the expected texts below rely on.
    return PrayerLockSettings().copyWith({.enabled = true});
}

PrayerLockSettings withMinutes(const PrayerLockSettings& settings, const char* prayer, int value)
{
    // Works on a copy, so the settings passed in stay as they were. A prayer name that matches no
    // entry gives back the same minutes.
    auto minutes = settings.minutes();
    for (auto& entry : minutes) {
        if (entry.first == prayer)
            entry.second = value;
    }
    return settings.copyWith({.minutes = minutes});
}

// "prayer HH:MM-HH:MM", with " J" for Jumu'ah.
QStringList shown(const std::vector<PrayerLockWindow>& windows)
{
    QStringList list;
    for (const auto& window : windows) {
        const auto clock = [](Instant instant) {
            // Subtracting the start of the UTC day leaves the time of day. Seconds are dropped in
            // the text, so a window ending at 15:40:30 would show as 15:40.
            const auto time = hh_mm_ss(instant - floor<days>(instant));
            return QString::asprintf(
                "%02d:%02d", int(time.hours().count()), int(time.minutes().count()));
        };
        list << QString("%1 %2-%3%4")
                    .arg(qstr(window.prayer()), clock(window.start()), clock(window.end()),
                        window.isJumuah() ? " J" : "");
    }
    return list;
}

} // namespace

// QTest keeps table values in QVariant, so addColumn and QFETCH need both types registered. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PrayerLockSettings)
Q_DECLARE_METATYPE(Instant)

class PrayerLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        // Each row pairs an input with the exact text that reading and writing it back must give.
        // Comparing text also fixes the order of the keys.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("written");
        const QString minutes
            = R"("minutes":{"fajr":10,"dhuhr":15,"asr":15,"maghrib":10,"isha":15})";
        // The result when the input is no object at all. Only here is the adhan "owner_adhan_1".
        const QString defaults = R"({"enabled":false,)" + minutes
            + R"(,"jumuah_minutes":45,"mode":"overlay","adhan":"owner_adhan_1",)"
              R"("paused_until":null})";
        // The ending for an object that lacks these fields or holds unusable ones. The adhan is
        // then null, unlike in the full defaults: once an object exists, a missing adhan means
        // none.
        const QString silent
            = R"(,"jumuah_minutes":45,"mode":"overlay","adhan":null,"paused_until":null})";
        QTest::newRow("missing") << "" << defaults;
        QTest::newRow("null") << "null" << defaults;
        QTest::newRow("array") << "[]" << defaults;
        QTest::newRow("only enabled") << R"({"enabled":true})"
                                      << R"({"enabled":true,)" + minutes + silent;
        // Text is not converted to a boolean, so "true" in quotes leaves the lock off.
        QTest::newRow("enabled as text") << R"({"enabled":"true"})"
                                         << R"({"enabled":false,)" + minutes + silent;
        // Each prayer falls back alone: 7 becomes 10, 25 becomes 15, "5" becomes 10 and 20.0
        // becomes 15, while Dhuhr keeps its valid 60 and the unknown "x" is dropped.
        QTest::newRow("minutes outside the list")
            << R"({"minutes":{"fajr":7,"dhuhr":60,"asr":25,"maghrib":"5","isha":20.0,"x":5}})"
            << R"({"enabled":false,"minutes":{"fajr":10,"dhuhr":60,"asr":15,"maghrib":10,)"
               R"("isha":15})"
                + silent;
        // Output order is fixed whatever the input order. Isha's 0 is a real choice and must not
        // be mistaken for a missing value, which would give 15.
        QTest::newRow("minutes in any order")
            << R"({"minutes":{"isha":0,"fajr":5}})"
            << R"({"enabled":false,"minutes":{"fajr":5,"dhuhr":15,"asr":15,"maghrib":10,)"
               R"("isha":0})"
                + silent;
        QTest::newRow("jumuah 25") << R"({"jumuah_minutes":25})"
                                   << R"({"enabled":false,)" + minutes + silent;
        QTest::newRow("jumuah as text") << R"({"jumuah_minutes":"45"})"
                                        << R"({"enabled":false,)" + minutes + silent;
        // Zero is accepted and kept, whereas 25 above falls back to 45.
        QTest::newRow("jumuah 0") << R"({"jumuah_minutes":0})"
                                  << R"({"enabled":false,)" + minutes
                + R"(,"jumuah_minutes":0,"mode":"overlay","adhan":null,"paused_until":null})";
        QTest::newRow("mode in capitals") << R"({"mode":"Overlay"})"
                                          << R"({"enabled":false,)" + minutes + silent;
        QTest::newRow("mode browsing") << R"({"mode":"browsing","adhan":"owner_adhan_3"})"
                                       << R"({"enabled":false,)" + minutes
                + R"(,"jumuah_minutes":45,"mode":"browsing","adhan":"owner_adhan_3",)"
                  R"("paused_until":null})";
        QTest::newRow("adhan not text") << R"({"adhan":1})"
                                        << R"({"enabled":false,)" + minutes + silent;
        // 10:00:00.5 at +06:00 is 04:00:00.5 in UTC; it is written with three decimals and a Z, so
        // the original offset is not kept.
        QTest::newRow("pause with offset") << R"({"paused_until":"2024-06-07T10:00:00.5+06:00"})"
                                           << R"({"enabled":false,)" + minutes
                + R"(,"jumuah_minutes":45,"mode":"overlay","adhan":null,)"
                  R"("paused_until":"2024-06-07T04:00:00.500Z"})";
        // An unreadable time counts as no pause, and the rest of the settings is still read.
        QTest::newRow("pause unreadable") << R"({"paused_until":"soon"})"
                                          << R"({"enabled":false,)" + minutes + silent;
        QTest::newRow("pause null") << R"({"paused_until":null})"
                                    << R"({"enabled":false,)" + minutes + silent;
    }

    void reading()
    {
        QFETCH(QString, json);
        QFETCH(QString, written);
        // An empty string is not valid JSON to parse, so that row passes a default-made value
        // instead; the "null" row goes through the parser.
        const Json value = json.isEmpty() ? Json() : Json::parse(utf8(json));
        QCOMPARE(qstr(dumpJson(PrayerLockSettings::fromJson(value).toJson())), written);
    }

    void pauseWithoutZoneIsLocalMidnight()
    {
        const auto settings
            = PrayerLockSettings::fromJson(Json::parse(R"({"paused_until":"2024-06-07"})"));
        // A bare date means midnight in the system's zone. The expected instant is computed
        // through the same zone, so the test holds on any machine.
        const Instant midnight = ZoneDb::system().resolve(CivilDateTime(2024, 6, 7));
        QCOMPARE(settings.pausedUntil(), std::optional(midnight));
        QCOMPARE(qstr(textOf(settings.toJson()["paused_until"])), qstr(formatInstant(midnight)));
    }

    void copyWith()
    {
        // Fields not named keep their values, which is why the copy is still enabled.
        const auto paused = enabled().copyWith({.adhan = "owner_adhan_2", .pausedUntil = at(9, 0)});
        QCOMPARE(paused.adhan(), std::optional<std::string>("owner_adhan_2"));
        QCOMPARE(paused.pausedUntil(), std::optional(at(9, 0)));
        QVERIFY(paused.enabled());
        // The clear flags win over new values given in the same call. They are needed because
        // leaving a value out means "keep", so it could not also mean "remove".
        const auto cleared = paused.copyWith({.adhan = "owner_adhan_3",
            .pausedUntil = at(10, 0),
            .clearAdhan = true,
            .clearPause = true});
        QVERIFY(!cleared.adhan());
        QVERIFY(!cleared.pausedUntil());
        QCOMPARE(cleared.mode(), LockMode::overlay);
        QCOMPARE(cleared.copyWith({.mode = LockMode::windowsLock}).mode(), LockMode::windowsLock);
    }

    void minutesFor()
    {
        const auto settings = withMinutes(enabled(), "dhuhr", 0);
        QCOMPARE(settings.minutesFor("dhuhr", false), 0);
        // On Friday Dhuhr takes the Jumu'ah minutes, even with its own at 0. Other prayers are
        // unaffected: Asr stays at 15.
        QCOMPARE(settings.minutesFor("dhuhr", true), 45);
        QCOMPARE(settings.minutesFor("asr", true), 15);
        // An unknown name gives 0, the same as a prayer that is switched off.
        QCOMPARE(settings.minutesFor("rehearsal", false), 0);
    }

    void lockWindows_data()
    {
        QTest::addColumn<PrayerLockSettings>("settings");
        QTest::addColumn<bool>("friday");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("missing"); // prayers left out of the day

        QTest::newRow("off") << PrayerLockSettings() << false << QStringList() << QStringList();
        QTest::newRow("weekday") << enabled() << false
                                 << QStringList{"fajr 04:00-04:10", "dhuhr 12:00-12:15",
                                        "asr 15:30-15:45", "maghrib 18:45-18:55",
                                        "isha 20:15-20:30"}
                                 << QStringList();
        QTest::newRow("friday dhuhr 0, jumuah 45")
            << withMinutes(enabled(), "dhuhr", 0) << true
            << QStringList{"fajr 04:00-04:10", "dhuhr 12:00-12:45 J", "asr 15:30-15:45",
                   "maghrib 18:45-18:55", "isha 20:15-20:30"}
            << QStringList();
        // The reverse of the row above: Jumu'ah at 0 removes Friday's Dhuhr window, and Dhuhr's
        // own 15 minutes do not step in.
        QTest::newRow("friday jumuah 0") << enabled().copyWith({.jumuahMinutes = 0}) << true
                                         << QStringList{"fajr 04:00-04:10", "asr 15:30-15:45",
                                                "maghrib 18:45-18:55", "isha 20:15-20:30"}
                                         << QStringList();
        // With Isha the only prayer left, nothing follows to cut it, and its 60 minutes run in
        // full to 21:15.
        QTest::newRow("last prayer never cut")
            << withMinutes(enabled(), "isha", 60) << false << QStringList{"isha 20:15-21:15"}
            << QStringList{"fajr", "dhuhr", "asr", "maghrib"};
    }

    void lockWindows()
    {
        QFETCH(PrayerLockSettings, settings);
        QFETCH(bool, friday);
        QFETCH(QStringList, windows);
        QFETCH(QStringList, missing);
        // A copy, since rows remove prayers and the shared day must stay whole for the others.
        auto times = prayerDay;
        for (const auto& prayer : missing)
            times.erase(utf8(prayer));
        // The leading :: is needed because this slot has the same name and would hide the free
        // function.
        QCOMPARE(shown(::lockWindows(settings, times, friday)), windows);
    }

    void windowsAreCutAndSorted()
    {
        // Asr at 15:30 and Maghrib at 15:40: Asr's window ends at Maghrib even though Maghrib
        // itself makes none; the map's order plays no part.
        auto times = prayerDay;
        times["maghrib"] = at(15, 40);
        // Fajr now comes after Maghrib, so the windows must be ordered by time and not by prayer
        // name or usual sequence.
        times["fajr"] = at(16, 0);
        const auto settings = withMinutes(enabled(), "maghrib", 0);
        // Asr's 15 minutes would reach 15:45 but stop at Maghrib, 15:40. Maghrib has 0 minutes and
        // no window, yet its time still cuts.
        QCOMPARE(shown(::lockWindows(settings, times, false)),
            (QStringList{
                "dhuhr 12:00-12:15", "asr 15:30-15:40", "fajr 16:00-16:10", "isha 20:15-20:30"}));

        // A prayer without a time makes no window; the one before runs to the next present one.
        times = prayerDay;
        times.erase("maghrib");
        times["isha"] = at(15, 50);
        // Asr's 60 minutes would reach 16:30. With Maghrib absent the next prayer is Isha at
        // 15:50, so Asr ends there and Isha runs its 15 minutes to 16:05.
        QCOMPARE(shown(::lockWindows(withMinutes(enabled(), "asr", 60), times, false)),
            (QStringList{
                "fajr 04:00-04:10", "dhuhr 12:00-12:15", "asr 15:30-15:50", "isha 15:50-16:05"}));
    }

    void activeAndNext_data()
    {
        QTest::addColumn<Instant>("now");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("next");
        // An empty name stands for no window.
        QTest::newRow("before the day") << at(3, 0) << ""
                                        << "fajr";
        // The start belongs to the window, so Dhuhr is active at 12:00 and the next one is already
        // Asr, not Dhuhr itself.
        QTest::newRow("at the start") << at(12, 0) << "dhuhr"
                                      << "asr";
        QTest::newRow("last microsecond") << at(12, 15) - microseconds(1) << "dhuhr"
                                          << "asr";
        // The end does not belong to the window: one microsecond earlier Dhuhr was active, at
        // 12:15 nothing is.
        QTest::newRow("at the end") << at(12, 15) << ""
                                    << "asr";
        // Only the given day is searched; after Isha there is no next window, and tomorrow's Fajr
        // is not made up.
        QTest::newRow("after the last") << at(23, 0) << ""
                                        << "";
    }

    void activeAndNext()
    {
        QFETCH(Instant, now);
        QFETCH(QString, active);
        QFETCH(QString, next);
        const auto settings = enabled();
        const auto window = activeWindow(settings, prayerDay, now, false);
        QCOMPARE(window ? qstr(window->prayer()) : QString(), active);
        const auto coming = nextWindow(settings, prayerDay, now, false);
        QCOMPARE(coming ? qstr(coming->prayer()) : QString(), next);

        const auto disabled = PrayerLockSettings();
        QVERIFY(!activeWindow(disabled, prayerDay, now, false));
        QVERIFY(!nextWindow(disabled, prayerDay, now, false));
    }

    void pauseHidesOnlyTheActiveWindow()
    {
        // The pause covers 12:00 to 12:10 of Dhuhr's window. At 12:05 nothing is active, and at
        // exactly 12:10 the window is back for its last five minutes.
        const auto paused = enabled().copyWith({.pausedUntil = at(12, 10)});
        QVERIFY(!activeWindow(paused, prayerDay, at(12, 5), false));
        // Dhuhr starts inside the pause and is still announced as next, so a caller cannot read
        // from nextWindow() that a lock will appear at that moment.
        QCOMPARE(nextWindow(paused, prayerDay, at(11, 0), false)->prayer(), std::string("dhuhr"));
        QCOMPARE(
            activeWindow(paused, prayerDay, at(12, 10), false)->prayer(), std::string("dhuhr"));
    }

    void remainingAndProgress()
    {
        const PrayerLockWindow window("asr", at(15, 30), at(15, 45));
        QCOMPARE(window.length(), microseconds(minutes(15)));
        QCOMPARE(window.remaining(at(15, 40)), microseconds(minutes(5)));
        QCOMPARE(window.remaining(at(15, 45)), microseconds(0));
        // Progress is held between 0 and 1 outside the window. Inside, 15:33 is 3 of 15 minutes,
        // which gives 0.2.
        QCOMPARE(window.progress(at(15, 29)), 0.0);
        QCOMPARE(window.progress(at(15, 33)), 0.2);
        QCOMPARE(window.progress(at(16, 0)), 1.0);
        // A window of no length counts as complete, even before its start; dividing by its length
        // would have no meaningful result.
        const PrayerLockWindow empty("fajr", at(4, 0), at(4, 0));
        QCOMPARE(empty.progress(at(3, 0)), 1.0);
    }

    void windowIdentity()
    {
        const PrayerLockWindow jumuah("dhuhr", at(12, 0), at(12, 45), true);
        const PrayerLockWindow plain("dhuhr", at(12, 0), at(12, 45), false);
        // The Jumu'ah mark takes no part in equality, so the hash must ignore it too, or equal
        // windows could land in different buckets of a hashed container.
        QVERIFY(jumuah == plain);
        QCOMPARE(std::hash<PrayerLockWindow>()(jumuah), std::hash<PrayerLockWindow>()(plain));
        // Prayer, start and end decide identity: here the end differs by one minute, below only
        // the prayer.
        QVERIFY(!(jumuah == PrayerLockWindow("dhuhr", at(12, 0), at(12, 44), true)));
        QVERIFY(!(jumuah == PrayerLockWindow("asr", at(12, 0), at(12, 45), true)));
    }
};

// Runs with a core application only, so this test needs no display.
QTEST_GUILESS_MAIN(PrayerLockTest)
#include "prayer_lock_test.moc"
