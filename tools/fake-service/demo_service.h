#pragma once
// A small set of replies that let the application be used against the stand-in service: signing
// in and out, signing up, password recovery, renewing the session, reading and editing the
// account, the policy bootstrap, a prayer profile, the day's worship (summary, plans, records and
// not-required periods), profile pictures (the storage estimate, uploads, which are then served
// back under "/api/v1/media/", and setting or removing the avatar and cover) and the community feed
// with saved items (DemoFeed), people, conversations and notifications (DemoPeople), what readers
// do with posts and the feed's side column (DemoInteractions), the composer's media and references
// (demo_compose_media.h, which also serves the storage estimate) and the protection settings and
// catalogue (DemoProtection). Any e-mail or phone signs in except with the password "wrong".

#include "support/fake_service.h"

#include <chrono>
#include <memory>

class Clock;
class DemoFeed;
class DemoPeople;
class DemoSalahForms;
class DemoSalahShare;

struct DemoOptions
{
    DemoOptions() { }
    // The account's onboarding record says the profile is incomplete (the completion gate).
    bool profileIncomplete = false;
    // How long a file attached to a post waits for its safety check, which it then passes.
    std::chrono::milliseconds safetyCheck = std::chrono::seconds(3);
    // The clock of the day's worship (which prayers have come, today's date); none: the system's.
    const Clock* clock = nullptr;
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
    static FakeReply unauthenticated();
    Json prayerProfile() const;
    // Today's date in the prayer profile's zone, "yyyy-MM-dd".
    std::string today() const;
    // The worship routes (demo_worship.cpp).
    void registerWorship(FakeService& fake);
    // The Salah page's other routes (demo_salah.cpp).
    void registerSalah(FakeService& fake);
    void serveMedia(const QString& path, const QByteArray& jpeg);
    FakeReply uploadPlan(const FakeRequest& request) const;
    FakeReply upload(const FakeRequest& request);
    FakeReply setProfileMedia(const FakeRequest& request);

    FakeService& m_fake;
    const Clock& m_clock;
    Json m_account;
    // The prayer profile as the app last wrote it; every worship read works from it.
    std::shared_ptr<Json> m_prayerProfile;
    qint64 m_storedBytes = 0;
    int m_uploads = 0;
    DemoFeed* m_feed;
    DemoSalahForms* m_salahForms;
    DemoSalahShare* m_salahShare;
    int m_issued = 0;
    QSet<QString> m_accessTokens;
};
