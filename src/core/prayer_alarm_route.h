#pragma once
// An opened device reminder's route: which installation's reminder it came from and which day and
// prayer it asks the Salah view to open. The payload text is what a reminder carries to the
// device and back.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct PrayerAlarmRoute
{
    // The account's route id on this installation: 22 characters of URL-safe Base64.
    std::string routeId;
    // The prayer key ("fajr", …).
    std::string prayer;
    // Opened from the Fajr wake-up rather than the prayer's own reminder.
    bool wake = false;
    // The prayer's local calendar day.
    std::chrono::year_month_day day;

    // "tq.salah:v2:<route id>:<yyyy-MM-dd>:<prayer>", with ":wake" for a wake-up route.
    std::string payload() const;
    // The route of a payload; none for an absent or malformed one (never throws).
    static std::optional<PrayerAlarmRoute> parse(std::optional<std::string_view> payload);

    friend bool operator==(const PrayerAlarmRoute&, const PrayerAlarmRoute&) = default;
};

// Whether a text is a route id: exactly 22 characters of A-Z, a-z, 0-9, "_" and "-".
bool isRouteId(std::string_view text);
