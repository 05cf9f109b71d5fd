// The reminder plan, its ids and payloads, the route payload reader and the Fajr wake-up plan.

#include "core/errors.h"
#include "core/fajr_wake_up.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_alarm_route.h"
#include "core/zone_db.h"

#include "support/prayer_fixtures.h"

#include <QTest>

using namespace std::chrono;

namespace {

// The route is 22 characters long, which is the length the payload reader accepts; the tests of
// malformed payloads shorten and lengthen it by one.
const std::string day1 = "2025-03-01";
const std::string route = "AbCdEfGhIjKlMnOpQrStU_";

// Midnight of the first day in Dhaka.
Instant startOfDay1()
{
    // In UTC this is 18:00 on 28 February, so an event early on the first day in Dhaka carries the
    // previous date when it is written as an instant.
    return *parseInstant("2025-03-01T00:00:00+06:00");
}

// Puts the varying arguments first and fixes the owner "A1", the methods and the route. Passing
// the time in, and not reading the clock, gives the same plan on whatever day the tests run.
PrayerAlarmPlan plan(const Json& profile, const Json& plans = Json::array(),
    const Json& choices = Json::object(), int horizon = 60, Instant now = startOfDay1())
{
    return planPrayerAlarms("A1", horizon, shippedPrayerMethods(), now, choices, plans, profile,
        route);
}

// "type@minutes from the prayer time[ silent] sound" for each event of one prayer and day.
QStringList eventsOf(const PrayerAlarmPlan& result, const std::string& prayer, Instant prayerAt)
{
    // The events keep their order from the plan, so comparing the list checks the order as well.
    // Other days are left out because prayerAt belongs to the first day and the minutes are
    // counted from it.
    QStringList shown;
    for (const PrayerAlarmEvent& event : result.events) {
        if (event.prayer != prayer || event.date != day1)
            continue;
        shown << QStringLiteral("%1@%2%3 %4")
                     .arg(qstr(event.type))
                     .arg(duration_cast<minutes>(event.at - prayerAt).count())
                     .arg(event.silent ? QStringLiteral(" silent") : QString())
                     .arg(qstr(event.sound));
    }
    return shown;
}

year_month_day ymd(int y, unsigned m, unsigned d)
{
    return year_month_day(year(y), month(m), day(d));
}

} // namespace

class PrayerAlarmPlanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other tests; they work with named time zones, so the zone
    // data has to be ready by then.
    void initTestCase() { ZoneDb::initialize(); }

    void alarmIdHashesUtf16CodeUnits()
    {
        // The exact value pins the hash, and the test of unique ids below counts on it: a clash on
        // "abc" moves to 440920332. An empty key must still give a positive id.
        QCOMPARE(alarmId("abc"), 440920331);
        QVERIFY(alarmId("") > 0);
        // A character beyond one byte is hashed as its code unit, not its UTF-8 bytes.
        QVERIFY(alarmId("ف") != alarmId("\xd9"));
    }

    void theHorizonAndTheOwnerAreChecked()
    {
        // The horizon may run from 1 to 60. These are the values just outside, and the two calls
        // after them use the limits themselves. It counts events and not days: a horizon of 1
        // gives one event.
        for (const int horizon : {0, 61})
            QVERIFY_THROWS_EXCEPTION(FormatError, plan(reminderProfile(), {}, {}, horizon));
        QCOMPARE(int(plan(reminderProfile(), {}, {}, 1).events.size()), 1);
        QVERIFY(!plan(reminderProfile(), {}, {}, 60).events.empty());
        // The sample profile belongs to "A1". An empty owner is refused in the same way as a
        // different one, so a missing session cannot plan another person's reminders.
        for (const std::string owner : {"", "B2"}) {
            try {
                planPrayerAlarms(owner, 60, shippedPrayerMethods(), startOfDay1(), {}, {},
                    reminderProfile(), route);
                QFAIL("planned for another owner");
            } catch (const ApiFailure& failure) {
                QCOMPARE(failure.code(), "session_changed");
                QCOMPARE(failure.status(), 401);
            }
        }
    }

    void leadAndSoundShapeTheReminders_data()
    {
        QTest::addColumn<Json>("lead");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("expected");
        // With a lead of 15 the adhan needs two events: a silent reminder at -15 and the sound at
        // 0. The browser sound needs one, which is not silent itself. A silent prayer keeps its
        // early reminder and loses the sound event.
        QTest::newRow("lead 0, adhan") << Json(0) << "adhan" << false
                                       << QStringList{"reminder@0 adhan"};
        QTest::newRow("lead 15, adhan") << Json(15) << "adhan" << false
                                        << QStringList{"reminder@-15 silent adhan", "sound@0 adhan"};
        QTest::newRow("lead 15, browser") << Json(15) << "browser" << false
                                          << QStringList{"reminder@-15 browser"};
        QTest::newRow("silent, lead 15, adhan")
            << Json(15) << "adhan" << true << QStringList{"reminder@-15 silent adhan"};
        // A lead out of range or of the wrong type is dropped to 0 and not moved to the nearest
        // limit. The wake-up window below does limit it: there 150 counts as 120.
        QTest::newRow("lead 121 counts as 0") << Json(121) << "adhan" << false
                                              << QStringList{"reminder@0 adhan"};
        QTest::newRow("lead -5 counts as 0") << Json(-5) << "adhan" << false
                                             << QStringList{"reminder@0 adhan"};
        QTest::newRow("lead \"10\" counts as 0") << Json("10") << "adhan" << false
                                                 << QStringList{"reminder@0 adhan"};
    }
    void leadAndSoundShapeTheReminders()
    {
        QFETCH(Json, lead);
        QFETCH(QString, sound);
        QFETCH(bool, silent);
        QFETCH(QStringList, expected);
        Json profile = reminderProfile();
        // Just Fajr is named in these maps, and it is the prayer whose events are compared.
        profile["alarm_sounds"] = {{"fajr", utf8(sound)}};
        profile["reminder_lead_minutes"] = {{"fajr", lead}};
        profile["silent_prayers"] = silent ? Json::array({"fajr"}) : Json::array();
        const PrayerAlarmPlan result = plan(profile);
        QCOMPARE(eventsOf(result, "fajr", prayerInstant(profile, day1, "fajr")), expected);
        // Looked up by its full key, made of owner, source, date, prayer and type. The result is
        // checked against end() before it is used.
        const auto reminder = std::find_if(result.events.begin(), result.events.end(),
            [](const auto& e) { return e.key == "A1:prayer:2025-03-01:fajr:reminder"; });
        QVERIFY(reminder != result.events.end());
        // The payload carries the route in place of the owner, so "A1" does not appear in it.
        QCOMPARE(reminder->payload(), "tq.salah:v2:" + route + ":2025-03-01:fajr");
    }

    void onlyRemindersAfterNowArePlanned()
    {
        const Json profile = reminderProfile();
        // "Now" is set to the very moment of Fajr. An event at exactly that time is no longer
        // planned, while Dhuhr later the same day still is.
        const Instant fajr = prayerInstant(profile, day1, "fajr");
        const PrayerAlarmPlan result = plan(profile, {}, {}, 60, fajr);
        QVERIFY(eventsOf(result, "fajr", fajr).isEmpty());
        QCOMPARE(eventsOf(result, "dhuhr", prayerInstant(profile, day1, "dhuhr")).size(), 1);
        // 7 days of 5 prayers, less today's Fajr.
        QCOMPARE(int(result.events.size()), 34);
        // The order by time matters to the horizon, which keeps the front of the list.
        QVERIFY(std::is_sorted(result.events.begin(), result.events.end(),
            [](const auto& a, const auto& b) { return a.at < b.at; }));
    }

    void withoutCoordinatesEveryProfilePrayerIsSkipped()
    {
        Json profile = reminderProfile();
        profile.erase("latitude");
        const PrayerAlarmPlan result = plan(profile);
        // 7 days of 5 prayers make 35 skipped, so the caller can tell a plan that could not be
        // worked out from one with nothing to do. With the adhan off no profile prayer is wanted,
        // and the count is 0.
        QCOMPARE(result.skipped, 35);
        QVERIFY(result.events.empty());
        profile["adhan_enabled"] = false;
        QCOMPARE(plan(profile).skipped, 0);
        profile["adhan_enabled"] = true;
        // The latitude is put back first, so the exception can come from nothing but
        // silent_prayers being a text and not a list.
        profile["latitude"] = 23.8;
        profile["silent_prayers"] = "fajr";
        QVERIFY_THROWS_EXCEPTION(FormatError, plan(profile));
    }

    void theOwningPlanRemindsForItsPrayerAndDay()
    {
        // Plans 2 and 1 both cover Fajr on 1 March, the daily one with the lower claim although it
        // is listed first. Plan 3 has a prayer as its anchor and no time of its own; plan 4 names
        // a zone that does not exist.
        const Json plans = Json::array(
            {{{"id", 2}, {"prayer_key", "fajr"}, {"start_date", "2025-01-01"},
                 {"recurrence", "daily"}, {"local_time", "05:30:00"}, {"timezone", "Asia/Dhaka"}},
                {{"id", 1}, {"prayer_key", "fajr"}, {"start_date", "2025-03-01"},
                    {"recurrence", "once"}, {"local_time", "04:45"}, {"timezone", "Asia/Dhaka"},
                    {"reminder_lead_minutes", 10}},
                {{"id", 3}, {"prayer_key", "asr"}, {"start_date", "2025-03-01"},
                    {"recurrence", "daily"}, {"anchor", "asr"}, {"timezone", "Asia/Dhaka"}},
                {{"id", 4}, {"prayer_key", "isha"}, {"start_date", "2025-03-01"},
                    {"recurrence", "daily"}, {"local_time", "21:00"}, {"timezone", "Nowhere/City"}}});
        Json profile = reminderProfile();
        // With the profile off, the events can come just from the plans.
        profile["adhan_enabled"] = false;
        // The sounds are keyed by the plan's id written as text.
        const Json choices = {{"1", "adhan"}, {"2", "ringtone"}, {"3", "adhan"}, {"4", "adhan"}};
        const PrayerAlarmPlan result = plan(profile, plans, choices);

        QStringList day1Fajr;
        int daily = 0;
        for (const PrayerAlarmEvent& event : result.events) {
            if (event.date == day1)
                day1Fajr << qstr(event.key) + " " + qstr(formatInstant(event.at));
            else if (event.planId == "2")
                ++daily;
        }
        // The one-off plan owns the first day; the daily plan the six after it (05:30:00 read as
        // 05:30).
        QCOMPARE(day1Fajr,
            QStringList({"A1:plan:1:2025-03-01:fajr:reminder 2025-02-28T22:35:00.000Z",
                "A1:plan:1:2025-03-01:fajr:sound 2025-02-28T22:45:00.000Z"}));
        QCOMPARE(daily, 6);
        // Seven anchored days, and the unknown zone once.
        QCOMPARE(result.skipped, 8);

        // With the profile on, the anchored plan leaves Asr to the profile.
        profile["adhan_enabled"] = true;
        const PrayerAlarmPlan both = plan(profile, plans, choices);
        QCOMPARE(eventsOf(both, "asr", prayerInstant(profile, day1, "asr")).size(), 1);
        // Two are the reminder and the sound of plan 1. A third would mean that the profile
        // reminded of the same Fajr as well.
        QCOMPARE(eventsOf(both, "fajr", prayerInstant(profile, day1, "fajr")).size(), 2);
    }

    void theHorizonKeepsTheEarliestAndIdsStayUnique()
    {
        // 35 events fit a horizon of 35 exactly, so nothing was cut and truncated stays false.
        // With 20 the last event kept is the twentieth of the full plan, which shows that the
        // later ones were dropped.
        const PrayerAlarmPlan all = plan(reminderProfile(), {}, {}, 35);
        QCOMPARE(int(all.events.size()), 35);
        QVERIFY(!all.truncated);
        const PrayerAlarmPlan cut = plan(reminderProfile(), {}, {}, 20);
        QCOMPARE(int(cut.events.size()), 20);
        QVERIFY(cut.truncated);
        QCOMPARE(cut.events.back().key, all.events[19].key);

        std::vector<PrayerAlarmEvent> events;
        // Built without a route, so its payload takes the short form checked at the end, which the
        // route reader does not accept.
        events.emplace_back(startOfDay1(), day1, "abc", "reminder", "fajr", std::nullopt, false,
            "browser");
        events.push_back(events.front());
        events.push_back(events.front());
        // The list now holds the hash of "abc" twice and the largest 32-bit id twice. The first
        // clash takes the next number; the second cannot go higher and starts again at 1, not at 0
        // or a negative id.
        events.back().id = 2147483647;
        events.push_back(events.back());
        makeAlarmIdsUnique(events);
        QCOMPARE(events[1].id, 440920332);
        QCOMPARE(events[3].id, 1);
        QCOMPARE(events[0].payload(), "tq.salah:2025-03-01:fajr");
    }

    void payloadsReadBack()
    {
        // The first and last dates the format allows and a leap day. Wake is tried with Fajr
        // because the reader accepts it for no other prayer in these tests.
        for (const auto& date : {ymd(1900, 1, 1), ymd(2024, 2, 29), ymd(9999, 12, 31)}) {
            for (const bool wake : {false, true}) {
                const PrayerAlarmRoute sent{route, "fajr", wake, date};
                QCOMPARE(PrayerAlarmRoute::parse(sent.payload()), std::optional(sent));
            }
        }
        // A prayer name may contain digits and an underscore; a capital letter is refused below.
        QCOMPARE(PrayerAlarmRoute::parse("tq.salah:v2:" + route + ":2025-03-01:fajr_2")->prayer,
            "fajr_2");
    }

    void malformedPayloadsGiveNone_data()
    {
        // Each row starts from a payload that would be accepted and breaks it in one respect, so a
        // row that starts to pass points to the check that was lost.
        QTest::addColumn<QString>("payload");
        const QString r = qstr(route);
        QTest::newRow("dhuhr wake") << "tq.salah:v2:" + r + ":2025-03-01:dhuhr:wake";
        QTest::newRow("fajr snooze") << "tq.salah:v2:" + r + ":2025-03-01:fajr:snooze";
        // The digits fit the pattern, but February has no 30th day, so the date must be checked
        // against the calendar as well.
        QTest::newRow("impossible day") << "tq.salah:v2:" + r + ":2025-02-30:fajr";
        QTest::newRow("before 1900") << "tq.salah:v2:" + r + ":1899-12-31:fajr";
        QTest::newRow("one-digit month") << "tq.salah:v2:" + r + ":2025-3-01:fajr";
        QTest::newRow("21-character id") << "tq.salah:v2:" + r.left(21) + ":2025-03-01:fajr";
        QTest::newRow("23-character id") << "tq.salah:v2:" + r + "A:2025-03-01:fajr";
        // One character is cut and a plus added, which keeps the length at 22; just the character
        // itself is wrong.
        QTest::newRow("plus in id") << "tq.salah:v2:" + r.left(21) + "+:2025-03-01:fajr";
        QTest::newRow("short form") << QStringLiteral("tq.salah:2025-03-01:fajr");
        QTest::newRow("version 3") << "tq.salah:v3:" + r + ":2025-03-01:fajr";
        QTest::newRow("capital prayer") << "tq.salah:v2:" + r + ":2025-03-01:Fajr";
        QTest::newRow("seven parts") << "tq.salah:v2:" + r + ":2025-03-01:fajr:wake:x";
        QTest::newRow("Arabic digits") << "tq.salah:v2:" + r + ":٢٠٢٥-03-01:fajr";
    }
    void malformedPayloadsGiveNone()
    {
        QFETCH(QString, payload);
        QCOMPARE(PrayerAlarmRoute::parse(utf8(payload)), std::nullopt);
        // A notification without a payload gives none as well, so callers need no check of their
        // own before parsing.
        QCOMPARE(PrayerAlarmRoute::parse(std::nullopt), std::nullopt);
    }

    void wakeUpAttemptsFillTheWindowFromNow_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("nowFromFajr");
        QTest::addColumn<QStringList>("keys");
        // The lead of 10 opens the window 10 minutes before Fajr, so five attempts fall at -10,
        // -8, -6, -4 and -2. At -7 the first two have passed, and the rest keep their numbers 2, 3
        // and 4.
        QTest::newRow("5 every 2, 7 minutes before Fajr")
            << 5 << 2 << -7 << QStringList{":2", ":3", ":4"};
        // Here the attempts run from -10 to +35 in steps of 5: they go on after Fajr has begun and
        // do not stop at it.
        QTest::newRow("10 every 5, long before")
            << 10 << 5 << -120
            << QStringList{":0", ":1", ":2", ":3", ":4", ":5", ":6", ":7", ":8", ":9"};
    }
    void wakeUpAttemptsFillTheWindowFromNow()
    {
        QFETCH(int, attempts);
        QFETCH(int, interval);
        QFETCH(int, nowFromFajr);
        QFETCH(QStringList, keys);
        Json profile = reminderProfile();
        profile["reminder_lead_minutes"] = {{"fajr", 10}};
        const Instant fajr = prayerInstant(profile, day1, "fajr");
        const auto events = planFajrWakeUp("A1", shippedPrayerMethods(),
            fajr + minutes(nowFromFajr), profile, FajrWakeProgress(), route,
            FajrWakeSettings(true, attempts, interval));
        QStringList shown;
        for (const PrayerAlarmEvent& event : events) {
            QVERIFY(qstr(event.key).startsWith("A1:fajr-wake:2025-03-01:"));
            shown << qstr(event.key).mid(qstr(event.key).lastIndexOf(':'));
            // The attempt's number is read back from the end of its key, and the time must follow
            // from it: number 3 at an interval of 2 falls 6 minutes after the window opens.
            QCOMPARE(event.at, fajr - minutes(10) + minutes(interval * shown.last().mid(1).toInt()));
            QVERIFY(event.wakeUp);
            QCOMPARE(event.sound, "ringtone");
        }
        QCOMPARE(shown, keys);
        QVERIFY(qstr(events.front().payload()).endsWith(":2025-03-01:fajr:wake"));
    }

    void aSpentOrStoppedMorningMovesWakeUpToTomorrow()
    {
        const Json profile = reminderProfile();
        // Two hours before Fajr the whole morning still lies ahead, so just the recorded progress
        // can move the wake-up to the next day: three steps used, or stopped by hand with none
        // used.
        const Instant now = prayerInstant(profile, day1, "fajr") - hours(2);
        const FajrWakeSettings on(true, 5, 2);
        for (const FajrWakeProgress& progress :
            {FajrWakeProgress(day1, 3, false), FajrWakeProgress(day1, 0, true)}) {
            const auto events = planFajrWakeUp(
                "A1", shippedPrayerMethods(), now, profile, progress, route, on);
            QCOMPARE(int(events.size()), 5);
            QCOMPARE(events.front().date, "2025-03-02");
        }
        // Sunrise itself already counts as the end of the morning, even with no progress recorded.
        const Instant afterSunrise = prayerInstant(profile, day1, "sunrise");
        QCOMPARE(planFajrWakeUp("A1", shippedPrayerMethods(), afterSunrise, profile,
                     FajrWakeProgress(), route, on)
                     .front()
                     .date,
            "2025-03-02");
        // Another owner gets an empty list here, where planPrayerAlarms throws. Default settings
        // are not enabled, so they give an empty list too.
        QVERIFY(planFajrWakeUp("B2", shippedPrayerMethods(), now, profile, {}, route, on).empty());
        QVERIFY(planFajrWakeUp("A1", shippedPrayerMethods(), now, profile, {}, route, {}).empty());
        // Settings built directly with 7 attempts are refused when planned, while the same number
        // read from a stored record is replaced by 5 below.
        QVERIFY_THROWS_EXCEPTION(FormatError,
            planFajrWakeUp("A1", shippedPrayerMethods(), now, profile, {}, route,
                FajrWakeSettings(true, 7, 2)));
    }

    void wakeUpRecordsAndLeadsAreLimited()
    {
        // A stored record is repaired and not refused: 7 attempts become 5 and an interval of 3
        // becomes 2, while the enabled switch is kept. Steps are held between 0 and 3, and a day
        // stored as a number is read as text.
        const FajrWakeSettings settings
            = FajrWakeSettings::read({{"enabled", true}, {"attempts", 7}, {"interval", 3}});
        QVERIFY(settings.enabled());
        QCOMPARE(settings.attempts(), 5);
        QCOMPARE(settings.interval(), 2);
        QCOMPARE(FajrWakeProgress::read({{"steps", 9}}).steps(), 3);
        QCOMPARE(FajrWakeProgress::read({{"steps", -1}, {"day", 7}}).steps(), 0);
        QCOMPARE(FajrWakeProgress::read({{"day", 7}}).day(), "7");

        Json profile = reminderProfile();
        const Instant fajr = prayerInstant(profile, day1, "fajr");
        profile["reminder_lead_minutes"] = {{"fajr", 150}};
        // The window opens at most 120 minutes before Fajr, so 150 is cut to that, and a negative
        // lead opens it at Fajr itself. It closes at sunrise.
        QCOMPARE(fajrWakeWindow(profile, shippedPrayerMethods(), day1)->start, fajr - minutes(120));
        profile["reminder_lead_minutes"] = {{"fajr", -10}};
        QCOMPARE(fajrWakeWindow(profile, shippedPrayerMethods(), day1)->start, fajr);
        QCOMPARE(fajrWakeWindow(profile, shippedPrayerMethods(), day1)->end,
            prayerInstant(profile, day1, "sunrise"));
        // An impossible date and an unknown calculation method both give no window, and neither
        // throws, so the caller must check before using it.
        QVERIFY(!fajrWakeWindow(profile, shippedPrayerMethods(), "2025-02-30"));
        profile["calculation_method"] = "unknown";
        QVERIFY(!fajrWakeWindow(profile, shippedPrayerMethods(), day1));
    }
};

// Nothing here needs a window, so this main makes a plain QCoreApplication and the tests run
// without a display.
QTEST_GUILESS_MAIN(PrayerAlarmPlanTest)
#include "prayer_alarm_plan_test.moc"
