/*
 * Converts between ISO-8601 text, civil date-times and UTC instants, all in whole microseconds.
 * Reading walks the text once with a small cursor and gives a wall clock with an optional offset;
 * an instant then comes from subtracting that offset, or from the system zone when the text has
 * none. Writing both kinds goes through one formatter, and instants get a "Z" added. A civil
 * date-time holds a single count of microseconds, from which its calendar fields are worked out on
 * demand.
 */
#include "core/instant.h"

#include "core/zone_db.h"

#include <cstdio>

using namespace std::chrono;

CivilDateTime::CivilDateTime(year_month_day date, microseconds timeOfDay)
    : m_time(local_days(date) + timeOfDay)
{
}

CivilDateTime::CivilDateTime(
    int y, unsigned mo, unsigned d, int h, int mi, int s, int us)
    : m_time(local_days(year_month_day(std::chrono::year(y), std::chrono::month(mo),
                 std::chrono::day(d)))
          + hours(h) + minutes(mi) + seconds(s) + microseconds(us))
{
}

year_month_day CivilDateTime::date() const
{
    // floor rounds towards the past, not towards zero, so moments before 1970 keep the right day:
    // one microsecond before 1970-01-01 is 1969-12-31 with a time of day of 23:59:59.999999.
    // timeOfDay() relies on the same rounding and is therefore never negative.
    return year_month_day(floor<days>(m_time));
}

microseconds CivilDateTime::timeOfDay() const
{
    return m_time - floor<days>(m_time);
}

int CivilDateTime::year() const { return int(date().year()); }
unsigned CivilDateTime::month() const { return unsigned(date().month()); }
unsigned CivilDateTime::day() const { return unsigned(date().day()); }
int CivilDateTime::hour() const { return int(floor<hours>(timeOfDay()).count()); }
int CivilDateTime::minute() const { return int(floor<minutes>(timeOfDay()).count() % 60); }
int CivilDateTime::second() const { return int(floor<seconds>(timeOfDay()).count() % 60); }
int CivilDateTime::microsecond() const { return int(timeOfDay().count() % 1000000); }

unsigned CivilDateTime::weekday() const
{
    // The ISO encoding numbers Sunday 7, where the C encoding has 0.
    return std::chrono::weekday(floor<days>(m_time)).iso_encoding();
}

CivilDateTime CivilDateTime::plusDays(int count) const
{
    return CivilDateTime(m_time + days(count));
}

namespace {

std::string formatParts(const year_month_day& date, microseconds timeOfDay, bool withTime)
{
    char buffer[48];
    const int y = int(date.year());
    // A year outside 0 to 9999 is written with a sign and six digits, the only signed form
    // parseIsoDateTime accepts: 12345 becomes "+012345" and -44 becomes "-000044". The minus
    // stands in the pattern, so the year is passed without its sign.
    const char* pattern = y < 0 ? "-%06d-%02u-%02u" : y > 9999 ? "+%06d-%02u-%02u" : "%04d-%02u-%02u";
    const int length = std::snprintf(buffer, sizeof buffer, pattern, y < 0 ? -y : y,
        unsigned(date.month()), unsigned(date.day()));
    std::string text(buffer, size_t(length));
    if (!withTime)
        return text;
    const long long us = timeOfDay.count();
    const long long totalSeconds = us / 1000000;
    std::snprintf(buffer, sizeof buffer, "T%02lld:%02lld:%02lld.%03lld", totalSeconds / 3600,
        totalSeconds / 60 % 60, totalSeconds % 60, us / 1000 % 1000);
    text += buffer;
    // Three more digits follow the milliseconds only when something is left over: 1500
    // microseconds give ".001" and then "500", while 1000 give just ".001".
    if (us % 1000 != 0) {
        std::snprintf(buffer, sizeof buffer, "%03lld", us % 1000);
        text += buffer;
    }
    return text;
}

// A small cursor over the text; every reader consumes only on success.
struct Reader
{
    std::string_view text;
    size_t pos = 0;

    bool atEnd() const { return pos == text.size(); }
    bool peek(char c) const { return pos < text.size() && text[pos] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++pos;
        return true;
    }
    // Reads exactly `count` digits; `value` and `pos` are set only after all of them have passed,
    // so a failed read leaves both as they were.
    bool digits(size_t count, int& value)
    {
        if (pos + count > text.size())
            return false;
        int result = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = text[pos + i];
            if (c < '0' || c > '9')
                return false;
            result = result * 10 + (c - '0');
        }
        value = result;
        pos += count;
        return true;
    }
    bool isDigit() const { return pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; }
};

} // namespace

