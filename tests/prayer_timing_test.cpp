// Prayer days and windows, the record and not-required list checks, slot statuses and the labels
// and tones of the Salah views.

#include "core/assets.h"
#include "core/errors.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/salah_elapsed.h"
#include "core/salah_record_display.h"
#include "widgets/salah_dashboard.h"

#include <QTest>

using namespace std::chrono;

namespace {

// A missing asset gives an empty map here and no error. No window can be built from an empty map,
// so the tests that expect times then fail on "none" where a time should be.
Json shippedMethods()
{
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    return bytes ? object(parseJson(*bytes).value_or(Json())) : Json::object();
}

// The parse result is dereferenced unchecked, so the text must be a valid date. The day is the one
// written in the text, with no zone conversion.
year_month_day dateOf(const char* text)
{
    return parseIsoDateTime(text)->civil.date();
}

// Also dereferenced unchecked, so pass only literals that parse. It already runs during static
// initialisation, for the window constant below.
Instant at(const char* text)
{
    return *parseInstant(text);
}

// The text has milliseconds and a Z, as in "2024-03-15T04:21:00.000Z": 24 characters, the first
// ten being the UTC date. The tests that cut it with left(10) or left(24) depend on that length.
QString utc(Instant instant)
{
    return qstr(formatInstant(instant));
}

// Builds the smallest profile these tests need. The keys are the ones the window calculation
// reads, so a renamed key would turn expected times into "none".
Json place(double latitude, double longitude, const char* zone, const char* method,
    const char* rule = "none")
{
    return {{"latitude", latitude}, {"longitude", longitude}, {"timezone", zone},
        {"calculation_method", method}, {"high_latitude_rule", rule}};
}

// The base profile. Tests that need a broken one copy it and change a single field, so a missing
// window can be put down to that field.
Json london()
{
    return place(51.5074, -0.1278, "Europe/London", "mwl");
}

// The rule is a parameter because, this far north in June, it decides whether any time is left for
// Isha.
Json edinburgh(const char* rule)
{
    return place(55.983226, -3.216649, "Europe/London", "mwl", rule);
}

// "start end" in UTC, or "none".
QString windowText(const std::optional<PrayerWindow>& window)
{
    // Turning a missing window into text lets the tables hold "none" beside real windows and
    // compare both in the same way.
    if (!window)
        return QStringLiteral("none");
    return utc(window->start()) + QLatin1Char(' ') + utc(window->end());
}

// Runs the whole path from profile, civil date and prayer key to a window, using the shipped
// methods. A test that needs other methods has to call prayerWindowForProfile itself.
QString windowOf(const Json& profile, const char* date, const char* prayer)
{
    return windowText(prayerWindowForProfile(profile, dateOf(date), prayer, shippedMethods()));
}

// Shared, unchanging window for the classification, completion and slot status tests. Its bounds
// equal the London Fajr row in windows_data, but it is built directly, so those tests do not
// depend on the time calculation.
const PrayerWindow morning(at("2024-03-15T04:21:00Z"), at("2024-03-15T06:14:00Z"));

// The failure code and status of an ApiFailure thrown by the call, or "none".
template <typename Call> QString failureOf(Call call)
{
    // Only ApiFailure is caught. Any other exception leaves the helper and fails the test, so a
    // wrong exception type cannot pass as "none".
    try {
        // The result is dropped; a caller that also wants to check the value has to make the call
        // again.
        call();
    } catch (const ApiFailure& failure) {
        return QStringLiteral("%1 %2").arg(qstr(failure.code())).arg(failure.status());
    }
    return QStringLiteral("none");
}

} // namespace

// Lets the enum be stored in a QVariant, which addColumn and QFETCH need for the status column. It
// has to stand at global scope, ahead of the first use of the type in a table.
Q_DECLARE_METATYPE(SalahSlotStatus)

class PrayerTimingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void prayerDays()
    {
        // A year below 1000 keeps its leading zero, so each day has the same ten-character form.
        QCOMPARE(prayerDate(dateOf("0987-03-05")), std::string("0987-03-05"));
        QCOMPARE(prayerDate(CivilDateTime(2024, 1, 2, 23, 59)), std::string("2024-01-02"));
        // A zoned date-time gives its own local day.
        const ZonedDateTime late{at("2024-03-15T20:30:00Z"), ZoneDb::zone("Asia/Dhaka")};
        // Dhaka is six hours ahead of UTC, so 20:30 on the 15th is already 02:30 on the 16th
        // there.
        QCOMPARE(prayerDate(late), std::string("2024-03-16"));
        // The shape and the calendar both count: 2024 is a leap year and 2023 is not, the month
        // needs two digits, and April has 30 days.
        QVERIFY(isPrayerDay("2024-02-29"));
        QVERIFY(!isPrayerDay("2023-02-29"));
        QVERIFY(!isPrayerDay("2024-2-29"));
        QVERIFY(!isPrayerDay("2024-04-31"));
    }

    // Neighbouring windows share a bound: Dhuhr ends at 15:21, when Asr starts, and Asr ends at
    // 18:06, when Maghrib starts. Isha runs to the next day's Fajr, 04:19, two minutes earlier
    // than the 04:21 of the day itself. London is still on GMT in mid-March, so the UTC texts
    // equal the local clock.
    void windows_data()
    {
        QTest::addColumn<QByteArray>("prayer");
        QTest::addColumn<QString>("window");
        QTest::newRow("fajr") << QByteArray("fajr")
                              << "2024-03-15T04:21:00.000Z 2024-03-15T06:14:00.000Z";
        QTest::newRow("dhuhr") << QByteArray("dhuhr")
                               << "2024-03-15T12:10:00.000Z 2024-03-15T15:21:00.000Z";
        QTest::newRow("asr") << QByteArray("asr")
                             << "2024-03-15T15:21:00.000Z 2024-03-15T18:06:00.000Z";
        QTest::newRow("maghrib") << QByteArray("maghrib")
                                 << "2024-03-15T18:06:00.000Z 2024-03-15T19:52:00.000Z";
        QTest::newRow("isha") << QByteArray("isha")
                              << "2024-03-15T19:52:00.000Z 2024-03-16T04:19:00.000Z";
        // Neither key may give a window: the first is a voluntary prayer, and sunrise is only a
        // bound that closes Fajr.
        QTest::newRow("not obligatory") << QByteArray("tahajjud") << "none";
        QTest::newRow("not a time") << QByteArray("sunrise") << "none";
    }

    void windows()
    {
        QFETCH(QByteArray, prayer);
        QFETCH(QString, window);
        QCOMPARE(windowOf(london(), "2024-03-15", prayer.constData()), window);
    }

    // The end of Isha needs a second day's calculation, and here that day is in another year. The
    // expected value comes from calculating 1 January separately, so the test does not fix a clock
    // time.
    void ishaOfTheYearsLastDayEndsAtNextYearsFajr()
    {
        const auto window
            = prayerWindowForProfile(london(), dateOf("2024-12-31"), "isha", shippedMethods());
        // A failed QVERIFY returns from the test, so the dereference further down is not reached
        // without a window.
        QVERIFY(window);
        const auto fajr = prayerForProfile(london(), dateOf("2025-01-01"), shippedMethods())
                              ->instant("fajr", ZoneDb::zone("Europe/London"));
        QCOMPARE(window->end(), fajr->instant);
        // Guards against both sides agreeing on a wrong day. London is on GMT in January, so the
        // UTC date is also the local one.
        QCOMPARE(utc(window->end()).left(10), QStringLiteral("2025-01-01"));
    }

    void timesPastMidnightKeepTheirDate()
    {
        // Edinburgh in June, middle of the night: Isha at 01:14 falls on the next date.
        QCOMPARE(windowOf(edinburgh("middle_of_the_night"), "2020-06-15", "maghrib"),
            QStringLiteral("2020-06-15T21:01:00.000Z 2020-06-16T00:14:00.000Z"));
        // Isha meets the next Fajr in the middle of the night: nothing is left between them.
        QCOMPARE(windowOf(edinburgh("middle_of_the_night"), "2020-06-15", "isha"),
            QStringLiteral("none"));
        // The angle-based rule leaves a gap on the same night: Isha opens at 22:50 UTC, which is
        // 23:50 in Edinburgh, and lasts until Fajr at 01:31 UTC.
        QCOMPARE(windowOf(edinburgh("angle_based"), "2020-06-15", "isha"),
            QStringLiteral("2020-06-15T22:50:00.000Z 2020-06-16T01:31:00.000Z"));

        // Far east of its zone's meridian a whole prayer day lies on the previous date.
        const Json offMeridian = place(0, 179, "Etc/GMT+11", "mwl");
        // Etc zone names have an inverted sign, so Etc/GMT+11 is eleven hours behind UTC, while
        // the sun at longitude 179 runs almost twelve hours ahead (179 / 15 is about 11.9). The
        // clock is thus nearly a day behind the sun, and pairing the clock times with the
        // requested date would put the window a day late.
        const auto day = prayerForProfile(offMeridian, dateOf("2024-03-15"), shippedMethods());
        const Zone zone = ZoneDb::zone("Etc/GMT+11");
        QCOMPARE(windowOf(offMeridian, "2024-03-15", "fajr"),
            utc(day->instant("fajr", zone)->instant) + QLatin1Char(' ')
                + utc(day->instant("sunrise", zone)->instant));
        // The comparison above would also hold if both sides were a day off, so the UTC date of
        // the start is fixed as well.
        QCOMPARE(
            windowOf(offMeridian, "2024-03-15", "fajr").left(10), QStringLiteral("2024-03-14"));
    }

    // Each of these cases has to come back as an empty result. An exception would leave windowOf
    // and fail the test.
    void windowsThatCannotBeBuilt()
    {
        // No sunrise in a polar summer, so Fajr has no end.
        QCOMPARE(windowOf(place(69.6492, 18.9553, "Europe/Oslo", "mwl", "angle_based"),
                     "2024-06-20", "fajr"),
            QStringLiteral("none"));
        // Each profile below is a fresh copy of the London one, so the faults do not add up.
        Json unknownMethod = london();
        unknownMethod["calculation_method"] = "lunar";
        QCOMPARE(windowOf(unknownMethod, "2024-03-15", "fajr"), QStringLiteral("none"));
        Json unknownZone = london();
        unknownZone["timezone"] = "Mars/Olympus";
        QCOMPARE(windowOf(unknownZone, "2024-03-15", "fajr"), QStringLiteral("none"));
        Json noPlace = london();
        // Stores a JSON null: the key is still present but holds no number.
        noPlace["latitude"] = nullptr;
        QCOMPARE(windowOf(noPlace, "2024-03-15", "fajr"), QStringLiteral("none"));
        // The profile is good here and the methods map is empty, which shows that "mwl" is looked
        // up in the map passed in and has no built-in fallback.
        QCOMPARE(windowText(prayerWindowForProfile(
                     london(), dateOf("2024-03-15"), "fajr", Json::object())),
            QStringLiteral("none"));
    }

    void aTimeBeforeTheSpringChangeKeepsItsOwnOffset()
    {
        // Fajr moved to 02:30 by the day's noon offset (daylight time), a reading New York's clock
        // skips on 10 March 2024: the instant is 06:30 UTC, before the change, which the clock
        // shows as 01:30 standard time; the window opens then.
        Json moved = place(40.7128, -74.006, "America/New_York", "isna");
        // The day is first calculated without offsets, to learn where Fajr falls before it is
        // moved.
        const auto day = prayerForProfile(moved, dateOf("2024-03-10"), shippedMethods());
        const auto fajr = *day->time("fajr");
        // Offsets are in minutes and 150 is 02:30 as minutes after midnight. If Fajr were at
        // 06:00, the offset would be -(360 - 150) = -210. Deriving it keeps the target at 02:30
        // even if the calculated Fajr shifts by a minute.
        moved["offsets"] = {{"fajr", -(fajr.hour() * 60 + fajr.minute() - 150)}};
        QCOMPARE(*prayerForProfile(moved, dateOf("2024-03-10"), shippedMethods())->clock("fajr"),
            std::string("01:30"));
        // The first 24 characters are the start of the window; the end does not matter here.
        QCOMPARE(windowOf(moved, "2024-03-10", "fajr").left(24),
            QStringLiteral("2024-03-10T06:30:00.000Z"));
    }

    // The window is half-open: its first instant is inside and its last is not. The rows one
    // microsecond before each bound show that nothing is rounded to whole seconds or minutes.
    void classify_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("placed");
        QTest::newRow("before") << "2024-03-15T04:20:59.999999Z"
                                << "early";
        QTest::newRow("at the start") << "2024-03-15T04:21:00Z"
                                      << "within_window";
        QTest::newRow("inside") << "2024-03-15T05:00:00Z"
                                << "within_window";
        QTest::newRow("just before the end") << "2024-03-15T06:13:59.999999Z"
                                             << "within_window";
        // The end already counts as after, so an instant shared by two touching windows belongs to
        // the later one only.
        QTest::newRow("at the end") << "2024-03-15T06:14:00Z"
                                    << "after_window";
        // There is no upper limit: a time on a later day is still "after_window", even at an hour
        // that would fall inside.
        QTest::newRow("next day") << "2024-03-16T05:00:00Z"
                                  << "after_window";
    }

    // The temporary byte array lives until the end of the full expression, so the pointer from
    // constData stays valid throughout the call. Storing that pointer in a variable first would
    // leave it dangling.
    void classify()
    {
        QFETCH(QString, instant);
        QFETCH(QString, placed);
        QCOMPARE(qstr(morning.classify(at(instant.toUtf8().constData()))), placed);
    }

    // Only "completed" can change, and only from the end of the window on, when it becomes
    // "qada_completed". The other states here are stored as given, although their instant of 09:00
    // is well past the end.
    void completionStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("stored");
        QTest::newRow("in time") << "completed"
                                 << "2024-03-15T05:00:00Z"
                                 << "completed";
        // A completion before the start is not rewritten; classify is what reports it as early.
        QTest::newRow("early") << "completed"
                               << "2024-03-15T03:00:00Z"
                               << "completed";
        // Uses the exact end, so this agrees with the half-open rule in classify.
        QTest::newRow("late") << "completed"
                              << "2024-03-15T06:14:00Z"
                              << "qada_completed";
        QTest::newRow("missed") << "missed"
                                << "2024-03-15T09:00:00Z"
                                << "missed";
        QTest::newRow("qada due") << "qada_due"
                                  << "2024-03-15T09:00:00Z"
                                  << "qada_due";
        QTest::newRow("exempt") << "exempt"
                                << "2024-03-15T09:00:00Z"
                                << "exempt";
    }

    void completionStates()
    {
        QFETCH(QString, state);
        QFETCH(QString, instant);
        QFETCH(QString, stored);
        QCOMPARE(
            qstr(morning.completionState(state.toStdString(), at(instant.toUtf8().constData()))),
            stored);
    }

    // Equal bounds are refused too, not just reversed ones. A caller whose times meet, as in the
    // Edinburgh Isha case, therefore has to give no window instead of constructing one.
    void windowsMustEndAfterTheyStart()
    {
        QVERIFY_THROWS_EXCEPTION(
            ArgumentError, PrayerWindow(at("2024-03-15T05:00:00Z"), at("2024-03-15T05:00:00Z")));
    }

    // The accepted rows show what is optional: prayer_date may be missing or null, and the state
    // may be any text, even "x". A row needs an obligatory prayer and a text state, and a date,
    // when given, has to be the day asked for.
    void recordRows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("records") << QByteArray(
            R"([{"prayer":"fajr","state":"completed","prayer_date":"2024-03-15"},{"prayer":"isha",)"
            R"("state":"missed"},{"prayer":"asr","state":"x","prayer_date":null}])")
                                 << "none";
        QTest::newRow("empty") << QByteArray("[]") << "none";
        // The first row is good, so this also shows that one bad row refuses the whole list; it is
        // not filtered out.
        QTest::newRow("voluntary prayer") << QByteArray(
            R"([{"prayer":"fajr","state":"completed"},{"prayer":"tahajjud","state":"completed"}])")
                                          << "invalid_response 502";
        // The requested day is 2024-03-15, so a reply for the 14th is an error and not just an
        // empty result.
        QTest::newRow("another day")
            << QByteArray(R"([{"prayer":"fajr","state":"completed","prayer_date":"2024-03-14"}])")
            << "invalid_response 502";
        QTest::newRow("state not text")
            << QByteArray(R"([{"prayer":"fajr","state":1}])") << "invalid_response 502";
        QTest::newRow("no state") << QByteArray(R"([{"prayer":"fajr"}])") << "invalid_response 502";
        QTest::newRow("item not a map") << QByteArray(R"(["fajr"])") << "invalid_response 502";
        QTest::newRow("not a list")
            << QByteArray(R"({"prayer":"fajr","state":"completed"})") << "invalid_response 502";
    }

    void recordRows()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        // The replies have to be well-formed JSON, because the parse result is dereferenced
        // unchecked. The faults under test lie in the structure, not in the syntax.
        const Json value = *parseJson(reply);
        QCOMPARE(failureOf([&] { salahRecordRows(value, "2024-03-15"); }), failure);
        // An accepted list has to come back with nothing dropped, added or altered. The second
        // call is made only for rows that expect no failure, since it would throw outside
        // failureOf.
        if (failure == QLatin1String("none"))
            QCOMPARE(dumpJson(salahRecordRows(value, "2024-03-15")), dumpJson(value));
    }

    // A null or missing end_date means the period is still open. The flag must be a real boolean
    // and the start a valid day, also for periods that do not cover Salah.
    void exemptionRows_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("periods") << QByteArray(
            R"([{"covers_salah":true,"start_date":"2024-03-01","end_date":"2024-03-03"},)"
            R"({"covers_salah":false,"start_date":"2024-02-29","end_date":null},)"
            R"({"covers_salah":true,"start_date":"2024-04-01"}])")
                                 << "none";
        // Start and end may be the same day, because both belong to the period.
        QTest::newRow("one day") << QByteArray(
            R"([{"covers_salah":true,"start_date":"2024-03-01","end_date":"2024-03-01"}])")
                                 << "none";
        // The order of the two days is checked as well as their form: each is a valid day on its
        // own.
        QTest::newRow("ends before it starts") << QByteArray(
            R"([{"covers_salah":true,"start_date":"2024-03-03","end_date":"2024-03-01"}])")
                                               << "invalid_response 502";
        QTest::newRow("flag as text")
            << QByteArray(R"([{"covers_salah":"true","start_date":"2024-03-01","end_date":null}])")
            << "invalid_response 502";
        QTest::newRow("no flag") << QByteArray(R"([{"start_date":"2024-03-01","end_date":null}])")
                                 << "invalid_response 502";
        QTest::newRow("no such day")
            << QByteArray(R"([{"covers_salah":true,"start_date":"2023-02-29","end_date":null}])")
            << "invalid_response 502";
        QTest::newRow("end not a day")
            << QByteArray(R"([{"covers_salah":true,"start_date":"2024-03-01","end_date":"soon"}])")
            << "invalid_response 502";
        QTest::newRow("no start") << QByteArray(
            R"([{"covers_salah":true,"end_date":"2024-03-01"}])")
                                  << "invalid_response 502";
        QTest::newRow("short day")
            << QByteArray(R"([{"covers_salah":true,"start_date":"2024-3-01"}])")
            << "invalid_response 502";
        // A null reply is refused and not read as "no periods", which is written as an empty list.
        QTest::newRow("not a list") << QByteArray("null") << "invalid_response 502";
    }

    // Only acceptance or failure is checked here; what the rows mean for a given day is tested in
    // exemptDays.
    void exemptionRows()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        const Json value = *parseJson(reply);
        QCOMPARE(failureOf([&] { salahExemptionRows(value); }), failure);
    }

    // Both ends are inclusive: a period from 1 to 3 March covers the 1st and the 3rd, but neither
    // 29 February nor the 4th.
    void exemptDays_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("exempt");
        const QByteArray march(
            R"([{"covers_salah":true,"start_date":"2024-03-01","end_date":"2024-03-03"}])");
        QTest::newRow("first day") << march << "2024-03-01" << true;
        QTest::newRow("last day") << march << "2024-03-03" << true;
        QTest::newRow("day before") << march << "2024-02-29" << false;
        QTest::newRow("day after") << march << "2024-03-04" << false;
        // Without an end the period covers every day from its start on, but still nothing before
        // it.
        const QByteArray open(
            R"([{"covers_salah":true,"start_date":"2024-03-01","end_date":null}])");
        QTest::newRow("open period, years later") << open << "2030-01-01" << true;
        QTest::newRow("open period, before") << open << "2024-02-01" << false;
        // The day lies inside the period, so the flag alone makes the answer false.
        QTest::newRow("not covering Salah")
            << QByteArray(R"([{"covers_salah":false,"start_date":"2024-03-01","end_date":null}])")
            << "2024-03-02" << false;
        QTest::newRow("no periods") << QByteArray("[]") << "2024-03-02" << false;
    }

    void exemptDays()
    {
        QFETCH(QByteArray, rows);
        QFETCH(QString, day);
        QFETCH(bool, exempt);
        QCOMPARE(salahExemptOn(*parseJson(rows), day.toStdString()), exempt);
    }

    // The rows pin the order of the decisions. Records that are not ready win over everything,
    // then come an exempt period, a stored record, unknown periods and a missing window, and only
    // then is the time compared with the window. Moving a check changes the result of a row that
    // meets two conditions at once.
    void slotStatuses_data()
    {
        QTest::addColumn<bool>("exemptionsKnown");
        QTest::addColumn<bool>("exemptOnDay");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QByteArray>("record"); // "null" for none
        QTest::addColumn<bool>("recordsReady");
        QTest::addColumn<bool>("hasWindow");
        QTest::addColumn<SalahSlotStatus>("status");
        const char* inside = "2024-03-15T05:00:00Z";
        const QByteArray none("null");
        const QByteArray prayed(R"({"prayer":"fajr","state":"completed"})");
        const QByteArray exempt(R"({"prayer":"fajr","state":"exempt"})");
        // The day is known to be exempt, yet the status stays unknown until the records have
        // arrived.
        QTest::newRow("records loading, in a period")
            << true << true << inside << none << false << true << SalahSlotStatus::unknown;
        // The period wins over a completed record for the same slot.
        QTest::newRow("in a period")
            << true << true << inside << prayed << true << true << SalahSlotStatus::exempt;
        QTest::newRow("recorded as exempt")
            << true << false << inside << exempt << true << true << SalahSlotStatus::exempt;
        // A stored record is enough by itself: neither the exemption periods nor a window has to
        // be known.
        QTest::newRow("recorded") << false << false << inside << prayed << true << false
                                  << SalahSlotStatus::recorded;
        // The time is inside the window, but the slot must not show as active while an exemption
        // could still turn up.
        QTest::newRow("periods loading")
            << false << false << inside << none << true << true << SalahSlotStatus::unknown;
        QTest::newRow("no window")
            << true << false << inside << none << true << false << SalahSlotStatus::unknown;
        QTest::newRow("before") << true << false << "2024-03-15T04:00:00Z" << none << true << true
                                << SalahSlotStatus::upcoming;
        QTest::newRow("at the start") << true << false << "2024-03-15T04:21:00Z" << none << true
                                      << true << SalahSlotStatus::active;
        QTest::newRow("inside") << true << false << inside << none << true << true
                                << SalahSlotStatus::active;
        // The end itself is already missed, in line with the half-open window. One instant earlier
        // the slot would be active.
        QTest::newRow("at the end") << true << false << "2024-03-15T06:14:00Z" << none << true
                                    << true << SalahSlotStatus::missed;
    }

    void slotStatuses()
    {
        QFETCH(bool, exemptionsKnown);
        QFETCH(bool, exemptOnDay);
        QFETCH(QString, now);
        QFETCH(QByteArray, record);
        QFETCH(bool, recordsReady);
        QFETCH(bool, hasWindow);
        QFETCH(SalahSlotStatus, status);
        // Rows without a window pass an empty optional, which is also what prayerWindowForProfile
        // gives when no window can be built.
        const auto window = hasWindow ? std::optional(morning) : std::nullopt;
        const SalahSlotStatus actual = salahSlotStatus(exemptionsKnown, exemptOnDay,
            at(now.toUtf8().constData()), *parseJson(record), recordsReady, window);
        // Comparing the texts makes a failed row print the status names.
        QCOMPARE(qstr(toString(actual)), qstr(toString(status)));
    }

    // The text carries the type name as a prefix, so code that compares or stores it has to expect
    // the full form.
    void slotStatusTexts()
    {
        QCOMPARE(toString(SalahSlotStatus::unknown), std::string("SalahSlotStatus.unknown"));
        QCOMPARE(toString(SalahSlotStatus::missed), std::string("SalahSlotStatus.missed"));
    }

    // Labels are relative to 2024-03-01, chosen so that yesterday lies in another month and is a
    // leap day. Subtracting one from the day number would not find it.
    void dayLabels_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << "2024-03-01"
                               << "Today";
        QTest::newRow("yesterday, over a month") << "2024-02-29"
                                                 << "Yesterday";
        QTest::newRow("two days ago") << "2024-02-28"
                                      << "This day";
        // Future days have no label of their own and share the one used for older days.
        QTest::newRow("tomorrow") << "2024-03-02"
                                  << "This day";
    }

    void dayLabels()
    {
        QFETCH(QString, day);
        QFETCH(QString, label);
        QCOMPARE(
            qstr(salahDayLabel(dateOf(day.toUtf8().constData()), dateOf("2024-03-01"))), label);
    }

    // Known keys get a display name, and any other text comes back unchanged, so an unexpected key
    // is still shown as something.
    void prayerNames()
    {
        QCOMPARE(salahName("fajr"), std::string("Fajr"));
        QCOMPARE(salahName("dhuhr"), std::string("Dhuhr"));
        QCOMPARE(salahName("asr"), std::string("Asr"));
        QCOMPARE(salahName("maghrib"), std::string("Maghrib"));
        QCOMPARE(salahName("isha"), std::string("Isha"));
        QCOMPARE(salahName("tahajjud"), std::string("tahajjud"));
        QCOMPARE(salahName("Fajr"), std::string("Fajr"));
    }

    // The state decides first: a made-up prayer has its own tone and a missed one has none. For
    // "completed", the details can turn the tone to "late", through either the timing status or
    // the app label.
    void completionTones_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("tone"); // "" for none
        QTest::newRow("no record") << QByteArray("null") << "";
        QTest::newRow("made up") << QByteArray(R"({"state":"qada_completed"})") << "qada";
        QTest::newRow("missed") << QByteArray(R"({"state":"missed"})") << "";
        QTest::newRow("in time") << QByteArray(
            R"({"state":"completed","details":{"timing":{"status":"within_window"}}})")
                                 << "completed";
        QTest::newRow("after the window")
            << QByteArray(R"({"state":"completed","details":{"timing":{"status":"after_window"}}})")
            << "late";
        QTest::newRow("labelled late")
            << QByteArray(R"({"state":"completed","details":{"app_label":{"status":"late"}}})")
            << "late";
        // Details of the wrong type are ignored, even when their text reads "late" or
        // "after_window". The tone falls back to "completed" and nothing is thrown.
        QTest::newRow("details not a map")
            << QByteArray(R"({"state":"completed","details":"late"})") << "completed";
        QTest::newRow("timing not a map")
            << QByteArray(R"({"state":"completed","details":{"timing":"after_window"}})")
            << "completed";
    }

    void completionTones()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, tone);
        QCOMPARE(qstr(salahCompletionTone(*parseJson(record)).value_or("")), tone);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(PrayerTimingTest)
#include "prayer_timing_test.moc"
