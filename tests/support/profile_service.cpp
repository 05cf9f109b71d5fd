/*
 * Builds the API client and controller over the fixture's own store and fake service, then signs
 * in through the login route. The account routes read and write the member `account` at request
 * time, so a test can change it directly between requests.
 */
#include "support/profile_service.h"

#include "support/settle.h"

using namespace std::chrono_literals;

ProfileService::ProfileService()
{
    ApiOptions options = fake.apiOptions();
    options.uploadDeadline = 400ms;
    api = std::make_unique<Api>(store, options);
    controller = std::make_unique<AppController>(*api, preferences);
    fake.on("GET", "/api/v1/account/me",
        [this](const FakeRequest&) { return FakeReply::json(200, account); });
    fake.on("PATCH", "/api/v1/account/profile-media", [this](const FakeRequest& request) {
        const Json changes = request.json();
        for (const auto& [key, value] : changes.items()) {
            if (value.is_null())
                account.erase(key);
            else
                account[key] = value;
        }
        return FakeReply::json(200, account);
    });
    fake.on("POST", "/api/v1/auth/refresh", FakeReply::json(200, tokens("a2")));
    if (!signInAgain(account, "a1"))
        qFatal("the first sign-in failed");
    // The constructor's own sign-in is forgotten here, so sent() starts with the test's first
    // request.
    fake.clearRequests();
}

Json ProfileService::tokens(const char* access)
{
    return {{"access_token", access}, {"refresh_token", std::string("r-") + access},
        {"expires_at", "2999-01-01T00:00:00Z"}};
}

bool ProfileService::signInAgain(Json signedIn, const char* access)
{
    // The account is put in place before the login, so that a GET of it during sign-in already
    // answers the new one.
    account = std::move(signedIn);
    fake.once("POST", "/api/v1/auth/login", FakeReply::json(200, tokens(access)));
    return settle(controller->login("a@b.org", "pw", "")).ok();
}

QStringList ProfileService::sent() const
{
    QStringList lines;
    for (const FakeRequest& request : fake.requests())
        lines << request.method + u' ' + request.path;
    return lines;
}
