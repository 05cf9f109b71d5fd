/*
 * Builds the controller on an Api aimed at the fake service and takes it through start-up, login
 * and logout, settling each call before going on.
 */
#include "support/controller_run.h"

#include "support/settle.h"

#include <QTest>

ControllerRun::ControllerRun(std::chrono::milliseconds deadline)
{
    ApiOptions options = fake.apiOptions();
    options.deadline = deadline;
    api = std::make_unique<Api>(store, options);
    controller = std::make_unique<AppController>(*api, preferences);
    fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
    QVERIFY(settle(controller->initialize()).ok());
}

void ControllerRun::signIn(Json account)
{
    // Tokens differ at each sign-in: "access-1" with "r-access-1", then "access-2". The far expiry
    // keeps them from running out during a test.
    const std::string access = "access-" + std::to_string(++m_signIns);
    fake.once("POST", "/api/v1/auth/login",
        FakeReply::json(200,
            {{"access_token", access}, {"refresh_token", "r-" + access},
                {"expires_at", "2999-01-01T00:00:00Z"}}));
    fake.once("GET", "/api/v1/account/me", FakeReply::json(200, account));
    QVERIFY(settle(controller->login("amina@example.org", "pw", "")).ok());
}

void ControllerRun::signOut()
{
    QVERIFY(settle(controller->logout()).ok());
}
