#pragma once
// The status that one obligatory prayer's slot shows on a day, from what is known of the day's
// records, its not-required periods and the prayer's window.

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer_timing.h"

#include <optional>
#include <string>

enum class SalahSlotStatus { unknown, exempt, recorded, upcoming, active, missed };

// "SalahSlotStatus." followed by the value's name.
std::string toString(SalahSlotStatus status);

// The slot's status. record is the prayer's record of the day, null when there is none;
// exemptOnDay is salahExemptOn for the day.
SalahSlotStatus salahSlotStatus(bool exemptionsKnown, bool exemptOnDay, Instant now,
    const Json& record, bool recordsReady, const std::optional<PrayerWindow>& window);
