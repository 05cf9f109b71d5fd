#pragma once
// The demo's community feed and saved items: the posts, people, story groups, categories and
// collections of demo/feed.json and demo/keep.json, served page by page, with the writes that
// change later reads (deleting a post, removing a mention, muting and blocking, saving, filing and
// removing saved items) kept in memory until the program ends.

#include "support/fake_service.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class DemoPeople;

class DemoFeed : public QObject
{
    Q_OBJECT

public:
    using Authorised = std::function<bool(const FakeRequest&)>;

    // Answers "/social/posts/<id>/<action>/<rest…>" for the stored post (not for a hidden one).
    using PostAction
        = std::function<FakeReply(const FakeRequest&, const Json& post, const QStringList& rest)>;
    // Changes a post as it is served, after the feed's own keys.
    using ServedHook = std::function<void(Json& shown)>;

    // `handle` names the signed-in person of the demo data; `people` holds whom they follow, and
    // is told how to read the feed's posts.
    DemoFeed(FakeService& fake, Authorised authorised, DemoPeople& people,
        QString handle = QStringLiteral("amina"), QObject* parent = nullptr);

    // Every request under "/api/v1/social/posts/<id>": the post itself and the actions on it.
    FakeReply postRoute(const FakeRequest& request);
    // For the families of routes that act on posts (reactions, replies, sharing…).
    void onPostAction(const QString& method, const QString& action, PostAction handler);
    void setServedHook(ServedHook hook) { m_servedHook = std::move(hook); }
    const QString& handle() const { return m_handle; }
    // A post written in the demo: a story joins the writer's story group, any other post the
    // feed as the newest.
    void addPost(Json post);
    // The stored post (or story) of that id; none when there is none.
    Json* storedPost(const QString& id);
    // The ids of the signed-in person's posts.
    QStringList ownPostIds() const;
    // The story groups of the story strip: stories that ended are left out but the viewer's own.
    Json storyGroups() const;

private:
    void registerFeed(FakeService& fake);
    void registerKeep(FakeService& fake);
    // A stored post as the service shows it to the signed-in person.
    Json served(const Json& post) const;
    Json person(const Json& handle) const;
    bool hidden(const Json& post) const;
    // A story whose time is over (the viewer still reads their own).
    bool ended(const Json& story) const;
    // The stored story of that id; none when there is none.
    Json* storedStory(const QString& id);
    // The posts of an author that their page lists, and the saved posts, as the viewer reads them.
    Json postsOf(const std::string& handle) const;
    Json savedPosts() const;
    std::optional<size_t> postIndex(const QString& id) const;
    std::optional<size_t> itemIndex(const QString& id) const;
    FakeReply feed(const FakeRequest& request) const;
    FakeReply itemRoute(const FakeRequest& request);
    FakeReply saveItem(const FakeRequest& request);
    FakeReply createCollection(const FakeRequest& request);

    FakeService& m_fake;
    Authorised m_authorised;
    DemoPeople& m_people;
    QString m_handle;
    std::map<std::pair<QString, QString>, PostAction> m_actions;
    ServedHook m_servedHook;
    Json m_data;
    Json m_posts;
    Json m_collections;
    Json m_items;
    QSet<QString> m_unmentioned;
    QSet<QString> m_muted;
    QSet<QString> m_blocked;
};
