#pragma once
// The demo's canned data files (demo/*.json), built into the program as resources.

#include "core/json.h"
#include "core/prayer.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

// This moment by the application's clock (systemClock()), so that a program that fixes that clock
// fixes the demo's times too.
QDateTime demoNow();

// The JSON map of demo/<name>; a missing or unreadable file ends the program, since the demo
// cannot run without its data.
Json readDemo(const QString& name);

// The prayer times of a day ("yyyy-MM-dd") for the prayer profile, worked out with the app's own
// prayer-time code; none for a day or profile they cannot be worked out for.
std::optional<PrayerDay> prayerDayOf(const Json& profile, const std::string& day);
