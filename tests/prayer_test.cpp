// Prayer-time computation from a profile and the method table, the Hijri date and the Qibla
// bearing.

#include "core/assets.h"
#include "core/errors.h"
#include "core/prayer.h"
#include "core/prayer_alarm_plan.h"

#include <QCalendar>
#include <QDate>
#include <QTest>

using namespace std::chrono;

namespace {

// An asset that cannot be read gives an empty table instead of an error, so the tests that look up
// a method then fail on their own checks. The file is read again at each call.
Json shippedMethods()
{
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    if (!bytes)
        return Json::object();
    return object(parseJson(*bytes).value_or(Json()));
}

// The parse result is dereferenced unchecked, so the text must be a valid ISO date.
year_month_day dateOf(const char* text)
{
    return parseIsoDateTime(text)->civil.date();
}

// With the default rule "none", a time the sun never reaches stays absent instead of being
// estimated from the length of the night.
Json place(double latitude, double longitude, const char* zone, const char* method,
    const char* rule = "none")
{
    return {{"latitude", latitude}, {"longitude", longitude}, {"timezone", zone},
        {"calculation_method", method}, {"high_latitude_rule", rule}};
}

// Most tests start from this profile and change one key, so a difference in the result can be put
// down to that key.
Json london(const char* method = "mwl", const char* rule = "none")
{
    return place(51.5074, -0.1278, "Europe/London", method, rule);
}

// "fajr 04:21 sunrise 06:14 …" over the given names, "-" for a name without a time.
QString clocks(const PrayerDay& day, std::initializer_list<std::string_view> names)
{
    // Absent times print as "-", so one string comparison covers both the clock times and which of
    // them exist.
    QStringList parts;
    for (const auto name : names)
        parts << qstr(name) + QLatin1Char(' ') + qstr(day.clock(name).value_or("-"));
    return parts.join(QLatin1Char(' '));
}

QString missingOf(const PrayerDay& day)
{
    QStringList names;
    for (const auto& name : day.missing())
        names << qstr(name);
    return names.join(QLatin1Char(','));
}

// Minutes from one named time to another, each read on its own date.
long long minutesBetween(const PrayerDay& day, std::string_view from, std::string_view to)
{
    // Both names must have a time, as the optionals are dereferenced unchecked. Because the dates
    // count, a span over midnight stays positive: 22:01 to 01:14 on the next date is 193 minutes.
    return duration_cast<minutes>(day.time(to)->time() - day.time(from)->time()).count();
}

// Minutes by which a named time of one day lies after the same time of another.
long long shift(const PrayerDay& later, const PrayerDay& earlier, std::string_view name)
{
    // Both days should be computed for the same date; otherwise the 1440 minutes of each day
    // between them would be included.
    return duration_cast<minutes>(later.time(name)->time() - earlier.time(name)->time()).count();
}

// Turns the empty result for an unreadable position into an exception, so tests that need a day
// stop at once. The default table is evaluated afresh at each call; tests with their own methods
// pass their own.
PrayerDay dayFor(const Json& profile, const char* date, const Json& methods = shippedMethods())
{
    const auto day = prayerForProfile(profile, dateOf(date), methods);
    if (!day)
        throw StateError("no prayer day");
    return *day;
}

} // namespace

