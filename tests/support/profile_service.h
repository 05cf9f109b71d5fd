#pragma once
// The application's core signed in against the fake service, whose account keeps what PATCH
// "/account/profile-media" writes (null takes a key away): the fixture of the profile picture
// tests. Uploads time out after 400 ms, so a silent upload fails fast.
//
//     ProfileService service;                 // signed in as account 7 with token "a1"
//     service.fake.on("POST", "/api/v1/media/uploads", FakeReply::silence());
//     ProfileMediaDraft draft(*service.controller, "avatar", bytes);

#include "core/controller.h"
#include "core/preferences.h"

#include "support/fake_service.h"
#include "support/test_store.h"

#include <QStringList>

#include <memory>

class ProfileService
{
public:
    ProfileService();

    // A token pair that stays valid: access `access`, refresh "r-" and `access`.
    static Json tokens(const char* access);
    // Signs in anew (the session epoch goes up) as the account `account`.
    bool signInAgain(Json account, const char* access = "b1");
    // The method and path of every request since the last clearRequests().
    QStringList sent() const;

    Json account = {{"id", 7}, {"display_name", "Amina Rahman"}};
    FakeService fake;
    SecureSessionStore store{std::make_shared<TestStore>()};
    MemoryPreferences preferences;
    std::unique_ptr<Api> api;
    std::unique_ptr<AppController> controller;
};
