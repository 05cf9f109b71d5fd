#pragma once
// The demo's people and inbox: person profiles, the follow lists, saved posts, search results,
// conversations and notifications of demo/people.json. Sent messages, accepted requests, follows
// and notifications marked read are kept in memory until the program ends. There is one follow
// set: a person's page, the signed-in person's counts, the follow lists and the feed's marks all
// read it; a person's posts and the saved posts are the feed's, and the signed-in person's page
// shows the account's fields.

#include "support/fake_service.h"

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class DemoPeople : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    using Account = std::function<const Json&()>;

    DemoPeople(FakeService& fake, Authorised authorised, Account account, QObject* parent = nullptr);

    // The viewer's follow state of that person: "accepted", "requested" or "none".
    std::string followState(const std::string& userId) const;
    // The user ids the viewer follows (accepted).
    std::vector<std::string> followed() const;
    // The signed-in person's map with the account's name and pictures as they are now: a rename
    // or a new photo shows on every post and story of theirs, old ones included.
    Json ownPerson(Json person) const;

    // Set by the feed: the posts of an author (a handle) as the author's page lists them, newest
    // first; the saved posts as "/social/saved" lists them; a post as the viewer reads it (null
    // when there is none).
    std::function<Json(const std::string& handle)> postsOf;
    std::function<Json()> savedPosts;
    std::function<Json(const std::string& id)> postById;

private:
    FakeReply person(const FakeRequest& request) const;
    Json shownPerson(const std::string& handle, const Json& entry) const;
    FakeReply thread(const FakeRequest& request);
    FakeReply markNotification(const FakeRequest& request);
    FakeReply follow(const FakeRequest& request);

    Authorised m_authorised;
    Account m_account;
    Json m_data;
    // The follow state each person had when the program started; counts move from there.
    std::map<std::string, std::string> m_startStates;
};
