#pragma once
// How a prayer day is written, when each obligatory prayer's window opens and closes, how a moment
// falls against it, and the checks on the service's record and not-required lists.

#include "core/instant.h"
#include "core/json.h"
#include "core/zone_db.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The five obligatory prayers, in their order.
inline constexpr std::array<std::string_view, 5> prayerKeys{
    "fajr", "dhuhr", "asr", "maghrib", "isha"};

// The prayer day "yyyy-MM-dd" (four-digit year) of a date's own fields; a zoned date-time gives
// its local day. Prayer days compare as text in calendar order.
std::string prayerDate(std::chrono::year_month_day date);
std::string prayerDate(const CivilDateTime& date);
std::string prayerDate(const ZonedDateTime& date);

// Whether a text is a prayer day that names a real calendar date.
bool isPrayerDay(std::string_view text);

// A prayer's window: from the prayer's time (included) to the next time (excluded).
class PrayerWindow
{
public:
    // Throws ArgumentError unless end is after start.
    PrayerWindow(Instant start, Instant end);

    Instant start() const { return m_start; }
    Instant end() const { return m_end; }

    // "early", "within_window" or "after_window".
    std::string classify(Instant instant) const;
    // The state to store for a record of this window: a prayer recorded as "completed" after the
    // window is stored as "qada_completed"; anything else is kept.
    std::string completionState(std::string_view state, Instant instant) const;

private:
    Instant m_start;
    Instant m_end;
};

// The window of an obligatory prayer on a date for a prayer profile and the method table: Fajr to
// sunrise, Dhuhr to Asr, Asr to Maghrib, Maghrib to Isha, Isha to the next day's Fajr. None for
// any other key, for a missing time or one the zone's clock skips, and on any failure.
std::optional<PrayerWindow> prayerWindowForProfile(const Json& profile,
    std::chrono::year_month_day day, std::string_view prayer, const Json& methods);

// The decoded reply of one day's Salah records as a list of maps; throws ApiFailure
// "invalid_response" (502) when any item is not a record of that day.
Json salahRecordRows(const Json& value, std::string_view day);

// The decoded list of not-required periods as a list of maps; throws ApiFailure
// "invalid_response" (502) when any item is not a well-formed period.
Json salahExemptionRows(const Json& value);

// Whether a not-required period that covers Salah includes the prayer day (both ends included).
bool salahExemptOn(const Json& rows, std::string_view day);
