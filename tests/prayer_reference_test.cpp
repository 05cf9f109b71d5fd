// The prayer times of the shipped method table against references from outside the computation:
// published sunrise and sunset figures, and an independent, more precise solar model (the
// almanac algorithm with nutation, aberration and the full equation of time) that finds each
// method's angles and shadow lengths on its own. The reference figures and their provenance are
// in tests/data/prayer-reference.json.

#include "core/assets.h"
#include "core/prayer.h"
#include "core/prayer_alarm_plan.h"

#include <QFile>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace std::chrono;

namespace {

// Radians in one degree: multiplying by it goes to radians, dividing goes back. The code here
// keeps angles in degrees between functions and converts them at the trigonometric calls.
constexpr double degree = std::numbers::pi / 180;

// Gives a null value both when the file cannot be opened and when it does not parse. The is_object
// check in initTestCase is what turns either case into a failure.
Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parseJson(file.readAll()).value_or(Json());
}

// Reads the method table from the bundled assets, so the comparison runs on the angles and offsets
// the application itself carries, not on a copy kept for the test.
Json shippedMethods()
{
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    return bytes ? object(parseJson(*bytes).value_or(Json())) : Json::object();
}

// Reads fixed positions, so both parts need two digits: "05:47" gives 5 * 60 + 47 = 347. Text that
// is not a number makes std::stoi throw.
int clockMinutes(const std::string& text)
{
    return std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2));
}

struct SunAt
{
    double declination; // degrees
    double equationOfTime; // minutes
};

// The almanac offices' solar position (Meeus's low-precision series with nutation and
// aberration), good to well under a minute of time.
SunAt almanacSun(double julianDate)
{
    // Julian centuries from noon on 1 January 2000. For 0 h on 1 January 2024 it is (2460310.5 -
    // 2451545) / 36525, about 0.24.
    const double t = (julianDate - 2451545.0) / 36525;
    const double meanLongitude = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360);
    const double anomaly = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double eccentricity = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double m = anomaly * degree;
    // Added to the mean longitude, this gives the sun's true longitude. The sines take radians,
    // but the sum is in degrees.
    const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t))
        + std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
    const double omega = (125.04 - 1934.136 * t) * degree;
    const double apparent = meanLongitude + centre - 0.00569 - 0.00478 * std::sin(omega);
    // Degrees, arcminutes and arcseconds nested in one expression. At t = 0 it is 23 + (26 +
    // 21.448 / 60) / 60, about 23.4393 degrees.
    const double meanObliquity
        = 23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
    // Already in radians from here on, unlike meanObliquity, so the uses below do not convert it
    // again.
    const double obliquity = (meanObliquity + 0.00256 * std::cos(omega)) * degree;
    const double declination = std::asin(std::sin(obliquity) * std::sin(apparent * degree));
    const double y = std::pow(std::tan(obliquity / 2), 2);
    const double l0 = meanLongitude * degree;
    const double equation = y * std::sin(2 * l0) - 2 * eccentricity * std::sin(m)
        + 4 * eccentricity * y * std::sin(m) * std::cos(2 * l0) - 0.5 * y * y * std::sin(4 * l0)
        - 1.25 * eccentricity * eccentricity * std::sin(2 * m);
    // The series gives radians. After conversion to degrees, each degree counts 4 minutes, because
    // the earth turns 360 degrees in 1440 minutes.
    return {declination / degree, 4 * equation / degree};
}

struct Event
{
    // Can be negative: at longitude 90 east, noon falls near minute 360, so a dawn more than six
    // hours earlier lies before 0 h UTC. Adding the zone's offset brings it back into the local
    // day.
    double minutes; // UTC minutes from 0 h of the date; NaN when the sun never gets there
    // Kept beside the time so that check can tell how close the sun was to not reaching the
    // altitude at all.
    double cosHourAngle;
};

