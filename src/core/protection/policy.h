#pragma once
// The protection state: the categories switched on, the sites the user blocked, the prayer-lock
// settings and the latest trusted moment seen. It is a value; every change answers a new state
// or a refusal, and every rule's lock is judged against the trusted clock.

#include "core/clock.h"
#include "core/instant.h"
#include "core/json.h"
#include "core/protection/decision.h"
#include "core/protection/domains.h"
#include "core/protection/duration_lock.h"
#include "core/protection/prayer_lock.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A daily time of day during which a rule acts, in minutes after local midnight. Equal bounds
// mean the whole day; a start after the end wraps past midnight.
class DailyWindow
{
public:
    DailyWindow(int start, int end);

    // None unless "start" and "end" are integers from 0 to 1439.
    static std::optional<DailyWindow> fromJson(const Json& value);
    Json toJson() const;

    int start() const { return m_start; }
    int end() const { return m_end; }
    bool covers(const CivilDateTime& localTime) const;

    bool operator==(const DailyWindow&) const = default;

private:
    int m_start;
    int m_end;
};

// One category or site: its lock and, when it acts only part of the day, its daily window.
struct Rule
{
    DurationLock lock;
    std::optional<DailyWindow> window;

    Json toJson() const;
    bool operator==(const Rule&) const = default;
};

// Rules by key in insertion order, which is part of the file and the order in which rules are
// tested: setting a present key keeps its place, a new key goes to the end, removal closes the
// gap. Keys are hashed like host names, so a host's parents can be looked up one by one.
class RuleMap
{
public:
    using Entry = std::pair<std::string, Rule>;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const Entry& operator[](std::size_t position) const { return m_entries[position]; }
    // HostIndex::hash of the key at a position.
    std::uint32_t hashAt(std::size_t position) const { return m_hashes[position]; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    const Rule* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // The position of a key whose HostIndex::hash is given.
    std::optional<std::size_t> indexOf(std::string_view key, std::uint32_t hash) const;
    // Starts loading where a hash lands, before a batch of look-ups in a long map.
    void prefetch(std::uint32_t hash) const { m_index.prefetch(hash); }

    void set(std::string key, Rule rule);
    void remove(std::string_view key);

    bool operator==(const RuleMap& other) const { return m_entries == other.m_entries; }

private:
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_hashes; // parallel to the entries
    HostIndex m_index;
};

// Why a change of the state was refused.
enum class Refusal {
    lockHolds, // a holding lock forbids the change
    managedNeedsDuration, // a managed category cannot be switched on with `open`
    notAHost, // the site text is not a host name
    unknownCategory, // no category of the active catalogue has that key
    shorter, // the lock would end earlier, or a holding lock would become `open`
};

class Change;

class ProtectionState
{
public:
    // What a copy replaces; fields left empty keep their value.
    struct Changes
    {
        std::optional<RuleMap> categories = std::nullopt;
        std::optional<RuleMap> sites = std::nullopt;
        std::optional<PrayerLockSettings> prayer = std::nullopt;
        std::optional<Instant> latestTrusted = std::nullopt;
    };

    // The default state: nothing blocked, the default prayer-lock settings, no trusted moment.
    ProtectionState() = default;

    // Never fails: a document of another shape or version gives the default state, and a rule
    // that does not read is left out.
    static ProtectionState fromJson(const Json& value);
    // The content of "protection-v1.json".
    Json toJson() const;

    ProtectionState copyWith(const Changes& changes) const;

    const RuleMap& categories() const { return m_categories; }
    const RuleMap& sites() const { return m_sites; }
    const PrayerLockSettings& prayer() const { return m_prayer; }
    const std::optional<Instant>& latestTrusted() const { return m_latestTrusted; }

    // The state with its latest trusted moment moved forward to now.
    ProtectionState observed(Instant now) const;

    // Mutations, each given the trusted present moment.
    Change addSite(std::string_view text, LockDuration duration, Instant now) const;
    Change removeSite(std::string_view host, Instant now) const;
    Change enableCategory(std::string_view key, LockDuration duration, Instant now) const;
    Change disableCategory(std::string_view key, Instant now) const;
    // Given the prayer-lock window active at this moment, if any: while it runs the lock can be
    // neither switched off nor shortened for that window's prayer.
    Change updatePrayer(
        const PrayerLockSettings& settings, const std::optional<PrayerLockWindow>& window) const;

    // This state with every lock of the other that holds at now and ends later than its own.
    ProtectionState withLocksFrom(const ProtectionState& other, Instant now) const;
    // Base, with each rule of other whose binding lock holds at now and that base has no holding
    // lock outlasting.
    static RuleMap keep(const RuleMap& base, const RuleMap& other, Instant now);

    // The decision for one host name, given the prayer-lock window active now (if any) and the
    // device's local time, against which daily windows are judged. A name that is not in normal
    // form, as a program may ask for "x!.example.com" or "*.example.com", is blocked while a
    // prayer-lock window is active or when its nearest parent in normal form is blocked.
    Decision decide(std::string_view host, const std::optional<PrayerLockWindow>& window,
        const CivilDateTime& localNow) const;
    // Some category switched on is a managed one.
    bool anyManaged() const;
    // Some category switched on forces safe search.
    bool safeSearch() const;

    bool operator==(const ProtectionState&) const = default;

private:
    // The decision for a name in normal form.
    Decision decideHost(const HostSuffixes& host, const std::optional<PrayerLockWindow>& window,
        const CivilDateTime& localNow) const;
    // The decision for a queried name that is not in normal form as it stands.
    Decision decideOddName(std::string_view name, const std::optional<PrayerLockWindow>& window,
        const CivilDateTime& localNow) const;

    RuleMap m_categories;
    RuleMap m_sites;
    PrayerLockSettings m_prayer;
    std::optional<Instant> m_latestTrusted;
};

// What a mutation answers: the new state, or the refusal.
class Change
{
public:
    Change(ProtectionState state);
    Change(Refusal refusal);

    bool refused() const { return m_refusal.has_value(); }
    const std::optional<ProtectionState>& state() const { return m_state; }
    std::optional<Refusal> refusal() const { return m_refusal; }

private:
    std::optional<ProtectionState> m_state;
    std::optional<Refusal> m_refusal;
};

// The trusted present moment: never behind latest; a later service time moves it forward; the
// device clock counts only while no latest moment is known; otherwise latest plus the monotonic
// time since latest was taken.
Instant trustedNow(Instant deviceNow, std::optional<Instant> latest,
    std::optional<std::chrono::microseconds> monotonic = std::nullopt,
    std::optional<Instant> server = std::nullopt);

// The running trusted clock: a base moment and a monotonic stopwatch since it was set, so that
// turning the device clock moves it neither forward nor back.
class TrustedClock
{
public:
    explicit TrustedClock(const Clock& clock);

    // Takes the base from latest (the device clock when none is known) and restarts the
    // stopwatch.
    void start(std::optional<Instant> latest);
    // The same, with the stopwatch running since an earlier moment of the monotonic clock when
    // latest is known.
    void start(std::optional<Instant> latest, std::chrono::microseconds since);
    // Moves the base forward to a service time later than the present trusted moment.
    void observeServer(Instant server, std::optional<Instant> latest);
    // Before start, the trusted moment of latest alone.
    Instant now(std::optional<Instant> latest) const;

private:
    const Clock& m_clock;
    std::optional<Instant> m_base;
    std::chrono::microseconds m_started{0};
};
