/*
 * Turns prayer-lock settings and one day's prayer instants into the spans during which browsing is
 * closed. Settings are read from JSON over a set of defaults, so unreadable lengths end up with
 * usable values, and they change only by copying. The window list is computed afresh on each call
 * from the arguments alone, and both the active and the next window are picked from it, so they
 * follow the same sorting and clipping.
 */
#include "core/protection/prayer_lock.h"

#include <algorithm>
#include <array>
#include <functional>

using namespace std::chrono;

namespace {

// The order matters twice: defaultMinutes is matched to these keys by position, and prayers that
// share an instant keep this order in lockWindows.
constexpr std::array<std::string_view, 5> prayerKeys{"fajr", "dhuhr", "asr", "maghrib", "isha"};
constexpr std::array<int, 5> defaultMinutes{10, 15, 15, 10, 15};
constexpr int defaultJumuahMinutes = 45;
constexpr std::string_view defaultAdhan = "owner_adhan_1";

// Entries must stand in the order of the LockMode enumerators, because nameOf indexes this table
// by the enumerator's value.
constexpr std::array<std::pair<LockMode, std::string_view>, 3> modeNames{{
    {LockMode::browsing, "browsing"},
    {LockMode::overlay, "overlay"},
    {LockMode::windowsLock, "windowsLock"},
}};

PrayerMinutes defaultPrayerMinutes()
{
    PrayerMinutes minutes;
    for (size_t i = 0; i < prayerKeys.size(); ++i)
        minutes.emplace_back(std::string(prayerKeys[i]), defaultMinutes[i]);
    return minutes;
}

// An integer that is one of the allowed lock lengths.
std::optional<int> allowedMinutes(const Json& value)
{
    const auto minutes = integerOf(value);
    if (!minutes)
        return std::nullopt;
    for (const int allowed : allowedLockMinutes) {
        if (*minutes == allowed)
            return allowed;
    }
    return std::nullopt;
}

} // namespace

std::string_view nameOf(LockMode mode)
{
    return modeNames[size_t(mode)].second;
}

std::optional<LockMode> parseLockMode(std::string_view name)
{
    for (const auto& [mode, modeName] : modeNames) {
        if (modeName == name)
            return mode;
    }
    return std::nullopt;
}

PrayerLockSettings::PrayerLockSettings()
    : m_minutes(defaultPrayerMinutes())
    , m_adhan(std::string(defaultAdhan))
{ }

PrayerLockSettings PrayerLockSettings::fromJson(const Json& value)
{
    // Starts from the defaults, so a value that is not an object returns them whole, adhan
    // included.
    PrayerLockSettings settings;
    if (!value.is_object())
        return settings;
    settings.m_enabled = boolAt(value, "enabled").value_or(false);

    const auto minutesIt = value.find("minutes");
    if (minutesIt != value.end() && minutesIt->is_object()) {
        // Walks the default keys and not the stored ones, so unknown prayers in the document are
        // ignored and the order stays fixed. A length outside the allowed list keeps the default:
        // 12 for fajr leaves 10.
        for (auto& [prayer, minutes] : settings.m_minutes) {
            const auto it = minutesIt->find(prayer);
            if (it != minutesIt->end())
                minutes = allowedMinutes(*it).value_or(minutes);
        }
    }
    if (const auto it = value.find("jumuah_minutes"); it != value.end())
        settings.m_jumuahMinutes = allowedMinutes(*it).value_or(defaultJumuahMinutes);
    settings.m_mode
        = parseLockMode(stringAt(value, "mode").value_or("")).value_or(LockMode::overlay);
    // A stored object without an adhan is silent; only the default settings play one.
    settings.m_adhan = stringAt(value, "adhan");
    if (const auto it = value.find("paused_until"); it != value.end())
        settings.m_pausedUntil = parseInstant(textOf(*it));
    return settings;
}

Json PrayerLockSettings::toJson() const
{
    Json minutes = Json::object();
    for (const auto& [prayer, count] : m_minutes)
        minutes[prayer] = count;
    Json json = Json::object();
    json["enabled"] = m_enabled;
    json["minutes"] = std::move(minutes);
    json["jumuah_minutes"] = m_jumuahMinutes;
    json["mode"] = std::string(nameOf(m_mode));
    json["adhan"] = m_adhan ? Json(*m_adhan) : Json(nullptr);
    json["paused_until"] = m_pausedUntil ? Json(formatInstant(*m_pausedUntil)) : Json(nullptr);
    return json;
}

