#pragma once
// The prayer profile routes of the stand-in service: GET "/api/v1/prayer/profile" answers the
// profile, PATCH merges the body's keys into it and answers the merged profile, so a later GET
// shows what was written.
//
//     auto profile = std::make_shared<Json>(Json{{"timezone", "Asia/Dhaka"}});
//     servePrayerProfile(fake, profile);

#include "support/fake_service.h"

#include <functional>
#include <memory>

// Without `authorised` every request is served; otherwise a request it refuses gets 401.
void servePrayerProfile(FakeService& fake, std::shared_ptr<Json> profile,
    std::function<bool(const FakeRequest&)> authorised = {});
