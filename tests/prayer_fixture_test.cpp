// Prayer days of generated profiles against the answers recorded in tests/data/prayer-days.json:
// places on every latitude, each zone kind (half- and quarter-hour offsets, daylight time in
// either hemisphere, a skipped day), every method and high-latitude rule, odd parameter types,
// offsets, elevations, and dates over five centuries with many near a change of clock. Each day
// is compared whole: every time with its date, the missing names in order, the instant each
// time resolves to in the profile's zone, and the failure of a profile that cannot be computed.
// The file pins the results down so that work on the speed of the computation cannot change a
// single minute.
// Recorded with TAVRIN_RECORD_FIXTURES=1 build/tests/prayer_fixture_test
// (see support/recorded_answers.h).

#include "core/assets.h"
#include "core/errors.h"
#include "core/prayer.h"
#include "core/prayer_alarm_plan.h"
#include "support/recorded_answers.h"

#include <QTest>

#include <random>
#include <set>

using namespace std::chrono;

namespace {

// The data directory macro has to expand to a string literal, since it is joined to the file name
// at compile time. Recording writes this path and the check reads it back from the same place.
const QString fixturePath = QStringLiteral(TAVRIN_TEST_DATA_DIR "/prayer-days.json");

// A position in degrees, north and east positive, with the zone that profile() normally pairs with
// it.
struct Place
{
    double latitude;
    double longitude;
    const char* zone;
};

// Entries are drawn by index, so adding, removing or moving one changes the inputs generated from
// then on. The recorded file keeps its own copies of the profiles, so such a change takes effect
// at the next recording.
const Place places[] = {
    {51.5074, -0.1278, "Europe/London"},
    {23.8103, 90.4125, "Asia/Dhaka"},
    {21.4225, 39.8262, "Asia/Riyadh"},
    {30.0444, 31.2357, "Africa/Cairo"},
    {41.0082, 28.9784, "Europe/Istanbul"},
    {-6.2088, 106.8456, "Asia/Jakarta"},
    {24.8607, 67.0011, "Asia/Karachi"},
    {40.7128, -74.006, "America/New_York"},
    {34.0522, -118.2437, "America/Los_Angeles"},
    {-33.8688, 151.2093, "Australia/Sydney"},
    {-34.9285, 138.6007, "Australia/Adelaide"},
    {27.7172, 85.324, "Asia/Kathmandu"},
    {35.6892, 51.389, "Asia/Tehran"},
    {34.5553, 69.2075, "Asia/Kabul"},
    {28.6139, 77.209, "Asia/Kolkata"},
    {64.1466, -21.9426, "Atlantic/Reykjavik"},
    {69.6492, 18.9553, "Europe/Oslo"},
    {78.2232, 15.6267, "Arctic/Longyearbyen"},
    {61.2181, -149.9003, "America/Anchorage"},
    {47.5615, -52.7126, "America/St_Johns"},
    {-43.9535, -176.5597, "Pacific/Chatham"},
    {-31.5553, 159.0821, "Australia/Lord_Howe"},
    {-13.8333, -171.7667, "Pacific/Apia"},
    {33.5731, -7.5898, "Africa/Casablanca"},
    {53.3498, -6.2603, "Europe/Dublin"},
    {-23.5505, -46.6333, "America/Sao_Paulo"},
    {23.1136, -82.3666, "America/Havana"},
    {-33.4489, -70.6693, "America/Santiago"},
    {-72.0114, 2.5350, "Antarctica/Troll"},
    {-77.8419, 166.6863, "Antarctica/McMurdo"},
    {1.8721, -157.4278, "Pacific/Kiritimati"},
    {31.5017, 34.4668, "Asia/Gaza"},
    {33.8938, 35.5018, "Asia/Beirut"},
    {55.7558, 37.6173, "Europe/Moscow"},
    {64.1814, -51.6941, "America/Nuuk"},
    {3.139, 101.6869, "Asia/Kuala_Lumpur"},
    {6.5244, 3.3792, "Africa/Lagos"},
    {0, 0, "UTC"},
    {0.5, -179.5, "Etc/GMT+12"},
    {90, 0, "UTC"},
    {-90, 0, "UTC"},
};

// Methods of odd shapes beside the shipped ones.
Json fixtureMethods()
{
    // The result is stored in the fixture itself, so the check computes with the methods as they
    // stood when recorded, not with the current asset. A failed read turns into empty bytes and a
    // failed parse into a null value before the odd entries are added.
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    Json methods = object(parseJson(bytes.value_or(QByteArray())).value_or(Json()));
    // In these initializer lists a list of pairs that begin with a text becomes an object, while
    // {1, 2} becomes an array. This entry therefore holds a number as text, a null, a boolean, a
    // negative angle and a list where an object of offsets would stand.
    methods["odd_types"] = {{"fajrAngle", "18"}, {"ishaAngle", nullptr}, {"imsakAngle", true},
        {"maghribAngle", -3}, {"methodOffsets", {1, 2}}};
    // Isha is given by an interval with no angle beside it. The offsets mix whole and fractional
    // numbers with a text, and name the last third in both spellings with different values, so the
    // answers show which one counts.
    methods["interval_and_maghrib"]
        = {{"fajrAngle", 18}, {"maghribAngle", 1.5}, {"ishaIntervalMinutes", 75},
            {"methodOffsets",
                {{"lastThird", 3}, {"midnight", -2}, {"imsak", 1.5}, {"isha", "x"},
                    {"last_third", 9}}}};
    methods["hanafi_jafari"] = {{"fajrAngle", 16}, {"ishaAngle", 14}, {"asrMethod", "hanafi"},
        {"midnightMethod", "jafari"}, {"imsakAngle", 12}};
    methods["zero"] = {{"fajrAngle", 0}};
    // profile() leaves this entry and the next out of its ordinary draw, which takes non-empty
    // objects, and names them in its rare branch for unusable methods instead.
    methods["empty"] = Json::object();
    methods["not_an_object"] = 5;
    return methods;
}

// Turns one seed into a repeatable series of profiles and dates. The engine's sequence is fixed by
// the C++ standard and the draws use plain arithmetic, not the library's distributions, whose
// results may differ between implementations. Each draw moves the engine on, so an added, removed
// or reordered call changes the inputs that follow it.
class Generator
{
public:
    explicit Generator(std::uint64_t seed)
        : m_random(seed)
    { }