PrayerLockSettings PrayerLockSettings::copyWith(const Changes& changes) const
{
    PrayerLockSettings copy = *this;
    if (changes.enabled)
        copy.m_enabled = *changes.enabled;
    // The list is replaced whole, not merged: a prayer missing from the new one gets 0 from
    // minutesFor and so no window.
    if (changes.minutes)
        copy.m_minutes = *changes.minutes;
    if (changes.jumuahMinutes)
        copy.m_jumuahMinutes = *changes.jumuahMinutes;
    if (changes.mode)
        copy.m_mode = *changes.mode;
    if (changes.adhan)
        copy.m_adhan = changes.adhan;
    if (changes.pausedUntil)
        copy.m_pausedUntil = changes.pausedUntil;
    // An empty field already means "keep", so removing a value needs a flag of its own, applied
    // last.
    if (changes.clearAdhan)
        copy.m_adhan.reset();
    if (changes.clearPause)
        copy.m_pausedUntil.reset();
    return copy;
}

int PrayerLockSettings::minutesFor(std::string_view prayer, bool isJumuah) const
{
    if (isJumuah && prayer == "dhuhr")
        return m_jumuahMinutes;
    for (const auto& [key, minutes] : m_minutes) {
        if (key == prayer)
            return minutes;
    }
    // An unknown prayer has length 0, which lockWindows treats as no lock.
    return 0;
}

PrayerLockWindow::PrayerLockWindow(std::string prayer, Instant start, Instant end, bool isJumuah)
    : m_prayer(std::move(prayer))
    , m_start(start)
    , m_end(end)
    , m_isJumuah(isJumuah)
{ }

// Zero from the end onwards; before the start the result is longer than the window itself.
microseconds PrayerLockWindow::remaining(Instant now) const
{
    return now < m_end ? m_end - now : microseconds(0);
}

double PrayerLockWindow::progress(Instant now) const
{
    const auto total = duration_cast<milliseconds>(m_end - m_start).count();
    // Guards the division: an empty span, or one under a millisecond, counts as finished.
    // Otherwise 150 seconds into a ten-minute window gives 150000 / 600000 = 0.25.
    if (total <= 0)
        return 1.0;
    const auto elapsed = duration_cast<milliseconds>(now - m_start).count();
    return std::clamp(double(elapsed) / double(total), 0.0, 1.0);
}

// ProtectionController::tick compares windows with this, so the same prayer with a new end counts
// as a change.
bool PrayerLockWindow::operator==(const PrayerLockWindow& other) const
{
    return m_prayer == other.m_prayer && m_start == other.m_start && m_end == other.m_end;
}

// Leaves out the Jumu'ah flag as operator== does, since equal windows must have equal hashes.
std::size_t PrayerLockWindow::hash() const
{
    std::size_t seed = std::hash<std::string>()(m_prayer);
    for (const auto part : {m_start.time_since_epoch().count(), m_end.time_since_epoch().count()})
        seed ^= std::hash<std::int64_t>()(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

std::vector<PrayerLockWindow> lockWindows(
    const PrayerLockSettings& settings, const PrayerInstants& prayerTimes, bool isFriday)
{
    std::vector<PrayerLockWindow> windows;
    if (!settings.enabled())
        return windows;
    std::vector<std::pair<std::string_view, Instant>> times;
    for (const auto prayer : prayerKeys) {
        if (const auto it = prayerTimes.find(prayer); it != prayerTimes.end())
            times.emplace_back(prayer, it->second);
    }
    // The clipping below looks only at the following entry, so the times must be in order.
    std::stable_sort(times.begin(), times.end(),
        [](const auto& left, const auto& right) { return left.second < right.second; });

    for (size_t i = 0; i < times.size(); ++i) {
        const auto [prayer, start] = times[i];
        const bool jumuah = isFriday && prayer == "dhuhr";
        const int minutesLong = settings.minutesFor(prayer, jumuah);
        if (minutesLong <= 0)
            continue;
        // With a start at 18:00, 60 minutes and the next prayer at 18:45, the window ends at
        // 18:45.
        Instant end = start + minutes(minutesLong);
        // A window never runs into the next prayer, whether or not that one locks.
        if (i + 1 < times.size() && times[i + 1].second < end)
            end = times[i + 1].second;
        windows.emplace_back(std::string(prayer), start, end, jumuah);
    }
    return windows;
}

std::optional<PrayerLockWindow> activeWindow(const PrayerLockSettings& settings,
    const PrayerInstants& prayerTimes, Instant now, bool isFriday)
{
    // The pause is over at its very instant, when now equals pausedUntil.
    if (settings.pausedUntil() && now < *settings.pausedUntil())
        return std::nullopt;
    for (auto& window : lockWindows(settings, prayerTimes, isFriday)) {
        // The end is exclusive, so where one window is cut at the next prayer's start the two
        // never hold together.
        if (window.start() <= now && now < window.end())
            return std::move(window);
    }
    return std::nullopt;
}

std::optional<PrayerLockWindow> nextWindow(const PrayerLockSettings& settings,
    const PrayerInstants& prayerTimes, Instant now, bool isFriday)
{
    for (auto& window : lockWindows(settings, prayerTimes, isFriday)) {
        // The windows come sorted by start, so the first match is the nearest. After the day's
        // last start there is none, as only this day's times are known here.
        if (window.start() > now)
            return std::move(window);
    }
    return std::nullopt;
}
