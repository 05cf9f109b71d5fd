#pragma once
// The Salah page's routes on the fake service: one day's profile, records, voluntary prayers,
// plans, not-required periods, activity, counts and guidance, each replaceable by a test.
//
//     SalahServiceDay day;
//     day.records = Json::array({{{"prayer", "fajr"}, {"state", "missed"}}});
//     day.serve(run.fake);

#include "support/fake_service.h"

#include "core/json.h"

struct SalahServiceDay
{
    SalahServiceDay();

    // London, the Muslim World League's method.
    Json profile;
    Json kinds;
    Json voluntary = Json::array();
    Json plans = Json::array();
    // Records without "prayer_date" take the asked day.
    Json records = Json::array();
    Json activity = Json::array();
    Json exemptions = Json::array();
    Json counts;
    Json guidance;

    // Registers every route (lasting replies).
    void serve(FakeService& fake) const;

    // "/api/v1" + path.
    static QString path(const char* path);
};
