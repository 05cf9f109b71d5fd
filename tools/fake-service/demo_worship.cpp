// The demo's day of worship: today's summary with the next prayer and the five prayer times,
// worked out from the prayer profile as the app last wrote it (place, method, offsets), and the
// day's records as the Salah forms keep them (on a day marked not required, the prayers without
// a record read "exempt").

#include "demo_service.h"
#include "demo_data.h"
#include "demo_salah_forms.h"

#include "core/clock.h"
#include "core/instant.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QUrlQuery>

namespace {

// The five prayers' "HH:mm" times of the day.
Json timesOf(const Json& profile, const std::string& day)
{
    Json clocks = Json::object();
    if (const std::optional<PrayerDay> times = prayerDayOf(profile, day)) {
        for (const std::string_view key : prayerKeys)
            clocks[std::string(key)] = times->clock(key).value_or("");
    }
    return clocks;
}

// The first of the five prayers still ahead today, else tomorrow's Fajr (as today's time).
Json nextPrayer(const Json& profile, const std::string& day, Instant now)
{
    const std::optional<PrayerDay> times = prayerDayOf(profile, day);
    if (!times)
        return nullptr;
    for (const std::string_view key : prayerKeys) {
        const std::optional<Instant> at = times->at(key);
        if (at && *at > now)
            return {{"prayer", key}, {"time", times->clock(key).value_or("")}};
    }
    return {{"prayer", "fajr"}, {"time", times->clock("fajr").value_or("")}};
}

} // namespace

std::string DemoService::today() const
{
    ZoneDb::initialize();
    return prayerDate(ZoneDb::zone(textOf(prayerProfile()["timezone"])).toCivil(m_clock.now()));
}

void DemoService::registerWorship(FakeService& fake)
{
    ZoneDb::initialize();
    const Json mosque = valueAt(readDemo(QStringLiteral("salah.json")), "mosque");

    fake.on("GET", "/api/v1/worship/today", [this, mosque](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const std::string day = today();
        Json recorded = Json::object();
        for (const Json& record : m_salahForms->recordsBetween(day, day))
            recorded[textOf(record["prayer"])] = record;
        // On a day marked not required, a prayer without a record of its own is not required.
        if (m_salahForms->notRequiredOn(day)) {
            for (const std::string_view key : prayerKeys) {
                if (!recorded.contains(key))
                    recorded[std::string(key)]
                        = {{"prayer_date", day}, {"prayer", key}, {"state", "exempt"}};
            }
        }
        return FakeReply::json(200,
            {{"date", day}, {"recorded_today", recorded},
                {"next_prayer", nextPrayer(prayerProfile(), day, m_clock.now())},
                {"prayer_times", timesOf(prayerProfile(), day)}, {"mosque", mosque}});
    });
}
