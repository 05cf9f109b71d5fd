#include "core/prayer_alarm_plan.h"

#include "core/errors.h"
#include "core/zone_db.h"

#include <algorithm>
#include <vector>

using namespace std::chrono;

namespace {

bool digitsAt(std::string_view text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

bool isDayText(std::string_view text)
{
    return text.size() == 10 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2)
        && text[7] == '-' && digitsAt(text, 8, 2);
}

bool isClockText(std::string_view text)
{
    return text.size() == 5 && digitsAt(text, 0, 2) && text[2] == ':' && digitsAt(text, 3, 2);
}

} // namespace

std::optional<PrayerDay> prayerForProfile(
    const Json& profile, year_month_day date, const Json& methods)
{
    const auto times = ProfilePrayerTimes::read(profile, methods);
    if (!times)
        return std::nullopt;
    return times->day(date);
}

std::optional<ProfilePrayerTimes> ProfilePrayerTimes::read(const Json& profile, const Json& methods)
{
    const auto latitude = numberAt(profile, "latitude");
    const auto longitude = numberAt(profile, "longitude");
    if (!latitude || !longitude)
        return std::nullopt;

    const auto methodId = stringAt(profile, "calculation_method");
    static const Json none;
    const Json& entry = methodId ? valueAt(methods, *methodId) : none;
    if (!entry.is_object() || entry.empty())
        throw ApiFailure("unknown_calculation_method", 422);
    // The custom angles go into a private copy: the shared table must never change.
    std::optional<Json> custom;
    if (*methodId == "custom") {
        custom = entry;
        for (const auto& [profileKey, parameter] : {std::pair{"custom_fajr_angle", "fajrAngle"},
                 std::pair{"custom_isha_angle", "ishaAngle"},
                 std::pair{"custom_isha_interval_minutes", "ishaIntervalMinutes"}}) {
            const Json& value = valueAt(profile, profileKey);
            if (!value.is_null())
                (*custom)[parameter] = value;
        }
    }
    const Json& method = custom ? *custom : entry;

    Zone zone = ZoneDb::zone(textOf(valueAt(profile, "timezone")));

    std::optional<std::string> asrMethod;
    if (const Json& value = valueAt(profile, "asr_method"); !value.is_null()) {
        if (!value.is_string())
            throw FormatError("The prayer profile's asr_method is not text");
        asrMethod = value.get<std::string>();
    }
    const Json& ruleValue = valueAt(profile, "high_latitude_rule");
    const std::string rule = ruleValue.is_null() ? std::string("none") : textOf(ruleValue);
    double elevation = 0;
    if (const Json& value = valueAt(profile, "elevation_m"); !value.is_null()) {
        if (!value.is_number())
            throw FormatError("The prayer profile's elevation_m is not a number");
        elevation = value.get<double>();
    }
    const Json& offsets = valueAt(profile, "offsets");
    static const Json noOffsets = Json::object();

    return ProfilePrayerTimes(
        PrayerComputation(asrMethod, method, offsets.is_object() ? offsets : noOffsets, rule,
            elevation, *latitude, *longitude),
        std::move(zone));
}

ProfilePrayerTimes::ProfilePrayerTimes(PrayerComputation computation, Zone zone)
    : m_computation(std::move(computation))
    , m_zone(std::move(zone))
{ }

PrayerDay ProfilePrayerTimes::day(year_month_day date) const
{
    // The offset in force at noon serves the whole day, in whole minutes.
    const long long offsetMinutes
        = m_zone.offsetAtLocal(CivilDateTime(date, hours(12))).count() / 60;
    return m_computation.day(date, double(offsetMinutes) / 60);
}

std::optional<Instant> alarmLocalInstant(
    std::string_view day, std::string_view clock, std::string_view zoneName)
{
    if (!isDayText(day) || !isClockText(clock))
        return std::nullopt;
    std::string text;
    text.reserve(24);
    text.append(day).append("T").append(clock).append(":00Z");
    // The reader refuses hour 24, minute 60 and days a month lacks rather than rolling them over.
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    const CivilDateTime wanted = parsed->civil;
    const auto zone = ZoneDb::find(zoneName);
    if (!zone)
        return std::nullopt;

    const Instant asUtc(wanted.time().time_since_epoch());
    std::vector<seconds> offsets;
    for (const Instant probe : {asUtc - hours(36), asUtc, asUtc + hours(36)}) {
        const seconds offset = zone->offsetAt(probe);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    std::optional<Instant> earliest;
    for (const seconds offset : offsets) {
        const Instant candidate = asUtc - offset;
        const CivilDateTime shown = zone->toCivil(candidate);
        if (shown.date() != wanted.date() || shown.hour() != wanted.hour()
            || shown.minute() != wanted.minute())
            continue;
        if (!earliest || candidate < *earliest)
            earliest = candidate;
    }
    return earliest;
}

bool alarmPlanApplies(const Json& plan, std::string_view day)
{
    const std::string start = textOf(valueAt(plan, "start_date"));
    if (start > day)
        return false;
    const Json& end = valueAt(plan, "end_date");
    if (!end.is_null() && textOf(end) < day)
        return false;
    if (valueAt(plan, "recurrence") == "daily")
        return true;
    return start == day;
}
