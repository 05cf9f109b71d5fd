#pragma once
// A small set of replies that let the application be used against the stand-in service: signing
// in and out, signing up, password recovery, renewing the session, reading and editing the
// account, the policy bootstrap, a prayer profile, and the community feed with saved items
// (DemoFeed). Any e-mail or phone signs in except with the password "wrong".

#include "support/fake_service.h"

class DemoFeed;

struct DemoOptions
{
    DemoOptions() { }
    // The account's onboarding record says the profile is incomplete (the completion gate).
    bool profileIncomplete = false;
};

// Registers the demo routes; the account they serve is kept by the returned object.
class DemoService : public QObject
{
    Q_OBJECT

public:
    DemoService(FakeService& fake, DemoOptions options = DemoOptions(), QObject* parent = nullptr);

    const Json& account() const { return m_account; }

private:
    FakeReply tokens();
    bool authorised(const FakeRequest& request) const;

    Json m_account;
    DemoFeed* m_feed;
    int m_issued = 0;
    QSet<QString> m_accessTokens;
};
