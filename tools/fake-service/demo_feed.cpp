/*
 * Holds the demo's posts, stories, collections and saved items in memory and answers the feed,
 * story, post and keep routes from them. Posts are stored with plain handles and keys; served()
 * turns a stored post into what a reader gets, adding the person, page, shelf and the viewer's own
 * flags at each read. Changes such as a mute, a save or a deletion thus show at the next read.
 * Posts are kept newest first and saved items oldest first. Pointers and indexes into these lists
 * hold only until the list next changes.
 */
#include "demo_feed.h"
#include "demo_data.h"

#include "demo_content.h"
#include "demo_people.h"

#include "core/clock.h"
#include "core/instant.h"

#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>

namespace {

const QString postsPrefix = QStringLiteral("/api/v1/social/posts/");
const QString itemsPrefix = QStringLiteral("/api/v1/keep/items/");

// Written without braces, so that an id can stand in a path as it is.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

FakeReply ok(const Json& body = Json::object())
{
    return FakeReply::json(200, body);
}

FakeReply notFound()
{
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

QUrlQuery queryOf(const FakeRequest& request)
{
    return QUrlQuery(request.query);
}

// A missing, unreadable or negative number gives the fallback, so "limit=-5" is read as the
// default; 0 is accepted.
int number(const QUrlQuery& query, const QString& key, int fallback)
{
    bool ok = false;
    const int value = query.queryItemValue(key, QUrl::FullyDecoded).toInt(&ok);
    return ok && value >= 0 ? value : fallback;
}

// The rest of the path after a prefix, split at "/" and decoded part by part.
QStringList segmentsAfter(const QString& path, const QString& prefix)
{
    // Splitting comes before decoding, so an encoded slash stays inside its part: "a%2Fb/mention"
    // gives "a/b" and "mention". There is always at least one part, perhaps empty, so callers may
    // use first() unchecked.
    QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    return parts;
}

// Anything but an array, such as the null of a missing list, has no values.
bool listHas(const Json& list, const std::string& value)
{
    return list.is_array() && std::find(list.begin(), list.end(), Json(value)) != list.end();
}

} // namespace

// Loads the lists before the routes and the hooks on `people` are set. Those hooks and handlers
// capture `this`, so the feed must live as long as they may be called.
DemoFeed::DemoFeed(
    FakeService& fake, Authorised authorised, DemoPeople& people, QString handle, QObject* parent)
    : QObject(parent)
    , m_fake(fake)
    , m_authorised(std::move(authorised))
    , m_people(people)
    , m_handle(std::move(handle))
{
    m_data = readDemo(QStringLiteral("feed.json"));
    const Json keep = readDemo(QStringLiteral("keep.json"));
    m_posts = objects(valueAt(m_data, "posts"));
    // The content posts come first, as the newest; their stories join the story strip.
    const QDateTime start = demoNow();
    // The same start is used for both sets of stories, so their times agree with each other.
    const DemoContent content = readDemoContent(start);
    m_posts.insert(m_posts.begin(), content.posts.begin(), content.posts.end());
    Json& stories = m_data["stories"];
    // The result is an array even if the file has no stories, so the inserts here and in addPost
    // have a list to work on.
    stories = timedStories(stories, start);
    stories.insert(stories.begin(), content.stories.begin(), content.stories.end());
    serveDemoPictures(fake);
    m_collections = objects(valueAt(keep, "collections"));
    m_items = objects(valueAt(keep, "items"));
    registerFeed(fake);
    registerKeep(fake);
    people.postsOf = [this](const std::string& author) { return postsOf(author); };
    people.savedPosts = [this] { return savedPosts(); };
    // An unknown post and one by a muted or blocked author look the same to the caller: null.
    people.postById = [this](const std::string& id) {
        const Json* post = storedPost(qstr(id));
        return post && !hidden(*post) ? served(*post) : Json();
    };
}

// The author is set to the own handle whatever the post says. Inserting at the front keeps the
// newest first, but can move the stored posts, so pointers from storedPost must not be kept across
// this call.
void DemoFeed::addPost(Json post)
{
    post["author"] = utf8(m_handle);
    if (valueAt(post, "as_story") != Json(true)) {
        m_posts.insert(m_posts.begin(), std::move(post));
        return;
    }
    Json& groups = m_data["stories"];
    for (Json& group : groups) {
        // One group for each author is the rule: a further story joins the writer's group, and a
        // new group is made only when there is none.
        if (valueAt(group, "author") == Json(utf8(m_handle))) {
            group["posts"].insert(group["posts"].begin(), std::move(post));
            return;
        }
    }
    // One new group: braces alone would insert its two entries as two groups.
    groups.insert(groups.begin(), Json{{"author", utf8(m_handle)}, {"posts", Json::array({post})}});
}

// Looks among the posts first, then the stories, and gives null if neither has the id. The caller
// may change the post through the pointer, but must not hold it past the next insertion or
// deletion.
Json* DemoFeed::storedPost(const QString& id)
{
    if (const std::optional<size_t> index = postIndex(id))
        return &m_posts[*index];
    return storedStory(id);
}

Json* DemoFeed::storedStory(const QString& id)
{
    for (Json& group : m_data["stories"]) {
        for (Json& story : group["posts"]) {
            if (valueAt(story, "id") == Json(utf8(id)))
                return &story;
        }
    }
    return nullptr;
}

// Searches the posts alone, so ids of own stories are not among them.
QStringList DemoFeed::ownPostIds() const
{
    QStringList ids;
    for (const Json& post : m_posts) {
        if (valueAt(post, "author") == Json(utf8(m_handle)))
            ids << qstr(textOf(valueAt(post, "id")));
    }
    return ids;
}

// Private posts are left out even when the author is the viewer. A post without a "visibility" is
// shown.
Json DemoFeed::postsOf(const std::string& author) const
{
    Json posts = Json::array();
    for (const Json& post : m_posts) {
        if (valueAt(post, "author") == Json(author) && stringAt(post, "visibility") != "private"
            && !hidden(post))
            posts.push_back(served(post));
    }
    return posts;
}

Json DemoFeed::savedPosts() const
{
    // saveItem appends new items, so walking backwards gives the latest first.
    Json saved = Json::array();
    // The newest save first.
    for (auto item = m_items.rbegin(); item != m_items.rend(); ++item) {
        if (valueAt(*item, "target_kind") != Json("post"))
            continue;
        const std::optional<size_t> index = postIndex(qstr(textOf(valueAt(*item, "target_id"))));
        // A saved post that was deleted, or whose author is now hidden, keeps its row with a null
        // "post", so its note and collections can still be shown.
        const bool shown = index && !hidden(m_posts[*index]);
        saved.push_back({{"id", valueAt(*item, "id")}, {"target_type", "post"},
            {"collection_keys", valueAt(*item, "collection_keys")},
            {"note", valueAt(*item, "note")},
            {"post", shown ? served(m_posts[*index]) : Json()}});
    }
    return saved;
}

// The viewer's own stories never count as ended. For others the end is inclusive: a story expiring
// at 12:00:00 is gone at 12:00:00. Without a readable expiry it stays.
bool DemoFeed::ended(const Json& story) const
{
    if (valueAt(story, "author") == Json(utf8(m_handle)))
        return false;
    const std::optional<Instant> expires
        = parseInstant(stringAt(story, "story_expires_at").value_or(""));
    return expires && *expires <= systemClock().now();
}

// Ended and hidden stories are filtered at each read but stay stored, and a group left with none
// is dropped.
Json DemoFeed::storyGroups() const
{
    Json groups = Json::array();
    for (const Json& group : objects(valueAt(m_data, "stories"))) {
        Json posts = Json::array();
        for (const Json& story : objects(valueAt(group, "posts"))) {
            if (!ended(story) && !hidden(story))
                posts.push_back(served(story));
        }
        if (!posts.empty())
            groups.push_back({{"author", person(valueAt(group, "author"))}, {"posts", posts}});
    }
    return groups;
}

// The viewer's own entry goes through DemoPeople as well, so that what it holds about the profile
// is what posts show.
Json DemoFeed::person(const Json& handle) const
{
    const Json person = object(valueAt(valueAt(m_data, "people"), textOf(handle)));
    return handle == Json(utf8(m_handle)) ? m_people.ownPerson(person) : person;
}

// Mutes and blocks are kept by user id while posts name a handle, so the handle is resolved to its
// person first.
bool DemoFeed::hidden(const Json& post) const
{
    const QString userId = qstr(textOf(valueAt(person(valueAt(post, "author")), "user_id")));
    return m_muted.contains(userId) || m_blocked.contains(userId);
}

// Works on a copy, so nothing added for the viewer gets into the stored post. For example,
// "author": "amina" is stored, and the whole person map is served in its place.
Json DemoFeed::served(const Json& post) const
{
    Json shown = post;
    const std::string id = textOf(valueAt(post, "id"));
    const Json& handle = valueAt(post, "author");
    // `handle` refers to the stored post, not the copy, so it is still valid after "author" is
    // erased from the copy below.
    const bool own = handle == Json(utf8(m_handle));
    shown.erase("author");
    if (!handle.is_null())
        shown["author"] = person(handle);
    // The post stores only the page's key; the page's map is looked up under "pages".
    if (const auto page = stringAt(post, "page"))
        shown["page"] = object(valueAt(valueAt(m_data, "pages"), *page));
    if (const auto key = stringAt(post, "category_key")) {
        // A key that matches no category adds no "shelf".
        for (const Json& category : objects(valueAt(m_data, "categories"))) {
            if (stringAt(category, "key") == key)
                shown["shelf"] = {{"key", *key}, {"labels", valueAt(category, "label")}};
        }
    }
    Json mentions = Json::array();
    bool mentioned = false;
    for (const Json& mention : valueAt(post, "mentions").is_array() ? post["mentions"] : Json()) {
        if (mention == Json(utf8(m_handle))) {
            // A mention the viewer has withdrawn is skipped here, which also leaves
            // "viewer_is_mentioned" false. The stored list still has it.
            if (m_unmentioned.contains(qstr(id)))
                continue;
            mentioned = true;
        }
        mentions.push_back(person(mention));
    }
    // Readers get either a list with people in it or no "mentions" at all; an empty list is never
    // sent.
    if (!mentions.empty())
        shown["mentions"] = mentions;
    else
        shown.erase("mentions");
    // The quoted post is served the same way, with its own author and viewer flags, and so on
    // inward until a post has no "reposted" map with a string id.
    if (valueAt(post, "reposted").is_object() && valueAt(post["reposted"], "id").is_string())
        shown["reposted"] = served(post["reposted"]);

    shown["viewer_is_author"] = own;
    shown["viewer_is_mentioned"] = mentioned;
    shown["viewer_saved"] = std::any_of(m_items.begin(), m_items.end(),
        [&](const Json& item) { return valueAt(item, "target_id") == Json(id); });
    // There is no follow state for the viewer's own posts, for posts without an author, or for
    // posts of a page.
    if (!own && !handle.is_null() && !post.contains("page")) {
        shown["viewer_follow_state"]
            = m_people.followState(textOf(valueAt(person(handle), "user_id")));
    }
    // Runs last, when the fields above are in place, and also for a quoted post, through the
    // recursive call.
    if (m_servedHook)
        m_servedHook(shown);
    return shown;
}

// Uses value() with a null default, so a post without an id simply does not match. The index is
// good only until a post is added or removed.
std::optional<size_t> DemoFeed::postIndex(const QString& id) const
{
    for (size_t i = 0; i < m_posts.size(); ++i) {
        if (m_posts[i].value("id", Json()) == Json(utf8(id)))
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> DemoFeed::itemIndex(const QString& id) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].value("id", Json()) == Json(utf8(id)))
            return i;
    }
    return std::nullopt;
}

