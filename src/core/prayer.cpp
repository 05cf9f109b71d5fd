#include "core/prayer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

using namespace std::chrono;

namespace {

constexpr double degree = std::numbers::pi / 180;
constexpr double noTime = std::numeric_limits<double>::quiet_NaN();

double dsin(double x)
{
    return std::sin(x * degree);
}
double dcos(double x)
{
    return std::cos(x * degree);
}
double dtan(double x)
{
    return std::tan(x * degree);
}
double dacos(double x)
{
    return std::acos(x) / degree;
}
double datan2(double y, double x)
{
    return std::atan2(y, x) / degree;
}

// A modulus that is never negative, as the clock and the compass need.
double wrap(double x, double modulus)
{
    return x - modulus * std::floor(x / modulus);
}

// A method parameter or offset counts only when it is a number.
double num(const Json& map, std::string_view key, double fallback = 0)
{
    return numberAt(map, key).value_or(fallback);
}

// A sine and cosine pair. The sun's angles change by about a degree a day, so from their values
// at the day's noon those at any moment of the day follow by the angle-addition rule with a short
// series for the small step: most of a day's trigonometry then costs a few multiplications, and
// the results agree with direct evaluation to the last bit or two.
struct SinCos
{
    double sin;
    double cos;
};

SinCos sinCos(double degrees)
{
    return {dsin(degrees), dcos(degrees)};
}

// The sine and cosine of a small step h (radians): the series to h^7 and h^8, whose first
// omitted terms stay under 1e-19 for the steps of a day (|h| < 0.04).
SinCos smallStep(double h)
{
    const double h2 = h * h;
    return {h * (1 + h2 * (-1.0 / 6 + h2 * (1.0 / 120 + h2 * (-1.0 / 5040)))),
        1 + h2 * (-1.0 / 2 + h2 * (1.0 / 24 + h2 * (-1.0 / 720 + h2 * (1.0 / 40320))))};
}

// The pair of a + h from that of a.
SinCos rotated(SinCos base, double h)
{
    const SinCos step = smallStep(h);
    return {base.sin * step.cos + base.cos * step.sin, base.cos * step.cos - base.sin * step.sin};
}

double rotatedSin(SinCos base, double h)
{
    const SinCos step = smallStep(h);
    return base.sin * step.cos + base.cos * step.sin;
}

// The sun's position at a moment: the sine and cosine of its ecliptic longitude L and of the
// obliquity e.
struct SunPosition
{
    SinCos longitude;
    SinCos obliquity;

    double sinDeclination() const { return obliquity.sin * longitude.sin; }
};

// The sun's position about one day, from its terms at an anchor moment. The mean anomaly g, the
// mean longitude q and the obliquity e are linear in time, so their steps from the anchor are
// exact products; only L needs its full formula.
class SunSeries
{
public:
    explicit SunSeries(double anchor)
        : m_anchor(anchor)
    {
        const double d = anchor - 2451545.0;
        m_sinCosG = sinCos(wrap(357.529 + 0.98560028 * d, 360));
        m_sinCosL = sinCos(longitudeOf(wrap(280.459 + 0.98564736 * d, 360), m_sinCosG));
        m_sinCosE = sinCos(23.439 - 0.00000036 * d);
    }

    // The sine of the sun's declination at a moment.
    double sinDeclination(double julianDate) const
    {
        const double step = julianDate - m_anchor;
        if (std::abs(step) > 1.5)
            return direct(julianDate).sinDeclination();
        const double sinL = rotatedSin(m_sinCosL, longitudeStep(step));
        return obliquitySin(step) * sinL;
    }

    SunPosition at(double julianDate) const
    {
        const double step = julianDate - m_anchor;
        if (std::abs(step) > 1.5)
            return direct(julianDate);
        const double e = obliquityStep(step);
        return {rotated(m_sinCosL, longitudeStep(step)),
            {m_sinCosE.sin + e * m_sinCosE.cos, m_sinCosE.cos - e * m_sinCosE.sin}};
    }

    // The equation of time in hours at a moment.
    double equationOfTime(double julianDate) const
    {
        const double q = wrap(280.459 + 0.98564736 * (julianDate - 2451545.0), 360);
        const SunPosition sun = at(julianDate);
        const double rightAscension
            = wrap(datan2(sun.obliquity.cos * sun.longitude.sin, sun.longitude.cos) / 15, 24);
        return q / 15 - rightAscension;
    }

private:
    static double longitudeOf(double q, SinCos g)
    {
        return wrap(q + 1.915 * g.sin + 0.02 * (2 * g.sin * g.cos), 360);
    }

