#pragma once
// The device reminders of the coming week: which notification fires when, for which prayer and
// day, with which sound, under which stable numeric id and with which payload. Pure computation.
//
// Here too what the reminder plan shares with the prayer windows, the watch snapshot and the day's
// summary: a prayer profile's prayer times, prayer days and "HH:mm" clock texts as exact instants,
// and the prayer plans that apply on a day.

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The notification id of a reminder key: FNV-1a over the UTF-16 code units, masked to 31 bits,
// never 0.
std::int32_t alarmId(std::string_view key);

// One planned device reminder.
struct PrayerAlarmEvent
{
    PrayerAlarmEvent(Instant at, std::string date, std::string key, std::string type,
        std::string prayer, std::optional<std::string> routeId, bool silent, std::string sound,
        std::optional<std::string> planId = std::nullopt, bool wakeUp = false);

    // "<owner>:prayer:<day>:<prayer>:<type>", "<owner>:plan:<id>:<day>:<prayer>:<type>" or a
    // wake-up key "<owner>:fajr-wake:<day>:<attempt>".
    std::string key;
    std::string prayer;
    // "browser", "ringtone", "adhan", "quran", "custom" or a built-in adhan key.
    std::string sound;
    // The prayer's local day, "yyyy-MM-dd".
    std::string date;
    // "reminder", "sound" or "fajr_wake".
    std::string type;
    std::optional<std::string> planId;
    std::optional<std::string> routeId;
    bool wakeUp = false;
    Instant at;
    bool silent = false;
    // alarmId(key) unless raised to resolve a collision with an earlier event.
    std::int32_t id = 1;

    // The route payload with a route id; "tq.salah:<day>:<prayer>" (which leads nowhere) without.
    std::string payload() const;
};

struct PrayerAlarmPlan
{
    // At most the horizon, ordered by instant.
    std::vector<PrayerAlarmEvent> events;
    // Reminders left out because no instant exists for them.
    int skipped = 0;
    // More distinct reminders were planned than the horizon allowed.
    bool truncated = false;
};

// The week's reminders of an account from its prayer profile, its saved plans and this device's
// plan choices (plan id → "ringtone" or "adhan"), later than `now`. Throws ApiFailure
// "session_changed" (401) when the owner is empty or not the profile's "audio_scope", FormatError
// "Unsupported alarm horizon" outside 1 to 60; failures of the prayer-time computation, an
// unknown profile zone and a "silent_prayers" that is not a list pass through.
PrayerAlarmPlan planPrayerAlarms(const std::string& owner, int horizon, const Json& methods,
    Instant now, const Json& choices, const Json& plans, const Json& profile,
    const std::optional<std::string>& routeId);

// Gives every event an id no earlier event holds, stepping up from its own (2147483647 wraps to 1).
void makeAlarmIdsUnique(std::vector<PrayerAlarmEvent>& events);

// Lead minutes as the plan reads them: a whole number from 0 to 120, anything else 0.
int alarmLeadMinutes(const Json& value);
