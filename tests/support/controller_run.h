#pragma once
// An account controller against the fake service, without the rest of the application: the
// fixture of models and pages that only need the controller.
//
//     ControllerRun run;
//     run.signIn();                 // account 42, a new session epoch
//     FeedSalahContext context(run.controller);
//     run.signOut();

#include "core/api.h"
#include "core/controller.h"
#include "core/preferences.h"
#include "core/session_store.h"

#include "support/fake_service.h"
#include "support/test_store.h"

#include <chrono>
#include <memory>

class ControllerRun
{
public:
    // Start-up has run (nobody signed in, the controller no longer starting).
    // With the application's own call deadline unless told otherwise (see AppRun).
    explicit ControllerRun(std::chrono::milliseconds deadline = ApiOptions().deadline);

    // Signs in through the service as `account`; every sign-in starts a new session epoch.
    void signIn(Json account = Json{{"id", 42}, {"display_name", "Amina Rahman"}});
    void signOut();

    FakeService fake;
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    MemoryPreferences preferences;
    std::unique_ptr<Api> api;
    std::unique_ptr<AppController> controller;

private:
    int m_signIns = 0;
};
