#pragma once
// What the Salah forms write and read back in the demo: the prayer places, the records
// of every day since the history began (PUT replaces a prayer's record), the not-required periods
// (added, ended and removed) and the Qada ledger (starting estimates and completions). Canned
// content: demo/salah_forms.json, and the history's weekly pattern of demo/salah.json, which fills
// the days before the canned records.

#include "support/fake_service.h"

#include <QObject>

#include <functional>
#include <map>
#include <string>

class Clock;

class DemoSalahForms : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // `profile` gives the account's prayer profile, whose zone sets the demo's today on `clock`.
    DemoSalahForms(FakeService& fake, Authorised authorised, std::function<Json()> profile,
        const Clock& clock, QObject* parent = nullptr);

    // Today in the profile's zone ("yyyy-MM-dd").
    std::string today() const;
    // The obligatory prayer records of the days from `start` to `end` ("yyyy-MM-dd"), inclusive.
    Json recordsBetween(const std::string& start, const std::string& end) const;
    // Whether a not-required period that covers Salah holds `day` ("yyyy-MM-dd").
    bool notRequiredOn(const std::string& day) const;

private:
    FakeReply records(const FakeRequest& request) const;
    FakeReply putRecord(const FakeRequest& request);
    FakeReply addPeriod(const FakeRequest& request);
    FakeReply changePeriod(const FakeRequest& request);
    FakeReply changeQada(const FakeRequest& request);

    // Keeps the record, replacing the prayer's record of its day.
    void keep(Json record);

    Authorised m_authorised;
    std::function<Json()> m_profile;
    const Clock& m_clock;
    Json m_data;
    // Each day's records ("yyyy-MM-dd" to a list).
    std::map<std::string, Json> m_days;
    Json m_periods = Json::array();
    int m_nextPeriod = 1;
};