// When the sun reaches an altitude (a function of its declination, for Asr) in the morning or
// the evening, iterated until the time settles.
template <typename Altitude>
Event sunEvent(
    double julianMidnight, double latitude, double longitude, Altitude altitude, bool morning)
{
    // Only a first guess, 06:00 or 18:00 UTC. It decides where the sun is first sampled, and each
    // pass replaces it.
    double minutes = morning ? 360 : 1080;
    double cosH = 0;
    // The sun's position is needed at the very time being sought, so each pass samples it at the
    // previous answer.
    for (int i = 0; i < 6; ++i) {
        const SunAt sun = almanacSun(julianMidnight + minutes / 1440);
        // Sun noon in UTC minutes, with east positive: longitude 90 gives 720 - 360 = 360, less
        // the equation of time.
        const double noon = 720 - 4 * longitude - sun.equationOfTime;
        const double d = sun.declination * degree;
        const double phi = latitude * degree;
        // The altitude is asked for again on each pass because for Asr it depends on the
        // declination just computed. It takes and returns degrees.
        cosH = (std::sin(altitude(sun.declination) * degree) - std::sin(phi) * std::sin(d))
            / (std::cos(phi) * std::cos(d));
        // Beyond 1 or below -1 the sun does not reach the altitude that day and std::acos has no
        // answer, so the event ends here without a time.
        if (std::abs(cosH) > 1)
            return {std::numeric_limits<double>::quiet_NaN(), cosH};
        // Between 0 and 180 degrees, counted from noon. A cosine of 0 gives 90 degrees, which is
        // 360 minutes before or after noon.
        const double hourAngle = std::acos(cosH) / degree;
        minutes = morning ? noon - 4 * hourAngle : noon + 4 * hourAngle;
    }
    return {minutes, cosH};
}

double noonMinutes(double julianMidnight, double longitude)
{
    double minutes = 720;
    // Three passes are ample, since the equation of time moves by no more than about half a minute
    // in a day.
    for (int i = 0; i < 3; ++i)
        minutes = 720 - 4 * longitude - almanacSun(julianMidnight + minutes / 1440).equationOfTime;
    return minutes;
}

// A missing key reads as 0 by default, which the callers take as "this method has no such angle or
// interval".
double parameter(const Json& method, const char* key, double fallback = 0)
{
    return numberAt(method, key).value_or(fallback);
}

} // namespace

// Two comparisons share one reference file. The first sets the application's sunrise and sunset
// against published clock times, the second sets its daily times against sunEvent and noonMinutes.
// Both go through prayerForProfile, so a difference points at the application's computation or at
// the method table.
class PrayerReferenceTest : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase, which Qt Test runs before the test functions; if it fails, they
    // are not run.
    Json m_reference;

