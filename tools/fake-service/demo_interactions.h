#pragma once
// What readers do with the demo feed's posts, and the feed's side column, from
// demo/interactions.json: reactions and who reacted, poll votes, comment threads (pinned replies,
// answers, edits, deletions, comment reactions), share targets and reposts, reports, the sponsor
// notice, today's Hijri date and the coming observances (both worked out for the demo's day in
// Dhaka), scholars, followed mosque pages and their events. The reader's writes are kept in memory
// until the program ends and show in every later read of the posts.

#include "support/fake_service.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <string>

class DemoFeed;
class DemoPeople;

class DemoInteractions : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // `handle` names the signed-in person of the demo data.
    DemoInteractions(FakeService& fake, Authorised authorised, DemoFeed& feed,
        const DemoPeople& people, QString handle, QObject* parent = nullptr);

private:
    void registerPosts(FakeService& fake);
    void registerColumn(FakeService& fake);
    // The reader's reaction, votes and follow states written into a post as it is served.
    void decorate(Json& shown);
    // The post's count by kind, made from its total the first time it is asked for.
    std::map<std::string, int>& breakdown(const Json& post);
    Json person(const std::string& handle) const;
    Json servedComment(const Json& comment, const Json& owner) const;
    // The post a comment belongs to, and the comment itself; null pointers when none.
    std::pair<Json*, Json*> findComment(const std::string& id);

    FakeReply reactionList(const FakeRequest& request, const Json& post);
    FakeReply react(const FakeRequest& request, const Json& post);
    FakeReply vote(const FakeRequest& request, const Json& post);
    FakeReply commentList(const FakeRequest& request, const Json& post);
    FakeReply addComment(const FakeRequest& request, const Json& post);
    FakeReply commentRoute(const FakeRequest& request);
    FakeReply shareTargets(const Json& post) const;
    FakeReply repost(const FakeRequest& request, const Json& post);
    FakeReply report(const FakeRequest& request) const;
    FakeReply events(const FakeRequest& request) const;

    Authorised m_authorised;
    DemoFeed& m_feed;
    const DemoPeople& m_people;
    std::string m_handle;
    Json m_data;
    // The people of demo/feed.json by handle.
    Json m_persons;
    // Post id → the reader's kind; an empty kind after taking a reaction back.
    std::map<std::string, std::string> m_mine;
    std::map<std::string, std::map<std::string, int>> m_breakdowns;
    std::map<std::string, std::set<int>> m_votes;
    // The viewer's repost of a post, by the post's id: one each, until it is deleted.
    std::map<std::string, std::string> m_reposts;
    // Post id → {"owner": the post's author handle once a read named it, "comments": [...]}.
    Json m_threads;
    int m_created = 0;
};
