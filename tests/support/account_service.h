#pragma once
// The account routes of the stand-in service that the profile forms use: GET and PATCH
// "/api/v1/account/me" (an empty optional text reads back as null, as the service stores it),
// POST "/api/v1/account/profile/complete" (fills the missing details, answers the onboarding
// record and a rotated token pair), POST "/api/v1/account/password", GET "/api/v1/account/sessions"
// and DELETE "/api/v1/account/sessions/{id}".
//
//     Json account = {{"id", 42}, {"onboarding", {{"complete", false}, {"missing", {"country"}}}}};
//     AccountService service(fake, [&]() -> Json& { return account; });

#include "support/fake_service.h"

#include <functional>

class AccountService
{
public:
    using AccountRef = std::function<Json&()>;
    using Authorised = std::function<bool(const FakeRequest&)>;
    // A fresh token pair for a rotation.
    using Tokens = std::function<Json()>;

    // Without `authorised` every request is served; without `tokens` the pairs are numbered.
    AccountService(
        FakeService& fake, AccountRef account, Authorised authorised = {}, Tokens tokens = {});

    // The signed-in sessions; the entry whose "is_current" is true survives a password change
    // that signs out the other devices.
    Json sessions = Json::array();
    // What POST "/account/password" takes as the current password.
    std::string password = "current-password";

private:
    FakeReply complete(const FakeRequest& request);
    FakeReply changePassword(const FakeRequest& request);
    FakeReply revoke(const FakeRequest& request);

    AccountRef m_account;
    Authorised m_authorised;
    Tokens m_tokens;
    int m_rotations = 0;
};
