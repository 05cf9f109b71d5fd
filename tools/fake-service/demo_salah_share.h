#pragma once
// What the Share Salah panel and the other prayers view read and write in the demo: the day's
// milestone offers (the canned ones for any day up to today, plus one for each voluntary prayer
// recorded that day), the account settings (PATCH changes what later reads return), milestones and
// posts made, Salah picture uploads, voluntary prayer records and prayer plans (PUT adds or
// replaces, DELETE removes). Canned content: demo/salah_share.json.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoSalahShare : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;
    using Today = std::function<std::string()>;

    DemoSalahShare(
        FakeService& fake, Authorised authorised, Today today, QObject* parent = nullptr);

private:
    FakeReply offers(const FakeRequest& request) const;
    FakeReply patchSettings(const FakeRequest& request);
    FakeReply putRecord(const FakeRequest& request);
    FakeReply putPlan(const FakeRequest& request);
    FakeReply deletePlan(const FakeRequest& request);
    FakeReply uploadPicture(const FakeRequest& request);

    Authorised m_authorised;
    Today m_today;
    Json m_data;
    Json m_settings;
    Json m_records = Json::array();
    Json m_plans = Json::array();
    int m_made = 0;
};