private Q_SLOTS:
    void initTestCase()
    {
        m_reference = readJson(QStringLiteral(TAVRIN_TEST_DATA_DIR "/prayer-reference.json"));
        QVERIFY(m_reference.is_object());
        // An absent or empty list would let the loops below pass without comparing anything.
        QVERIFY(!m_reference["sun"].empty());
        QVERIFY(!m_reference["methods"].empty());
    }

    void publishedSunriseAndSunset()
    {
        const int tolerance = m_reference["tolerance_minutes"].get<int>();
        // A one-entry table takes the place of the shipped one, and its key must match the
        // calculation_method in each profile below.
        const Json methods = {{"plain", {{"fajrAngle", 18}, {"ishaAngle", 17}}}};
        for (const auto& row : m_reference["sun"]) {
            const Json profile = {{"latitude", row["latitude"]}, {"longitude", row["longitude"]},
                {"timezone", row["timezone"]}, {"calculation_method", "plain"}};
            const auto date = parseIsoDateTime(row["date"].get<std::string>())->civil.date();
            const auto day = prayerForProfile(profile, date, methods);
            QVERIFY(day);
            for (const char* name : {"sunrise", "sunset"}) {
                const int expected = clockMinutes(row[name].get<std::string>());
                const int actual = clockMinutes(*day->clock(name));
                QVERIFY2(std::abs(actual - expected) <= tolerance,
                    qPrintable(
                        QStringLiteral("%1 %2 %3: %4, published %5")
                            .arg(qstr(row["place"].get<std::string>()),
                                qstr(row["date"].get<std::string>()), QLatin1String(name),
                                qstr(*day->clock(name)), qstr(row[name].get<std::string>()))));
            }
        }
    }

    // Every day of a year, each method at a place that follows it: our times against those the
    // almanac model gives for the same angles, shadow factor and fixed adjustments. Times within
    // reach of the angle's limit (where a hundredth of a degree moves the time by minutes) are
    // left out; everywhere else both agree to the minute.
    void methodsAgainstTheAlmanacModel()
    {
        const Json methods = shippedMethods();
        int compared = 0;
        for (const auto& row : m_reference["methods"]) {
            const std::string methodId = row["method"].get<std::string>();
            const Json& method = methods[methodId];
            QVERIFY2(method.is_object(), methodId.c_str());
            const double latitude = row["latitude"].get<double>();
            const double longitude = row["longitude"].get<double>();
            const Zone zone = ZoneDb::zone(row["timezone"].get<std::string>());
            const Json profile = {{"latitude", latitude}, {"longitude", longitude},
                {"timezone", row["timezone"]}, {"calculation_method", methodId}};
            // The shadow's length in multiples of the object's height, on top of its noon shadow.
            const double shadow = stringAt(method, "asrMethod") == "hanafi" ? 2 : 1;
            const Json offsets = object(method.value("methodOffsets", Json()));

            // 2024 is a leap year, so offsets 0 to 365 run from 1 January to 31 December.
            for (int offset = 0; offset < 366; ++offset) {
                const year_month_day date{sys_days(year(2024) / 1 / 1) + days(offset)};
                const auto day = prayerForProfile(profile, date, methods);
                QVERIFY(day);
                // sunEvent adds fractions of a day to this, so it has to stand for 0 h UTC of the
                // date.
                const double midnight = julianDay(
                    int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
                // One offset serves the whole day, taken at local noon, well away from clock
                // changes made during the night. Six hours east is 21600 / 60 = 360.
                const double zoneMinutes
                    = double(zone.offsetAtLocal(CivilDateTime(date, hours(12))).count()) / 60;

                // A failed QVERIFY2 in here returns from the lambda only, so the remaining prayers
                // and days are still checked.
                const auto check = [&](const char* name, Event event) {
                    // A cosine of 0.9 is an hour angle of about 26 degrees, so events within some
                    // 103 minutes of sun noon or sun midnight are skipped.
                    if (!std::isfinite(event.minutes) || std::abs(event.cosHourAngle) > 0.9)
                        return;
                    const double local
                        = event.minutes + zoneMinutes + numberAt(offsets, name).value_or(0);
                    // Rounds to the nearest minute with halves going up: 400.5 becomes 401.
                    const long long expected = std::llround(std::floor(local + 0.5));
                    const auto time = day->time(name);
                    QVERIFY2(time, qPrintable(qstr(methodId) + " has no " + name));
                    // Counted from 0 h of the date and not read off a clock face, so a time after
                    // the next midnight comes out above 1440, as the expected value does.
                    const long long actual
                        = duration_cast<minutes>(time->time() - CivilDateTime(date).time()).count();
                    QVERIFY2(std::abs(actual - expected) <= 1,
                        qPrintable(
                            QStringLiteral("%1 %2 %3: %4, model %5")
                                .arg(qstr(methodId), qstr(time->dateText()), QLatin1String(name))
                                .arg(actual)
                                .arg(expected)));
                    // Reached only by comparisons that passed; skipped and failed ones do not
                    // count towards the total checked at the end.
                    ++compared;
                };
                // Turns an angle below the horizon into an altitude function: 18 becomes a
                // constant -18, whatever the declination.
                const auto depression
                    = [](double angle) { return [angle](double) { return -angle; }; };
                const double horizon = 0.833;
                check("fajr",
                    sunEvent(midnight, latitude, longitude,
                        depression(parameter(method, "fajrAngle")), true));
                check(
                    "sunrise", sunEvent(midnight, latitude, longitude, depression(horizon), true));
                // Noon happens each day, so a cosine of 0 keeps it clear of the limit in check.
                check("dhuhr", {noonMinutes(midnight, longitude), 0});
                check("asr",
                    sunEvent(
                        midnight, latitude, longitude,
                        [&](double declination) {
                            // With the sun overhead at noon the tangent is 0, so a factor of 1
                            // gives atan(1) = 45 degrees and a factor of 2 about 26.6 degrees.
                            return std::atan(1
                                       / (shadow
                                           + std::tan(std::abs(latitude - declination) * degree)))
                                / degree;
                        },
                        false));
                // Without an angle of its own, the method's Maghrib is sunset, at the same horizon
                // as sunrise.
                const double maghribAngle = parameter(method, "maghribAngle");
                const Event maghrib = sunEvent(midnight, latitude, longitude,
                    depression(maghribAngle > 0 ? maghribAngle : horizon), false);
                check("maghrib", maghrib);
                const double interval = parameter(method, "ishaIntervalMinutes");
                if (interval > 0) {
                    // Isha by interval follows Maghrib exactly.
                    QCOMPARE(duration_cast<minutes>(
                                 day->time("isha")->time() - day->time("maghrib")->time())
                                 .count(),
                        static_cast<long long>(interval)
                            - numberAt(offsets, "maghrib").value_or(0));
                } else {
                    check("isha",
                        sunEvent(midnight, latitude, longitude,
                            depression(parameter(method, "ishaAngle")), false));
                }
            }
        }
        // Thirteen places, a year each: most times must have been compared.
        QVERIFY2(compared > 13 * 366 * 5, QByteArray::number(compared));
    }
};

QTEST_GUILESS_MAIN(PrayerReferenceTest)
#include "prayer_reference_test.moc"
