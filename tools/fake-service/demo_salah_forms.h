#pragma once
// What the Salah forms write and read back in the demo: the prayer places, the records
// of the last days (PUT replaces a prayer's record), the not-required periods (added, ended and
// removed) and the Qada ledger (starting estimates and completions). Canned content:
// demo/salah_forms.json.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoSalahForms : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // `profile` gives the account's prayer profile, whose zone sets the demo's today.
    DemoSalahForms(FakeService& fake, Authorised authorised, std::function<Json()> profile,
        QObject* parent = nullptr);

    // Today in the profile's zone ("yyyy-MM-dd").
    std::string today() const;
    // The obligatory prayer records of the days from `start` to `end` ("yyyy-MM-dd"), inclusive.
    Json recordsBetween(const std::string& start, const std::string& end) const;
    // The first day that holds a record; today without any.
    std::string firstRecordDay() const;

private:
    FakeReply records(const FakeRequest& request) const;
    FakeReply putRecord(const FakeRequest& request);
    FakeReply addPeriod(const FakeRequest& request);
    FakeReply changePeriod(const FakeRequest& request);
    FakeReply changeQada(const FakeRequest& request);

    Authorised m_authorised;
    std::function<Json()> m_profile;
    Json m_data;
    Json m_records = Json::array();
    Json m_periods = Json::array();
    int m_nextPeriod = 1;
};
