/*
 * Answers the people, follow, saved, search, conversation and inbox routes from one JSON document,
 * loaded at construction and changed in place by the write handlers. A request passes the sign-in
 * check first; on the prefixed routes the path is then split and its parts pick an entry by handle
 * or id. A follow or unfollow rewrites only the "following" list, and profile states and counts
 * are worked out from that list on each read. Posts come through callbacks that are tested when a
 * request arrives, so they may be set after construction.
 */
#include "demo_people.h"
#include "demo_data.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// The closing slash matters: segmentsAfter cuts by the prefix's length, so the first part starts
// right at the id or handle.
const QString peoplePrefix = QStringLiteral("/api/v1/social/people/");
const QString threadsPrefix = QStringLiteral("/api/v1/social/threads/");
const QString inboxPrefix = QStringLiteral("/api/v1/notifications/inbox/");
const QString followsPrefix = QStringLiteral("/api/v1/social/follows/");

FakeReply notFound()
{
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

// The rest of the path after a prefix, split at "/" and decoded part by part.
QStringList segmentsAfter(const QString& path, const QString& prefix)
{
    // Splitting comes before decoding so that an encoded slash stays inside its part: "a%2Fb/read"
    // gives "a/b" and "read". A path that ends at the prefix gives one empty part, not an empty
    // list.
    QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    return parts;
}

// The pointer leads into the list itself, so a write through it changes the stored data. It holds
// only while the list neither gains nor loses entries.
Json* entryWithId(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (stringAt(entry, "id") == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

DemoPeople::DemoPeople(FakeService& fake, Authorised authorised, Account account, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_account(std::move(account))
{
    m_data = readDemo(QStringLiteral("people.json"));
    for (const auto& [handle, entry] : m_data["people"].items()) {
        const std::string userId = stringAt(entry, "user_id").value_or("");
        // Recorded before any route is registered, so it is the untouched state that shownPerson
        // later compares with the current one. People without a follow row are recorded as "none".
        m_startStates[userId] = followState(userId);
    }

    // The returned handler keeps its own copy of `serve`, since it runs long after the constructor
    // has ended. Sign-in is asked for on each request, so a session that ends is noticed at once.
    const auto guarded = [this](std::function<FakeReply(const FakeRequest&)> serve) {
        return [this, serve](const FakeRequest& request) {
            return m_authorised(request) ? serve(request) : unauthenticated();
        };
    };
    fake.onPrefix("GET", peoplePrefix, guarded([this](const FakeRequest& r) { return person(r); }));
    // Only follows in force are listed, as they are counted: a request still awaiting approval
    // is not a follow yet.
    fake.on("GET", "/api/v1/social/follows", guarded([this](const FakeRequest& request) {
        const QString direction
            = QUrlQuery(request.query).queryItemValue(QStringLiteral("direction"));
        // Starting from an explicit array makes the answer [] when no row is accepted; a default
        // Json would be sent as null.
        Json rows = Json::array();
        for (const Json& row : objects(valueAt(m_data["follows"], utf8(direction)))) {
            if (stringAt(row, "state") == "accepted")
                rows.push_back(row);
        }
        return FakeReply::json(200, rows);
    }));
    fake.on("GET", "/api/v1/social/saved", guarded([this](const FakeRequest&) {
        return FakeReply::json(200, savedPosts ? savedPosts() : Json::array());
    }));
    fake.on("GET", "/api/v1/search",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_data["search"]); }));
    fake.on("GET", "/api/v1/social/threads",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_data["threads"]); }));
    // Both methods lead to thread(), which tells them apart itself because the same path
    // "messages" is read with GET and written with POST.
    for (const char* method : {"GET", "POST"})
        fake.onPrefix(QLatin1String(method), threadsPrefix,
            guarded([this](const FakeRequest& r) { return thread(r); }));
    fake.on("GET", "/api/v1/notifications/inbox", guarded([this](const FakeRequest&) {
        return FakeReply::json(200, m_data["notifications"]);
    }));
    fake.onPrefix(
        "POST", inboxPrefix, guarded([this](const FakeRequest& r) { return markNotification(r); }));
    for (const char* method : {"POST", "DELETE"})
        fake.onPrefix(QLatin1String(method), followsPrefix,
            guarded([this](const FakeRequest& r) { return follow(r); }));
}

std::string DemoPeople::followState(const std::string& userId) const
{
    // The first row of the person decides, which is enough because follow() leaves at most one row
    // for a user id.
    for (const Json& row : objects(valueAt(valueAt(m_data, "follows"), "following"))) {
        if (stringAt(row, "user_id") == userId)
            return stringAt(row, "state").value_or("none");
    }
    return "none";
}