// Lets other parts of the demo answer "/posts/<id>/<action>" through postRoute, which checks the
// session and finds the post for them. Registering the same method and action again replaces the
// handler.
void DemoFeed::onPostAction(const QString& method, const QString& action, PostAction handler)
{
    // Must be worked out before the new entry goes into m_actions, or the method would already
    // seem known. With "POST" registered for two actions, only the first sets up the prefix route;
    // the second just adds an entry. GET and DELETE get theirs in registerFeed.
    const bool known = std::any_of(m_actions.begin(), m_actions.end(),
        [&](const auto& entry) { return entry.first.first == method; });
    if (!known && method != QLatin1String("GET") && method != QLatin1String("DELETE")) {
        m_fake.onPrefix(
            method, postsPrefix, [this](const FakeRequest& request) { return postRoute(request); });
    }
    m_actions[{method, action}] = std::move(handler);
}

void DemoFeed::registerFeed(FakeService& fake)
{
    fake.on(
        "GET", "/api/v1/social/feed", [this](const FakeRequest& request) { return feed(request); });
    // The inner handler copies the key's pointer, which is fine for the literals passed below, and
    // reads m_data at each request.
    const auto read = [this](const char* key) {
        return [this, key](const FakeRequest& request) {
            return m_authorised(request) ? ok(valueAt(m_data, key)) : unauthenticated();
        };
    };
    fake.on("GET", "/api/v1/social/categories", read("categories"));
    fake.on("GET", "/api/v1/social/audience-options", read("audience_options"));
    fake.on("GET", "/api/v1/social/stories", [this](const FakeRequest& request) {
        if (!m_authorised(request))
            return unauthenticated();
        return ok(storyGroups());
    });
    for (const char* method : {"GET", "DELETE"}) {
        fake.onPrefix(
            method, postsPrefix, [this](const FakeRequest& request) { return postRoute(request); });
    }
    fake.on("POST", "/api/v1/moderation/mutes", [this](const FakeRequest& request) {
        if (!m_authorised(request))
            return unauthenticated();
        // Takes effect at the next read, since hidden() consults the set each time. Nothing here
        // takes an id out again.
        m_muted.insert(qstr(textOf(valueAt(request.json(), "target_id"))));
        return FakeReply::json(201, {{"state", "muted"}});
    });
    fake.onPrefix(
        "POST", QStringLiteral("/api/v1/moderation/blocks/"), [this](const FakeRequest& request) {
            if (!m_authorised(request))
                return unauthenticated();
            // The user id is the first part after the prefix; here it comes from the path, for a
            // mute from the body.
            m_blocked.insert(
                segmentsAfter(request.path, QStringLiteral("/api/v1/moderation/blocks/")).first());
            return FakeReply::json(201, {{"state", "blocked"}});
        });
}

