#include "core/zone_db.h"

#include "core/errors.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

using namespace std::chrono;

namespace {

// The offsets of a zone as a table of the instants at which they change, read from the database
// once per zone. Almost every reading lies days away from a change, where the offset is simply
// the one in force, found by a binary search; near a change (within two days, more than any
// zone's offset) the database is asked, so that it alone settles skipped and repeated readings.
class OffsetTable
{
public:
    explicit OffsetTable(const icu::TimeZone& zone)
    {
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
        if (!basic)
            return;
        m_initial = offsetOf(zone, tableStart);
        UDate after = UDate(tableStart);
        icu::TimeZoneTransition transition;
        while (basic->getNextTransition(after, false, transition)) {
            after = transition.getTime();
            if (after >= UDate(tableEnd))
                break;
            m_changes.push_back(std::int64_t(after));
            m_offsets.push_back(offsetOf(zone, std::int64_t(after)));
        }
        m_valid = true;
    }

    // The offset in force at a moment in milliseconds (a wall-clock reading taken as UTC is as
    // good); none near a change or outside the table.
    std::optional<std::int32_t> offsetAway(std::int64_t millisecond) const
    {
        if (!m_valid || millisecond < tableStart + margin || millisecond > tableEnd - margin)
            return std::nullopt;
        const auto next = std::upper_bound(m_changes.begin(), m_changes.end(), millisecond);
        if (next != m_changes.end() && *next - millisecond < margin)
            return std::nullopt;
        if (next == m_changes.begin())
            return m_initial;
        if (millisecond - *(next - 1) < margin)
            return std::nullopt;
        return m_offsets[std::size_t(next - m_changes.begin()) - 1];
    }

private:
    static std::int32_t offsetOf(const icu::TimeZone& zone, std::int64_t millisecond)
    {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        zone.getOffset(UDate(millisecond), false, raw, dst, status);
        return U_SUCCESS(status) ? raw + dst : 0;
    }

    static constexpr std::int64_t day = 86'400'000;
    static constexpr std::int64_t margin = 2 * day;
    // 1800-01-01 to 2200-01-01, UTC.
    static constexpr std::int64_t tableStart = -5'364'662'400'000;
    static constexpr std::int64_t tableEnd = 7'258'118'400'000;

    bool m_valid = false;
    std::int32_t m_initial = 0;
    std::vector<std::int64_t> m_changes;
    std::vector<std::int32_t> m_offsets; // in force from the change of the same index on
};

} // namespace

struct Zone::Data
{
    explicit Data(std::unique_ptr<icu::TimeZone> icuZone)
        : zone(std::move(icuZone))
    { }

    // Built once, on first use, by whichever thread asks first; every later look is one atomic
    // read.
    const OffsetTable& table() const
    {
        if (const OffsetTable* ready = readyTable.load(std::memory_order_acquire))
            return *ready;
        std::lock_guard lock(building);
        if (!offsets) {
            offsets = std::make_unique<const OffsetTable>(*zone);
            readyTable.store(offsets.get(), std::memory_order_release);
        }
        return *offsets;
    }

    std::unique_ptr<const icu::TimeZone> zone;
    mutable std::mutex building;
    mutable std::unique_ptr<const OffsetTable> offsets;
    mutable std::atomic<const OffsetTable*> readyTable = nullptr;
};

namespace {

// Zones are immutable once made; one copy per name serves every caller.
struct ZoneCache
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Zone::Data>, std::less<>> zones;
};

ZoneCache& cache()
{
    static ZoneCache instance;
    return instance;
}

std::shared_ptr<const Zone::Data> lookUp(std::string_view name)
{
    auto& zones = cache();
    std::lock_guard lock(zones.mutex);
    if (auto it = zones.zones.find(name); it != zones.zones.end())
        return it->second;
    const auto id
        = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    zone->getID(resolved);
    // ICU answers an unknown name with "Etc/Unknown" rather than failing.
    std::shared_ptr<const Zone::Data> data;
    if (resolved != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID) || name == UCAL_UNKNOWN_ZONE_ID)
        data = std::make_shared<const Zone::Data>(std::move(zone));
    zones.zones.emplace(std::string(name), data);
    return data;
}

