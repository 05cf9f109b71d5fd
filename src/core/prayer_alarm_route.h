#pragma once
// An opened device reminder's route: which reminder it came from and which day and prayer it asks
// the Salah view to open.

#include <string>

struct PrayerAlarmRoute
{
    std::string routeId;
    // The prayer day as "yyyy-MM-dd".
    std::string day;
    // "fajr", "dhuhr", "asr", "maghrib" or "isha".
    std::string prayer;
    // Opened from the Fajr wake-up rather than the prayer's own reminder.
    bool wake = false;
};