// A slot ending in _data fills the table that its namesake fetches row by row with QFETCH; the
// column names in both must match exactly.
class PrayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedMethodTable()
    {
        const Json methods = shippedMethods();
        QStringList ids;
        // The ids are joined in iteration order, so this pins the order of the table as well as
        // its contents.
        for (const auto& [id, entry] : methods.items())
            ids << qstr(id);
        QCOMPARE(ids.join(QLatin1Char(',')),
            QStringLiteral("karachi,mwl,isna,egyptian,umm_al_qura,bangladesh_islamic_foundation,"
                           "singapore,turkey,dubai,qatar,kuwait,tehran,jafari,custom"));
        // The dumped text is compared whole: an added key, a changed order or 18 turned into 18.0
        // would all fail.
        QCOMPARE(dumpJson(methods["turkey"]),
            std::string(R"({"fajrAngle":18,"ishaAngle":17,"methodOffsets":)"
                        R"({"sunrise":-7,"dhuhr":5,"asr":4,"maghrib":7}})"));
        QCOMPARE(dumpJson(methods["umm_al_qura"]),
            std::string(R"({"fajrAngle":18.5,"ishaIntervalMinutes":90})"));
        QCOMPARE(dumpJson(methods["tehran"]),
            std::string(R"({"fajrAngle":17.7,"ishaAngle":14,"maghribAngle":4.5,)"
                        R"("midnightMethod":"jafari"})"));
        QCOMPARE(dumpJson(methods["bangladesh_islamic_foundation"]),
            std::string(R"({"fajrAngle":18,"ishaAngle":18,"asrMethod":"hanafi"})"));
    }

    void londonEquinoxTimes()
    {
        // A table of its own, without method offsets, shows the bare astronomical times. Dhuhr
        // falls at 12:09 because the sun runs about nine minutes late in mid-March and London's
        // longitude adds half a minute.
        const Json methods = {{"plain", {{"fajrAngle", 18}, {"ishaAngle", 17}}}};
        const PrayerDay day = dayFor(london("plain"), "2024-03-15", methods);
        QCOMPARE(clocks(day, {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}),
            QStringLiteral("fajr 04:21 sunrise 06:14 dhuhr 12:09 asr 15:21 maghrib 18:06 "
                           "isha 19:52"));
        QVERIFY(day.missing().empty());
        QCOMPARE(day.time("fajr")->toIsoString(), std::string("2024-03-15T04:21:00.000"));
    }

    void highLatitudeRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("fajr");
        QTest::addColumn<QString>("isha");
        QTest::addColumn<QString>("ishaDate");
        QTest::addColumn<QString>("missing");
        // The night runs from sunset at 22:01 to sunrise at 04:26, 385 minutes. Half of it is
        // 192.5, which puts both Fajr and Isha at 01:13:30, shown as 01:14. That Isha is already
        // on the next date, while Fajr stays on the day asked for.
        QTest::newRow("middle of the night") << "middle_of_the_night"
                                             << "01:14"
                                             << "01:14"
                                             << "2020-06-16"
                                             << "";
        // A seventh of 385 minutes is 55: sunrise 04:26 less 55 gives 03:31, and sunset 22:01 plus
        // 55 gives 22:56.
        QTest::newRow("one seventh") << "one_seventh"
                                     << "03:31"
                                     << "22:56"
                                     << "2020-06-15"
                                     << "";
        // The camel case spelling must select the same rule, hence the same numbers as the row
        // above.
        QTest::newRow("one seventh, camel case") << "oneSeventh"
                                                 << "03:31"
                                                 << "22:56"
                                                 << "2020-06-15"
                                                 << "";
        // The portion is the angle over 60. Fajr's 18 degrees take 0.3 of the 385 minutes, 115.5
        // before sunrise, or 02:31; Isha's 17 degrees take about 109 minutes after sunset, or
        // 23:50.
        QTest::newRow("angle based") << "angle_based"
                                     << "02:31"
                                     << "23:50"
                                     << "2020-06-15"
                                     << "";
        QTest::newRow("angle based, camel case") << "angleBased"
                                                 << "02:31"
                                                 << "23:50"
                                                 << "2020-06-15"
                                                 << "";
        // The sun does not sink far enough for either angle in June at this latitude, so without a
        // rule both times are absent and are reported as missing.
        QTest::newRow("none") << "none"
                              << "-"
                              << "-"
                              << ""
                              << "fajr,isha";
    }

    void highLatitudeRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, fajr);
        QFETCH(QString, isha);
        QFETCH(QString, ishaDate);
        QFETCH(QString, missing);
        const Json edinburgh
            = place(55.983226, -3.216649, "Europe/London", "mwl", rule.toUtf8().constData());
        const PrayerDay day = dayFor(edinburgh, "2020-06-15");
        // These four do not depend on the rule and must be the same in every row.
        QCOMPARE(clocks(day, {"sunrise", "dhuhr", "asr", "maghrib"}),
            QStringLiteral("sunrise 04:26 dhuhr 13:14 asr 17:46 maghrib 22:01"));
        QCOMPARE(qstr(day.clock("fajr").value_or("-")), fajr);
        QCOMPARE(qstr(day.clock("isha").value_or("-")), isha);
        // The row without an Isha has an empty date, and dereferencing its absent time would be
        // undefined.
        if (!ishaDate.isEmpty())
            QCOMPARE(qstr(day.time("isha")->dateText()), ishaDate);
        QCOMPARE(missingOf(day), missing);
    }

    void profilesWithoutNumericCoordinates()
    {
        Json profile = london();
        // A number written as text is not converted. An unusable coordinate gives an empty result,
        // unlike a number out of range, which throws a FormatError.
        profile["latitude"] = "51.5";
        QVERIFY(!prayerForProfile(profile, dateOf("2024-03-15"), shippedMethods()));
        profile = london();
        profile.erase("longitude");
        QVERIFY(!prayerForProfile(profile, dateOf("2024-03-15"), shippedMethods()));
    }

    void unknownMethods_data()
    {
        QTest::addColumn<QByteArray>("methodId"); // "" leaves the key out
        QTest::addColumn<QByteArray>("table");
        QTest::newRow("custom without entry")
            << QByteArray("custom") << QByteArray(R"({"mwl":{"fajrAngle":18}})");
        // An absent method id does not fall back to the one method in the table; it is reported
        // like an unknown one.
        QTest::newRow("absent") << QByteArray() << QByteArray(R"({"mwl":{"fajrAngle":18}})");
        QTest::newRow("not an object") << QByteArray("mwl") << QByteArray(R"({"mwl":[18,17]})");
        // An entry without any values counts as unknown too. A single value is enough, as the
        // "horizon" method in elevationWidensTheHorizon shows.
        QTest::newRow("empty entry") << QByteArray("mwl") << QByteArray(R"({"mwl":{}})");
        QTest::newRow("table not an object") << QByteArray("mwl") << QByteArray("[]");
    }

    void unknownMethods()
    {
        QFETCH(QByteArray, methodId);
        QFETCH(QByteArray, table);
        Json profile = london();
        if (methodId.isEmpty())
            profile.erase("calculation_method");
        else
            profile["calculation_method"] = methodId.toStdString();
        try {
            // The failure is expected to surface here as an exception. A normal return reaches
            // QFAIL, which ends the slot, so a silent default cannot pass.
            prayerForProfile(profile, dateOf("2024-03-15"), *parseJson(table));
            QFAIL("expected a failure");
        } catch (const ApiFailure& failure) {
            QCOMPARE(failure.code(), std::string("unknown_calculation_method"));
            QCOMPARE(failure.status(), 422);
            QCOMPARE(dumpJson(failure.details()), std::string("{}"));
        }
    }

    void customParametersStayPrivate()
    {
        const Json methods = shippedMethods();
        // Json copies deeply, so this snapshot would reveal a custom value written into the
        // caller's table. Such a write would leak one profile's settings into later computations
        // with the same table.
        const Json before = methods;
        Json profile = london("custom");
        profile["custom_isha_interval_minutes"] = 90;
        profile["custom_fajr_angle"] = 15;
        const PrayerDay day = dayFor(profile, "2024-03-15", methods);
        // A custom interval sets Isha by the clock, exactly 90 minutes after Maghrib. By angle the
        // gap differs: in londonEquinoxTimes it is 106 minutes, 18:06 to 19:52.
        QCOMPARE(minutesBetween(day, "maghrib", "isha"), 90LL);
        QVERIFY(methods == before);

        // The same custom keys are ignored for any other method.
        Json other = london("mwl");
        other["custom_isha_interval_minutes"] = 90;
        QVERIFY(minutesBetween(dayFor(other, "2024-03-15", methods), "maghrib", "isha") != 90);
    }

    void customValueThatIsNotANumberTakesTheDefault()
    {
        // Not the method's 18 degrees but the parameter's default of 0, as if absent.
        Json textual = london("custom");
        textual["custom_fajr_angle"] = "twelve";
        Json zero = london("custom");
        zero["custom_fajr_angle"] = 0;
        const PrayerDay withText = dayFor(textual, "2024-03-15");
        QCOMPARE(withText.clock("fajr"), dayFor(zero, "2024-03-15").clock("fajr"));
        // Guards the comparison above: if custom angles were ignored altogether, the text and the
        // zero would also agree with each other.
        QVERIFY(withText.clock("fajr") != dayFor(london("custom"), "2024-03-15").clock("fajr"));
        // A null custom value is not copied at all.
        Json null = london("custom");
        // With null the method's own 18 degrees stay in force, which gives the 04:21 of
        // londonEquinoxTimes.
        null["custom_fajr_angle"] = nullptr;
        QCOMPARE(dayFor(null, "2024-03-15").clock("fajr"), std::optional<std::string>("04:21"));
    }

    void maghribIsSunsetWithoutItsOwnAngle()
    {
        for (const char* date : {"2024-01-10", "2024-06-20", "2024-09-01"}) {
            const PrayerDay day = dayFor(london("mwl"), date);
            QCOMPARE(day.time("maghrib"), day.time("sunset"));
        }
        const PrayerDay tehran
            = dayFor(place(35.6892, 51.389, "Asia/Tehran", "tehran"), "2024-03-15");
        // Tehran's Maghrib angle of 4.5 degrees lies about 3.7 below the 0.833 of sunset. At four
        // minutes a degree, divided by the cosine of the latitude, that is some 18 minutes near
        // the equinox, so 15 is a lower bound with room for rounding.
        QVERIFY(minutesBetween(tehran, "sunset", "maghrib") >= 15);
    }

    void angleBasedPortionForIsha()
    {
        // The sun stays above 18 degrees below the horizon all night in London in June.
        const Json methods = {{"karachi", {{"fajrAngle", 18}, {"ishaAngle", 18}}},
            {"no_angle", {{"fajrAngle", 18}, {"ishaIntervalMinutes", 300}}},
            {"with_angle", {{"fajrAngle", 18}, {"ishaAngle", 12}, {"ishaIntervalMinutes", 300}}}};
        const PrayerDay none = dayFor(london("karachi", "none"), "2024-06-20", methods);
        QCOMPARE(missingOf(none), QStringLiteral("fajr,isha"));

        const PrayerDay angled = dayFor(london("karachi", "angle_based"), "2024-06-20", methods);
        // The night is taken as what remains of 24 hours after sunrise to sunset of the same day,
        // which avoids computing a second day.
        const double night = 24 * 60 - minutesBetween(angled, "sunrise", "sunset");
        // 18 degrees over 60 is 0.3 of the night on either side. Times are rounded to the minute,
        // hence the tolerance of one.
        QVERIFY(std::abs(minutesBetween(angled, "sunset", "isha") - 0.3 * night) <= 1);
        QVERIFY(std::abs(minutesBetween(angled, "fajr", "sunrise") - 0.3 * night) <= 1);

        // An Isha set by interval is held to the portion too, with 18 degrees standing in for a
        // missing angle and the method's own angle used when it has one.
        const PrayerDay noAngle = dayFor(london("no_angle", "angle_based"), "2024-06-20", methods);
        // An interval of 300 minutes would run past the 0.3 portion of this short June night, so
        // it is cut back to the very Isha of the 18-degree method.
        QCOMPARE(noAngle.time("isha"), angled.time("isha"));
        const PrayerDay withAngle
            = dayFor(london("with_angle", "angle_based"), "2024-06-20", methods);
        // Here the method's own 12 degrees decide: 12 over 60 is 0.2 of the night, still less than
        // 300 minutes.
        QVERIFY(std::abs(minutesBetween(withAngle, "sunset", "isha") - 0.2 * night) <= 1);
    }

    void elevationWidensTheHorizon()
    {
        Json low = london();
        // A place below sea level does not narrow the horizon: a negative elevation gives the same
        // sunrise as none at all.
        low["elevation_m"] = -50;
        QCOMPARE(dayFor(low, "2024-03-15").clock("sunrise"),
            dayFor(london(), "2024-03-15").clock("sunrise"));

        // At 100 m the horizon lies 0.833 + 0.347 degrees down, the angle a Maghrib would use.
        Json high = london("horizon");
        high["elevation_m"] = 100;
        // The 0.347 is 0.0347 times the square root of 100 m. Giving the ground profile a Maghrib
        // at the summed angle provides an independent figure for the raised sunset.
        const Json methods = {{"horizon", {{"maghribAngle", 0.833 + 0.347}}}};
        for (const char* date : {"2024-03-15", "2024-06-20", "2024-12-21"}) {
            const PrayerDay raised = dayFor(high, date, methods);
            const PrayerDay ground = dayFor(london("horizon"), date, methods);
            QCOMPARE(raised.clock("sunset"), ground.clock("maghrib"));
            QVERIFY(raised.time("sunrise") < ground.time("sunrise"));
        }
    }

    void minuteOffsets()
    {
        const PrayerDay plain = dayFor(london("custom"), "2024-03-15");
        // Builds the same London day with the given offsets, so that its distance from the plain
        // day is the offset that took effect.
        const auto shifted = [&](const Json& offsets, const char* method = "custom") {
            Json profile = london(method);
            profile["offsets"] = offsets;
            return dayFor(profile, "2024-03-15");
        };
        QCOMPARE(shift(shifted({{"fajr", 2}}), plain, "fajr"), 2LL);
        // Both spellings of the key move the same time.
        QCOMPARE(shift(shifted({{"lastThird", 5}}), plain, "last_third"), 5LL);
        QCOMPARE(shift(shifted({{"last_third", 5}}), plain, "last_third"), 5LL);
        // A null under the first spelling does not hide the second: the -4 still applies.
        QCOMPARE(shift(shifted({{"last_third", nullptr}, {"lastThird", -4}}), plain, "last_third"),
            -4LL);
        // Text is ignored and not parsed, so Fajr does not move.
        QCOMPARE(shift(shifted({{"fajr", "2"}}), plain, "fajr"), 0LL);
        // mwl adds a minute to Dhuhr; the user's two more add up with it.
        QCOMPARE(shift(shifted({{"dhuhr", 2}}, "mwl"), plain, "dhuhr"), 3LL);
        // Offsets that are not an object count as none, which leaves the single minute of the
        // method itself.
        QCOMPARE(shift(shifted(Json::array(), "mwl"), plain, "dhuhr"), 1LL);
    }

    void asrShadowFactor()
    {
        const Json dhaka = place(23.8103, 90.4125, "Asia/Dhaka", "bangladesh_islamic_foundation");
        const PrayerDay hanafi = dayFor(dhaka, "2024-03-15");
        Json standard = dhaka;
        // The method table sets hanafi for this method, and the profile's own choice overrides it.
        standard["asr_method"] = "standard";
        const PrayerDay shafii = dayFor(standard, "2024-03-15");
        // The longer shadow comes well over half an hour later in the afternoon.
        const auto later = shift(hanafi, shafii, "asr");
        QVERIFY2(later > 40 && later < 80, QByteArray::number(qlonglong(later)));
        // The override works the other way too: karachi has no Asr setting of its own, and with
        // hanafi asked for it reaches the same time, since Asr does not depend on the twilight
        // angles.
        Json asked = place(23.8103, 90.4125, "Asia/Dhaka", "karachi");
        asked["asr_method"] = "hanafi";
        QCOMPARE(dayFor(asked, "2024-03-15").time("asr"), hanafi.time("asr"));
    }

    void zoneOffsetOfTheDayIsTakenAtNoon_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("hours");
        // At midnight this day still has offset 0, but by noon it has 1. The noon value serves for
        // the whole day, including times before the change.
        QTest::newRow("clocks go forward at 01:00") << "Europe/London"
                                                    << "2024-03-31" << 1.0;
        // The reverse case: the day starts at offset 1 and is at 0 by noon.
        QTest::newRow("clocks go back at 02:00") << "Europe/London"
                                                 << "2024-10-27" << 0.0;
        QTest::newRow("half hour") << "Asia/Kolkata"
                                   << "2024-03-15" << 5.5;
        QTest::newRow("three quarters") << "Asia/Kathmandu"
                                        << "2024-03-15" << 5.75;
        QTest::newRow("west, summer") << "America/New_York"
                                      << "2024-07-01" << -4.0;
    }

    void zoneOffsetOfTheDayIsTakenAtNoon()
    {
        QFETCH(QString, zone);
        QFETCH(QString, date);
        QFETCH(double, hours);
        const Json methods = shippedMethods();
        // The coordinates stay in London for every zone. The clock times may look odd for the
        // place, but only the offset is under test.
        const Json profile = place(51.5074, -0.1278, zone.toUtf8().constData(), "mwl");
        const PrayerDay day = dayFor(profile, date.toUtf8().constData(), methods);
        // The expected day is given its offset directly in hours, so no zone lookup takes part in
        // it.
        const PrayerDay expected = computePrayer(dateOf(date.toUtf8().constData()), std::nullopt,
            methods["mwl"], Json::object(), "none", 0, 51.5074, -0.1278, hours);
        // Absent times compare equal as empty optionals, so this also checks that both days lack
        // the same times.
        for (const auto name : PrayerDay::names)
            QCOMPARE(day.time(name), expected.time(name));
    }

    void offsetAtLocalNoonMatchesTheResolvedInstant()
    {
        for (const char* name : {"Europe/London", "America/New_York", "Australia/Sydney",
                 "Asia/Tehran", "America/Sao_Paulo", "Pacific/Chatham", "Africa/Casablanca"}) {
            const Zone zone = ZoneDb::zone(name);
            // The 1'098 days from 1 January 2022 cover three full years, with every clock change
            // in them, and two days more.
            for (int day = 0; day < 3 * 366; ++day) {
                // Half past each of the first hours falls inside or beside the local times that a
                // clock change skips or repeats; 12:30 stands for the plain part of the day.
                for (int hour : {0, 1, 2, 3, 12}) {
                    const CivilDateTime civil
                        = CivilDateTime(2022, 1, 1)
                              .plusDays(day)
                              .plus(std::chrono::hours(hour) + std::chrono::minutes(30));
                    // The direct lookup must give the same offset as resolving the local time to
                    // an instant first, including where a local time exists twice or not at all.
                    const auto fast = zone.offsetAtLocal(civil);
                    const auto resolved = zone.offsetAt(zone.resolve(civil));
                    if (fast != resolved)
                        QFAIL(qPrintable(QStringLiteral("%1 %2: %3 != %4")
                                             .arg(name, qstr(civil.toIsoString()))
                                             .arg(fast.count())
                                             .arg(resolved.count())));
                }
            }
        }
    }

    void timesKeepTheirOwnDate()
    {
        // Far east of its zone's meridian the whole day falls on the previous calendar date.
        const Json offMeridian = place(0, 179, "Etc/GMT+11", "mwl");
        const PrayerDay day = dayFor(offMeridian, "2024-03-15");
        QCOMPARE(day.time("dhuhr")->dateText(), std::string("2024-03-14"));
        QCOMPARE(*day.clock("dhuhr"), std::string("13:14"));

        // A midnight past 00:00 belongs to the coming night, not to the one before the day.
        const PrayerDay winter = dayFor(london(), "2024-02-10");
        QCOMPARE(*winter.clock("midnight"), std::string("00:15"));
        QCOMPARE(winter.time("midnight")->dateText(), std::string("2024-02-11"));
        // In November the sun runs about 16 minutes early, so the middle of the night falls before
        // 00:00 and keeps the date of the day itself. In February it runs late and crosses into
        // the next date.
        const PrayerDay autumn = dayFor(london(), "2024-11-10");
        QCOMPARE(winter.time("last_third")->dateText(), std::string("2024-02-11"));
        QCOMPARE(autumn.time("midnight")->dateText(), std::string("2024-11-10"));
    }

    void jafariNightRunsToFajr()
    {
        const PrayerDay day = dayFor(place(35.6892, 51.389, "Asia/Tehran", "tehran"), "2024-03-15");
        const auto sunset = day.time("sunset")->time();
        // The end of the night comes from the following day's Fajr, computed separately.
        const auto nextFajr = dayFor(place(35.6892, 51.389, "Asia/Tehran", "tehran"), "2024-03-16")
                                  .time("fajr")
                                  ->time();
        const auto midpoint = sunset + (nextFajr - sunset) / 2;
        // Measuring the night to sunrise would put the midpoint some 40 minutes later, so a
        // tolerance of two minutes absorbs rounding and still tells the two definitions apart.
        QVERIFY(
            std::abs(duration_cast<minutes>(day.time("midnight")->time() - midpoint).count()) <= 2);
    }

    void polarDayHasNoNight()
    {
        const PrayerDay day
            = dayFor(place(69.6492, 18.9553, "Europe/Oslo", "mwl", "angle_based"), "2024-06-20");
        // Without sunrise and sunset there is no night to take a portion of, so angle_based cannot
        // supply Fajr or Isha here. Midnight and the last third are absent as well, though
        // missing() does not list them.
        QCOMPARE(missingOf(day), QStringLiteral("imsak,fajr,sunrise,sunset,maghrib,isha"));
        QVERIFY(!day.time("midnight"));
        QVERIFY(!day.clock("last_third"));
        QVERIFY(day.clock("dhuhr"));
    }

    void instants()
    {
        const PrayerDay day = dayFor(london(), "2024-06-20");
        const Zone zone = ZoneDb::zone("Europe/London");
        const auto sunrise = day.instant("sunrise", zone);
        QVERIFY(sunrise);
        // London is an hour ahead of UTC in June, so this is the 04:43 of the local clock.
        QCOMPARE(formatInstant(sunrise->instant), std::string("2024-06-20T03:43:00.000Z"));
        QCOMPARE(sunrise->zone, zone);
        QVERIFY(!day.instant("fajr", zone));
        // An unknown name gives an empty result, just like a known one without a time, and does
        // not throw.
        QVERIFY(!day.instant("tahajjud", zone));
        QVERIFY(!day.clock("tahajjud"));
    }

    void profileFailuresPropagate()
    {
        Json noZone = london();
        // A profile without a zone throws, whereas one without a coordinate gives an empty result,
        // so callers have to deal with both.
        noZone.erase("timezone");
        QVERIFY_THROWS_EXCEPTION(
            UnknownTimeZone, prayerForProfile(noZone, dateOf("2024-03-15"), shippedMethods()));
        Json mars = london();
        mars["timezone"] = "Mars/Olympus";
        QVERIFY_THROWS_EXCEPTION(
            UnknownTimeZone, prayerForProfile(mars, dateOf("2024-03-15"), shippedMethods()));
        Json asr = london();
        // A present value of the wrong type is refused here, unlike a custom angle or an offset,
        // which is then defaulted or ignored.
        asr["asr_method"] = 2;
        QVERIFY_THROWS_EXCEPTION(
            FormatError, prayerForProfile(asr, dateOf("2024-03-15"), shippedMethods()));
        Json elevation = london();
        elevation["elevation_m"] = "high";
        QVERIFY_THROWS_EXCEPTION(
            FormatError, prayerForProfile(elevation, dateOf("2024-03-15"), shippedMethods()));
        Json nulls = london();
        // Null counts as absent for these keys: it neither throws nor changes Asr.
        nulls["asr_method"] = nullptr;
        nulls["elevation_m"] = nullptr;
        nulls["high_latitude_rule"] = nullptr;
        QCOMPARE(
            dayFor(nulls, "2024-03-15").time("asr"), dayFor(london(), "2024-03-15").time("asr"));
    }

    void numbersOutOfRangeMakeTheProfileUnreadable_data()
    {
        QTest::addColumn<QByteArray>("changes"); // merged over the London profile
        QTest::addColumn<bool>("readable");
        // clang-format off
        QTest::newRow("latitude 951.5") << QByteArray(R"({"latitude":951.5})") << false;
        // Just past the limit of 90 degrees, paired with the accepted -90 in the row of edges.
        QTest::newRow("latitude -90.01") << QByteArray(R"({"latitude":-90.01})") << false;
        QTest::newRow("longitude 1e14") << QByteArray(R"({"longitude":1e14})") << false;
        QTest::newRow("longitude -180.5") << QByteArray(R"({"longitude":-180.5})") << false;
        // 1e300 is a valid double far beyond any integer type, and converting it to one is
        // undefined in C++, so the range has to be checked before any such conversion.
        QTest::newRow("offset 1e300") << QByteArray(R"({"offsets":{"fajr":1e300}})") << false;
        // The limit is one day either way: -1441 minutes is refused and 1440 is accepted below.
        QTest::newRow("offset past a day") << QByteArray(R"({"offsets":{"isha":-1441}})") << false;
        QTest::newRow("elevation 1e12") << QByteArray(R"({"elevation_m":1e12})") << false;
        QTest::newRow("elevation past 10 km") << QByteArray(R"({"elevation_m":10001})") << false;
        // The method must be custom for this row to mean anything, because the custom keys are not
        // looked at for other methods.
        QTest::newRow("isha interval 1e300")
            << QByteArray(R"({"calculation_method":"custom","custom_isha_interval_minutes":1e300})")
            << false;
        QTest::newRow("edges held") << QByteArray(R"({"latitude":-90,"longitude":180,)"
                                                  R"("elevation_m":-430,"offsets":{"fajr":1440}})")
                                    << true;
        QTest::newRow("offset not a number, ignored")
            << QByteArray(R"({"offsets":{"fajr":"1e300"}})") << true;
        // clang-format on
    }
    void numbersOutOfRangeMakeTheProfileUnreadable()
    {
        QFETCH(QByteArray, changes);
        QFETCH(bool, readable);
        Json profile = london();
        // A merge patch adds or replaces just the named keys and leaves the rest of the London
        // profile as it was. A null in it would remove a key.
        profile.merge_patch(*parseJson(changes));
        if (readable) {
            QVERIFY(prayerForProfile(profile, dateOf("2024-03-15"), shippedMethods()));
            return;
        }
        QVERIFY_THROWS_EXCEPTION(
            FormatError, prayerForProfile(profile, dateOf("2024-03-15"), shippedMethods()));
    }

    void timesDaysAwayAreNotGiven()
    {
        // A method whose own offsets no profile check sees: the time would lie beyond any clock.
        const Json methods = *parseJson(std::string_view(R"({"far":{"fajrAngle":18,)"
                                                         R"("ishaAngle":17,"methodOffsets":)"
                                                         R"({"dhuhr":1e300,"asr":20000}}})"));
        Json profile = london("far");
        const PrayerDay day = dayFor(profile, "2024-03-15", methods);
        // An offset of 20000 minutes is almost 14 days. Such times are dropped one by one and
        // reported as missing, while the rest of the day stands.
        QCOMPARE(missingOf(day), QStringLiteral("dhuhr,asr"));
        QVERIFY(day.time("maghrib"));
    }

    void julianDays()
    {
        // Julian days begin at noon, so a civil date taken at midnight ends in .5.
        QCOMPARE(julianDay(2000, 1, 1), 2451544.5);
        QCOMPARE(julianDay(2024, 3, 15), 2460384.5);
        // The first day of the Gregorian calendar.
        QCOMPARE(julianDay(1582, 10, 15), 2299160.5);
        QCOMPARE(julianDay(2024, 2, 29) + 1, julianDay(2024, 3, 1));
    }

    void hijriExamples_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("adjustment");
        QTest::addColumn<QString>("hijri");
        QTest::newRow("plain") << "2024-03-15" << 0 << "5 / 9 / 1445 AH";
        QTest::newRow("a day back") << "2024-03-15" << -1 << "4 / 9 / 1445 AH";
        // The day before 1 / 9 is 29 / 8, as the eighth month of the civil calendar has 29 days.
        QTest::newRow("back over a month") << "2024-03-15" << -5 << "29 / 8 / 1445 AH";
        QTest::newRow("over the Gregorian year") << "2024-12-31" << 1 << "1 / 7 / 1446 AH";
        QTest::newRow("over the Hijri year") << "2024-07-07" << 1 << "1 / 1 / 1446 AH";
        // 1445 is a leap year, the fifth of its 30-year cycle, so its last month has 30 days
        // instead of 29.
        QTest::newRow("into the previous Hijri year") << "2024-07-08" << -1 << "30 / 12 / 1445 AH";
    }

    void hijriExamples()
    {
        QFETCH(QString, date);
        QFETCH(int, adjustment);
        QFETCH(QString, hijri);
        QCOMPARE(qstr(hijriDate(dateOf(date.toUtf8().constData()), adjustment)), hijri);
    }

    void hijriAdjustmentMovesByCalendarDays()
    {
        // 27 October 2024 lasts 25 hours in London and 31 March 24 hours less one: a day's step
        // must still land on the neighbouring date.
        QCOMPARE(
            hijriDate(CivilDateTime(2024, 10, 27), 1), hijriDate(CivilDateTime(2024, 10, 28), 0));
        QCOMPARE(
            hijriDate(CivilDateTime(2024, 4, 1), -1), hijriDate(CivilDateTime(2024, 3, 31), 0));
    }

    void hijriMatchesTheIslamicCivilCalendar()
    {
        // Qt's own calendar serves as an independent reference for each day of the 300 years from
        // 1900 to 2199.
        const QCalendar islamic(QCalendar::System::IslamicCivil);
        const QDate first(1900, 1, 1);
        for (QDate date = first; date.year() < 2200; date = date.addDays(1)) {
            const auto parts = islamic.partsFromDate(date);
            const QString expected
                = QStringLiteral("%1 / %2 / %3 AH").arg(parts.day).arg(parts.month).arg(parts.year);
            const year_month_day ymd{
                year(date.year()), month(unsigned(date.month())), day(unsigned(date.day()))};
            const QString actual = qstr(hijriDate(ymd, 0));
            if (actual != expected)
                QFAIL(qPrintable(date.toString(Qt::ISODate) + ": " + actual + " != " + expected));
        }
    }

    void qiblaBearings_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("bearing");
        QTest::newRow("London") << 51.5074 << -0.1278 << 118.99;
        QTest::newRow("New York") << 40.7128 << -74.006 << 58.48;
        QTest::newRow("Sydney") << -33.8688 << 151.2093 << 277.50;
        // On the Kaaba's own meridian the bearing must be exactly south or north, which exposes
        // swapped or reversed arguments.
        QTest::newRow("due north of the Kaaba") << 50.0 << 39.8262 << 180.0;
        // The plain difference in the check does not wrap around, so a result just below 360 would
        // fail: due north has to come out as 0.
        QTest::newRow("due south of the Kaaba") << -10.0 << 39.8262 << 0.0;
    }

    void qiblaBearings()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, bearing);
        QVERIFY2(std::abs(qiblaDirection(latitude, longitude) - bearing) < 0.005,
            QByteArray::number(qiblaDirection(latitude, longitude), 'f', 4));
    }

    void qiblaGreatCircle()
    {
        // Due west on the Kaaba's own latitude the great circle starts a little north of east.
        const double west = qiblaDirection(21.4225, 0);
        QVERIFY2(west > 80 && west < 90, QByteArray::number(west));
        for (double latitude = -89; latitude <= 89; latitude += 7.5) {
            for (double longitude = -180; longitude <= 180; longitude += 5) {
                const double bearing = qiblaDirection(latitude, longitude);
                // The range is half open: 0 is allowed and 360 is not. The grid includes both -180
                // and 180, the same meridian reached from either side.
                QVERIFY(bearing >= 0 && bearing < 360);
            }
        }
    }
};

QTEST_GUILESS_MAIN(PrayerTest)
#include "prayer_test.moc"
