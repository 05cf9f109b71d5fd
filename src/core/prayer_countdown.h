#pragma once
// How far a prayer's window is: before it, the time to its start; inside it, the time to its end;
// then ended. A pure computation from a window and an instant, redone on every tick.

#include "core/instant.h"
#include "core/prayer_timing.h"

#include <cstdint>
#include <optional>

enum class PrayerCountdownPhase { waiting, active, ended, unavailable };

class PrayerCountdownValue
{
public:
    // The value at `now`; never fails. Seconds are rounded up, so one microsecond left reads one
    // second and a boundary is never shown as 00:00:00 before it is reached.
    static PrayerCountdownValue at(const std::optional<PrayerWindow>& window, Instant now);
    // The same for a window given by its ends (an end not after the start is unavailable).
    static PrayerCountdownValue at(Instant start, Instant end, Instant now);

    static const PrayerCountdownValue ended;
    static const PrayerCountdownValue unavailable;

    PrayerCountdownPhase phase() const { return m_phase; }
    // Present while waiting or active.
    std::optional<std::int64_t> seconds() const { return m_seconds; }

    bool operator==(const PrayerCountdownValue&) const = default;

private:
    PrayerCountdownValue(PrayerCountdownPhase phase, std::optional<std::int64_t> seconds)
        : m_phase(phase)
        , m_seconds(seconds)
    { }

    PrayerCountdownPhase m_phase;
    std::optional<std::int64_t> m_seconds;
};
