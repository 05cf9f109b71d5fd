/*
 * Applies the user's changes to a protection state and converts that state to and from JSON. A
 * change works on copies and gives either a new state or a refusal, so the state it was called on
 * stays as it was. Whether a lock holds is judged at the moment the caller passes in. TrustedClock
 * supplies such a moment by adding monotonic time to a base, with trustedNow deciding which source
 * counts.
 */
#include "core/protection/policy.h"

#include "core/protection/catalogue.h"

using namespace std::chrono;

namespace {

constexpr int minutesPerDay = 24 * 60;

// A rule map of the file: entries whose key fails the map's test or whose lock does not read are
// left out; a window that does not read leaves the rule acting all day.
template <typename KeyTest> RuleMap readRules(const Json& value, const KeyTest& accepts)
{
    RuleMap rules;
    if (!value.is_object())
        return rules;
    for (const auto& [key, ruleJson] : value.items()) {
        if (!accepts(key) || !ruleJson.is_object())
            continue;
        const auto lockIt = ruleJson.find("lock");
        if (lockIt == ruleJson.end())
            continue;
        auto lock = DurationLock::fromJson(*lockIt);
        if (!lock)
            continue;
        std::optional<DailyWindow> window;
        // A rule without a window is written with null, which DailyWindow::fromJson rejects as no
        // object, so the rule comes back without a window.
        if (const auto it = ruleJson.find("window"); it != ruleJson.end())
            window = DailyWindow::fromJson(*it);
        rules.set(key, Rule{*lock, window});
    }
    return rules;
}

Json rulesJson(const RuleMap& rules)
{
    Json json = Json::object();
    for (const auto& [key, rule] : rules)
        json[key] = rule.toJson();
    return json;
}

// The rule of a key after the user chose a length: the lock extended, or started when there is
// none, with the window kept; none when that would shorten a lock.
std::optional<Rule> lengthened(
    const RuleMap& rules, std::string_view key, LockDuration duration, Instant now)
{
    const Rule* present = rules.find(key);
    if (!present)
        return Rule{DurationLock::start(duration, now), std::nullopt};
    auto lock = present->lock.extend(duration, now);
    if (!lock)
        return std::nullopt;
    return Rule{*lock, present->window};
}

// The rules without a key, unless its lock holds.
Change withoutRule(const ProtectionState& state, const RuleMap& rules, std::string_view key,
    Instant now, bool sites)
{
    const Rule* present = rules.find(key);
    if (!present)
        return state;
    if (present->lock.holds(now))
        return Refusal::lockHolds;
    RuleMap copy = rules;
    copy.remove(key);
    return sites ? state.copyWith({.sites = std::move(copy)})
                 : state.copyWith({.categories = std::move(copy)});
}

} // namespace

DailyWindow::DailyWindow(int start, int end)
    : m_start(start)
    , m_end(end)
{ }

std::optional<DailyWindow> DailyWindow::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto startIt = value.find("start");
    const auto endIt = value.find("end");
    if (startIt == value.end() || endIt == value.end())
        return std::nullopt;
    const auto start = integerOf(*startIt, 0, minutesPerDay - 1);
    const auto end = integerOf(*endIt, 0, minutesPerDay - 1);
    if (!start || !end)
        return std::nullopt;
    return DailyWindow(int(*start), int(*end));
}

Json DailyWindow::toJson() const
{
    Json json = Json::object();
    json["start"] = m_start;
    json["end"] = m_end;
    return json;
}

// The start minute is covered and the end minute is not; equal values cover the whole day. A
// window from 1320 to 360 (22:00 to 06:00) wraps past midnight: 23:00 (1380) passes the first test
// of the last line, 05:00 (300) the second, and 06:00 (360) neither.
bool DailyWindow::covers(const CivilDateTime& localTime) const
{
    const int minute = localTime.hour() * 60 + localTime.minute();
    if (m_start == m_end)
        return true;
    if (m_start < m_end)
        return m_start <= minute && minute < m_end;
    return minute >= m_start || minute < m_end;
}

Json Rule::toJson() const
{
    Json json = Json::object();
    json["lock"] = lock.toJson();
    json["window"] = window ? window->toJson() : Json(nullptr);
    return json;
}

const Rule* RuleMap::find(std::string_view key) const
{
    const auto position = indexOf(key, HostIndex::hash(key));
    return position ? &m_entries[*position].second : nullptr;
}

