/*
 * Supplies fixed replies for the worship routes of voluntary prayers and prayer plans. Three
 * functions build the JSON and the last registers it with the fake service. The replies are built
 * once, at registration: a PUT or DELETE is acknowledged but leaves the lists given to the GET
 * routes as they were.
 */
#include "support/prayer_extras_service.h"

#include "support/fake_service.h"

// The entries differ in the optional keys they carry: one is inactive and has no standing, and
// only the last is attached to another prayer.
Json demoVoluntaryKinds()
{
    return Json::parse(R"([
        {"key": "witr", "labels": {"en": "Witr", "bn": "বিতর"}, "rakat": 3,
         "standing": "wajib_or_sunnah", "is_active": true},
        {"key": "tahajjud", "labels": {"en": "Tahajjud"}, "rakat": 8, "is_active": true},
        {"key": "tasbih", "labels": {"en": "Tasbih"}, "rakat": 4, "is_active": false},
        {"key": "sunnah_fajr", "labels": {"en": "Sunnah of Fajr"}, "rakat": 2,
         "standing": "rawatib", "attached_to": "fajr", "is_active": true}
    ])");
}

Json demoVoluntaryRecords(const std::string& day)
{
    return Json::array({{{"prayer_key", "witr"}, {"rakat", 3}, {"prayer_date", day},
        {"context", "home"}, {"in_jamaat", false}, {"niyyah_declared", true}}});
}

Json demoPrayerPlans()
{
    // One id is a string with a slash and the other a number, so code that puts ids into paths
    // meets both.
    return Json::parse(R"([
        {"id": "p/1", "prayer_key": "tahajjud", "rakat": 8, "start_date": "2026-03-01",
         "end_date": null, "recurrence": "daily", "timezone": "Asia/Dhaka", "context": "home",
         "local_time": "03:30", "reminder_lead_minutes": 10, "activities": ["dua"]},
        {"id": 9, "prayer_key": "dhuhr", "rakat": 4, "start_date": "2026-03-14",
         "recurrence": "once", "context": "mosque", "mosque_page_id": "m-5",
         "anchor": "before_sleep", "label": "<b>With the family</b>"}
    ])");
}

void servePrayerExtras(FakeService& fake, const std::string& day)
{
    fake.on("GET", "/api/v1/worship/prayer-kinds",
        FakeReply::json(200, {{"voluntary", demoVoluntaryKinds()}}));
    fake.on(
        "GET", "/api/v1/worship/voluntary-prayer", FakeReply::json(200, demoVoluntaryRecords(day)));
    fake.on("GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, demoPrayerPlans()));
    fake.on("PUT", "/api/v1/worship/voluntary-prayer", FakeReply::json(200, {{"ok", true}}));
    fake.on("PUT", "/api/v1/worship/prayer-plans", FakeReply::json(200, {{"ok", true}}));
    // The plan's id ends the path, so a prefix catches them all and each gets the same answer.
    fake.onPrefix(
        "DELETE", QStringLiteral("/api/v1/worship/prayer-plans/"), [](const FakeRequest&) {
            return FakeReply::json(200, {{"ok", true}});
        });
}
