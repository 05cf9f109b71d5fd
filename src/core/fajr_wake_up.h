#pragma once
// Fajr wake-up: a ringing reminder repeated a few minutes apart from the Fajr reminder time until
// sunrise, so that a sleeping user is woken. The settings and the day's progress come from the
// account's record "alarm.fajr." + account id: {"settings": {…}, "progress": {…}}.

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer_alarm_plan.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FajrWakeSettings
{
public:
    FajrWakeSettings() = default;
    FajrWakeSettings(bool enabled, int attempts, int interval);

    // "enabled" true; "attempts" 10 or else 5; "interval" 5 or else 2. Anything else: defaults.
    static FajrWakeSettings read(const Json& value);

    bool enabled() const { return m_enabled; }
    // 5 or 10 attempts a morning.
    int attempts() const { return m_attempts; }
    // 2 or 5 minutes apart.
    int interval() const { return m_interval; }

private:
    bool m_enabled = false;
    int m_attempts = 5;
    int m_interval = 2;
};

class FajrWakeProgress
{
public:
    FajrWakeProgress() = default;
    FajrWakeProgress(std::string day, int steps, bool stopped);

    // "day" as text, "steps" a whole number limited to 0 to 3, "stopped" true.
    static FajrWakeProgress read(const Json& value);

    // The "yyyy-MM-dd" the progress belongs to; empty when none.
    const std::string& day() const { return m_day; }
    // A day whose count reached 3 gets no further attempts.
    int steps() const { return m_steps; }
    bool stopped() const { return m_stopped; }

private:
    std::string m_day;
    int m_steps = 0;
    bool m_stopped = false;
};

struct FajrWakeWindow
{
    // Fajr minus the Fajr lead time.
    Instant start;
    // Sunrise.
    Instant end;
};

// The wake-up window of a prayer day ("yyyy-MM-dd") for a prayer profile; none when the day or
// the times do not allow one. Never fails.
std::optional<FajrWakeWindow> fajrWakeWindow(
    const Json& profile, const Json& methods, std::string_view day);

// The wake-up attempts of today, or of tomorrow once today's are over. Throws FormatError
// "invalid_fajr_settings" for settings outside 5/10 attempts and 2/5 minutes.
std::vector<PrayerAlarmEvent> planFajrWakeUp(const std::string& owner, const Json& methods,
    Instant now, const Json& profile, const FajrWakeProgress& progress,
    const std::optional<std::string>& routeId, const FajrWakeSettings& settings);
