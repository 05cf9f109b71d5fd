#pragma once
// Turning a prayer profile into a day's prayer times, prayer days and "HH:mm" clock texts into
// exact instants, and choosing the prayer plans that apply on a day: what the reminder plan, the
// prayer windows, the watch snapshot and the day's summary share.

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer.h"

#include <chrono>
#include <optional>
#include <string_view>

// The prayer times of a calendar date for a prayer profile (the service's map) and the method
// table (the decoded "assets/data/prayer-methods.json"). None when the profile has no numeric
// "latitude" or "longitude". Throws ApiFailure "unknown_calculation_method" (422) when the
// profile's method is not a non-empty entry of the table, UnknownTimeZone for a zone the database
// lacks, and FormatError for an "asr_method" that is not text or an "elevation_m" that is not a
// number.
std::optional<PrayerDay> prayerForProfile(
    const Json& profile, std::chrono::year_month_day date, const Json& methods);

// A prayer profile read once for many dates: day() gives prayerForProfile of each date without
// reading the profile, the method table or the zone again.
class ProfilePrayerTimes
{
public:
    // None when the profile has no numeric "latitude" or "longitude"; throws what
    // prayerForProfile throws.
    static std::optional<ProfilePrayerTimes> read(const Json& profile, const Json& methods);

    PrayerDay day(std::chrono::year_month_day date) const;

private:
    ProfilePrayerTimes(PrayerComputation computation, Zone zone);

    PrayerComputation m_computation;
    Zone m_zone;
};

// The instant at which the named zone's wall clock shows the prayer day ("yyyy-MM-dd") and the
// clock text ("HH:mm"): the earlier one when the zone shows it twice, none when the zone skips it
// or when the texts or the zone name are not valid.
std::optional<Instant> alarmLocalInstant(
    std::string_view day, std::string_view clock, std::string_view zoneName);

// Whether a prayer plan (the service's map) applies on a prayer day.
bool alarmPlanApplies(const Json& plan, std::string_view day);
