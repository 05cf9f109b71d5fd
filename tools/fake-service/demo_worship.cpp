// The demo's day of worship in Dhaka: today's summary with the next prayer, the day's records
// (Fajr and Dhuhr prayed) and no not-required period.

#include "demo_service.h"

#include "core/assets.h"
#include "core/clock.h"
#include "core/instant.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QUrlQuery>

namespace {

const Json demoRecords = Json::parse(R"([
    {"prayer": "fajr", "state": "completed", "context": "home", "in_jamaat": false},
    {"prayer": "dhuhr", "state": "completed", "context": "mosque", "in_jamaat": true}
])");

// The prayer times of a day ("yyyy-MM-dd") for the profile.
std::optional<PrayerDay> prayerDayOf(const Json& profile, const std::string& day)
{
    const auto methods = parseJson(
        bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json")).value_or(""));
    const std::optional<IsoDateTime> date = parseIsoDateTime(day);
    if (!methods || !date)
        return std::nullopt;
    return prayerForProfile(profile, date->civil.date(), *methods);
}

// The day's records, each prayed a few minutes after its time began.
Json recordsOf(const Json& profile, const std::string& day)
{
    const std::optional<PrayerDay> times = prayerDayOf(profile, day);
    const std::string zone = textOf(profile["timezone"]);
    Json records = demoRecords;
    for (Json& record : records) {
        record["prayer_date"] = day;
        const std::string clock = times ? times->clock(textOf(record["prayer"])).value_or("") : "";
        if (const std::optional<Instant> began = alarmLocalInstant(day, clock, zone))
            record["prayed_at"] = formatInstant(*began + std::chrono::minutes(12));
    }
    return records;
}

// The first of the five prayers still ahead today, else tomorrow's Fajr (as today's time).
Json nextPrayer(const Json& profile, const std::string& day, Instant now)
{
    const std::optional<PrayerDay> times = prayerDayOf(profile, day);
    if (!times)
        return nullptr;
    const std::string zone = textOf(profile["timezone"]);
    for (const std::string_view key : prayerKeys) {
        const std::string clock = times->clock(key).value_or("");
        const std::optional<Instant> at = alarmLocalInstant(day, clock, zone);
        if (at && *at > now)
            return {{"prayer", key}, {"time", clock}};
    }
    return {{"prayer", "fajr"}, {"time", times->clock("fajr").value_or("")}};
}

} // namespace

std::string DemoService::today() const
{
    ZoneDb::initialize();
    return prayerDate(
        ZoneDb::zone(textOf(prayerProfile()["timezone"])).toCivil(systemClock().now()));
}

void DemoService::registerWorship(FakeService& fake)
{
    ZoneDb::initialize();

    fake.on("GET", "/api/v1/worship/today", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const std::string day = today();
        Json recorded = Json::object();
        for (const Json& record : recordsOf(prayerProfile(), day))
            recorded[record["prayer"].get<std::string>()] = record;
        return FakeReply::json(200,
            {{"date", day}, {"recorded_today", recorded},
                {"next_prayer", nextPrayer(prayerProfile(), day, systemClock().now())},
                {"mosque", {{"jumuah_prayer_time", "13:15"}}}});
    });
    // The records of the asked day: the demo's day is always the one of "start".
    fake.on("GET", "/api/v1/worship/salah", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const QUrlQuery query(request.query);
        const std::string start = utf8(query.queryItemValue(QStringLiteral("start")));
        if (!isPrayerDay(start))
            return FakeReply::json(422, {{"code", "invalid_date"}});
        return FakeReply::json(200, recordsOf(prayerProfile(), start));
    });
    fake.on("GET", "/api/v1/worship/exemptions", [this](const FakeRequest& request) {
        return authorised(request) ? FakeReply::json(200, Json::array()) : unauthenticated();
    });
}
