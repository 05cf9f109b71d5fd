#include "core/zone_db.h"

#include "core/errors.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <mutex>

using namespace std::chrono;

namespace {

// Zones are immutable once made; one copy per name serves every caller.
struct ZoneCache
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const icu::TimeZone>, std::less<>> zones;
};

ZoneCache& cache()
{
    static ZoneCache instance;
    return instance;
}

std::shared_ptr<const icu::TimeZone> lookUp(std::string_view name)
{
    auto& zones = cache();
    std::lock_guard lock(zones.mutex);
    if (auto it = zones.zones.find(name); it != zones.zones.end())
        return it->second;
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    std::shared_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString resolved;
    zone->getID(resolved);
    // ICU answers an unknown name with "Etc/Unknown" rather than failing.
    if (resolved == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID) && name != UCAL_UNKNOWN_ZONE_ID)
        zone = nullptr;
    zones.zones.emplace(std::string(name), zone);
    return zone;
}

} // namespace

Zone::Zone(std::string name, std::shared_ptr<const icu::TimeZone> zone)
    : m_name(std::move(name))
    , m_zone(std::move(zone))
{
}

seconds Zone::offsetAt(Instant instant) const
{
    const auto ms = floor<milliseconds>(instant).time_since_epoch().count();
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    m_zone->getOffset(UDate(ms), false, raw, dst, status);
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
    if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(m_zone.get())) {
        const auto ms = floor<milliseconds>(civil.time().time_since_epoch()).count();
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
    return lookUp(name) != nullptr;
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
