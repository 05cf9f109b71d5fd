#include "core/prayer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

using namespace std::chrono;

namespace {

constexpr double degree = std::numbers::pi / 180;
constexpr double noTime = std::numeric_limits<double>::quiet_NaN();
// A week from the day's start: every true time lies well within it.
constexpr double farthestMinutes = 7 * 24 * 60;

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

// std::floor without a call into the math library for the values a day's times take, and with
// the same result wherever std::floor is defined (a zero keeps its sign).
double floored(double x)
{
    if (!(std::abs(x) < 0x1p52))
        return std::floor(x);
    const double truncated = double(static_cast<long long>(x));
    if (truncated == x)
        return x;
    return truncated > x ? truncated - 1 : truncated;
}

// A modulus that is never negative, as the clock and the compass need.
double wrap(double x, double modulus)
{
    return x - modulus * floored(x / modulus);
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
inline SinCos smallStep(double h)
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

// The computation of one day: the place and the sun about the day, read once.
class Solver
{
public:
    Solver(double latitude, double sinLatitude, double cosLatitude, double julianStart)
        : m_julianStart(julianStart)
        , m_sun(julianStart + 0.5)
        , m_sinLatitude(sinLatitude)
        , m_cosLatitude(cosLatitude)
        , m_latitude(latitude)
    { }

    double moment(double estimate, int name) const
    {
        const double t = std::isfinite(estimate) ? estimate : initialGuess[name];
        return m_julianStart + t / 24;
    }

    double noon(double julianDate) const { return wrap(12 - m_sun.equationOfTime(julianDate), 24); }

    double sinDeclination(double julianDate) const { return m_sun.sinDeclination(julianDate); }

    // The cosine of the hour angle at which the sun stands at a depression of the angle (an
    // altitude of -angle, sinAngle being the angle's sine); none (NaN) when it never does.
    double angleCosine(double sinAngle, double sinDeclination) const
    {
        return hourAngleCosine(-sinAngle, sinDeclination);
    }

    // The time of an hour angle's cosine, none (NaN) staying none.
    static double timeOf(double cosine, double noon, bool beforeNoon)
    {
        if (std::isnan(cosine))
            return noTime;
        const double hours = dacos(cosine) / 15;
        return beforeNoon ? noon - hours : noon + hours;
    }

    double asrTime(double shadowFactor, double julianDate, double noon) const
    {
        const double sinDeclination = m_sun.sinDeclination(julianDate);
        const double declination = std::asin(sinDeclination) / degree;
        // The altitude at which a shadow is the factor times the object's length plus its noon
        // shadow: atan(1 / y), whose sine is 1 / sqrt(1 + y * y).
        const double y = shadowFactor + dtan(std::abs(m_latitude - declination));
        return timeOf(hourAngleCosine(1 / std::sqrt(1 + y * y), sinDeclination), noon, false);
    }

private:
    double hourAngleCosine(double sinAltitude, double sinDeclination) const
    {
        // The declination stays within ±23.5°, so its cosine is the positive root.
        const double c = std::sqrt(1 - sinDeclination * sinDeclination) * m_cosLatitude;
        if (c == 0)
            return noTime;
        const double x = (sinAltitude - sinDeclination * m_sinLatitude) / c;
        if (std::abs(x) > 1)
            return noTime;
        return x;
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

std::optional<Instant> PrayerDay::at(std::string_view name) const
{
    const int index = indexOf(name);
    if (index < 0)
        return std::nullopt;
    return m_instants[size_t(index)];
}

std::optional<ZonedDateTime> PrayerDay::instant(std::string_view name, const Zone& zone) const
{
    const auto entry = time(name);
    if (!entry)
        return std::nullopt;
    if (!m_zone.empty() && zone.name() == m_zone)
        return ZonedDateTime{*at(name), zone};
    return ZonedDateTime{zone.resolve(*entry), zone};
}

double julianDay(int year, int month, int day)
{
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const double a = floored(year / 100.0);
    return floored(365.25 * (year + 4716)) + floored(30.6001 * (month + 1)) + day + 2 - a
        + floored(a / 4) - 1524.5;
}

PrayerComputation::PrayerComputation(const std::optional<std::string>& asrMethod,
    const Json& method, const Json& offsets, std::string_view highLatitudeRule, double elevation,
    double latitude, double longitude)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_sinLatitude(dsin(latitude))
    , m_cosLatitude(dcos(latitude))
    , m_imsakAngle(num(method, "imsakAngle", 10))
    , m_fajrAngle(num(method, "fajrAngle"))
    , m_maghribAngle(num(method, "maghribAngle"))
    , m_ishaAngle(num(method, "ishaAngle"))
    , m_ishaInterval(num(method, "ishaIntervalMinutes"))
    , m_imsakPortionAngle(m_imsakAngle)
    , m_fajrPortionAngle(num(method, "fajrAngle", 10))
    , m_ishaPortionAngle(m_ishaAngle != 0 ? m_ishaAngle : 18)
{
    const std::string methodAsr
        = asrMethod ? *asrMethod : stringAt(method, "asrMethod").value_or("");
    m_shadowFactor = methodAsr == "hanafi" ? 2 : 1;
    const double horizon = 0.833 + 0.0347 * std::sqrt(std::max(elevation, 0.0));
    m_sinImsak = dsin(m_imsakAngle);
    m_sinFajr = dsin(m_fajrAngle);
    m_sinHorizon = dsin(horizon);
    m_sinMaghrib = dsin(m_maghribAngle);
    m_sinIsha = dsin(m_ishaAngle);
    const auto byAngle = [this](int name, double sinAngle, bool beforeNoon) {
        m_byAngle[m_byAngleCount++] = ByAngle{name, sinAngle, beforeNoon};
    };
    byAngle(Imsak, m_sinImsak, true);
    byAngle(Fajr, m_sinFajr, true);
    byAngle(Sunrise, m_sinHorizon, true);
    byAngle(Sunset, m_sinHorizon, false);
    if (m_maghribAngle > 0)
        byAngle(Maghrib, m_sinMaghrib, false);
    if (!(m_ishaInterval > 0))
        byAngle(Isha, m_sinIsha, false);

    if (highLatitudeRule == "none")
        m_rule = HighLatitudeRule::none;
    else if (highLatitudeRule == "angleBased" || highLatitudeRule == "angle_based")
        m_rule = HighLatitudeRule::angleBased;
    else if (highLatitudeRule == "oneSeventh" || highLatitudeRule == "one_seventh")
        m_rule = HighLatitudeRule::oneSeventh;
    else
        m_rule = HighLatitudeRule::middleOfTheNight;
    m_jafariMidnight = stringAt(method, "midnightMethod") == "jafari";

    static const Json noOffsets = Json::object();
    const Json* methodOffsets = &noOffsets;
    if (method.is_object()) {
        const auto it = method.find("methodOffsets");
        if (it != method.end() && it->is_object())
            methodOffsets = &*it;
    }
    for (size_t i = 0; i < PrayerDay::names.size(); ++i) {
        const std::string_view name = PrayerDay::names[i];
        const std::string_view key = i == LastThird ? std::string_view("lastThird") : name;
        m_methodOffsets[i] = num(*methodOffsets, key);
        m_userOffsets[i] = 0;
        if (offsets.is_object()) {
            auto it = offsets.find(name);
            if (it == offsets.end() || it->is_null())
                it = offsets.find(key);
            if (it != offsets.end() && it->is_number())
                m_userOffsets[i] = it->get<double>();
        }
    }
}

double PrayerComputation::portion(double angle, double night) const
{
    switch (m_rule) {
    case HighLatitudeRule::angleBased:
        return angle / 60 * night;
    case HighLatitudeRule::oneSeventh:
        return night / 7;
    default:
        return night / 2;
    }
}

PrayerDay PrayerComputation::day(year_month_day date, double zoneHours) const
{
    const double julianStart
        = julianDay(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())))
        - m_longitude / 360;
    const Solver solver(m_latitude, m_sinLatitude, m_cosLatitude, julianStart);

    std::array<double, passedNames> estimate = initialGuess;
    for (int pass = 0; pass < 3; ++pass) {
        const auto& e = estimate;
        const auto at = [&](int name) { return solver.moment(e[size_t(name)], name); };
        std::array<double, passedNames> next{};
        const double noon = solver.noon(at(Dhuhr));
        // The times by angle do not depend on one another within a pass: first every cosine,
        // then every arc cosine, so that the calls into the math library come together.
        // Neighbours that start from the same moment (imsak and Fajr, and sunset, Maghrib and
        // Isha, in the first pass) share the sun's position.
        std::array<double, 6> cosines;
        double moment = noTime;
        double sinDeclination = 0;
        for (std::size_t i = 0; i < m_byAngleCount; ++i) {
            const ByAngle& time = m_byAngle[i];
            if (at(time.name) != moment) {
                moment = at(time.name);
                sinDeclination = solver.sinDeclination(moment);
            }
            cosines[i] = solver.angleCosine(time.sinAngle, sinDeclination);
        }
        for (std::size_t i = 0; i < m_byAngleCount; ++i) {
            const ByAngle& time = m_byAngle[i];
            next[size_t(time.name)] = Solver::timeOf(cosines[i], noon, time.beforeNoon);
        }
        next[Dhuhr] = noon;
        next[Asr] = solver.asrTime(m_shadowFactor, at(Asr), noon);
        if (!(m_maghribAngle > 0))
            next[Maghrib] = next[Sunset];
        if (m_ishaInterval > 0)
            next[Isha] = next[Maghrib] + m_ishaInterval / 60;
        estimate = next;
    }

    std::array<double, PrayerDay::names.size()> t{};
    std::copy(estimate.begin(), estimate.end(), t.begin());
    t[Midnight] = noTime;
    t[LastThird] = noTime;

    const double sunrise = t[Sunrise];
    const double sunset = t[Sunset];
    if (m_rule != HighLatitudeRule::none && std::isfinite(sunrise) && std::isfinite(sunset)) {
        const double night = wrap(sunrise - sunset, 24);
        for (const auto& [name, angle] :
            {std::pair{Imsak, m_imsakPortionAngle}, std::pair{Fajr, m_fajrPortionAngle}}) {
            const double p = portion(angle, night);
            if (!std::isfinite(t[name]) || wrap(sunrise - t[name], 24) > p)
                t[name] = sunrise - p;
        }
        const double p = portion(m_ishaPortionAngle, night);
        if (!std::isfinite(t[Isha]) || wrap(t[Isha] - sunset, 24) > p)
            t[Isha] = sunset + p;
    }

    const double base = m_jafariMidnight ? t[Fajr] : sunrise;
    const bool hasNight = std::isfinite(sunset) && std::isfinite(base);
    if (hasNight) {
        // The night that follows the day's sunset; left unwrapped so that a midnight past 00:00
        // keeps the following date rather than jumping back to the night before.
        const double night = wrap(base - sunset, 24);
        t[Midnight] = sunset + night / 2;
        t[LastThird] = sunset + 2 * night / 3;
    }

    const CivilDateTime dayStart(date);
    PrayerDay day;
    for (size_t i = 0; i < PrayerDay::names.size(); ++i) {
        if ((i == Midnight || i == LastThird) && !hasNight)
            continue;
        if (!std::isfinite(t[i])) {
            day.m_missing.emplace_back(PrayerDay::names[i]);
            continue;
        }
        const double minutes = floored((t[i] + zoneHours - m_longitude / 15) * 60
            + m_methodOffsets[i] + m_userOffsets[i] + 0.5);
        // Angles or offsets far out of range push a time days away, or past what the
        // conversion below can hold: such a time is not given.
        if (!std::isfinite(minutes) || std::abs(minutes) > farthestMinutes) {
            day.m_missing.emplace_back(PrayerDay::names[i]);
            continue;
        }
        const auto secondsIntoDay = static_cast<long long>(floored(60 * minutes + 0.5));
        day.m_times[i] = dayStart.plus(seconds(secondsIntoDay));
        day.m_instants[i] = Instant(day.m_times[i]->time().time_since_epoch())
            - seconds(std::llround(zoneHours * 3600));
    }
    return day;
}

PrayerDay PrayerComputation::day(year_month_day date, const Zone& zone) const
{
    const seconds noonOffset = zone.offsetAtLocal(CivilDateTime(date, hours(12)));
    // Whole minutes, truncated toward zero, carry the day's arithmetic.
    PrayerDay day = this->day(date, double(noonOffset.count() / 60) / 60);
    day.m_zone = zone.name();
    for (size_t i = 0; i < PrayerDay::names.size(); ++i) {
        if (!day.m_times[i])
            continue;
        const Instant at = Instant(day.m_times[i]->time().time_since_epoch()) - noonOffset;
        day.m_instants[i] = at;
        // Only a time on the far side of a change of clock reads differently from the noon
        // rule: every other time keeps its wall-clock reading to the second.
        if (zone.offsetAt(at) != noonOffset)
            day.m_times[i] = zone.toCivil(at);
    }
    return day;
}

PrayerDay computePrayer(year_month_day date, const std::optional<std::string>& asrMethod,
    const Json& method, const Json& offsets, std::string_view highLatitudeRule, double elevation,
    double latitude, double longitude, double zoneHours)
{
    return PrayerComputation(
        asrMethod, method, offsets, highLatitudeRule, elevation, latitude, longitude)
        .day(date, zoneHours);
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