    // Far from the day (only absurd estimates get there): the terms evaluated directly.
    static SunPosition direct(double julianDate)
    {
        const double d = julianDate - 2451545.0;
        const SinCos g = sinCos(wrap(357.529 + 0.98560028 * d, 360));
        const double q = wrap(280.459 + 0.98564736 * d, 360);
        return {sinCos(longitudeOf(q, g)), sinCos(23.439 - 0.00000036 * d)};
    }

    // The step of L from the anchor, in radians.
    double longitudeStep(double step) const
    {
        const SinCos g = rotated(m_sinCosG, 0.98560028 * degree * step);
        return (0.98564736 * step + 1.915 * (g.sin - m_sinCosG.sin)
                   + 0.04 * (g.sin * g.cos - m_sinCosG.sin * m_sinCosG.cos))
            * degree;
    }

    // The obliquity moves by a few billionths of a radian a day: first order is exact here.
    static double obliquityStep(double step) { return -0.00000036 * degree * step; }
    double obliquitySin(double step) const
    {
        return m_sinCosE.sin + obliquityStep(step) * m_sinCosE.cos;
    }

    double m_anchor;
    SinCos m_sinCosG;
    SinCos m_sinCosL;
    SinCos m_sinCosE;
};

enum Name { Imsak, Fajr, Sunrise, Dhuhr, Asr, Sunset, Maghrib, Isha, Midnight, LastThird };
constexpr int passedNames = 8; // the names that the passes estimate
constexpr std::array<double, passedNames> initialGuess{5, 5, 6, 12, 13, 18, 18, 18};

// The computation of one call: the place and the sun about the day, read once.
class Solver
{
public:
    Solver(double latitude, double julianStart)
        : m_julianStart(julianStart)
        , m_sun(julianStart + 0.5)
        , m_sinLatitude(dsin(latitude))
        , m_cosLatitude(dcos(latitude))
        , m_latitude(latitude)
    { }

    double moment(double estimate, int name) const
    {
        const double t = std::isfinite(estimate) ? estimate : initialGuess[name];
        return m_julianStart + t / 24;
    }

    double noon(double julianDate) const { return wrap(12 - m_sun.equationOfTime(julianDate), 24); }

    // The time at which the sun stands at a depression of the angle (an altitude of -angle);
    // sinAngle is the angle's sine.
    double angleTime(double sinAngle, double julianDate, double noon, bool beforeNoon) const
    {
        return hourAngleTime(-sinAngle, m_sun.sinDeclination(julianDate), noon, beforeNoon);
    }

    double asrTime(double shadowFactor, double julianDate, double noon) const
    {
        const double sinDeclination = m_sun.sinDeclination(julianDate);
        const double declination = std::asin(sinDeclination) / degree;
        // The altitude at which a shadow is the factor times the object's length plus its noon
        // shadow: atan(1 / y), whose sine is 1 / sqrt(1 + y * y).
        const double y = shadowFactor + dtan(std::abs(m_latitude - declination));
        return hourAngleTime(1 / std::sqrt(1 + y * y), sinDeclination, noon, false);
    }

private:
    double hourAngleTime(
        double sinAltitude, double sinDeclination, double noon, bool beforeNoon) const
    {
        // The declination stays within ±23.5°, so its cosine is the positive root.
        const double c = std::sqrt(1 - sinDeclination * sinDeclination) * m_cosLatitude;
        if (c == 0)
            return noTime;
        const double x = (sinAltitude - sinDeclination * m_sinLatitude) / c;
        if (std::abs(x) > 1)
            return noTime;
        const double hours = dacos(x) / 15;
        return beforeNoon ? noon - hours : noon + hours;
    }

    double m_julianStart;
    SunSeries m_sun;
    double m_sinLatitude;
    double m_cosLatitude;
    double m_latitude;
};

std::string twoDigitClock(const CivilDateTime& time)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", time.hour(), time.minute());
    return text;
}

