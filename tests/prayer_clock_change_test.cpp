// Prayer times, windows and reminders on the days a zone's clock changes, and on summer nights far
// north where Isha and the night's thirds fall after midnight, checked against the C library's
// own reading of the zone (localtime with TZ set per case), not against the application's zone
// code. The day's arithmetic takes the offset in force at local noon; each time must then be the
// instant that arithmetic gives, shown as the zone's clock shows that instant, and the window and
// the reminder of a prayer must both name that same instant.

#include "core/assets.h"
#include "core/prayer.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace std::chrono;

namespace {

Json shippedMethods()
{
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    return bytes ? object(parseJson(*bytes).value_or(Json())) : Json::object();
}

// The C library's view of one zone while it lives.
class LibcZone
{
public:
    explicit LibcZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~LibcZone()
    {
        if (m_old.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", m_old.c_str(), 1);
        ::tzset();
    }

    // The offset in force at 12:00 local time of the date, in seconds.
    static long noonOffset(year_month_day date)
    {
        std::tm noon{};
        noon.tm_year = int(date.year()) - 1900;
        noon.tm_mon = int(unsigned(date.month())) - 1;
        noon.tm_mday = int(unsigned(date.day()));
        noon.tm_hour = 12;
        noon.tm_isdst = -1;
        const std::time_t t = std::mktime(&noon);
        std::tm shown{};
        ::localtime_r(&t, &shown);
        return shown.tm_gmtoff;
    }

    static std::tm shown(Instant instant)
    {
        const std::time_t t
            = std::time_t(duration_cast<seconds>(instant.time_since_epoch()).count());
        std::tm local{};
        ::localtime_r(&t, &local);
        return local;
    }

private:
    std::string m_old;
};

struct Place
{
    const char* name;
    double latitude;
    double longitude;
    const char* zone;
    const char* method;
    const char* rule;
};

// An hour's change in either hemisphere, a half-hour change (Lord Howe), a two-hour one (Troll),
// half-hour offsets (St John's, Adelaide, Tehran), a 45-minute offset (Chatham, far east of its
// meridian), changes at local midnight (Santiago, Havana), and places far north whose summer
// nights run past midnight. Zones whose rules were rewritten lately are left out: the C library
// and the application may carry different editions of the database.
const Place places[] = {
    {"London", 51.5074, -0.1278, "Europe/London", "mwl", "angle_based"},
    {"Edinburgh", 55.9832, -3.2166, "Europe/London", "mwl", "middle_of_the_night"},
    {"Oslo", 59.9139, 10.7522, "Europe/Oslo", "mwl", "angle_based"},
    {"Tromso", 69.6492, 18.9553, "Europe/Oslo", "mwl", "one_seventh"},
    {"Reykjavik", 64.1466, -21.9426, "Atlantic/Reykjavik", "isna", "angle_based"},
    {"New York", 40.7128, -74.006, "America/New_York", "isna", "none"},
    {"Anchorage", 61.2181, -149.9003, "America/Anchorage", "isna", "angle_based"},
    {"St John's", 47.5615, -52.7126, "America/St_Johns", "isna", "angle_based"},
    {"Havana", 23.1136, -82.3666, "America/Havana", "mwl", "none"},
    {"Santiago", -33.4489, -70.6693, "America/Santiago", "mwl", "none"},
    {"Sydney", -33.8688, 151.2093, "Australia/Sydney", "mwl", "none"},
    {"Adelaide", -34.9285, 138.6007, "Australia/Adelaide", "mwl", "none"},
    {"Lord Howe", -31.5553, 159.0821, "Australia/Lord_Howe", "mwl", "none"},
    {"Chatham", -43.9535, -176.5597, "Pacific/Chatham", "mwl", "angle_based"},
    {"Auckland", -36.8485, 174.7633, "Pacific/Auckland", "mwl", "none"},
    {"Tehran", 35.6892, 51.389, "Asia/Tehran", "tehran", "none"},
    {"Beirut", 33.8938, 35.5018, "Asia/Beirut", "mwl", "none"},
    {"Troll", -72.0114, 2.535, "Antarctica/Troll", "mwl", "angle_based"},
};

Json profileOf(const Place& place, const Json& offsets = Json::object())
{
    return {{"latitude", place.latitude}, {"longitude", place.longitude}, {"timezone", place.zone},
        {"calculation_method", place.method}, {"high_latitude_rule", place.rule},
        {"offsets", offsets}, {"audio_scope", "A1"}, {"adhan_enabled", true},
        {"reminder_lead_minutes", {{"isha", 30}, {"fajr", 5}}}};
}

// What each timed name must be: the instant of the noon-offset arithmetic, and the wall clock
// that the C library shows at that instant.
struct Expected
{
    Instant at;
    std::tm shown;
};

std::optional<Expected> expectedTime(const Place& place, const Json& offsets, year_month_day date,
    std::string_view name, const Json& methods)
{
    const long noon = LibcZone::noonOffset(date);
    const PrayerDay fixed = computePrayer(date, std::nullopt, methods[place.method], offsets,
        place.rule, 0, place.latitude, place.longitude, double(noon / 60) / 60);
    const auto civil = fixed.time(name);
    if (!civil)
        return std::nullopt;
    const Instant at = Instant(civil->time().time_since_epoch()) - seconds(noon);
    return Expected{at, LibcZone::shown(at)};
}

QString describe(const Place& place, year_month_day date, std::string_view name)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(place.name), qstr(prayerDate(date)),
            QLatin1String(name.data(), qsizetype(name.size())));
}

