#pragma once
// What the Share Salah panel and the other prayers view read and write in the demo: the day's
// milestone offers (one for each prayer recorded as prayed that day, one for the day: the whole day
// when all five were, else the prayers kept so far; and one for each voluntary prayer recorded
// that day), the account settings (PATCH
// changes what later reads return), milestones made (which a post then carries as its worship
// card), Salah picture uploads, voluntary prayer records and prayer plans (PUT adds or replaces,
// DELETE removes). Canned content: demo/salah_share.json.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoSalahForms;

class DemoSalahShare : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;
    using Today = std::function<std::string()>;

    // The obligatory prayers' records are those `forms` keeps.
    DemoSalahShare(FakeService& fake, Authorised authorised, Today today,
        const DemoSalahForms& forms, QObject* parent = nullptr);

    // Every voluntary prayer record.
    const Json& voluntaryRecords() const { return m_records; }
    // The worship card of a milestone made here ("milestone_key", "achieved_on", "parameters");
    // none for an unknown id.
    Json milestone(const std::string& id) const;

private:
    FakeReply offers(const FakeRequest& request) const;
    FakeReply patchSettings(const FakeRequest& request);
    FakeReply putRecord(const FakeRequest& request);
    FakeReply putPlan(const FakeRequest& request);
    FakeReply deletePlan(const FakeRequest& request);
    FakeReply uploadPicture(const FakeRequest& request);

    Authorised m_authorised;
    Today m_today;
    const DemoSalahForms& m_forms;
    Json m_data;
    Json m_settings;
    Json m_records = Json::array();
    Json m_plans = Json::array();
    Json m_milestones = Json::object();
    int m_made = 0;
};