    // Gives 0 to count - 1. The count must not be zero, as it is the divisor.
    std::uint64_t below(std::uint64_t count) { return m_random() % count; }
    bool chance(int percent) { return int(below(100)) < percent; }
    // Steps through the range in millionths and never draws the upper end: between(0, 120) reaches
    // at most 119.99988.
    double between(double low, double high)
    {
        return low + (high - low) * double(below(1'000'000)) / 1'000'000;
    }

    // Builds one profile in which a field may be absent, null, of the wrong type or usable, since
    // these are separate cases for the computation. The methods are needed to know which ids can
    // be drawn.
    Json profile(const Json& methods)
    {
        Json profile = Json::object();
        const Place& place = places[below(std::size(places))];
        const bool elsewhere = chance(25); // a place that does not lie in its zone
        Json latitude = elsewhere ? between(-89.9, 89.9) : place.latitude + between(-0.5, 0.5);
        Json longitude = elsewhere ? between(-180, 180) : place.longitude + between(-0.5, 0.5);
        // The shift of up to half a degree would carry a pole to something like 90.3, so the poles
        // are put back exactly. One in twenty of the other places that lie in their zone also
        // keeps its exact position.
        if (!elsewhere && (place.latitude == 90 || place.latitude == -90 || chance(5))) {
            latitude = place.latitude;
            longitude = place.longitude;
        }
        if (chance(1))
            latitude = "51.5";
        if (!chance(1))
            profile["latitude"] = latitude;
        if (chance(1))
            longitude = nullptr;
        profile["longitude"] = longitude;

        // Methods that cannot be used come up now and then.
        std::vector<std::string> ids;
        // The draw below needs at least one id. The four non-empty objects added by
        // fixtureMethods() ensure that, even if the shipped methods could not be read.
        for (const auto& [id, entry] : methods.items()) {
            if (entry.is_object() && !entry.empty())
                ids.push_back(id);
        }
        std::string method = ids[below(ids.size())];
        if (chance(3))
            method = std::vector<std::string>{"unknown", "empty", "not_an_object"}[below(3)];
        if (!chance(1))
            profile["calculation_method"] = method;
        // The custom fields also go to one in twenty profiles of other methods, so the answers
        // record what they do there. Each field on its own is absent, null or a text one time in
        // five each, and a number the other two times.
        if (method == "custom" || chance(5)) {
            for (const char* key :
                {"custom_fajr_angle", "custom_isha_angle", "custom_isha_interval_minutes"}) {
                switch (below(5)) {
                case 0:
                    break;
                case 1:
                    profile[key] = nullptr;
                    break;
                case 2:
                    profile[key] = "18";
                    break;
                default:
                    // The interval is drawn in minutes up to 120 and the two angles in degrees up
                    // to 22; the end of the key tells them apart.
                    profile[key]
                        = std::string(key).ends_with("minutes") ? between(0, 120) : between(0, 22);
                }
            }
        }

        // Each test applies to what the one before let through: about one profile in a hundred
        // gets an unknown zone, one a number, and one no zone at all. The rest get the zone of the
        // drawn place, even when the coordinates lie elsewhere.
        if (chance(1))
            profile["timezone"] = "Mars/Olympus_Mons";
        else if (chance(1))
            profile["timezone"] = 5;
        else if (!chance(1))
            profile["timezone"] = place.zone;

        switch (below(10)) {
        case 0:
        case 1:
            profile["asr_method"] = "hanafi";
            break;
        case 2:
            profile["asr_method"] = "shafi";
            break;
        case 3:
            profile["asr_method"] = nullptr;
            break;
        case 4:
            if (chance(10))
                profile["asr_method"] = 1;
            break;
        default:
            break;
        }

        // Both spellings of the same rule stand beside an empty text, a null and a number. About a
        // third of the profiles carry no rule at all.
        static const Json rules = {"none", "angleBased", "angle_based", "oneSeventh", "one_seventh",
            "middle", "", nullptr, 7};
        if (chance(65))
            profile["high_latitude_rule"] = rules[below(rules.size())];

        // Of twenty draws, one gives a height below zero, one a null, one a low height or now and
        // then a text, four a height up to 4000 and one a whole number. The other twelve leave the
        // field out.
        switch (below(20)) {
        case 0:
            profile["elevation_m"] = -between(0, 400);
            break;
        case 1:
            profile["elevation_m"] = nullptr;
            break;
        case 2:
            profile["elevation_m"] = chance(20) ? Json("100") : Json(between(0, 40));
            break;
        case 3:
        case 4:
        case 5:
        case 6:
            profile["elevation_m"] = between(0, 4000);
            break;
        case 7:
            profile["elevation_m"] = int(below(3000));
            break;
        default:
            break;
        }

        switch (below(10)) {
        case 0:
            profile["offsets"] = {1};
            break;
        case 1:
            profile["offsets"] = nullptr;
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            static const char* const keys[] = {"imsak", "fajr", "sunrise", "dhuhr", "asr", "sunset",
                "maghrib", "isha", "midnight", "last_third", "lastThird", "other"};
            Json offsets = Json::object();
            // Draws one to four entries, but a key drawn twice overwrites its earlier value, so
            // the object may end up smaller. Values are whole minutes from -10 to 10 unless one of
            // the rarer kinds below replaces them.
            for (size_t i = 1 + below(4); i > 0; --i) {
                Json value = int(below(21)) - 10;
                if (chance(10))
                    value = between(-5, 5);
                else if (chance(8))
                    value = nullptr;
                else if (chance(5))
                    value = "3";
                offsets[keys[below(std::size(keys))]] = value;
            }
            profile["offsets"] = std::move(offsets);
            break;
        }
        default:
            break;
        }
        return profile;
    }