// Every time of the day against the C library: its instant, date, hour and minute, and text.
void compareDay(const Place& place, const Json& offsets, year_month_day date, const Json& methods)
{
    const Json profile = profileOf(place, offsets);
    const auto day = prayerForProfile(profile, date, methods);
    QVERIFY(day);
    const Zone zone = ZoneDb::zone(place.zone);
    for (const std::string_view name : PrayerDay::names) {
        const auto expected = expectedTime(place, offsets, date, name, methods);
        const QString where = describe(place, date, name);
        QVERIFY2(expected.has_value() == day->time(name).has_value(), qPrintable(where));
        if (!expected)
            continue;
        QVERIFY2(*day->at(name) == expected->at, qPrintable(where));
        QVERIFY2(day->instant(name, zone)->instant == expected->at, qPrintable(where));
        const CivilDateTime shown = *day->time(name);
        const std::tm& want = expected->shown;
        QVERIFY2(int(shown.date().year()) == want.tm_year + 1900
                && int(unsigned(shown.date().month())) == want.tm_mon + 1
                && int(unsigned(shown.date().day())) == want.tm_mday && shown.hour() == want.tm_hour
                && shown.minute() == want.tm_min,
            qPrintable(where + QStringLiteral(" shown ") + qstr(shown.toIsoString())));
        char clock[8];
        std::snprintf(clock, sizeof clock, "%02d:%02d", want.tm_hour, want.tm_min);
        QVERIFY2(*day->clock(name) == clock, qPrintable(where));
    }
}

// The window of each prayer and its reminders name the same instants as the day.
void compareWindowsAndReminders(
    const Place& place, const Json& offsets, year_month_day date, const Json& methods)
{
    const Json profile = profileOf(place, offsets);
    const auto day = prayerForProfile(profile, date, methods);
    const auto next = prayerForProfile(profile, year_month_day(sys_days(date) + days(1)), methods);
    // Planned from a day before, so that the day lies well inside the week.
    const Instant now = Instant(sys_days(date).time_since_epoch()) - days(1);
    const PrayerAlarmPlan plan
        = planPrayerAlarms("A1", 60, methods, now, Json::object(), Json::array(), profile, "");
    const std::string dayText = prayerDate(date);
    static const std::pair<std::string_view, std::string_view> ends[] = {{"fajr", "sunrise"},
        {"dhuhr", "asr"}, {"asr", "maghrib"}, {"maghrib", "isha"}, {"isha", "fajr"}};
    for (const auto& [prayer, end] : ends) {
        const QString where = describe(place, date, prayer);
        const auto start = day->at(prayer);
        const auto stop = (prayer == "isha" ? *next : *day).at(end);
        const auto window = prayerWindowForProfile(profile, date, prayer, methods);
        if (start && stop && *stop > *start) {
            QVERIFY2(window, qPrintable(where));
            QVERIFY2(window->start() == *start && window->end() == *stop, qPrintable(where));
        } else {
            QVERIFY2(!window, qPrintable(where));
        }
        const int lead = prayer == "isha" ? 30 : prayer == "fajr" ? 5 : 0;
        int found = 0;
        for (const PrayerAlarmEvent& event : plan.events) {
            if (event.date != dayText || event.prayer != prayer)
                continue;
            ++found;
            QVERIFY2(start && event.at == *start - minutes(lead), qPrintable(where));
        }
        QVERIFY2(found == (start ? 1 : 0), qPrintable(where));
    }
}

// The days whose noon offset differs from the next day's: the days before and of each change.
std::vector<year_month_day> changeDays(int fromYear, int toYear)
{
    std::vector<year_month_day> found;
    long before = LibcZone::noonOffset(year(fromYear) / January / 1);
    for (sys_days d = sys_days(year(fromYear) / January / 2);
         d <= sys_days(year(toYear) / December / 31); d += days(1)) {
        const long offset = LibcZone::noonOffset(year_month_day(d));
        if (offset != before) {
            found.push_back(year_month_day(d - days(1)));
            found.push_back(year_month_day(d));
        }
        before = offset;
    }
    return found;
}

} // namespace

class PrayerClockChangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ZoneDb::initialize();
        m_methods = shippedMethods();
        QVERIFY(m_methods.contains("mwl"));
    }

    // Every change of clock from 2020 to 2030 in every zone of the table, with the days on
    // either side of it.
    void everyChangeOfClock()
    {
        int checked = 0;
        for (const Place& place : places) {
            const LibcZone libc(place.zone);
            const std::vector<year_month_day> days = changeDays(2020, 2030);
            for (const year_month_day date : days) {
                compareDay(place, Json::object(), date, m_methods);
                if (QTest::currentTestFailed())
                    return;
                compareWindowsAndReminders(place, Json::object(), date, m_methods);
                if (QTest::currentTestFailed())
                    return;
                ++checked;
            }
        }
        QVERIFY(checked > 300);
    }

    // Summer nights far north: Isha, midnight and the last third fall after midnight and keep
    // the following date.
    void highLatitudeSummerNights_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("date");
        QTest::newRow("Oslo, Isha at midnight") << 2 << "2021-05-31";
        QTest::newRow("Oslo, midsummer") << 2 << "2021-06-21";
        QTest::newRow("Edinburgh, midsummer") << 1 << "2020-06-15";
        QTest::newRow("Reykjavik, June") << 4 << "2024-06-10";
        QTest::newRow("Anchorage, July") << 6 << "2025-07-01";
        QTest::newRow("London, June") << 0 << "2024-06-20";
    }

    void highLatitudeSummerNights()
    {
        QFETCH(int, place);
        QFETCH(QString, date);
        const Place& where = places[place];
        const LibcZone libc(where.zone);
        const year_month_day day = parseIsoDateTime(utf8(date))->civil.date();
        compareDay(where, Json::object(), day, m_methods);
        compareWindowsAndReminders(where, Json::object(), day, m_methods);
    }

    // The case that was planned a day early: Oslo's Isha of 31 May 2021 is at 00:00 on 1 June,
    // and its reminder with a 30-minute lead fires at 23:30 on 31 May, labelled with 31 May.
    void ishaPastMidnightIsRemindedOnItsOwnNight()
    {
        const Place& oslo = places[2];
        const Json profile = profileOf(oslo);
        const auto day = prayerForProfile(profile, year(2021) / May / 31, m_methods);
        QCOMPARE(
            qstr(day->time("isha")->toIsoString()).left(16), QStringLiteral("2021-06-01T00:00"));
        const PrayerAlarmPlan plan = planPrayerAlarms("A1", 60, m_methods,
            *parseInstant("2021-05-31T00:00:00Z"), Json::object(), Json::array(), profile, "");
        const auto isha = std::find_if(plan.events.begin(), plan.events.end(),
            [](const PrayerAlarmEvent& e) { return e.date == "2021-05-31" && e.prayer == "isha"; });
        QVERIFY(isha != plan.events.end());
        QCOMPARE(qstr(formatInstant(isha->at)), QStringLiteral("2021-05-31T21:30:00.000Z"));
    }

    // Times moved by the user's offsets into the hour a change skips or repeats: each stays the
    // instant its arithmetic gives, shown as the clock shows it then.
    void timesMovedIntoTheChangedHour_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("name");
        // Minutes after midnight of the date by the date's noon offset.
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("clock");
        QTest::newRow("New York Fajr into the skipped hour")
            << 5 << "2024-03-10"
            << "fajr" << 150 << "2024-03-10T06:30:00.000Z"
            << "01:30";
        QTest::newRow("London Fajr in the repeated hour")
            << 0 << "2020-10-25"
            << "fajr" << 90 << "2020-10-25T01:30:00.000Z"
            << "01:30";
        QTest::newRow("Lord Howe Fajr across the half-hour change")
            << 12 << "2024-04-07"
            << "fajr" << 80 << "2024-04-06T14:50:00.000Z"
            << "01:50";
        // Chatham's times of a date fall on the next one; its clock skips 02:45 to 03:45 on the
        // 29th, so 03:20 by the 28th's noon offset is after the change.
        QTest::newRow("Chatham Fajr across the change")
            << 13 << "2024-09-28"
            << "fajr" << 1640 << "2024-09-28T14:35:00.000Z"
            << "04:20";
    }

    void timesMovedIntoTheChangedHour()
    {
        QFETCH(int, place);
        QFETCH(QString, date);
        QFETCH(QString, name);
        QFETCH(int, target);
        QFETCH(QString, instant);
        QFETCH(QString, clock);
        const Place& where = places[place];
        const LibcZone libc(where.zone);
        const year_month_day day = parseIsoDateTime(utf8(date))->civil.date();
        const std::string key = utf8(name);
        const auto plain = prayerForProfile(profileOf(where), day, m_methods);
        const CivilDateTime unmoved
            = computePrayer(day, std::nullopt, m_methods[where.method], Json::object(), where.rule,
                0, where.latitude, where.longitude, double(LibcZone::noonOffset(day) / 60) / 60)
                  .time(key)
                  .value();
        QVERIFY(plain);
        const long minutesIn
            = long(duration_cast<minutes>(unmoved.time() - CivilDateTime(day).time()).count());
        const Json offsets = {{key, target - minutesIn}};
        const auto moved = prayerForProfile(profileOf(where, offsets), day, m_methods);
        QCOMPARE(qstr(formatInstant(*moved->at(key))), instant);
        QCOMPARE(qstr(*moved->clock(key)), clock);
        compareDay(where, offsets, day, m_methods);
        compareWindowsAndReminders(where, offsets, day, m_methods);
    }

private:
    Json m_methods;
};

QTEST_GUILESS_MAIN(PrayerClockChangeTest)
#include "prayer_clock_change_test.moc"
