#pragma once
// Instants (UTC, microseconds), civil date-times (a wall-clock date and time without a zone) and
// one strict ISO-8601 reader and writer for both.

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// A date and time of day on a wall clock, without a zone.
class CivilDateTime
{
public:
    using LocalTime = std::chrono::local_time<std::chrono::microseconds>;

    CivilDateTime() = default;
    explicit CivilDateTime(LocalTime time)
        : m_time(time)
    {
    }
    CivilDateTime(std::chrono::year_month_day date, std::chrono::microseconds timeOfDay = {});
    CivilDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
        int second = 0, int microsecond = 0);

    LocalTime time() const { return m_time; }
    std::chrono::year_month_day date() const;
    std::chrono::microseconds timeOfDay() const;

    int year() const;
    unsigned month() const;
    unsigned day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int microsecond() const;
    // 1 (Monday) to 7 (Sunday).
    unsigned weekday() const;

    CivilDateTime plus(std::chrono::microseconds duration) const
    {
        return CivilDateTime(m_time + duration);
    }
    CivilDateTime plusDays(int days) const;

    // "yyyy-MM-ddTHH:mm:ss.mmm", with microseconds when they are not zero.
    std::string toIsoString() const;
    // "yyyy-MM-dd".
    std::string dateText() const;

    auto operator<=>(const CivilDateTime&) const = default;

private:
    LocalTime m_time{};
};

// A parsed ISO-8601 date-time: the wall clock it names and, when the text had one, its offset.
struct IsoDateTime
{
    CivilDateTime civil;
    std::optional<std::chrono::seconds> offset;
};

// Accepts "yyyy-MM-dd", optionally followed by "T" or a space and "HH", "HH:mm", "HH:mm:ss" or
// "HH:mm:ss.f…" (the colons may be left out, "," may stand for "."), optionally followed by "Z" or
// an offset "±HH", "±HH:mm" or "±HHmm". Every field must be in range; nothing may follow.
std::optional<IsoDateTime> parseIsoDateTime(std::string_view text);

// An instant from ISO-8601 text. A text without a zone designator is read on the machine's own
// wall clock (the earliest instant that shows it, or the one after a skipped hour).
std::optional<Instant> parseInstant(std::string_view text);

// Extended ISO-8601 in UTC: "yyyy-MM-ddTHH:mm:ss.mmmZ", with microseconds when they are not zero.
std::string formatInstant(Instant instant);

Instant instantFromMilliseconds(std::int64_t milliseconds);
std::int64_t millisecondsOf(Instant instant);
