#pragma once
// The prayer-time lock: the user's settings (how many minutes browsing closes after each of the
// day's five prayers, and what happens then) and the pure computation of the day's lock windows.

#include "core/instant.h"
#include "core/json.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a window does beyond closing browsing through the filter.
enum class LockMode {
    browsing, // the filter alone; no cover
    overlay, // the application window becomes a full-screen cover
    windowsLock, // the cover, and the workstation is locked
};

std::string_view nameOf(LockMode mode);
std::optional<LockMode> parseLockMode(std::string_view name);

// Lock minutes by prayer key, in their own order.
using PrayerMinutes = std::vector<std::pair<std::string, int>>;

// The day's prayer instants by prayer key; a prayer without a time that day is absent.
using PrayerInstants = std::map<std::string, Instant, std::less<>>;

// The lengths, in minutes, that a prayer lock may have.
inline constexpr int allowedLockMinutes[] = {0, 5, 10, 15, 20, 30, 45, 60};

class PrayerLockSettings
{
public:
    // What a copy replaces; fields left empty keep their value. The two clear flags win over a
    // given adhan or pause.
    struct Changes
    {
        std::optional<bool> enabled = std::nullopt;
        std::optional<PrayerMinutes> minutes = std::nullopt;
        std::optional<int> jumuahMinutes = std::nullopt;
        std::optional<LockMode> mode = std::nullopt;
        std::optional<std::string> adhan = std::nullopt;
        std::optional<Instant> pausedUntil = std::nullopt;
        bool clearAdhan = false;
        bool clearPause = false;
    };

    // The default settings: off, the default minutes, 45 minutes on Jumu'ah, the cover and the
    // first built-in adhan.
    PrayerLockSettings();

    // Never fails: anything unreadable falls back to its default.
    static PrayerLockSettings fromJson(const Json& value);
    Json toJson() const;

    PrayerLockSettings copyWith(const Changes& changes) const;

    bool enabled() const { return m_enabled; }
    const PrayerMinutes& minutes() const { return m_minutes; }
    int jumuahMinutes() const { return m_jumuahMinutes; }
    LockMode mode() const { return m_mode; }
    const std::optional<std::string>& adhan() const { return m_adhan; }
    const std::optional<Instant>& pausedUntil() const { return m_pausedUntil; }

    // The lock length of a prayer; on Jumu'ah the Friday minutes replace Dhuhr's.
    int minutesFor(std::string_view prayer, bool isJumuah) const;

    bool operator==(const PrayerLockSettings&) const = default;

private:
    bool m_enabled = false;
    PrayerMinutes m_minutes;
    int m_jumuahMinutes = 45;
    LockMode m_mode = LockMode::overlay;
    std::optional<std::string> m_adhan;
    std::optional<Instant> m_pausedUntil;
};

// One span of time during which browsing is closed.
class PrayerLockWindow
{
public:
    PrayerLockWindow(std::string prayer, Instant start, Instant end, bool isJumuah = false);

    // A prayer key, or "rehearsal" for the two-minute trial.
    const std::string& prayer() const { return m_prayer; }
    Instant start() const { return m_start; }
    Instant end() const { return m_end; }
    bool isJumuah() const { return m_isJumuah; }

    std::chrono::microseconds length() const { return m_end - m_start; }
    std::chrono::microseconds remaining(Instant now) const;
    // The elapsed share, 0.0 to 1.0.
    double progress(Instant now) const;

    // The Jumu'ah flag takes no part: a window is its prayer and its span.
    bool operator==(const PrayerLockWindow& other) const;
    std::size_t hash() const;

private:
    std::string m_prayer;
    Instant m_start;
    Instant m_end;
    bool m_isJumuah;
};

template <> struct std::hash<PrayerLockWindow>
{
    std::size_t operator()(const PrayerLockWindow& window) const { return window.hash(); }
};

// The day's windows in order of start; none while the lock is off.
std::vector<PrayerLockWindow> lockWindows(
    const PrayerLockSettings& settings, const PrayerInstants& prayerTimes, bool isFriday);
// The window that holds at now, unless the lock is paused.
std::optional<PrayerLockWindow> activeWindow(const PrayerLockSettings& settings,
    const PrayerInstants& prayerTimes, Instant now, bool isFriday);
// The first window that starts after now; a pause does not hide it.
std::optional<PrayerLockWindow> nextWindow(const PrayerLockSettings& settings,
    const PrayerInstants& prayerTimes, Instant now, bool isFriday);
