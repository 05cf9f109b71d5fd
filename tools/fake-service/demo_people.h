#pragma once
// The demo's people and inbox: person profiles, the follow lists, saved posts, search results,
// conversations and notifications of demo/people.json. Sent messages, accepted requests, follows
// and notifications marked read are kept in memory until the program ends.

#include "support/fake_service.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>

class DemoPeople : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    DemoPeople(FakeService& fake, Authorised authorised, QObject* parent = nullptr);

    // The viewer's follow state of a person that a follow or unfollow set; none before one.
    std::optional<std::string> writtenFollowState(const std::string& userId) const;

private:
    FakeReply person(const FakeRequest& request) const;
    FakeReply thread(const FakeRequest& request);
    FakeReply markNotification(const FakeRequest& request);
    FakeReply follow(const FakeRequest& request);

    Authorised m_authorised;
    Json m_data;
    std::map<std::string, std::string> m_follows;
};