// Filters first and cuts the page afterwards, so offset and limit count only the posts this viewer
// can see with these filters. Rows keep the stored order, newest first.
FakeReply DemoFeed::feed(const FakeRequest& request) const
{
    if (!m_authorised(request))
        return unauthenticated();
    const QUrlQuery query = queryOf(request);
    const std::string scope = utf8(query.queryItemValue(QStringLiteral("scope")));
    const std::string category
        = utf8(query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded));
    const std::string tag = utf8(query.queryItemValue(QStringLiteral("tag"), QUrl::FullyDecoded));
    const std::vector<std::string> followed = m_people.followed();
    Json rows = Json::array();
    for (const Json& post : m_posts) {
        const std::string author = textOf(valueAt(post, "author"));
        if (hidden(post))
            continue;
        // Followed people are known by user id, so the author's handle is resolved before the
        // comparison. The viewer's own posts stay in "following" as well.
        const std::string authorId = textOf(valueAt(person(valueAt(post, "author")), "user_id"));
        // The demo has no places: only "following" narrows what the other scopes show.
        if (scope == "following" && author != utf8(m_handle)
            && std::find(followed.begin(), followed.end(), authorId) == followed.end())
            continue;
        // A post without a category equals no category, so it drops out as soon as one is asked
        // for.
        if (!category.empty() && stringAt(post, "category_key") != category)
            continue;
        if (!tag.empty() && !listHas(valueAt(post, "tags"), tag))
            continue;
        rows.push_back(served(post));
    }
    const int offset = number(query, QStringLiteral("offset"), 0);
    const int limit = number(query, QStringLiteral("limit"), 20);
    Json page = Json::array();
    // With 45 matching rows, offset 40 and the default limit of 20 give rows 40 to 44. An offset
    // past the end gives an empty list, not an error.
    for (int i = offset; i < int(rows.size()) && i < offset + limit; ++i)
        page.push_back(rows[size_t(i)]);
    return ok(page);
}