// The index stores hashes and positions but no names, so the comparison reads the key from
// m_entries. Positions in the index must match that vector at every look-up.
std::optional<std::size_t> RuleMap::indexOf(std::string_view key, std::uint32_t hash) const
{
    return m_index.find(key, hash,
        [this](std::uint32_t position) -> std::string_view { return m_entries[position].first; });
}

void RuleMap::set(std::string key, Rule rule)
{
    const auto hash = HostIndex::hash(key);
    if (const auto position = indexOf(key, hash)) {
        m_entries[*position].second = std::move(rule);
        return;
    }
    // The look-up above ensures that no equal key is present, as insert requires. The size before
    // appending is the position the new entry takes.
    m_index.insert(hash, std::uint32_t(m_entries.size()));
    m_entries.emplace_back(std::move(key), std::move(rule));
    m_hashes.push_back(hash);
}

void RuleMap::remove(std::string_view key)
{
    const auto position = indexOf(key, HostIndex::hash(key));
    if (!position)
        return;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(*position));
    // m_hashes runs parallel to m_entries, so both lose the same place; the rebuild below then
    // needs no key hashed again.
    m_hashes.erase(m_hashes.begin() + std::ptrdiff_t(*position));
    // Every later entry moved up one place.
    m_index.clear();
    m_index.reserve(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_index.insert(m_hashes[i], std::uint32_t(i));
}

Change::Change(ProtectionState state)
    : m_state(std::move(state))
{ }

Change::Change(Refusal refusal)
    : m_refusal(refusal)
{ }

ProtectionState ProtectionState::fromJson(const Json& value)
{
    ProtectionState state;
    if (!value.is_object())
        return state;
    const auto version = value.find("v");
    // Anything but the integer 1 gives the default state, as does a value that is no object.
    if (version == value.end() || !version->is_number_integer() || *version != 1)
        return state;
    const auto member = [&](std::string_view key) {
        const auto it = value.find(key);
        return it == value.end() ? Json() : *it;
    };
    // Only keys of the active catalogue survive, so the catalogue is restored before this runs.
    state.m_categories = readRules(
        member("categories"), [](const std::string& key) { return categoryFor(key).has_value(); });
    state.m_sites = readRules(
        member("sites"), [](const std::string& key) { return normaliseHost(key) == key; });
    state.m_prayer = PrayerLockSettings::fromJson(member("prayer"));
    if (const auto it = value.find("latest_trusted"); it != value.end())
        state.m_latestTrusted = parseInstant(textOf(*it));
    return state;
}

Json ProtectionState::toJson() const
{
    Json json = Json::object();
    json["v"] = 1;
    json["categories"] = rulesJson(m_categories);
    json["sites"] = rulesJson(m_sites);
    json["prayer"] = m_prayer.toJson();
    json["latest_trusted"]
        = m_latestTrusted ? Json(formatInstant(*m_latestTrusted)) : Json(nullptr);
    return json;
}

// An empty member of Changes means "keep", so a stored latest trusted moment can be replaced this
// way but not cleared.
ProtectionState ProtectionState::copyWith(const Changes& changes) const
{
    ProtectionState copy = *this;
    if (changes.categories)
        copy.m_categories = *changes.categories;
    if (changes.sites)
        copy.m_sites = *changes.sites;
    if (changes.prayer)
        copy.m_prayer = *changes.prayer;
    if (changes.latestTrusted)
        copy.m_latestTrusted = changes.latestTrusted;
    return copy;
}

ProtectionState ProtectionState::observed(Instant now) const
{
    if (m_latestTrusted && now <= *m_latestTrusted)
        return *this;
    return copyWith({.latestTrusted = now});
}

Change ProtectionState::addSite(std::string_view text, LockDuration duration, Instant now) const
{
    auto host = normaliseHost(text);
    if (!host)
        return Refusal::notAHost;
    auto rule = lengthened(m_sites, *host, duration, now);
    if (!rule)
        return Refusal::shorter;
    RuleMap sites = m_sites;
    sites.set(std::move(*host), std::move(*rule));
    return copyWith({.sites = std::move(sites)});
}

// The host is matched as given, without normalising; one that is not a stored key changes nothing
// and is not refused.
Change ProtectionState::removeSite(std::string_view host, Instant now) const
{
    return withoutRule(*this, m_sites, host, now, true);
}