std::string CivilDateTime::toIsoString() const
{
    return formatParts(date(), timeOfDay(), true);
}

std::string CivilDateTime::dateText() const
{
    return formatParts(date(), timeOfDay(), false);
}

std::optional<IsoDateTime> parseIsoDateTime(std::string_view text)
{
    Reader in{text};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, us = 0;
    int sign = 1;
    if (in.take('-'))
        sign = -1;
    else
        in.take('+');
    // A position past 0 means a plus was taken. A signed year needs six digits and an unsigned one
    // four, so "+2024-01-01" is refused.
    if (sign < 0 || in.pos > 0) {
        if (!in.digits(6, y))
            return std::nullopt;
    } else if (!in.digits(4, y)) {
        return std::nullopt;
    }
    y *= sign;
    // Six digits reach past what a calendar year holds; such a year must not wrap into range.
    if (y < int(year::min()) || y > int(year::max()))
        return std::nullopt;
    const bool dashed = in.take('-');
    if (!in.digits(2, mo))
        return std::nullopt;
    if (dashed && !in.take('-'))
        return std::nullopt;
    if (!in.digits(2, d))
        return std::nullopt;
    const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
    // Refuses days the calendar lacks, such as 2023-02-29 or month 13.
    if (!date.ok())
        return std::nullopt;

    IsoDateTime result;
    if (in.take('T') || in.take('t') || in.take(' ')) {
        if (!in.digits(2, h) || h > 23)
            return std::nullopt;
        // "HH:mm:ss" or "HHmmss": the separator, once chosen, holds for the seconds too.
        const bool colons = in.take(':');
        if (colons || in.isDigit()) {
            if (!in.digits(2, mi) || mi > 59)
                return std::nullopt;
            // Without colons a further digit announces the seconds. Mixed forms fail: in "12:3045"
            // no colon follows the 30, so "45" stays unread and the end check refuses the text.
            const bool more = colons ? in.take(':') : in.isDigit();
            if (more) {
                if (!in.digits(2, s) || s > 59)
                    return std::nullopt;
                if (in.take('.') || in.take(',')) {
                    if (!in.isDigit())
                        return std::nullopt;
                    // Digits past the microsecond are read and dropped.
                    int place = 100000;
                    while (in.isDigit()) {
                        // The first digit is worth 100000 microseconds, so ".25" gives 200000 +
                        // 50000. After the sixth digit integer division has brought `place` to 0,
                        // and later digits add nothing.
                        us += (in.text[in.pos] - '0') * place;
                        place /= 10;
                        ++in.pos;
                    }
                }
            }
        }
        // A zone is looked for only after a time, so "2024-01-01Z" is left with an unread "Z" and
        // refused.
        if (in.take('Z') || in.take('z')) {
            result.offset = seconds(0);
        } else if (in.peek('+') || in.peek('-')) {
            // peek() has not consumed the sign; the comma expression takes the plus before giving
            // 1.
            const int offsetSign = in.take('-') ? -1 : (in.take('+'), 1);
            int oh = 0, om = 0;
            if (!in.digits(2, oh) || oh > 23)
                return std::nullopt;
            const bool offsetColon = in.take(':');
            if (offsetColon || in.isDigit()) {
                if (!in.digits(2, om) || om > 59)
                    return std::nullopt;
            }
            // "+05:30" gives 19800 seconds and "-03" gives -10800.
            result.offset = seconds(offsetSign * (oh * 3600 + om * 60));
        }
    }
    if (!in.atEnd())
        return std::nullopt;
    result.civil = CivilDateTime(date, hours(h) + minutes(mi) + seconds(s) + microseconds(us));
    return result;
}

std::optional<Instant> parseInstant(std::string_view text)
{
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    // The offset says how far the wall clock is ahead of UTC, so it is subtracted: 12:00+05:30 is
    // 06:30 UTC.
    if (parsed->offset)
        return Instant(parsed->civil.time().time_since_epoch()) - *parsed->offset;
    return ZoneDb::system().resolve(parsed->civil);
}

std::string formatInstant(Instant instant)
{
    const auto day = floor<days>(instant);
    return formatParts(year_month_day(day), instant - day, true) + "Z";
}

Instant instantFromMilliseconds(std::int64_t milliseconds)
{
    return Instant(std::chrono::milliseconds(milliseconds));
}

std::int64_t millisecondsOf(Instant instant)
{
    // Rounds down before 1970 as well: -1 microsecond gives -1 millisecond, where a plain cast
    // would give 0.
    return floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
}