// The order is: session, post or story, visibility, registered actions, then the built-in GET and
// DELETE. An action handler can thus rely on a signed-in viewer and a post that is shown. An item
// that is absent, hidden or ended gives the same 404.
FakeReply DemoFeed::postRoute(const FakeRequest& request)
{
    if (!m_authorised(request))
        return unauthenticated();
    const QStringList parts = segmentsAfter(request.path, postsPrefix);
    const std::optional<size_t> index = postIndex(parts.first());
    // A story is read one by one as the viewer shows it, and takes reactions like a post.
    Json* story = index ? nullptr : storedStory(parts.first());
    if (story && (ended(*story) || hidden(*story)))
        return notFound();
    if (story) {
        if (parts.size() >= 2) {
            // For "abc/replies/7" the action is "replies" and the handler receives the remaining
            // parts, here just "7".
            const auto action = m_actions.find({request.method, parts[1]});
            if (action != m_actions.end())
                return action->second(request, *story, parts.mid(2));
        }
        if (request.method == QLatin1String("GET") && parts.size() == 1)
            return ok(served(*story));
        if (request.method != QLatin1String("DELETE") || parts.size() != 1)
            return notFound();
        if (valueAt(*story, "author") != Json(utf8(m_handle)))
            return FakeReply::json(403, {{"code", "forbidden"}});
        // `story` points into one of these lists, so it must not be used after the erase. A group
        // may stay behind empty; storyGroups leaves it out and addPost can fill it again.
        for (Json& group : m_data["stories"]) {
            Json& posts = group["posts"];
            posts.erase(std::remove_if(posts.begin(), posts.end(),
                            [&](const Json& each) { return each["id"] == Json(utf8(parts.first())); }),
                posts.end());
        }
        return ok();
    }
    if (!index || hidden(m_posts[*index]))
        return notFound();
    if (parts.size() >= 2) {
        const auto action = m_actions.find({request.method, parts[1]});
        if (action != m_actions.end())
            return action->second(request, m_posts[*index], parts.mid(2));
    }
    if (request.method == QLatin1String("GET") && parts.size() == 1)
        return ok(served(m_posts[*index]));
    if (request.method != QLatin1String("DELETE"))
        return notFound();
    // Comes before the author check because the mention stands in a post that is usually someone
    // else's. Only the id is noted, and served() applies it; doing it twice changes nothing.
    if (parts.size() == 2 && parts[1] == QLatin1String("mention")) {
        m_unmentioned.insert(parts.first());
        return ok();
    }
    if (parts.size() != 1)
        return notFound();
    // Checked last, so that only an existing, visible post can give 403 rather than 404.
    if (valueAt(m_posts[*index], "author") != Json(utf8(m_handle)))
        return FakeReply::json(403, {{"code", "forbidden"}});
    m_posts.erase(m_posts.begin() + std::ptrdiff_t(*index));
    return ok();
}

