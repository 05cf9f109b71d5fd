/*
 * Derives a day's label and a record's tone from the values passed in, treating missing parts of a
 * record as empty.
 */
#include "core/salah_record_display.h"

using namespace std::chrono;

namespace {

// Gives an empty object for a missing key or a non-object, so that lookups can be chained; an
// empty object equals no status text.
const Json& member(const Json& map, const char* key)
{
    static const Json empty = Json::object();
    if (!map.is_object())
        return empty;
    const auto it = map.find(key);
    return it == map.end() ? empty : *it;
}

} // namespace

std::string salahDayLabel(year_month_day day, year_month_day today)
{
    if (day == today)
        return "Today";
    if (sys_days(day) == sys_days(today) - days(1))
        return "Yesterday";
    return "This day";
}

std::optional<std::string> salahCompletionTone(const Json& record)
{
    const Json& state = member(record, "state");
    if (state == "qada_completed")
        return "qada";
    if (state != "completed")
        return std::nullopt;
    const Json& details = member(record, "details");
    // Either source is enough to make a completed prayer late.
    if (member(member(details, "timing"), "status") == "after_window"
        || member(member(details, "app_label"), "status") == "late")
        return "late";
    return "completed";
}