    std::string date()
    {
        // Five centuries; most days of this era; many days near the usual changes of clock.
        int year = 1700 + int(below(500));
        unsigned month = 1 + unsigned(below(12));
        // Stopping at 28 keeps the date valid in February and every other month without a look at
        // leap years.
        unsigned day = 1 + unsigned(below(28));
        if (chance(40))
            year = 1990 + int(below(50));
        if (chance(35)) {
            static const unsigned changes[][2]
                = {{3, 10}, {3, 26}, {3, 31}, {4, 2}, {9, 26}, {10, 5}, {10, 27}, {11, 3}};
            const auto& change = changes[below(std::size(changes))];
            month = change[0];
            // Moves the day by up to three either way and keeps it within 1 to 28: {3, 10} gives 7
            // to 13 March, {10, 27} gives 24 to 28 October.
            day = unsigned(std::clamp(int(change[1]) + int(below(7)) - 3, 1, 28));
        }
        char text[16];
        // Always ten characters with leading zeros, because dateOf() cuts the parts out by
        // position.
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, day);
        return text;
    }

private:
    std::mt19937_64 m_random;
};

Json generatedInputs()
{
    // The fixed seed makes a new recording use the same inputs, so a difference in the file comes
    // from the answers unless the generator or the methods changed.
    Generator random(30);
    Json fixture = Json::object();
    fixture["methods"] = fixtureMethods();
    Json profiles = Json::array();
    for (int i = 0; i < 250; ++i)
        profiles.push_back(random.profile(fixture["methods"]));
    // The day Samoa skipped, and the days around it.
    profiles.push_back({{"latitude", -13.8333}, {"longitude", -171.7667},
        {"calculation_method", "mwl"}, {"timezone", "Pacific/Apia"}});

    Json cases = Json::array();
    // The bound leaves out the last profile, the Samoan one, which gets its own four dates below.
    // With 250 profiles of 14 dates that makes 3504 cases, above the 3000 that daysAsRecorded()
    // asks for.
    for (size_t i = 0; i + 1 < profiles.size(); ++i) {
        for (int day = 0; day < 14; ++day)
            cases.push_back({int(i), random.date()});
    }
    for (const char* date : {"2011-12-28", "2011-12-29", "2011-12-30", "2011-12-31"})
        cases.push_back({int(profiles.size()) - 1, date});
    // Moved last, since the indices stored in the cases are taken from the size of the list.
    fixture["profiles"] = std::move(profiles);
    fixture["cases"] = std::move(cases);
    return fixture;
}

