/*
 * Writes dates as sortable day text, derives a prayer's window from computed prayer times, and
 * checks decoded service lists before they are used. prayerWindowForProfile() asks windowEnd()
 * which time closes the window, computes one or two days and builds a PrayerWindow from the two
 * instants. The row checks reject the whole list at the first bad item, and salahExemptOn() then
 * searches such rows by comparing day text.
 */
#include "core/prayer_timing.h"

#include "core/errors.h"
#include "core/prayer_alarm_plan.h"

#include <algorithm>
#include <cstdio>

using namespace std::chrono;

namespace {

bool isPrayerKey(const Json& value)
{
    if (!value.is_string())
        return false;
    // get_ref throws on a type mismatch, so the string check has to come first; the row checks
    // below keep the same order.
    const auto& text = value.get_ref<const std::string&>();
    return std::find(prayerKeys.begin(), prayerKeys.end(), text) != prayerKeys.end();
}

[[noreturn]] void invalidResponse()
{
    throw ApiFailure("invalid_response", 502);
}

// The time that closes a prayer's window, and whether it is read on the following day.
std::optional<std::pair<std::string_view, bool>> windowEnd(std::string_view prayer)
{
    if (prayer == "fajr")
        return std::pair{std::string_view("sunrise"), false};
    if (prayer == "dhuhr")
        return std::pair{std::string_view("asr"), false};
    if (prayer == "asr")
        return std::pair{std::string_view("maghrib"), false};
    if (prayer == "maghrib")
        return std::pair{std::string_view("isha"), false};
    if (prayer == "isha")
        return std::pair{std::string_view("fajr"), true};
    return std::nullopt;
}

} // namespace

std::string prayerDate(year_month_day date)
{
    char text[24];
    // Zero padding keeps text order equal to calendar order: 9 March 2025 becomes 2025-03-09,
    // whereas an unpadded 2025-3-9 would sort after 2025-10-01.
    const int length = std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(date.year()),
        unsigned(date.month()), unsigned(date.day()));
    return std::string(text, size_t(length));
}

std::string prayerDate(const CivilDateTime& date)
{
    return prayerDate(date.date());
}

std::string prayerDate(const ZonedDateTime& date)
{
    return prayerDate(date.civil().date());
}

bool isPrayerDay(std::string_view text)
{
    // The exact length is tested first, which keeps the fixed positions read below inside the
    // text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int fields[3] = {0, 0, 0};
    const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int f = 0; f < 3; ++f) {
        for (size_t i = spans[f].first; i < spans[f].first + spans[f].second; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            fields[f] = fields[f] * 10 + (text[i] - '0');
        }
    }
    // Digits alone are not enough: 2024-02-29 passes, but 2025-02-29 and a month of 00 fail here.
    return year_month_day(year(fields[0]), month(unsigned(fields[1])), day(unsigned(fields[2])))
        .ok();
}

PrayerWindow::PrayerWindow(Instant start, Instant end)
    : m_start(start)
    , m_end(end)
{
    // An equal end is refused too, so the start itself always falls within the window.
    if (!(end > start))
        throw ArgumentError("A prayer window must end after it starts");
}

std::string PrayerWindow::classify(Instant instant) const
{
    // The two comparisons make the window half-open: an instant equal to the start is
    // "within_window", one equal to the end is "after_window".
    if (instant < m_start)
        return "early";
    if (instant < m_end)
        return "within_window";
    return "after_window";
}

std::string PrayerWindow::completionState(std::string_view state, Instant instant) const
{
    // Uses the same boundary as classify(), so a completion exactly at the end already counts as
    // late. One before the start is left as it is.
    if (state == "completed" && instant >= m_end)
        return "qada_completed";
    return std::string(state);
}

std::optional<PrayerWindow> prayerWindowForProfile(
    const Json& profile, year_month_day day, std::string_view prayer, const Json& methods)
{
    const auto end = windowEnd(prayer);
    if (!end)
        return std::nullopt;
    const auto& [endName, nextDay] = *end;
    try {
        const auto today = prayerForProfile(profile, day, methods);
        if (!today)
            return std::nullopt;
        std::optional<PrayerDay> following;
        if (nextDay) {
            // Only Isha needs a second day. Going through sys_days carries over month and year
            // ends, so 31 January leads to 1 February.
            following = prayerForProfile(profile, year_month_day(sys_days(day) + days(1)), methods);
            if (!following)
                return std::nullopt;
        }
        // Each end is the computed instant itself: an Isha or a Fajr that the clock shows past
        // midnight keeps its own date, and a time in an hour the clock shows twice its own
        // occurrence.
        const auto startInstant = today->at(prayer);
        const auto endInstant = (nextDay ? *following : *today).at(endName);
        // Tested here so that times out of order give none before the constructor could throw.
        if (!startInstant || !endInstant || !(*endInstant > *startInstant))
            return std::nullopt;
        return PrayerWindow(*startInstant, *endInstant);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json salahRecordRows(const Json& value, std::string_view day)
{
    if (!value.is_array())
        invalidResponse();
    Json rows = Json::array();
    for (const auto& item : value) {
        // The object test comes first, so fields are looked up only in objects.
        if (!item.is_object() || !isPrayerKey(valueAt(item, "prayer"))
            || !valueAt(item, "state").is_string())
            invalidResponse();
        const Json& date = valueAt(item, "prayer_date");
        // A null date is accepted. A string must equal the requested day, so one row for
        // 2025-03-08 in the list for 2025-03-09 rejects the whole list.
        if (!date.is_null() && (!date.is_string() || date.get_ref<const std::string&>() != day))
            invalidResponse();
        rows.push_back(item);
    }
    return rows;
}

Json salahExemptionRows(const Json& value)
{
    if (!value.is_array())
        invalidResponse();
    Json rows = Json::array();
    for (const auto& item : value) {
        if (!item.is_object() || !valueAt(item, "covers_salah").is_boolean())
            invalidResponse();
        const Json& start = valueAt(item, "start_date");
        if (!start.is_string() || !isPrayerDay(start.get_ref<const std::string&>()))
            invalidResponse();
        const Json& end = valueAt(item, "end_date");
        // A null end is an open period. Otherwise both texts have passed isPrayerDay(), so
        // comparing them as text compares dates; an end equal to the start is a one-day period.
        if (!end.is_null()
            && (!end.is_string() || !isPrayerDay(end.get_ref<const std::string&>())
                || end.get_ref<const std::string&>() < start.get_ref<const std::string&>()))
            invalidResponse();
        rows.push_back(item);
    }
    return rows;
}

bool salahExemptOn(const Json& rows, std::string_view day)
{
    if (!rows.is_array())
        return false;
    for (const auto& row : rows) {
        if (valueAt(row, "covers_salah") != true)
            continue;
        const Json& start = valueAt(row, "start_date");
        const Json& end = valueAt(row, "end_date");
        // The types are tested again because get_ref would throw on rows that had not been through
        // salahExemptionRows().
        if (!start.is_string() || start.get_ref<const std::string&>() > day)
            continue;
        // A period from 2025-03-01 to 2025-03-05 covers 2025-03-05 but not 2025-03-06; with a null
        // end it covers every day from its start.
        if (end.is_null() || (end.is_string() && end.get_ref<const std::string&>() >= day))
            return true;
    }
    return false;
}
