#pragma once
// The fake service's routes of voluntary prayers and prayer plans, with a small set of kinds,
// one record and two plans to start from; each route is replaced per test as needed.
//
//     SignedIn run;
//     servePrayerExtras(run.fake);
//     run.fake.on("DELETE", "/api/v1/worship/prayer-plans/p%2F1", FakeReply::json(200, {}));

#include "core/json.h"

class FakeService;

// Kinds as the service lists them under "voluntary": tahajjud, witr (with Bengali label), an
// inactive one and a sunnah attached to Fajr.
Json demoVoluntaryKinds();
// One witr record on `day`.
Json demoVoluntaryRecords(const std::string& day);
// A daily tahajjud plan at 03:30 and a once plan of Dhuhr before sleep, ids "p/1" and 9.
Json demoPrayerPlans();

// GET "/worship/prayer-kinds", "/worship/voluntary-prayer" and "/worship/prayer-plans" with the
// lists above; PUT "/worship/voluntary-prayer" and "/worship/prayer-plans" and DELETE of any plan
// answer 200 {"ok": true}.
void servePrayerExtras(FakeService& fake, const std::string& day = "2026-03-14");