year_month_day dateOf(const std::string& text)
{
    return year_month_day(year(std::stoi(text.substr(0, 4))),
        month(unsigned(std::stoi(text.substr(5, 2)))), day(unsigned(std::stoi(text.substr(8, 2)))));
}

// One day as recorded: a failure's kind, or per time name null (not computed), "-" (missing)
// or [minutes from 00:00 of the date, seconds by which the instant in the zone precedes the
// wall-clock reading read as UTC].
Json answerFor(const Json& profile, const std::string& date, const Json& methods)
{
    const auto ymd = dateOf(date);
    try {
        // The day is computed before the zone is looked up here, so a failure in the computation
        // is the one recorded. Both stand inside the try block, as the lookup can fail too.
        const auto day = prayerForProfile(profile, ymd, methods);
        if (!day)
            return "none";
        const Zone zone = ZoneDb::zone(textOf(valueAt(profile, "timezone")));
        const CivilDateTime dayStart(ymd);
        Json times = Json::array();
        for (const auto name : PrayerDay::names) {
            const auto time = day->time(name);
            // Tells a time that the day reports as missing from one it simply does not carry; the
            // two are recorded differently.
            const bool missing = std::find(day->missing().begin(), day->missing().end(), name)
                != day->missing().end();
            if (!time) {
                times.push_back(missing ? Json("-") : Json(nullptr));
                continue;
            }
            const auto instant = day->instant(name, zone)->instant;
            // Minutes count from the date's own midnight, so a time after the next midnight, say
            // 00:10, is 1450 and keeps its date. At six hours east of UTC noon is the instant
            // 06:00 UTC, which gives 21600 seconds; five hours west gives -18000.
            times.push_back({duration_cast<minutes>(time->time() - dayStart.time()).count(),
                duration_cast<seconds>(time->time().time_since_epoch() - instant.time_since_epoch())
                    .count()});
        }
        return times;
    } catch (const ApiFailure& failure) {
        // The code is recorded as it comes; unknown_calculation_method, which
        // everyKindOfAnswerIsRecorded() looks for, can only enter the file here. An exception of a
        // type not caught here leaves the function and fails the run.
        return failure.code();
    } catch (const UnknownTimeZone&) {
        return "unknown_zone";
    } catch (const FormatError&) {
        return "format";
    }
}

Json answersFor(const Json& fixture)
{
    // Answers are kept in the order of the cases and matched to them by index alone.
    Json answers = Json::array();
    for (const auto& item : fixture["cases"]) {
        answers.push_back(answerFor(fixture["profiles"][item[0].get<size_t>()],
            item[1].get<std::string>(), fixture["methods"]));
    }
    return answers;
}