std::vector<std::string> DemoPeople::followed() const
{
    std::vector<std::string> ids;
    for (const Json& row : objects(valueAt(valueAt(m_data, "follows"), "following"))) {
        if (stringAt(row, "state") == "accepted")
            ids.push_back(stringAt(row, "user_id").value_or(""));
    }
    return ids;
}

// A person who approves followers (a profile for followers only) answers "requested".
FakeReply DemoPeople::follow(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, followsPrefix);
    if (parts.size() != 1 || parts.front().isEmpty())
        return notFound();
    const std::string userId = utf8(parts.front());
    Json* person = nullptr;
    for (auto& [handle, entry] : m_data["people"].items()) {
        if (stringAt(entry, "user_id") == userId)
            person = &entry;
    }
    if (person && valueAt(*person, "is_self") == Json(true))
        return FakeReply::json(422, {{"code", "cannot_follow_self"}});
    // DELETE keeps this value, so the person's row is removed below and not put back. The same
    // path withdraws a request that was still waiting.
    std::string state = "none";
    if (request.method == QLatin1String("POST")) {
        state = person && (stringAt(*person, "visibility") == "followers")
            ? "requested"
            : "accepted";
    }
    // The old row goes before a new one is added, so following twice leaves one row, not two. A
    // repeated follow also moves the person to the end of the list.
    Json& following = m_data["follows"]["following"];
    following.erase(std::remove_if(following.begin(), following.end(),
                        [&](const Json& row) { return stringAt(row, "user_id") == userId; }),
        following.end());
    if (person) {
        if (state != "none") {
            // Handle and name are copied into the row because the follow list is served from these
            // rows alone, without looking the person up again.
            following.push_back({{"user_id", userId}, {"handle", (*person)["handle"]},
                {"display_name", (*person)["display_name"]}, {"state", state},
                {"basis", state == "requested" ? "approval_required" : "open"}});
        }
    }
    return FakeReply::json(200, {{"state", state}});
}

// Works on its own copy and leaves the stored person alone. Name and picture differ when the
// account has none: the given name stays, but the picture is dropped, so a photo taken off the
// account does not bring the demo's one back.
Json DemoPeople::ownPerson(Json person) const
{
    const Json& account = m_account();
    if (const auto name = stringAt(account, "display_name"); name && !name->empty())
        person["display_name"] = *name;
    if (const auto avatar = stringAt(account, "avatar_url"); avatar && !avatar->empty())
        person["avatar_url"] = *avatar;
    else
        person.erase("avatar_url");
    return person;
}

FakeReply DemoPeople::person(const FakeRequest& request) const
{
    const QStringList parts = segmentsAfter(request.path, peoplePrefix);
    if (parts.size() != 1)
        return notFound();
    const std::string identifier = utf8(parts.front());
    for (const auto& [handle, person] : m_data["people"].items()) {
        // A person can be asked for by handle or by "id:" and the user id, so user id "u7" is
        // found under "id:u7" but not under plain "u7".
        if (handle == identifier || "id:" + stringAt(person, "user_id").value_or("") == identifier)
            return FakeReply::json(200, shownPerson(handle, person));
    }
    return notFound();
}

// A person as the viewer reads them: the follow state and counts from the one follow set, their
// posts from the feed, and for the signed-in person the account's own fields.
Json DemoPeople::shownPerson(const std::string& handle, const Json& entry) const
{
    // All changes below go into this copy; the stored entry keeps its starting count, which the
    // follower sum needs unchanged on each read.
    Json shown = entry;
    const std::string userId = stringAt(entry, "user_id").value_or("");
    if (valueAt(entry, "is_self") == Json(true)) {
        const Json& account = m_account();
        for (const char* key : {"display_name", "headline", "mind_title", "education",
                 "occupation", "location_label", "avatar_url", "cover_url"}) {
            // The test comes first because `account` is const, and reading a missing key of a
            // const object with [] is undefined. Empty or absent fields leave the demo's value in
            // place.
            if (valueAt(account, key).is_string() && !account[key].get<std::string>().empty())
                shown[key] = account[key];
        }
        shown["visibility"] = stringAt(account, "profile_visibility").value_or("followers");
        // The owner sees every section that holds something.
        Json sections = Json::array();
        // Has to run after the account's fields are copied in, so that a section counts whether
        // its value came from the account or from the demo entry.
        for (const auto& [section, field] : {std::pair{"education", "education"},
                 std::pair{"work", "occupation"}, std::pair{"address", "location_label"}}) {
            if (shown.contains(field))
                sections.push_back(section);
        }
        shown["visible_sections"] = sections;
        shown["following_count"] = followed().size();
        shown["followers_count"] = objects(valueAt(m_data["follows"], "followers")).size();
    } else {
        const std::string state = followState(userId);
        shown["viewer_follow_state"] = state;
        // A waiting request shows as "requested" in the state but is false here, and it adds
        // nothing to the count below.
        shown["viewer_follows"] = state == "accepted";
        // The counts of the data include the viewer as they followed at the start.
        const auto started = m_startStates.find(userId);
        const bool wasFollowing
            = started != m_startStates.end() && started->second == "accepted";
        const int count = int(numberAt(entry, "followers_count").value_or(0));
        // With 120 in the data and a follow at the start, unfollowing gives 120 - 1 + 0 = 119 and
        // following again gives 120. Without a follow at the start, an accepted one gives 121. The
        // floor of 0 covers an entry with no count.
        shown["followers_count"]
            = std::max(0, count - int(wasFollowing) + int(state == "accepted"));
    }
    // A person who keeps the profile for followers shows no posts to others.
    if (valueAt(entry, "full") == Json(true) && postsOf)
        shown["posts"] = postsOf(handle);
    return shown;
}