int indexOf(std::string_view name)
{
    for (size_t i = 0; i < PrayerDay::names.size(); ++i) {
        if (PrayerDay::names[i] == name)
            return int(i);
    }
    return -1;
}

} // namespace

std::optional<std::string> PrayerDay::clock(std::string_view name) const
{
    const auto entry = time(name);
    if (!entry)
        return std::nullopt;
    return twoDigitClock(*entry);
}

std::optional<CivilDateTime> PrayerDay::time(std::string_view name) const
{
    const int index = indexOf(name);
    if (index < 0)
        return std::nullopt;
    return m_times[size_t(index)];
}

std::optional<ZonedDateTime> PrayerDay::instant(std::string_view name, const Zone& zone) const
{
    const auto entry = time(name);
    if (!entry)
        return std::nullopt;
    return ZonedDateTime{zone.resolve(*entry), zone};
}

double julianDay(int year, int month, int day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const double a = std::floor(year / 100.0);
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + 2 - a
        + std::floor(a / 4) - 1524.5;
}

PrayerDay computePrayer(year_month_day date, const std::optional<std::string>& asrMethod,
    const Json& method, const Json& offsets, std::string_view highLatitudeRule, double elevation,
    double latitude, double longitude, double zoneHours)
{
    const double julianStart
        = julianDay(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())))
        - longitude / 360;
    Solver solver(latitude, julianStart);

    const std::string methodAsr
        = asrMethod ? *asrMethod : stringAt(method, "asrMethod").value_or("");
    const double shadowFactor = methodAsr == "hanafi" ? 2 : 1;
    const double horizon = 0.833 + 0.0347 * std::sqrt(std::max(elevation, 0.0));
    const double imsakAngle = num(method, "imsakAngle", 10);
    const double fajrAngle = num(method, "fajrAngle");
    const double maghribAngle = num(method, "maghribAngle");
    const double ishaAngle = num(method, "ishaAngle");
    const double ishaInterval = num(method, "ishaIntervalMinutes");

    const double sinImsak = dsin(imsakAngle);
    const double sinFajr = dsin(fajrAngle);
    const double sinHorizon = dsin(horizon);
    const double sinMaghrib = dsin(maghribAngle);
    const double sinIsha = dsin(ishaAngle);
    std::array<double, passedNames> estimate = initialGuess;
    for (int pass = 0; pass < 3; ++pass) {
        const auto& e = estimate;
        const auto at = [&](Name name) { return solver.moment(e[name], name); };
        std::array<double, passedNames> next{};
        const double noon = solver.noon(at(Dhuhr));
        next[Imsak] = solver.angleTime(sinImsak, at(Imsak), noon, true);
        next[Fajr] = solver.angleTime(sinFajr, at(Fajr), noon, true);
        next[Sunrise] = solver.angleTime(sinHorizon, at(Sunrise), noon, true);
        next[Dhuhr] = noon;
        next[Asr] = solver.asrTime(shadowFactor, at(Asr), noon);
        next[Sunset] = solver.angleTime(sinHorizon, at(Sunset), noon, false);
        next[Maghrib] = maghribAngle > 0 ? solver.angleTime(sinMaghrib, at(Maghrib), noon, false)
                                         : next[Sunset];
        next[Isha] = ishaInterval > 0 ? next[Maghrib] + ishaInterval / 60
                                      : solver.angleTime(sinIsha, at(Isha), noon, false);
        estimate = next;
    }

    std::array<double, PrayerDay::names.size()> t{};
    std::copy(estimate.begin(), estimate.end(), t.begin());
    t[Midnight] = noTime;
    t[LastThird] = noTime;

    const double sunrise = t[Sunrise];
    const double sunset = t[Sunset];
    if (highLatitudeRule != "none" && std::isfinite(sunrise) && std::isfinite(sunset)) {
        const double night = wrap(sunrise - sunset, 24);
        const auto portion = [&](double angle) {
            if (highLatitudeRule == "angleBased" || highLatitudeRule == "angle_based")
                return angle / 60 * night;
            if (highLatitudeRule == "oneSeventh" || highLatitudeRule == "one_seventh")
                return night / 7;
            return night / 2;
        };
        for (const auto& [name, angle] :
            {std::pair{Imsak, imsakAngle}, std::pair{Fajr, num(method, "fajrAngle", 10)}}) {
            const double p = portion(angle);
            if (!std::isfinite(t[name]) || wrap(sunrise - t[name], 24) > p)
                t[name] = sunrise - p;
        }
        const double p = portion(ishaAngle != 0 ? ishaAngle : 18);
        if (!std::isfinite(t[Isha]) || wrap(t[Isha] - sunset, 24) > p)
            t[Isha] = sunset + p;
    }

    const bool jafari = stringAt(method, "midnightMethod") == "jafari";
    const double base = jafari ? t[Fajr] : sunrise;
    const bool hasNight = std::isfinite(sunset) && std::isfinite(base);
    if (hasNight) {
        // The night that follows the day's sunset; left unwrapped so that a midnight past 00:00
        // keeps the following date rather than jumping back to the night before.
        const double night = wrap(base - sunset, 24);
        t[Midnight] = sunset + night / 2;
        t[LastThird] = sunset + 2 * night / 3;
    }

    static const Json noOffsets = Json::object();
    const Json* methodOffsets = &noOffsets;
    if (method.is_object()) {
        const auto it = method.find("methodOffsets");
        if (it != method.end() && it->is_object())
            methodOffsets = &*it;
    }
    const CivilDateTime dayStart(date);
    PrayerDay day;
    for (size_t i = 0; i < PrayerDay::names.size(); ++i) {
        if ((i == Midnight || i == LastThird) && !hasNight)
            continue;
        const std::string_view name = PrayerDay::names[i];
        if (!std::isfinite(t[i])) {
            day.m_missing.emplace_back(name);
            continue;
        }
        const std::string_view key = i == LastThird ? std::string_view("lastThird") : name;
        const double methodOffset = num(*methodOffsets, key);
        double userOffset = 0;
        if (offsets.is_object()) {
            auto it = offsets.find(name);
            if (it == offsets.end() || it->is_null())
                it = offsets.find(key);
            if (it != offsets.end() && it->is_number())
                userOffset = it->get<double>();
        }
        const double minutes = std::floor(
            (t[i] + zoneHours - longitude / 15) * 60 + methodOffset + userOffset + 0.5);
        const auto secondsIntoDay = static_cast<long long>(std::floor(60 * minutes + 0.5));
        day.m_times[i] = dayStart.plus(seconds(secondsIntoDay));
    }
    return day;
}

