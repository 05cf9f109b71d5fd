/*
 * Writes a reminder's route as a colon-separated payload and reads such a payload back. Reading
 * splits the text, checks the number of parts before indexing them, then checks the prefix,
 * version, route id, day and prayer key; the first mismatch gives no route. Whether the route id
 * belongs to the current account is not decided here, so a caller has to compare it.
 */
#include "core/prayer_alarm_route.h"

#include "core/prayer_timing.h"

#include <vector>

using namespace std::chrono;

namespace {

constexpr std::string_view payloadPrefix = "tq.salah";
constexpr std::string_view payloadVersion = "v2";

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLowerAscii(char c)
{
    return c >= 'a' && c <= 'z';
}

// ^[a-z][a-z0-9_]{0,31}$: any well-formed key; the five prayers are not enforced here.
bool isPrayerKeyText(std::string_view text)
{
    if (text.empty() || text.size() > 32 || !isLowerAscii(text[0]))
        return false;
    for (const char c : text.substr(1)) {
        if (!isLowerAscii(c) && !isAsciiDigit(c) && c != '_')
            return false;
    }
    return true;
}

std::optional<year_month_day> dayOf(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // The digits are checked before number() reads them, so subtracting '0' cannot meet another
    // character.
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
    }
    const auto number = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const year_month_day day{year(number(0, 4)), month(unsigned(number(5, 2))),
        std::chrono::day(unsigned(number(8, 2)))};
    // A lenient reader would roll 2025-02-30 over into March; writing the day back catches it.
    if (!day.ok() || day.year() < year(1900) || prayerDate(day) != text)
        return std::nullopt;
    return day;
}

// Empty parts are kept: "a::b" gives "a", "" and "b", and an empty text gives one empty part. The
// views point into the given text, which must outlive them.
std::vector<std::string_view> splitAtColons(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (true) {
        const size_t colon = text.find(':', from);
        // For the last part the count is npos, which takes the rest of the text.
        parts.push_back(text.substr(from, colon == std::string_view::npos ? colon : colon - from));
        if (colon == std::string_view::npos)
            return parts;
        from = colon + 1;
    }
}

} // namespace

bool isRouteId(std::string_view text)
{
    if (text.size() != 22)
        return false;
    for (const char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || isLowerAscii(c);
        if (!letter && !isAsciiDigit(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}

// The fields go in unchecked. parse() reads the text back when they are well formed and wake is
// set for "fajr" alone.
std::string PrayerAlarmRoute::payload() const
{
    std::string text;
    text.append(payloadPrefix).append(":").append(payloadVersion).append(":");
    text.append(routeId).append(":").append(prayerDate(day)).append(":").append(prayer);
    if (wake)
        text.append(":wake");
    return text;
}

std::optional<PrayerAlarmRoute> PrayerAlarmRoute::parse(std::optional<std::string_view> payload)
{
    if (!payload)
        return std::nullopt;
    const std::vector<std::string_view> parts = splitAtColons(*payload);
    if (parts.size() != 5 && parts.size() != 6)
        return std::nullopt;
    // A wake-up route exists only for Fajr.
    const bool wake = parts.size() == 6;
    // Six parts pass only when they end in "fajr:wake"; a sixth part with any other word or prayer
    // is refused.
    if (wake && (parts[5] != "wake" || parts[4] != "fajr"))
        return std::nullopt;
    if (parts[0] != payloadPrefix || parts[1] != payloadVersion || !isRouteId(parts[2]))
        return std::nullopt;
    const std::optional<year_month_day> day = dayOf(parts[3]);
    if (!day || !isPrayerKeyText(parts[4]))
        return std::nullopt;
    return PrayerAlarmRoute{std::string(parts[2]), std::string(parts[4]), wake, *day};
}
