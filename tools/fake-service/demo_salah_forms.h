#pragma once
// What the Salah forms write and read back in the demo: the prayer places and kinds, the records
// of the last days (PUT replaces a prayer's record), the not-required periods (added, ended and
// removed), the Qada ledger (starting estimates and completions) and the prayer profile's
// settings (PATCH changes what later reads return). Canned content: demo/salah_forms.json.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoSalahForms : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // `profile` gives the account's prayer profile before any change of its settings.
    DemoSalahForms(FakeService& fake, Authorised authorised, std::function<Json()> profile,
        QObject* parent = nullptr);

private:
    std::string today() const;
    FakeReply records(const FakeRequest& request) const;
    FakeReply putRecord(const FakeRequest& request);
    FakeReply addPeriod(const FakeRequest& request);
    FakeReply changePeriod(const FakeRequest& request);
    FakeReply changeQada(const FakeRequest& request);

    Authorised m_authorised;
    std::function<Json()> m_profile;
    Json m_changes = Json::object();
    Json m_data;
    Json m_records = Json::array();
    Json m_periods = Json::array();
    int m_nextPeriod = 1;
};
