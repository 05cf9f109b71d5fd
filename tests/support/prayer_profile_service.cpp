/*
 * Both routes capture one shared profile, so a PATCH shows in the next GET and through the pointer
 * the test keeps.
 */
#include "support/prayer_profile_service.h"

namespace {

FakeReply refused()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

} // namespace

void servePrayerProfile(FakeService& fake, std::shared_ptr<Json> profile,
    std::function<bool(const FakeRequest&)> authorised)
{
    // An empty std::function throws when called, so a missing check has to be found before the
    // call.
    const auto allowed
        = [authorised](const FakeRequest& request) { return !authorised || authorised(request); };
    fake.on("GET", "/api/v1/prayer/profile", [profile, allowed](const FakeRequest& request) {
        return allowed(request) ? FakeReply::json(200, *profile) : refused();
    });
    fake.on("PATCH", "/api/v1/prayer/profile", [profile, allowed](const FakeRequest& request) {
        if (!allowed(request))
            return refused();
        const Json changes = request.json();
        if (!changes.is_object())
            return FakeReply::json(400, {{"code", "validation_error"}});
        // The merge is shallow: a nested object replaces the old one whole, and a null is stored
        // under its key.
        for (const auto& [key, value] : changes.items())
            (*profile)[key] = value;
        return FakeReply::json(200, *profile);
    });
}
