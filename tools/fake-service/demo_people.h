#pragma once
// The demo's people and inbox: person profiles, the follow lists, saved posts, search results,
// conversations and notifications of demo/people.json. Sent messages, accepted requests and
// notifications marked read are kept in memory until the program ends.

#include "support/fake_service.h"

#include <QObject>

#include <functional>

class DemoPeople : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    DemoPeople(FakeService& fake, Authorised authorised, QObject* parent = nullptr);

private:
    FakeReply person(const FakeRequest& request) const;
    FakeReply thread(const FakeRequest& request);
    FakeReply markNotification(const FakeRequest& request);

    Authorised m_authorised;
    Json m_data;
};