FakeReply DemoPeople::thread(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, threadsPrefix);
    if (parts.size() != 2)
        return notFound();
    const std::string id = utf8(parts[0]);
    Json* conversation = entryWithId(m_data["threads"], id);
    if (!conversation)
        return notFound();
    // Indexing creates a missing entry as null, and the next step makes it an array, so a
    // conversation without messages reads as [] and can be appended to. Unknown ids have already
    // been turned away and create nothing here.
    Json& messages = m_data["messages"][id];
    if (!messages.is_array())
        messages = Json::array();
    const QString action = parts[1];
    // Reading the messages leaves the unread count alone; only the "read" action clears it.
    if (request.method == QLatin1String("GET") && action == QLatin1String("messages"))
        return FakeReply::json(200, messages);
    if (request.method != QLatin1String("POST"))
        return notFound();
    if (action == QLatin1String("read")) {
        (*conversation)["unread_count"] = 0;
        return FakeReply::json(200, Json::object());
    }
    if (action == QLatin1String("respond")) {
        // Only the exact value "true" accepts; a missing or different value declines. Either
        // answer ends the waiting state that blocks sending.
        const bool accept
            = QUrlQuery(request.query).queryItemValue(QStringLiteral("accept")) == "true";
        (*conversation)["awaiting_my_response"] = false;
        if (!accept)
            (*conversation)["declined"] = true;
        return FakeReply::json(200, Json::object());
    }
    if (action == QLatin1String("messages")) {
        if (valueAt(*conversation, "awaiting_my_response") == Json(true))
            return FakeReply::json(409, {{"code", "conversation_not_accepted"}});
        // A message carries words or a shared post.
        const Json sent = request.json();
        const std::optional<std::string> body = stringAt(sent, "body");
        const std::optional<std::string> shared = stringAt(sent, "share_post_id");
        // An empty body is fine next to a shared post, and is then stored as "".
        if ((!body || body->empty()) && !shared)
            return FakeReply::json(422, {{"code", "invalid_message"}});
        // Only sharing depends on this flag; a message of words alone passes without it.
        if (shared && valueAt(*conversation, "share_eligible") != Json(true))
            return FakeReply::json(403, {{"code", "share_not_eligible"}});
        // The number comes from the count before the message is added: with 3 messages stored the
        // new id is "m103", and the next is "m104".
        Json message = {{"id", "m" + std::to_string(messages.size() + 100)}, {"mine", true},
            {"body", body.value_or("")}, {"attachments", Json::array()}};
        if (shared) {
            // The lookup happens before the message is stored, so an unknown post, or no callback
            // set, gives 404 and leaves the conversation as it was.
            const Json post = postById ? postById(*shared) : Json();
            if (post.is_null())
                return FakeReply::json(404, {{"code", "post_not_found"}});
            message["shared_post_id"] = *shared;
            // The post is embedded as it reads at this moment; later changes to it do not reach
            // the message.
            message["attachments"].push_back({{"kind", "post"}, {"post", post}});
        }
        messages.push_back(message);
        return FakeReply::json(201, message);
    }
    return notFound();
}

FakeReply DemoPeople::markNotification(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, inboxPrefix);
    // The path must be the notification's id followed by "read". The time written is fixed, so
    // marking the same one twice changes nothing more.
    if (parts.size() != 2 || parts[1] != QLatin1String("read"))
        return notFound();
    Json* notification = entryWithId(m_data["notifications"], utf8(parts[0]));
    if (!notification)
        return notFound();
    (*notification)["read_at"] = "2026-12-14T15:00:00Z";
    return FakeReply::json(200, Json::object());
}