Change ProtectionState::enableCategory(
    std::string_view key, LockDuration duration, Instant now) const
{
    const std::optional<Category> category = categoryFor(key);
    if (!category)
        return Refusal::unknownCategory;
    // Comes before the present rule is looked at, so open is refused for a managed category even
    // after its lock has run out.
    if (category->tier() == Tier::managed && duration == LockDuration::open)
        return Refusal::managedNeedsDuration;
    auto rule = lengthened(m_categories, key, duration, now);
    if (!rule)
        return Refusal::shorter;
    RuleMap categories = m_categories;
    categories.set(std::string(key), std::move(*rule));
    return copyWith({.categories = std::move(categories)});
}

Change ProtectionState::disableCategory(std::string_view key, Instant now) const
{
    return withoutRule(*this, m_categories, key, now, false);
}

// Without a window the settings are taken as they are. Within one, the lock must stay enabled and
// keep at least the present minutes for that window's prayer: 20 may become 30 but not 10. Other
// prayers are not compared.
Change ProtectionState::updatePrayer(
    const PrayerLockSettings& settings, const std::optional<PrayerLockWindow>& window) const
{
    if (window) {
        const auto& prayer = window->prayer();
        const bool jumuah = window->isJumuah();
        if (!settings.enabled()
            || settings.minutesFor(prayer, jumuah) < m_prayer.minutesFor(prayer, jumuah))
            return Refusal::lockHolds;
    }
    return copyWith({.prayer = settings});
}

ProtectionState ProtectionState::withLocksFrom(const ProtectionState& other, Instant now) const
{
    return copyWith({.categories = keep(m_categories, other.m_categories, now),
        .sites = keep(m_sites, other.m_sites, now)});
}

// A rule of the other map is taken, window included, only while its lock holds. Where both locks
// hold the later end wins, and a tie keeps the base rule; a base rule whose lock has run out gives
// way.
RuleMap ProtectionState::keep(const RuleMap& base, const RuleMap& other, Instant now)
{
    RuleMap result = base;
    for (const auto& [key, rule] : other) {
        if (!rule.lock.holds(now))
            continue;
        const Rule* present = result.find(key);
        if (present && present->lock.holds(now) && rule.lock.endsAt() <= present->lock.endsAt())
            continue;
        result.set(key, rule);
    }
    return result;
}

// The result is never before latest. The device clock counts only when neither a server moment nor
// a latest one is known, so moving it has no effect afterwards: a latest of 10:00 with 5 minutes
// elapsed gives 10:05 whatever the device shows, and without an elapsed time it stays 10:00.
Instant trustedNow(Instant deviceNow, std::optional<Instant> latest,
    std::optional<microseconds> monotonic, std::optional<Instant> server)
{
    if (server)
        return !latest || *server > *latest ? *server : *latest;
    if (!latest)
        return deviceNow;
    if (!monotonic)
        return *latest;
    const Instant moved = *latest + *monotonic;
    return moved > *latest ? moved : *latest;
}

TrustedClock::TrustedClock(const Clock& clock)
    : m_clock(clock)
{ }

// The base and the monotonic reading belong together: now() adds the time passed since that
// reading to the base.
void TrustedClock::start(std::optional<Instant> latest)
{
    m_base = trustedNow(m_clock.now(), latest);
    m_started = m_clock.monotonic();
}

// The reading given belongs to the stored moment, so time passed since then counts: with 100 s
// then and 160 s at present, now() is 60 s past latest.
void TrustedClock::start(std::optional<Instant> latest, std::chrono::microseconds since)
{
    start(latest);
    // The device clock stands for the present moment itself, so only a stored moment counts on.
    if (latest)
        m_started = since;
}

void TrustedClock::observeServer(Instant server, std::optional<Instant> latest)
{
    // now() still uses the old base and reading here, so a server moment behind it does not pull
    // the clock back. The reading must then be renewed, or the elapsed time already in the new
    // base would count twice.
    m_base = trustedNow(m_clock.now(), now(latest), std::nullopt, server);
    m_started = m_clock.monotonic();
}

Instant TrustedClock::now(std::optional<Instant> latest) const
{
    // Before start no elapsed time is known, so a given latest stands still; once a base is set,
    // the argument is ignored.
    if (!m_base)
        return trustedNow(m_clock.now(), latest);
    return trustedNow(m_clock.now(), m_base, m_clock.monotonic() - m_started);
}
