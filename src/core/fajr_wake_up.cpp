/*
 * Plans the ringing attempts of one morning. A prayer day's times give a window from the Fajr
 * reminder to sunrise; the settings spread attempts over it, and those already past, or at or
 * after sunrise, are left out. The planner tries today in the profile's time zone, then tomorrow,
 * and returns the first day that still has an attempt. It keeps no state: the caller passes in the
 * settings, the progress and the current instant, so planning again with the same input gives the
 * same events.
 */
#include "core/fajr_wake_up.h"

#include "core/errors.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace {

// Unlike the reminder plan, an out-of-range lead is limited rather than dropped.
int fajrLead(const Json& profile)
{
    const Json& leads = valueAt(profile, "reminder_lead_minutes");
    if (!leads.is_object())
        return 0;
    const Json& value = valueAt(leads, "fajr");
    if (const auto minutes = clampedIntegerOf(value, 0, 120))
        return int(*minutes);
    // A whole number written as a float counts too: 15.0 gives 15 and 130.0 gives 120, while 15.5
    // falls through to no lead.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::floor(number) == number)
            return int(std::clamp(number, 0.0, 120.0));
    }
    return 0;
}

// Reads an integer or a float without a fraction. The limit of 1000 either way keeps the
// conversion to int in range and cannot turn another number into one the readers here look for.
std::optional<int> wholeNumber(const Json& value)
{
    if (const auto number = clampedIntegerOf(value, -1000, 1000))
        return int(*number);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::floor(number) == number)
            return int(std::clamp(number, -1000.0, 1000.0));
    }
    return std::nullopt;
}

} // namespace

FajrWakeSettings::FajrWakeSettings(bool enabled, int attempts, int interval)
    : m_enabled(enabled)
    , m_attempts(attempts)
    , m_interval(interval)
{
}

FajrWakeSettings FajrWakeSettings::read(const Json& value)
{
    const Json map = object(value);
    // Only the JSON value true enables the wake-up. A count other than the larger permitted one
    // falls back to the default, so 7 attempts become 5 and 10.0 stays 10.
    return FajrWakeSettings(valueAt(map, "enabled") == true,
        wholeNumber(valueAt(map, "attempts")) == 10 ? 10 : 5,
        wholeNumber(valueAt(map, "interval")) == 5 ? 5 : 2);
}

FajrWakeProgress::FajrWakeProgress(std::string day, int steps, bool stopped)
    : m_day(std::move(day))
    , m_steps(steps)
    , m_stopped(stopped)
{
}

FajrWakeProgress FajrWakeProgress::read(const Json& value)
{
    const Json map = object(value);
    const Json& day = valueAt(map, "day");
    const std::optional<int> steps = wholeNumber(valueAt(map, "steps"));
    return FajrWakeProgress(day.is_null() ? std::string() : textOf(day),
        steps ? std::clamp(*steps, 0, 3) : 0, valueAt(map, "stopped") == true);
}

std::optional<FajrWakeWindow> fajrWakeWindow(
    const Json& profile, const Json& methods, std::string_view day)
{
    try {
        const auto parsed = parseIsoDateTime(day);
        // The day must be ten characters long and come back unchanged from prayerDate, so a date
        // followed by a time is refused. The planner compares days as text, which needs this one
        // spelling.
        if (day.size() != 10 || !parsed || prayerDate(parsed->civil.date()) != day)
            return std::nullopt;
        const std::optional<PrayerDay> times
            = prayerForProfile(profile, parsed->civil.date(), methods);
        if (!times)
            return std::nullopt;
        // The computed instants: a time in an hour the clock shows twice keeps its occurrence.
        const auto fajrAt = times->at("fajr");
        const auto sunriseAt = times->at("sunrise");
        if (!fajrAt || !sunriseAt || *fajrAt >= *sunriseAt)
            return std::nullopt;
        // Fajr lies before sunrise here and the lead only moves the start earlier, so start is
        // before end. Fajr at 05:10 with a lead of 15 starts the window at 04:55.
        return FajrWakeWindow{*fajrAt - minutes(fajrLead(profile)), *sunriseAt};
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<PrayerAlarmEvent> planFajrWakeUp(const std::string& owner, const Json& methods,
    Instant now, const Json& profile, const FajrWakeProgress& progress,
    const std::optional<std::string>& routeId, const FajrWakeSettings& settings)
{
    if (!settings.enabled() || owner.empty() || valueAt(profile, "audio_scope") != Json(owner))
        return {};
    // Stands outside the try below, whose catch would turn the exception into an empty plan.
    // Settings that are switched off have already returned and are not checked.
    if ((settings.attempts() != 5 && settings.attempts() != 10)
        || (settings.interval() != 2 && settings.interval() != 5))
        throw FormatError("invalid_fajr_settings");

    try {
        const Zone zone = ZoneDb::zone(textOf(valueAt(profile, "timezone")));
        const year_month_day today = zone.toCivil(now).date();
        for (int offset = 0; offset < 2; ++offset) {
            const std::string day = prayerDate(year_month_day(sys_days(today) + days(offset)));
            const std::optional<FajrWakeWindow> window = fajrWakeWindow(profile, methods, day);
            if (!window || now >= window->end)
                continue;
            // Progress counts only for the day it names, so stopping this morning leaves
            // tomorrow's attempts in the plan.
            if (progress.day() == day && (progress.stopped() || progress.steps() >= 3))
                continue;
            std::vector<PrayerAlarmEvent> events;
            for (int attempt = 0; attempt < settings.attempts(); ++attempt) {
                // Attempts are counted from the window's start, not from now. With a start at
                // 05:00, an interval of 2 and 5 attempts, planning at 05:03 leaves 05:04, 05:06
                // and 05:08, still numbered 2, 3 and 4, so an attempt keeps its text from one plan
                // to the next.
                const Instant at = window->start + minutes(attempt * settings.interval());
                if (at <= now || at >= window->end)
                    continue;
                events.emplace_back(at, day, owner + ":fajr-wake:" + day + ":" + std::to_string(attempt),
                    "fajr_wake", "fajr", routeId, false, "ringtone", std::nullopt, true);
            }
            // Today's attempts can be over well before sunrise; the loop then goes on to tomorrow.
            if (!events.empty())
                return events;
        }
    } catch (...) {
        return {};
    }
    return {};
}
