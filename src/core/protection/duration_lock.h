#pragma once
// How long a protection rule stays closed: its lock can be lengthened but never shortened, and it
// is judged against the trusted clock, not the device clock.

#include "core/instant.h"
#include "core/json.h"

#include <chrono>
#include <optional>
#include <string_view>

// Lock lengths, in the order the user is offered them.
enum class LockDuration {
    hours24,
    hours72,
    week,
    month,
    year,
    open, // never holds: the rule can be switched off at any time
};

std::chrono::microseconds lengthOf(LockDuration duration);
// The stored name ("hours24" … "open").
std::string_view nameOf(LockDuration duration);
// The value with that stored name; none for any other text.
std::optional<LockDuration> parseLockDuration(std::string_view name);

class DurationLock
{
public:
    DurationLock(Instant startedAt, Instant endsAt, LockDuration duration);

    // A lock of the given length beginning now.
    static DurationLock start(LockDuration duration, Instant now);
    // None unless the value is an object with parseable "started_at" and "ends_at" (in that
    // order in time) and a known "duration".
    static std::optional<DurationLock> fromJson(const Json& value);

    Instant startedAt() const { return m_startedAt; }
    Instant endsAt() const { return m_endsAt; }
    LockDuration duration() const { return m_duration; }

    // The length is not `open`.
    bool binding() const { return m_duration != LockDuration::open; }
    bool holds(Instant now) const;
    // Time left while the lock holds, else zero.
    std::chrono::microseconds remaining(Instant now) const;

    // The lock after the user chose a length now: none when that would shorten it (or end it
    // while it holds). This is the only way a lock changes.
    std::optional<DurationLock> extend(LockDuration duration, Instant now) const;

    Json toJson() const;

    bool operator==(const DurationLock&) const = default;

private:
    Instant m_startedAt;
    Instant m_endsAt;
    LockDuration m_duration;
};
