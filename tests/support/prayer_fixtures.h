#pragma once
// What the reminder tests share: the shipped method table, a place whose times they compute, and
// a prayer profile of an account that wants reminders.

#include "core/assets.h"
#include "core/instant.h"
#include "core/json.h"
#include "core/prayer_alarm_plan.h"

#include <chrono>
#include <string>

inline Json shippedPrayerMethods()
{
    const auto bytes = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
    return bytes ? object(parseJson(*bytes).value_or(Json())) : Json::object();
}

// Dhaka with the Karachi method, for the owner "A1" unless named.
inline Json reminderProfile(const std::string& owner = "A1")
{
    return {{"latitude", 23.8103}, {"longitude", 90.4125}, {"timezone", "Asia/Dhaka"},
        {"calculation_method", "karachi"}, {"audio_scope", owner}, {"adhan_enabled", true}};
}

// The instant of a prayer time of the profile on a day ("yyyy-MM-dd").
inline Instant prayerInstant(const Json& profile, const std::string& day, const char* name)
{
    const auto date = parseIsoDateTime(day)->civil.date();
    const auto times = prayerForProfile(profile, date, shippedPrayerMethods());
    return *alarmLocalInstant(day, *times->clock(name), textOf(profile["timezone"]));
}
