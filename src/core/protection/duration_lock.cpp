/*
 * Works out when a rule's lock ends, whether it binds at a given moment, and how it is stored as
 * JSON. One table ties each length to its stored name and its time, and the conversions between
 * them read it. Locks are values: start and extend compute a lock from the moment the caller
 * passes in, and no clock is read here.
 */
#include "core/protection/duration_lock.h"

#include <array>

using namespace std::chrono;

namespace {

struct DurationInfo
{
    LockDuration value;
    std::string_view name;
    microseconds length;
};

// The rows must stay in the order of LockDuration, because infoOf uses the enum value as the
// index. A month is a flat 30 days and a year 365.
constexpr std::array<DurationInfo, 6> durations{{
    {LockDuration::hours24, "hours24", hours(24)},
    {LockDuration::hours72, "hours72", hours(72)},
    {LockDuration::week, "week", days(7)},
    {LockDuration::month, "month", days(30)},
    {LockDuration::year, "year", days(365)},
    {LockDuration::open, "open", microseconds(0)},
}};

const DurationInfo& infoOf(LockDuration duration)
{
    return durations[size_t(duration)];
}

std::optional<Instant> instantAt(const Json& map, std::string_view key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return parseInstant(textOf(*it));
}

} // namespace

microseconds lengthOf(LockDuration duration)
{
    return infoOf(duration).length;
}

std::string_view nameOf(LockDuration duration)
{
    return infoOf(duration).name;
}

std::optional<LockDuration> parseLockDuration(std::string_view name)
{
    for (const auto& info : durations) {
        if (info.name == name)
            return info.value;
    }
    return std::nullopt;
}

DurationLock::DurationLock(Instant startedAt, Instant endsAt, LockDuration duration)
    : m_startedAt(startedAt)
    , m_endsAt(endsAt)
    , m_duration(duration)
{ }

DurationLock DurationLock::start(LockDuration duration, Instant now)
{
    return DurationLock(now, now + lengthOf(duration), duration);
}

std::optional<DurationLock> DurationLock::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto startedAt = instantAt(value, "started_at");
    const auto endsAt = instantAt(value, "ends_at");
    const auto durationIt = value.find("duration");
    if (!startedAt || !endsAt || durationIt == value.end())
        return std::nullopt;
    const auto duration = parseLockDuration(textOf(*durationIt));
    // Equal moments pass, since an open lock has length zero and so ends when it starts.
    if (!duration || *endsAt < *startedAt)
        return std::nullopt;
    return DurationLock(*startedAt, *endsAt, *duration);
}

bool DurationLock::holds(Instant now) const
{
    // The end is exclusive: at m_endsAt itself the lock no longer holds.
    return binding() && now < m_endsAt;
}

microseconds DurationLock::remaining(Instant now) const
{
    return holds(now) ? m_endsAt - now : microseconds(0);
}

std::optional<DurationLock> DurationLock::extend(LockDuration duration, Instant now) const
{
    const Instant newEnd = now + lengthOf(duration);
    const bool holding = holds(now);
    if (duration == LockDuration::open) {
        if (holding)
            return std::nullopt;
        return *this;
    }
    // An equal end is no lengthening.
    if (holding && newEnd <= m_endsAt)
        return std::nullopt;
    // The new end counts from now, but a holding lock keeps its start: hours72 extended by a week
    // after one day ends on day 8. The end therefore cannot be derived from start and duration.
    return DurationLock(holding ? m_startedAt : now, newEnd, duration);
}

Json DurationLock::toJson() const
{
    Json json = Json::object();
    json["started_at"] = formatInstant(m_startedAt);
    json["ends_at"] = formatInstant(m_endsAt);
    json["duration"] = std::string(nameOf(m_duration));
    return json;
}
