#pragma once
// The IANA time-zone database (ICU's) behind one small interface: zones by name, offsets at an
// instant, and the instants at which a zone's wall clock shows a civil date-time.

#include "core/instant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

// One zone of the database. Cheap to copy; safe to use from any thread.
class Zone
{
public:
    const std::string& name() const { return m_name; }

    // The zone's offset from UTC at an instant (standard plus daylight time).
    std::chrono::seconds offsetAt(Instant instant) const;
    // The wall clock of the zone at an instant.
    CivilDateTime toCivil(Instant instant) const;
    // Every instant at which the wall clock shows the civil date-time, earliest first: none when
    // the zone skips it, two when it shows it twice.
    std::vector<Instant> instantsOf(const CivilDateTime& civil) const;
    // The earliest instant that shows the civil date-time; in a skipped hour, the civil time read
    // with the offset in force before the gap (so it lands after the gap).
    Instant resolve(const CivilDateTime& civil) const;
    // The offset in force at resolve(civil), found in one look-up of the database.
    std::chrono::seconds offsetAtLocal(const CivilDateTime& civil) const;

    bool operator==(const Zone& other) const { return m_name == other.m_name; }

    // The zone of the database and its table of offsets, shared by every copy.
    struct Data;

private:
    friend class ZoneDb;
    Zone(std::string name, std::shared_ptr<const Data> data);

    std::string m_name;
    std::shared_ptr<const Data> m_data;
};

// An instant together with the zone it is read in.
struct ZonedDateTime
{
    Instant instant;
    Zone zone;

    CivilDateTime civil() const { return zone.toCivil(instant); }
    std::chrono::seconds offset() const { return zone.offsetAt(instant); }
};

class ZoneDb
{
public:
    // Loads the full set of zones; call once at start-up (later calls do nothing).
    static void initialize();

    // Whether a name given to be checked names a zone of the IANA database, or a link to one,
    // exactly as the database writes it: offsets ("GMT+5"), "Etc/Unknown" and names that only
    // ICU knows are refused.
    static bool contains(std::string_view name);
    // The zone of a name; none when the database lacks it. Reads whatever ICU reads, so a zone
    // stored before is still shown.
    static std::optional<Zone> find(std::string_view name);
    // The zone of a name; throws UnknownTimeZone when the database lacks it.
    static Zone zone(std::string_view name);
    static Zone utc();
    // The machine's own zone (UTC when it cannot be told).
    static Zone system();
};