// Sets up collections and saved items. Handlers check the session before reading or changing the
// lists.
void DemoFeed::registerKeep(FakeService& fake)
{
    fake.on("GET", "/api/v1/keep/collections", [this](const FakeRequest& request) {
        if (!m_authorised(request))
            return unauthenticated();
        // The collections of a source are those made for sources; the rest are "other".
        const bool source = queryOf(request).hasQueryItem(QStringLiteral("target_kind"));
        Json list = Json::array();
        for (const Json& collection : m_collections) {
            // Only the presence of "target_kind" in the query matters, not its value. A collection
            // without a "source" of true belongs to the others.
            if ((valueAt(collection, "source") == Json(true)) == source)
                list.push_back({{"id", collection["id"]}, {"key", collection["key"]},
                    {"labels", collection["labels"]}});
        }
        return ok(list);
    });
    fake.on("POST", "/api/v1/keep/collections",
        [this](const FakeRequest& request) { return createCollection(request); });
    fake.on("GET", "/api/v1/keep/items", [this](const FakeRequest& request) {
        if (!m_authorised(request))
            return unauthenticated();
        const QUrlQuery query = queryOf(request);
        const Json kind = utf8(query.queryItemValue(QStringLiteral("kind")));
        const int offset = number(query, QStringLiteral("offset"), 0);
        // At least 1, because with 0 the page would be empty and "next_offset" would equal the
        // offset, so a client following it would never get on.
        const int limit = std::max(1, number(query, QStringLiteral("limit"), 120));
        Json mine = Json::array();
        for (const Json& item : m_items) {
            if (valueAt(item, "target_kind") == kind)
                mine.push_back(item);
        }
        Json page = {{"items", Json::array()}};
        for (int i = offset; i < int(mine.size()) && i < offset + limit; ++i)
            page["items"].push_back(mine[size_t(i)]);
        // Sent only while more remains: with 130 items and the default limit, the first page gives
        // 120 and the second, holding the last 10, gives none.
        if (offset + limit < int(mine.size()))
            page["next_offset"] = offset + limit;
        return ok(page);
    });
    fake.on("POST", "/api/v1/keep/items",
        [this](const FakeRequest& request) { return saveItem(request); });
    for (const char* method : {"GET", "DELETE"}) {
        fake.onPrefix(
            method, itemsPrefix, [this](const FakeRequest& request) { return itemRoute(request); });
    }
}

