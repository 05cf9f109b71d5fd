#pragma once
// The astronomy of the worship side: one day's prayer times for a place and a calculation method,
// the tabular Hijri date and the Qibla bearing. Pure functions on values; safe from any thread.

#include "core/instant.h"
#include "core/json.h"
#include "core/zone_db.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One day's computed prayer times. Every computed name is either timed (a wall-clock date-time of
// the profile's zone, and its "HH:mm" text) or missing; "midnight" and "last_third" are neither
// when they could not be computed at all.
class PrayerDay
{
public:
    // The time names in the order in which they are computed and reported.
    static constexpr std::array<std::string_view, 10> names{"imsak", "fajr", "sunrise", "dhuhr",
        "asr", "sunset", "maghrib", "isha", "midnight", "last_third"};

    // The name's "HH:mm" wall-clock text; none when the name has no time that day.
    std::optional<std::string> clock(std::string_view name) const;
    // The name's wall-clock date-time in the profile's zone. It keeps its own date: a time past
    // midnight lies on the following day, one before midnight of the day on the previous one.
    std::optional<CivilDateTime> time(std::string_view name) const;
    // The names without a finite time that day, in the order of names.
    const std::vector<std::string>& missing() const { return m_missing; }
    // The instant the name's time stands for; none when the name has no time.
    std::optional<Instant> at(std::string_view name) const;
    // The name's time as a zoned date-time of the zone. In the zone the day was computed for, the
    // computed instant itself (so a reading that the clock shows twice keeps the right one);
    // in any other zone the wall-clock reading resolved as the zone database resolves it. None
    // when the name has no time.
    std::optional<ZonedDateTime> instant(std::string_view name, const Zone& zone) const;

private:
    PrayerDay() = default;
    friend class PrayerComputation;

    std::array<std::optional<CivilDateTime>, names.size()> m_times;
    std::array<std::optional<Instant>, names.size()> m_instants;
    // The zone the day was computed for; empty for a fixed offset.
    std::string m_zone;
    std::vector<std::string> m_missing;
};

// The prayer times of a calendar date for a method's parameters (the entry of the method table),
// the user's minute offsets per time name, a high-latitude rule ("none", "angleBased",
// "oneSeventh", anything else the middle of the night), the elevation in metres, the place in
// degrees (north and east positive) and the zone offset in hours. Never fails: times that the sun
// does not allow end up missing.
PrayerDay computePrayer(std::chrono::year_month_day date,
    const std::optional<std::string>& asrMethod, const Json& method, const Json& offsets,
    std::string_view highLatitudeRule, double elevation, double latitude, double longitude,
    double zoneHours);

// computePrayer with everything but the date and the zone offset read once: the method's
// parameters and minute offsets, the user's offsets, the high-latitude rule, the elevation and
// the place. A view that shows many days of one place computes each from here, and day() gives
// exactly what computePrayer gives for the same arguments.
class PrayerComputation
{
public:
    PrayerComputation(const std::optional<std::string>& asrMethod, const Json& method,
        const Json& offsets, std::string_view highLatitudeRule, double elevation, double latitude,
        double longitude);

    PrayerDay day(std::chrono::year_month_day date, double zoneHours) const;
    // The day in a zone: the arithmetic of the day uses the offset in force at 12:00 local time,
    // and each time is then shown with the offset in force at its own instant, so that a time on
    // the far side of a change of clock reads as the clock shows it then.
    PrayerDay day(std::chrono::year_month_day date, const Zone& zone) const;

private:
    enum class HighLatitudeRule { none, angleBased, oneSeventh, middleOfTheNight };

    double portion(double angle, double night) const;

    double m_latitude;
    double m_longitude;
    double m_sinLatitude;
    double m_cosLatitude;
    double m_shadowFactor;
    double m_imsakAngle;
    double m_fajrAngle;
    double m_maghribAngle;
    double m_ishaAngle;
    double m_ishaInterval;
    double m_sinImsak;
    double m_sinFajr;
    double m_sinHorizon;
    double m_sinMaghrib;
    double m_sinIsha;
    // The angles behind the high-latitude portions of imsak, Fajr and Isha.
    double m_imsakPortionAngle;
    double m_fajrPortionAngle;
    double m_ishaPortionAngle;
    // The times that the passes find by the sun's angle: all but Dhuhr, Asr, a Maghrib at
    // sunset and an Isha by interval.
    struct ByAngle
    {
        int name;
        double sinAngle;
        bool beforeNoon;
    };
    std::array<ByAngle, 6> m_byAngle;
    std::size_t m_byAngleCount = 0;
    HighLatitudeRule m_rule;
    bool m_jafariMidnight;
    // Minutes added to each time, by the method and by the user, in the order of the names.
    std::array<double, PrayerDay::names.size()> m_methodOffsets;
    std::array<double, PrayerDay::names.size()> m_userOffsets;
};

// The Julian day number at 0 h of a Gregorian date.
double julianDay(int year, int month, int day);

// The tabular (arithmetical) Hijri date of a Gregorian date moved by a number of calendar days,
// written "day / month / year AH".
std::string hijriDate(std::chrono::year_month_day date, int adjustmentDays);
std::string hijriDate(const CivilDateTime& date, int adjustmentDays);

// The great-circle bearing from a place to the Kaaba, in degrees clockwise from true north, in
// [0, 360).
double qiblaDirection(double latitude, double longitude);