QString clockOf(long long minutesFromMidnight)
{
    // The remainder of a negative number is negative in C++, hence the second step: -10 becomes
    // 1430 and reads 23:50, while 1450 becomes 10 and reads 00:10.
    const long long minute = ((minutesFromMidnight % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

class PrayerFixtureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Comes before any answer is computed, as answerFor() looks zones up in this database.
        ZoneDb::initialize();
        if (recorded::recording()) {
            // The inputs go through their text form first, so that the answers recorded are
            // those of exactly what the check reads back.
            Json fixture = *parseJson(dumpJson(generatedInputs()));
            fixture["answers"] = answersFor(fixture);
            QVERIFY(recorded::write(fixturePath, fixture));
        }
        // A recording run reads back what it has just written, so the tests below run against the
        // new file as well.
        m_fixture = recorded::read(fixturePath);
        QVERIFY2(m_fixture.is_object(), qPrintable(fixturePath));
    }

    void daysAsRecorded()
    {
        const Json& cases = m_fixture["cases"];
        const Json& expected = m_fixture["answers"];
        // Without this a nearly empty file would pass, as the loop would have little or nothing to
        // compare.
        QVERIFY(cases.size() > 3000);
        QCOMPARE(expected.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            const Json& profile = m_fixture["profiles"][cases[i][0].get<size_t>()];
            const auto date = cases[i][1].get<std::string>();
            const Json actual = answerFor(profile, date, m_fixture["methods"]);
            // Compared by hand so that the long message is put together only for a mismatch. The
            // first mismatch ends the test. The single arg() call with four texts fills the places
            // in one pass, so a percent sign inside a profile is not taken for a place.
            if (actual != expected[i])
                QFAIL(qPrintable(QStringLiteral("%1 on %2: %3, recorded %4")
                                     .arg(qstr(dumpJson(profile)), qstr(date),
                                         qstr(dumpJson(actual)), qstr(dumpJson(expected[i])))));
        }
    }

    void clockTextsFollowTheTimes()
    {
        const Json& cases = m_fixture["cases"];
        // With 14 dates for each generated profile, a step of seven takes two days of each, and
        // the first of the Samoan dates.
        for (size_t i = 0; i < cases.size(); i += 7) {
            const Json& recorded = m_fixture["answers"][i];
            if (!recorded.is_array())
                continue;
            const Json& profile = m_fixture["profiles"][cases[i][0].get<size_t>()];
            const auto day = prayerForProfile(
                profile, dateOf(cases[i][1].get<std::string>()), m_fixture["methods"]);
            QVERIFY(day);
            for (size_t n = 0; n < PrayerDay::names.size(); ++n) {
                const auto clock = day->clock(PrayerDay::names[n]);
                // A clock text must exist exactly where a pair was recorded, and be absent both
                // for missing names and for those not computed. The text carries no date, so
                // clockOf() first folds the recorded minutes into one day.
                QCOMPARE(clock.has_value(), recorded[n].is_array());
                if (clock)
                    QCOMPARE(qstr(*clock), clockOf(recorded[n][0].get<long long>()));
            }
        }
    }

    // Guards the fixture, not the computation: a new recording whose inputs no longer reach one of
    // these failures, or yield too few times, would make daysAsRecorded() prove less without
    // failing.
    void everyKindOfAnswerIsRecorded()
    {
        std::set<std::string> kinds;
        int missing = 0;
        int timed = 0;
        for (const auto& answer : m_fixture["answers"]) {
            if (answer.is_string()) {
                kinds.insert(answer.get<std::string>());
                continue;
            }
            for (const auto& time : answer) {
                // Each comparison adds one or nothing. A null entry, a name neither computed nor
                // missing, counts in neither sum.
                missing += time == "-";
                timed += time.is_array();
            }
        }
        for (const char* kind : {"none", "unknown_calculation_method", "unknown_zone", "format"})
            QVERIFY2(kinds.count(kind), kind);
        QVERIFY(missing > 200);
        QVERIFY(timed > 25'000);
    }

private:
    // Filled once by initTestCase(); the tests take their inputs and expected answers from it.
    Json m_fixture;
};

// Runs without a GUI application, as nothing here needs a window.
QTEST_GUILESS_MAIN(PrayerFixtureTest)
#include "prayer_fixture_test.moc"
