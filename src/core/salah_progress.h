#pragma once
// The periods over which Salah progress is shown (the shown day, and the week, month and year
// around it), the counts of a period from the service's per-day activity, the periods' labels,
// and whether a saved prayer plan still belongs in the list of a date.

#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SalahProgressRange
{
    std::chrono::year_month_day start;
    std::chrono::year_month_day end;

    bool operator==(const SalahProgressRange&) const = default;
};

// Period names with a value each, in the order "Today", "This Week", "This Month", "This Year".
template <typename T> using SalahPeriodMap = std::vector<std::pair<std::string, T>>;

// The first day of each period that contains the anchor; weeks start on Sunday.
SalahPeriodMap<std::chrono::year_month_day> salahProgressStarts(std::chrono::year_month_day anchor);

// Each period around the anchor, cut off at today; none when the anchor is after today.
std::optional<SalahPeriodMap<SalahProgressRange>> salahProgressPeriods(
    std::chrono::year_month_day anchor, std::chrono::year_month_day today);

// {"start", "end", "completed", "applicable", "percent"} over the days from start to end, both
// included, leaving out days that a not-required period covers. Throws FormatError
// "Unsupported progress range" for a range that runs backwards or spans more than 401 days, and
// "Inconsistent prayer counts" for an activity row whose counts are not possible.
Json salahProgressWindow(std::chrono::year_month_day start, std::chrono::year_month_day end,
    const Json& rows, const Json& exemptions);

// The label of a period, before translation: "Selected …" for a period other than today's.
std::string salahProgressLabel(
    std::string_view period, std::chrono::year_month_day anchor, std::chrono::year_month_day today);

// Whether a prayer plan has not yet ended on the date: a "once" plan ends on its start date, any
// other plan on its end date, and one without an end date never ends.
bool prayerPlanVisible(const Json& plan, std::chrono::year_month_day date);