// Whether the name is one of the time-zone database's own: a zone or a link to one, written as
// the database writes it. ICU reads more: offsets in any case ("GMT+5", "gmt-3"), its stand-in
// "Etc/Unknown", and names of its own that the database never had or has withdrawn.
bool ianaName(std::string_view name)
{
    static constexpr std::string_view icuOnly[] = {"ACT", "AET", "AGT", "ART", "AST", "BET", "BST",
        "CAT", "CNT", "CST", "CTT", "EAT", "ECT", "IET", "IST", "JST", "MIT", "NET", "NST", "PLT",
        "PNT", "PRT", "PST", "SST", "VST", "Canada/East-Saskatchewan", "US/Pacific-New"};
    if (name.starts_with("SystemV/")
        || std::find(std::begin(icuOnly), std::end(icuOnly), name) != std::end(icuOnly))
        return false;
    icu::UnicodeString canonical;
    UBool system = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size()))),
        canonical, system, status);
    return U_SUCCESS(status) && system;
}

} // namespace

Zone::Zone(std::string name, std::shared_ptr<const Data> data)
    : m_name(std::move(name))
    , m_data(std::move(data))
{ }

seconds Zone::offsetAt(Instant instant) const
{
    const auto ms = floor<milliseconds>(instant).time_since_epoch().count();
    if (const auto offset = m_data->table().offsetAway(ms))
        return duration_cast<seconds>(milliseconds(*offset));
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    m_data->zone->getOffset(UDate(ms), false, raw, dst, status);
    if (U_FAILURE(status))
        return seconds(0);
    return duration_cast<seconds>(milliseconds(raw + dst));
}

CivilDateTime Zone::toCivil(Instant instant) const
{
    return CivilDateTime(
        CivilDateTime::LocalTime((instant + offsetAt(instant)).time_since_epoch()));
}

std::vector<Instant> Zone::instantsOf(const CivilDateTime& civil) const
{
    // Read the wall clock as if it were UTC; the true instant is that minus the offset in force
    // then, and the offsets around it (a day either side) cover every transition nearby.
    const Instant asUtc(civil.time().time_since_epoch());
    std::vector<seconds> offsets{
        offsetAt(asUtc - days(1)), offsetAt(asUtc), offsetAt(asUtc + days(1))};
    std::vector<Instant> found;
    for (const auto offset : offsets) {
        const Instant candidate = asUtc - offset;
        if (offsetAt(candidate) == offset
            && std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    }
    std::sort(found.begin(), found.end());
    return found;
}

Instant Zone::resolve(const CivilDateTime& civil) const
{
    const auto found = instantsOf(civil);
    if (!found.empty())
        return found.front();
    const Instant asUtc(civil.time().time_since_epoch());
    return asUtc - offsetAt(asUtc - days(1));
}

seconds Zone::offsetAtLocal(const CivilDateTime& civil) const
{
    // resolve takes a repeated reading at its first occurrence ("former"), and reads a skipped
    // one with the offset before the gap, which lands it after the gap, where the "latter"
    // offset is in force.
    const auto ms = floor<milliseconds>(civil.time().time_since_epoch()).count();
    if (const auto offset = m_data->table().offsetAway(ms))
        return duration_cast<seconds>(milliseconds(*offset));
    if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(m_data->zone.get())) {
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        basic->getOffsetFromLocal(
            UDate(ms), UCAL_TZ_LOCAL_LATTER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
        if (U_SUCCESS(status))
            return duration_cast<seconds>(milliseconds(raw + dst));
    }
    return offsetAt(resolve(civil));
}

void ZoneDb::initialize()
{
    // ICU loads its zone data on first use; touching a zone here moves that cost to start-up.
    static std::once_flag once;
    std::call_once(once, [] { lookUp("UTC"); });
}

bool ZoneDb::contains(std::string_view name)
{
    return ianaName(name) && lookUp(name) != nullptr;
}

std::optional<Zone> ZoneDb::find(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    auto zone = lookUp(name);
    if (!zone)
        return std::nullopt;
    return Zone(std::string(name), std::move(zone));
}

Zone ZoneDb::zone(std::string_view name)
{
    auto found = find(name);
    if (!found)
        throw UnknownTimeZone(std::string(name));
    return *found;
}

Zone ZoneDb::utc()
{
    return zone("UTC");
}

Zone ZoneDb::system()
{
    // ICU's default zone is detected from the host once and kept; asking the host on every call
    // would read the system's zone settings for each zone-less date-time parsed.
    std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    detected->getID(id);
    std::string name;
    id.toUTF8String(name);
    return find(name).value_or(utc());
}