FakeReply DemoFeed::createCollection(const FakeRequest& request)
{
    if (!m_authorised(request))
        return unauthenticated();
    const Json body = object(request.json());
    const Json labels = object(valueAt(body, "labels"));
    if (labels.empty())
        return FakeReply::json(422, {{"code", "labels_required"}});
    // The key takes the first eight characters of a fresh id. Whether the request named a
    // "target_kind" decides which of the two lists will show the collection.
    Json collection = {{"id", utf8(newId())}, {"key", "collection-" + utf8(newId()).substr(0, 8)},
        {"labels", labels}, {"source", body.contains("target_kind")}};
    m_collections.push_back(collection);
    // "source" is needed only for the stored copy, so it is removed once that copy has been made.
    collection.erase("source");
    return FakeReply::json(201, collection);
}

// There is one item for a target: saving the same kind and id again updates it and returns its
// first id.
FakeReply DemoFeed::saveItem(const FakeRequest& request)
{
    if (!m_authorised(request))
        return unauthenticated();
    const Json body = object(request.json());
    Json keys = Json::array();
    // The request names collections by id, but items keep their keys. An id that matches no
    // collection is ignored.
    for (const Json& id :
        valueAt(body, "collection_ids").is_array() ? body["collection_ids"] : Json::array()) {
        for (const Json& collection : m_collections) {
            if (collection["id"] == id)
                keys.push_back(collection["key"]);
        }
    }
    Json* item = nullptr;
    for (Json& existing : m_items) {
        if (existing["target_kind"] == valueAt(body, "target_kind")
            && existing["target_id"] == valueAt(body, "target_id"))
            item = &existing;
    }
    if (!item) {
        m_items.push_back({{"id", utf8(newId())}, {"target_kind", valueAt(body, "target_kind")},
            {"target_id", valueAt(body, "target_id")}, {"collection_keys", Json::array()},
            {"note", ""}});
        // Taken after the push, which may move the items in memory; nothing below adds another, so
        // the pointer stays valid to the end.
        item = &m_items.back();
    }
    // Saving again adds links; taking a link away is a request of its own.
    for (const Json& key : keys) {
        // Keeps a key from being listed twice when an item is saved again to the same collection.
        if (!listHas((*item)["collection_keys"], textOf(key)))
            (*item)["collection_keys"].push_back(key);
    }
    // Without a "note" in the request the old one stays, so adding a collection does not wipe it.
    if (body.contains("note"))
        (*item)["note"] = body["note"];
    return FakeReply::json(201, {{"id", (*item)["id"]}});
}

// Handles reading or deleting an item, and taking it out of one collection with DELETE on
// "<item>/collections/<collection id>". Other shapes give 404.
FakeReply DemoFeed::itemRoute(const FakeRequest& request)
{
    if (!m_authorised(request))
        return unauthenticated();
    const QStringList parts = segmentsAfter(request.path, itemsPrefix);
    const std::optional<size_t> index = itemIndex(parts.first());
    if (!index)
        return notFound();
    Json& item = m_items[*index];
    if (request.method == QLatin1String("GET") && parts.size() == 1)
        return ok(item);
    if (request.method == QLatin1String("DELETE") && parts.size() == 1) {
        m_items.erase(m_items.begin() + std::ptrdiff_t(*index));
        return ok();
    }
    if (request.method == QLatin1String("DELETE") && parts.size() == 3
        && parts[1] == QLatin1String("collections")) {
        for (const Json& collection : m_collections) {
            if (collection["id"] == Json(utf8(parts[2]))) {
                // The id in the path is matched to a collection to find the key the item stores.
                // The item stays saved even when its last key goes, and an unknown collection
                // changes nothing but is still answered with success.
                Json& keys = item["collection_keys"];
                keys.erase(std::remove(keys.begin(), keys.end(), collection["key"]), keys.end());
            }
        }
        return ok();
    }
    return notFound();
}
