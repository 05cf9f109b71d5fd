/*
 * Works out calendar periods around an anchor day and counts prayers over them from per-day rows.
 * The starts and the ranges share weekStart, so weeks begin on Sunday in both, and the labels
 * compare those same starts to tell today's period from another one. salahProgressWindow walks a
 * range day by day, skips exempt days and refuses impossible counts with FormatError. Days are
 * matched through prayerDate's text, so the rows and exemptions must use the same form.
 */
#include "core/salah_progress.h"

#include "core/errors.h"
#include "core/prayer_timing.h"
#include "core/salah_record_display.h"

#include <map>

using namespace std::chrono;

namespace {

year_month_day plusDays(year_month_day date, int count)
{
    // Going through sys_days carries over month and year ends, which adding to the day field would
    // not.
    return year_month_day(sys_days(date) + days(count));
}

// A Wednesday has encoding 3 and goes back three days; a Sunday has 0 and stays.
year_month_day weekStart(year_month_day date)
{
    // c_encoding counts from Sunday 0, which is the ISO weekday taken mod 7.
    return plusDays(date, -int(weekday(sys_days(date)).c_encoding()));
}

year_month_day earlier(year_month_day a, year_month_day b)
{
    return b < a ? b : a;
}

// Whether one of the not-required periods covers the prayer day, reading the dates' text forms
// as the service's own list gives them.
bool coveredByExemption(const Json& exemptions, const std::string& key)
{
    if (!exemptions.is_array())
        return false;
    for (const auto& row : exemptions) {
        if (valueAt(row, "covers_salah") != true)
            continue;
        // Both ends of a period are included, and the comparison is of text, so it relies on forms
        // that sort in date order.
        if (textOf(valueAt(row, "start_date")) > key)
            continue;
        const Json& end = valueAt(row, "end_date");
        if (end.is_null() || !(textOf(end) < key))
            return true;
    }
    return false;
}

[[noreturn]] void inconsistent()
{
    throw FormatError("Inconsistent prayer counts");
}

// A count of the activity row: its default when absent or null, else an integer.
long long countAt(const Json& row, std::string_view key, long long fallback)
{
    const Json& value = valueAt(row, key);
    if (value.is_null())
        return fallback;
    const auto count = integerOf(value);
    if (!count)
        inconsistent();
    return *count;
}

} // namespace

SalahPeriodMap<year_month_day> salahProgressStarts(year_month_day anchor)
{
    return {
        {"Today", anchor},
        {"This Week", weekStart(anchor)},
        {"This Month", anchor.year() / anchor.month() / 1},
        {"This Year", anchor.year() / January / 1},
    };
}

std::optional<SalahPeriodMap<SalahProgressRange>> salahProgressPeriods(
    year_month_day anchor, year_month_day today)
{
    if (anchor > today)
        return std::nullopt;
    const year_month_day week = weekStart(anchor);
    const year_month_day month = anchor.year() / anchor.month() / 1;
    const year_month_day lastOfMonth{anchor.year() / anchor.month() / last};
    // With the anchor on today, a Tuesday, the week ends that Tuesday; a past week ends on its
    // Saturday.
    return SalahPeriodMap<SalahProgressRange>{
        {"Today", {anchor, anchor}},
        {"This Week", {week, earlier(plusDays(week, 6), today)}},
        {"This Month", {month, earlier(lastOfMonth, today)}},
        {"This Year", {anchor.year() / January / 1, earlier(anchor.year() / December / 31, today)}},
    };
}

Json salahProgressWindow(
    year_month_day start, year_month_day end, const Json& rows, const Json& exemptions)
{
    const int dayCount = int((sys_days(end) - sys_days(start)).count());
    if (dayCount < 0 || dayCount > 400)
        throw FormatError("Unsupported progress range");

    std::map<std::string, const Json*, std::less<>> byDay;
    if (rows.is_array()) {
        // The map points into rows instead of copying, and a later row for the same day replaces
        // an earlier one.
        for (const auto& row : rows)
            byDay[textOf(valueAt(row, "day"))] = &row;
    }

    long long completed = 0;
    long long applicable = 0;
    for (int offset = 0; offset <= dayCount; ++offset) {
        const std::string key = prayerDate(plusDays(start, offset));
        // Exempt days are left out before their row is read, so its counts are neither added nor
        // checked.
        if (coveredByExemption(exemptions, key))
            continue;
        const auto found = byDay.find(key);
        static const Json noRow = Json::object();
        const Json& row = found == byDay.end() ? noRow : *found->second;
        // A day without a row counts as five prayers due and none done, which lowers the
        // percentage.
        const long long tracked = countAt(row, "salah_tracked", 5);
        const long long done = countAt(row, "salah_completed", 0);
        if (tracked < 0 || tracked > 5 || done < 0 || done > tracked)
            inconsistent();
        completed += done;
        applicable += tracked;
    }

    Json result = Json::object();
    result["start"] = prayerDate(start);
    result["end"] = prayerDate(end);
    result["completed"] = completed;
    // These two totals also give the percentage: 1 of 8 is 12.5, and (200 + 8) / 16 gives 13; with
    // no applicable prayers it is null.
    result["applicable"] = applicable;
    // Counts are never negative, so rounding half up is rounding half away from zero.
    result["percent"]
        = applicable == 0 ? Json(nullptr) : Json((200 * completed + applicable) / (2 * applicable));
    return result;
}

std::string salahProgressLabel(std::string_view period, year_month_day anchor, year_month_day today)
{
    if (period == "Today")
        return salahDayLabel(anchor, today);
    if (period == "Lifetime")
        return "Lifetime";
    const auto firstDay = [period](year_month_day date) -> std::optional<year_month_day> {
        for (const auto& [name, start] : salahProgressStarts(date)) {
            if (name == period)
                return start;
        }
        return std::nullopt;
    };
    std::string label(period);
    // Two dates lie in the same period when it starts on the same day for both; an unknown name
    // gives no start for either, so its label stays unchanged.
    if (firstDay(anchor) != firstDay(today)) {
        // "This Week" becomes "Selected Week".
        if (const auto at = label.find("This"); at != std::string::npos)
            label.replace(at, 4, "Selected");
    }
    return label;
}

bool prayerPlanVisible(const Json& plan, year_month_day date)
{
    const std::string day = prayerDate(date);
    std::string lastDay;
    if (valueAt(plan, "recurrence") == "once") {
        lastDay = textOf(valueAt(plan, "start_date"));
    } else {
        const Json& end = valueAt(plan, "end_date");
        if (end.is_null())
            return true;
        lastDay = textOf(end);
    }
    return !(lastDay < day);
}