std::string hijriDate(year_month_day date, int adjustmentDays)
{
    // Whole calendar days, so a day of 23 or 25 hours on a zone's clock cannot swallow a step.
    const year_month_day shifted{sys_days(date) + days(adjustmentDays)};
    const long long jd = static_cast<long long>(std::floor(
        julianDay(int(shifted.year()), int(unsigned(shifted.month())), int(unsigned(shifted.day())))
        + 0.5));
    const auto floorDiv = [](long long a, long long b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
    };
    const long long n = floorDiv(jd - 1937809, 10631);
    long long l = jd - 10631 * n - 1937454;
    const long long j = floorDiv(10985 - l, 5316) * floorDiv(50 * l, 17719)
        + floorDiv(l, 5670) * floorDiv(43 * l, 15238);
    l = l - floorDiv(30 - j, 15) * floorDiv(17719 * j, 50)
        - floorDiv(j, 16) * floorDiv(15238 * j, 43) + 29;
    const long long month = floorDiv(24 * l, 709);
    const long long day = l - floorDiv(709 * month, 24);
    const long long year = 30 * n + j - 30;
    return std::to_string(day) + " / " + std::to_string(month) + " / " + std::to_string(year)
        + " AH";
}

std::string hijriDate(const CivilDateTime& date, int adjustmentDays)
{
    return hijriDate(date.date(), adjustmentDays);
}

double qiblaDirection(double latitude, double longitude)
{
    constexpr double kaabaLatitude = 21.4225;
    constexpr double kaabaLongitude = 39.8262;
    const double deltaLongitude = (kaabaLongitude - longitude) * degree;
    const double phi = latitude * degree;
    const double bearing = std::atan2(std::sin(deltaLongitude),
                               std::cos(phi) * std::tan(kaabaLatitude * degree)
                                   - std::sin(phi) * std::cos(deltaLongitude))
        / degree;
    const double wrapped = wrap(bearing, 360);
    // A bearing a hair below 0 wraps to 360 in floating point; the compass wants [0, 360).
    return wrapped >= 360 ? 0 : wrapped;
}
