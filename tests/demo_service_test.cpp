// The demo service hangs together as a real service would: what the user posts, saves, follows,
// records or changes shows up in every read that must reflect it. And the demo's first run signs
// in to the home page.

#include "core/api.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/feed_salah_context.h"
#include "core/prayer_timing.h"
#include "core/preferences.h"
#include "core/salah_share.h"

#include "demo_service.h"
#include "support/app_run.h"
#include "support/settle.h"
#include "support/test_pictures.h"
#include "support/test_store.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// A check of zero length lets an uploaded picture pass almost at once. The clock is handed on as a
// pointer, so the callers declare their FakeClock before the Demo that uses it.
DemoOptions quickCheck(const Clock* clock = nullptr)
{
    DemoOptions options;
    options.safetyCheck = std::chrono::milliseconds(0);
    options.clock = clock;
    return options;
}

// A Tuesday in Dhaka, the demo's own place: at 04:00 no prayer of the day has come yet; at 14:00
// Fajr and Dhuhr have, Asr has not.
FakeClock dhakaAt(const char* time)
{
    // `time` has to be in the form HH:MM, since the date, the seconds and the offset are added
    // around it: "14:00" becomes 2026-12-15T14:00:00+06:00, which is 08:00 UTC.
    return FakeClock(*parseInstant(std::string("2026-12-15T") + time + ":00+06:00"));
}

// A signed-in client of the demo service. The tests change something through write() or publish()
// and then look for the effect through get(), often on several routes, because the service has to
// tell the same story on each. Every Demo has a service of its own, so changes do not carry over
// from one test to the next.
struct Demo
{
    explicit Demo(DemoOptions options = quickCheck())
        : demo(fake, options)
        , store(std::make_shared<TestStore>())
        , api(store, fake.apiOptions())
        , controller(api, preferences)
    {
        // A failed sign-in is only noted in signedIn; without that check it would show up as
        // failing reads later in the test.
        signedIn = settle(controller.login("amina@example.org", "pw", "")).ok();
    }

    Json get(const std::string& path, Json query = Json())
    {
        // A failed read logs its path and gives null, so the test goes on and fails at the first
        // value it expects to find. A null query means that none is sent.
        Settled<Json> read = settle(api.request(
            "GET", path, query.is_null() ? ApiRequest() : ApiRequest::withQuery(std::move(query))));
        if (!read.ok())
            qWarning("GET %s failed", path.c_str());
        return read.ok() ? read.value() : Json();
    }

    // The status of a GET: 200, or the failure's status.
    int status(const std::string& path)
    {
        // Keeps the failure's status, which get() would reduce to null.
        Settled<Json> read = settle(api.request("GET", path));
        return read.ok() ? 200 : read.failureStatus();
    }

    Json write(const std::string& method, const std::string& path, Json body = Json::object(),
        Json query = Json())
    {
        // The body defaults to an empty object, also for DELETE, and the query is added only when
        // one is given. Null comes back for a refused call, so tests that expect success check for
        // a non-null answer and one that expects a refusal checks for null.
        ApiRequest request = ApiRequest::json(std::move(body));
        if (!query.is_null())
            request.query = std::move(query);
        Settled<Json> sent = settle(api.request(method, path, request));
        if (!sent.ok())
            qWarning(
                "%s %s failed: %s", method.c_str(), path.c_str(), qPrintable(sent.failureCode()));
        return sent.ok() ? sent.value() : Json();
    }

    // Publishes a post (or a story) and answers its id.
    std::string publish(Json post)
    {
        // These fields are set on every post and replace whatever the caller put there, so a test
        // that needs a tag or an anonymous post cannot go through here. `post` is a copy; the
        // caller's JSON stays unchanged.
        post["category_key"] = nullptr;
        post["tags"] = Json::array();
        post["posted_anonymously"] = false;
        post["amount_hidden"] = true;
        return textOf(valueAt(write("POST", "/social/posts", std::move(post)), "id"));
    }

    Json person(const std::string& handle) { return get("/social/people/" + handle); }

    // The first post of that author in a feed read.
    Json feedPostOf(const std::string& handle, const std::string& scope = "global")
    {
        // Looks through at most 100 posts in the order the feed gives them. Null means that the
        // author has none there, which the follow test uses as an answer in its own right.
        for (const Json& post : objects(get("/social/feed", {{"scope", scope}, {"limit", 100}}))) {
            if (stringAt(valueAt(post, "author"), "handle") == handle)
                return post;
        }
        return Json();
    }

    // The order of declaration is the order of construction: the service before the `api` that
    // takes its options, and `api` and the preferences before the controller. Destruction runs the
    // other way, so the client goes before the service it talks to.
    FakeService fake;
    DemoService demo;
    SecureSessionStore store;
    MemoryPreferences preferences;
    Api api;
    AppController controller;
    bool signedIn = false;
};

bool holdsId(const Json& list, const std::string& id)
{
    const Json rows = objects(list);
    return std::any_of(
        rows.begin(), rows.end(), [&](const Json& row) { return stringAt(row, "id") == id; });
}

std::string userIdOf(Demo& d, const std::string& handle)
{
    // The follow routes are addressed by user id, while the tests know people by handle.
    return textOf(valueAt(d.person(handle), "user_id"));
}

Json followingRow(Demo& d, const std::string& handle)
{
    // Null when the viewer does not follow this person, or has only asked to.
    for (const Json& row : objects(d.get("/social/follows", {{"direction", "following"}}))) {
        if (stringAt(row, "handle") == handle)
            return row;
    }
    return Json();
}

long long number(const Json& map, std::string_view key)
{
    // A missing or non-numeric value becomes -1, so it cannot pass for a real count of zero.
    return static_cast<long long>(numberAt(map, key).value_or(-1));
}

// The day's row of the activity reply.
Json activityOn(Demo& d, const std::string& day)
{
    // The range includes both its ends, so the same day twice asks for exactly one row. No row at
    // all gives null, which number() then turns into -1.
    const Json rows = d.get("/worship/day-activity", {{"start", day}, {"end", day}});
    return objects(rows).empty() ? Json() : objects(rows)[0];
}

QStringList offeredPrayers(Demo& d, const std::string& day)
{
    QStringList prayers;
    for (const Json& offer : objects(d.get("/worship/milestones/available", {{"day", day}}))) {
        // An offer can name its prayer under either key, so both are read. The list keeps the
        // order of the offers and may repeat a prayer; callers only ask whether it contains one.
        const Json& parameters = valueAt(offer, "parameters");
        if (const auto prayer = stringAt(parameters, "prayer"))
            prayers << qstr(*prayer);
        if (const auto prayer = stringAt(parameters, "prayer_key"))
            prayers << qstr(*prayer);
    }
    return prayers;
}

} // namespace

// Qt Test runs each private slot, and runs a slot once per row when another slot of the same name
// with _data appended supplies rows. Tests whose outcome depends on the hour use a FakeClock; the
// others take the day from the service itself.
class DemoServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPostedPictureIsServedAndPassesItsCheck()
    {
        // An hour-long check cannot end during the test, which holds the picture at "pending"; the
        // zero-length check of the second round lets it become available.
        DemoOptions slow;
        slow.safetyCheck = std::chrono::hours(1);
        for (const bool checked : {false, true}) {
            Demo d(checked ? quickCheck() : slow);
            QVERIFY(d.signedIn);
            const QByteArray jpeg = encoded(solid(64, 48), "JPEG");
            // Uploading, posting and attaching are three calls. The upload answers an object key,
            // the post answers an id, and only the third call joins the two, so it has to come
            // last.
            ApiRequest upload;
            upload.fileBytes = jpeg;
            upload.query = Json{{"purpose", "post"}};
            Settled<Json> stored = settle(d.api.request("POST", "/media/uploads", upload));
            QVERIFY(stored.ok());
            const std::string key = textOf(valueAt(stored.value(), "object_key"));
            const std::string id = d.publish(
                {{"kind", "text"}, {"body", "The garden today"}, {"visibility", "global"}});
            QVERIFY(!id.empty());
            const Json attached = d.write("POST", "/social/posts/" + id + "/media",
                {{"object_key", key}, {"media_kind", "image"}, {"alt_text", "Green"}});
            QVERIFY(!valueAt(attached, "id").is_null());

            // Only the writer sees it while it waits; a moment later it has passed.
            const auto media
                = [&] { return objects(valueAt(d.get("/social/posts/" + id), "media")); };
            // `media` reads the post afresh at each call. QTRY_COMPARE evaluates its expression
            // again until it matches, so it sees the state change on the service instead of one
            // stale reply.
            QCOMPARE(media().size(), size_t(1));
            if (checked)
                QTRY_COMPARE(dumpJson(valueAt(media()[0], "available")), dumpJson(Json(true)));
            else
                QCOMPARE(dumpJson(valueAt(media()[0], "scan_state")), dumpJson(Json("pending")));

            // The picture is served back as it was uploaded, without credentials.
            const QString url = qstr(textOf(valueAt(media()[0], "url")));
            QVERIFY(url.startsWith(QStringLiteral("/api/v1/media/")));
            // The served address already starts with /api/v1, which the client's own paths leave
            // out, so that part is cut off: "/api/v1/media/x" is requested as "/media/x".
            Settled<Json> bytes = settle(d.api.request("GET",
                utf8(url.mid(QStringLiteral("/api/v1").size())), ApiRequest().withoutAuth()));
            // Not JSON: the call fails to decode what the route answered, the picture's bytes.
            QVERIFY(!bytes.ok());
            QCOMPARE(bytes.failureCode(), QStringLiteral("invalid_response"));

            // The post leads the feed and the own profile.
            QVERIFY(holdsId(d.get("/social/feed", {{"scope", "global"}}), id));
            QVERIFY(holdsId(valueAt(d.person("amina"), "posts"), id));
        }
    }

    void theOwnProfileListsThePublicPostsOnly()
    {
        Demo d;
        const std::string open
            = d.publish({{"kind", "text"}, {"body", "For everyone"}, {"visibility", "global"}});
        const std::string mine
            = d.publish({{"kind", "text"}, {"body", "For me"}, {"visibility", "private"}});
        // The profile is read by the author of both posts, and still the private one must be
        // absent: the page lists what others could see.
        const Json posts = valueAt(d.person("amina"), "posts");
        QVERIFY(holdsId(posts, open));
        QVERIFY(!holdsId(posts, mine));
        // Deleted, it leaves the profile too.
        d.write("DELETE", "/social/posts/" + open);
        QVERIFY(!holdsId(valueAt(d.person("amina"), "posts"), open));
    }

    void editingTheProfileShowsOnThePersonPage()
    {
        Demo d;
        const Json account = d.get("/account/me");
        const Json page = d.person("amina");
        // A value has to be present before it is compared; otherwise a field missing from both
        // replies would count as a match.
        for (const char* key : {"display_name", "headline", "occupation", "location_label"}) {
            QVERIFY2(stringAt(account, key).has_value(), key);
            QCOMPARE(dumpJson(valueAt(page, key)), dumpJson(valueAt(account, key)));
        }
        // Only two of the four fields are sent. The new values are then read from the person page
        // and the occupation from the account too, so both routes have to draw on the same change.
        d.write("PATCH", "/account/me", {{"occupation", "Teacher"}, {"location_label", "Sylhet"}});
        const Json changed = d.person("amina");
        QCOMPARE(dumpJson(valueAt(changed, "occupation")), dumpJson(Json("Teacher")));
        QCOMPARE(dumpJson(valueAt(changed, "location_label")), dumpJson(Json("Sylhet")));
        QCOMPARE(dumpJson(valueAt(d.get("/account/me"), "occupation")), dumpJson(Json("Teacher")));
    }

    void anOwnStoryCarriesItsAuthorAndTakesReactions()
    {
        Demo d;
        // A story is an ordinary post sent with as_story, which is why it is read below by the
        // same route as any post.
        const std::string id = d.publish({{"kind", "text"}, {"body", "After Asr"},
            {"visibility", "global"}, {"as_story", true}});
        QVERIFY(!id.empty());
        // Stories come grouped by author. The group holding the new id is kept for the check after
        // the loop; if none holds it, `own` stays null and that check fails.
        Json own;
        for (const Json& group : objects(d.get("/social/stories"))) {
            QVERIFY2(stringAt(valueAt(group, "author"), "display_name").has_value(),
                dumpJson(group).c_str());
            QVERIFY(!objects(valueAt(group, "posts")).empty());
            if (holdsId(valueAt(group, "posts"), id))
                own = group;
        }
        QCOMPARE(dumpJson(valueAt(valueAt(own, "author"), "display_name")),
            dumpJson(Json("Amina Rahman")));
        const Json story = d.get("/social/posts/" + id);
        // An end time on the single post marks it as a story.
        QVERIFY(stringAt(story, "story_expires_at").has_value());
        QCOMPARE(dumpJson(valueAt(valueAt(story, "author"), "handle")), dumpJson(Json("amina")));

        // Reactions on anybody's story are taken and read back.
        for (const Json& group : objects(d.get("/social/stories"))) {
            // Taking the first story of a group relies on the loop above, which has checked that
            // no group is empty.
            const std::string storyId = textOf(valueAt(objects(valueAt(group, "posts"))[0], "id"));
            // The kind of reaction travels in the query, with an empty body. The service's answer
            // is only checked for being there; the reaction itself is confirmed by a new read of
            // the story.
            QVERIFY(!d.write("POST", "/social/posts/" + storyId + "/reactions", Json::object(),
                          {{"kind", "ameen"}})
                         .is_null());
            QCOMPARE(dumpJson(valueAt(d.get("/social/posts/" + storyId), "my_reaction")),
                dumpJson(Json("ameen")));
        }
    }

    void aRenameShowsOnTheOwnPostsAndStories()
    {
        Demo d;
        // Both are published before the rename, so the new name can only appear if the author on
        // existing posts follows the account.
        const std::string post
            = d.publish({{"kind", "text"}, {"body", "Before"}, {"visibility", "global"}});
        const std::string story = d.publish({{"kind", "text"}, {"body", "After Asr"},
            {"visibility", "global"}, {"as_story", true}});
        d.write("PATCH", "/account/me", {{"display_name", "Amina Begum"}});
        const Json renamed = Json("Amina Begum");
        QCOMPARE(
            dumpJson(valueAt(valueAt(d.get("/social/posts/" + post), "author"), "display_name")),
            dumpJson(renamed));
        QCOMPARE(dumpJson(valueAt(valueAt(d.feedPostOf("amina"), "author"), "display_name")),
            dumpJson(renamed));
        // Without this flag the loop would pass even if the story had dropped out of the list.
        bool sawStory = false;
        for (const Json& group : objects(d.get("/social/stories"))) {
            if (!holdsId(valueAt(group, "posts"), story))
                continue;
            sawStory = true;
            QCOMPARE(
                dumpJson(valueAt(valueAt(group, "author"), "display_name")), dumpJson(renamed));
        }
        QVERIFY(sawStory);
        QCOMPARE(dumpJson(valueAt(d.person("amina"), "display_name")), dumpJson(renamed));
    }

    void onePostIsRepostedOnceByOneAccount()
    {
        Demo d;
        // The post to share is taken from the feed instead of being written by the test, so it
        // belongs to someone else.
        const std::string original = textOf(valueAt(d.feedPostOf("maryam.idris"), "id"));
        const std::string path = "/social/posts/" + original + "/repost";
        const Json first = d.write("POST", path, {{"body", nullptr}});
        const std::string repost = textOf(valueAt(first, "id"));
        QVERIFY(!repost.empty());
        // Sent through `api` directly, because write() would give null and lose the status and the
        // code. The added text does not make this a different repost: it is refused all the same.
        Settled<Json> again
            = settle(d.api.request("POST", path, ApiRequest::json({{"body", "Once more"}})));
        QVERIFY(!again.ok());
        QCOMPARE(again.failureStatus(), 409);
        QCOMPARE(again.failureCode(), QStringLiteral("already_reposted"));
        // Once the repost is deleted, the post can be shared again.
        d.write("DELETE", "/social/posts/" + repost);
        QVERIFY(stringAt(d.write("POST", path, {{"body", nullptr}}), "id").has_value());
    }

    void storiesOfOthersThatEndedAreGone()
    {
        Demo d;
        // The data's stories that end within the hour stay listed until they end; none listed
        // has ended.
        for (const Json& group : objects(d.get("/social/stories"))) {
            for (const Json& story : objects(valueAt(group, "posts"))) {
                // A story without an end time gives an empty string here, and the next check then
                // reports the missing date.
                const auto expires = parseInstant(stringAt(story, "story_expires_at").value_or(""));
                QVERIFY(expires);
                // The comparison is with the real time, as this Demo is given no clock.
                QVERIFY(*expires > std::chrono::system_clock::now());
            }
        }
    }

    void savedPostsAreListedWithTheirNote_data()
    {
        // The note and the saved mark have to come out the same whether the post goes into a
        // collection made just now or into one the demo already holds.
        QTest::addColumn<bool>("newCollection");
        QTest::newRow("new collection") << true;
        QTest::newRow("existing collection") << false;
    }

    void savedPostsAreListedWithTheirNote()
    {
        QFETCH(bool, newCollection);
        Demo d;
        const Json post = d.feedPostOf("omar.farouk");
        const std::string postId = textOf(valueAt(post, "id"));
        QVERIFY(!postId.empty());
        // The post must start out unsaved, or the marks read at the end would prove nothing.
        QCOMPARE(dumpJson(valueAt(post, "viewer_saved")), dumpJson(Json(false)));
        Json collection;
        if (newCollection) {
            collection = d.write("POST", "/keep/collections",
                {{"labels", {{"en", "Tonight"}}}, {"target_kind", "post"}});
        } else {
            // Takes whichever post collection the demo lists first; the check on its id below
            // covers both ways of getting one.
            collection = objects(d.get("/keep/collections", {{"target_kind", "post"}}))[0];
        }
        QVERIFY(stringAt(collection, "id").has_value());
        // One call saves the post, files it in the collection and attaches the note.
        d.write("POST", "/keep/items",
            {{"target_kind", "post"}, {"target_id", postId}, {"collection_ids", {collection["id"]}},
                {"note", "Private note"}});

        // Stays null unless a saved item holds this very post, so the is_object check below is the
        // test of the listing itself.
        Json listed;
        for (const Json& item : objects(d.get("/social/saved", {{"target_type", "post"}}))) {
            if (stringAt(valueAt(item, "post"), "id") == postId)
                listed = item;
        }
        QVERIFY2(listed.is_object(), "the saved post is not listed");
        QCOMPARE(dumpJson(valueAt(listed, "note")), dumpJson(Json("Private note")));
        // The saved mark is checked on the copy inside the list and on a separate read of the
        // post, since each reply has to reflect the save.
        QCOMPARE(dumpJson(valueAt(valueAt(listed, "post"), "viewer_saved")), dumpJson(Json(true)));
        QCOMPARE(dumpJson(valueAt(d.get("/social/posts/" + postId), "viewer_saved")),
            dumpJson(Json(true)));
    }

    // The viewer's vote is kept in one place: the vote's answer, a read of the post and a read
    // of the feed count it once, and a new vote takes the old one's place.
    void aVoteCountsOnceInEveryRead()
    {
        Demo d;
        // A post of the demo's data with a three-option poll. The counts expected below build on
        // its starting votes of 6, 11 and 4, so a change to that data has to be carried over here.
        const std::string id = "e0a5a7f2-3c1d-4b8e-9f6a-2d4c8b1e7a90";
        const auto votes = [](const Json& poll) {
            std::vector<int> counts;
            for (const Json& option : objects(valueAt(poll, "options")))
                counts.push_back(int(number(option, "votes")));
            return counts;
        };
        // Looks for the post in each feed scope in turn, so the test does not depend on which one
        // lists it. If none does, null gives an empty list of votes and the comparison fails.
        const auto feedPoll = [&d, &id] {
            for (const char* scope : {"global", "community", "following"}) {
                for (const Json& post :
                    objects(d.get("/social/feed", {{"scope", scope}, {"limit", 100}}))) {
                    if (stringAt(post, "id") == id)
                        return valueAt(post, "poll");
                }
            }
            return Json();
        };
        QCOMPARE(
            votes(valueAt(d.get("/social/posts/" + id), "poll")), (std::vector<int>{6, 11, 4}));

        // Options are numbered from 1, so {1} raises the first count from 6 to 7. Counting the
        // viewer's vote twice anywhere would show 8.
        const Json first
            = d.write("POST", "/social/posts/" + id + "/poll/votes", {{"options", {1}}});
        QCOMPARE(votes(first), (std::vector<int>{7, 11, 4}));
        QCOMPARE(
            votes(valueAt(d.get("/social/posts/" + id), "poll")), (std::vector<int>{7, 11, 4}));
        QCOMPARE(votes(feedPoll()), (std::vector<int>{7, 11, 4}));

        // The vote moves from the first option to the third: 7 falls back to 6 and 4 rises to 5.
        // The total stays at 22, the 21 votes at the start plus the viewer's one.
        const Json second
            = d.write("POST", "/social/posts/" + id + "/poll/votes", {{"options", {3}}});
        QCOMPARE(votes(second), (std::vector<int>{6, 11, 5}));
        QCOMPARE(
            votes(valueAt(d.get("/social/posts/" + id), "poll")), (std::vector<int>{6, 11, 5}));
        QCOMPARE(votes(feedPoll()), (std::vector<int>{6, 11, 5}));
    }

    void followsShowTheSameStateEverywhere_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("state");
        // The four rows need different starting points in the demo's data: a profile not yet
        // followed, one already followed, one that approves its followers, and one with a request
        // still waiting.
        QTest::newRow("follow an open profile") << "khadija.alzahrani"
                                                << "POST"
                                                << "accepted";
        QTest::newRow("unfollow") << "omar.farouk"
                                  << "DELETE"
                                  << "none";
        QTest::newRow("follow one who approves") << "rahmatullah.qasemi"
                                                 << "POST"
                                                 << "requested";
        QTest::newRow("take back a request") << "farhan.hossain"
                                             << "DELETE"
                                             << "none";
    }

    void followsShowTheSameStateEverywhere()
    {
        QFETCH(QString, handle);
        QFETCH(QString, method);
        QFETCH(QString, state);
        Demo d;
        const std::string who = utf8(handle);
        const std::string userId = userIdOf(d, who);
        const Json before = d.person(who);
        // Both counts and the earlier state are read before the change, so that the expected
        // values below are differences and do not depend on the demo's exact numbers.
        const long long following = number(d.person("amina"), "following_count");
        const long long followers = number(before, "followers_count");
        const bool wasAccepted = stringAt(before, "viewer_follow_state") == "accepted";
        // The own count is the number of rows of the following list: follows in force only.
        const Json rows = objects(d.get("/social/follows", {{"direction", "following"}}));
        QCOMPARE(following, static_cast<long long>(rows.size()));
        for (const Json& row : rows)
            QCOMPARE(dumpJson(valueAt(row, "state")), dumpJson(Json("accepted")));

        const Json answer = d.write(utf8(method), "/social/follows/" + userId);
        QCOMPARE(dumpJson(valueAt(answer, "state")), dumpJson(Json(utf8(state))));

        const bool isAccepted = state == QLatin1String("accepted");
        const Json page = d.person(who);
        QCOMPARE(dumpJson(valueAt(page, "viewer_follow_state")), dumpJson(Json(utf8(state))));
        // The two flags count as 0 or 1. Following an open profile adds one (-0 + 1) and
        // unfollowing takes one away (-1 + 0). Asking to follow, or taking the request back,
        // changes nothing, since neither state is accepted.
        QCOMPARE(number(page, "followers_count"), followers - wasAccepted + isAccepted);
        QCOMPARE(
            number(d.person("amina"), "following_count"), following - wasAccepted + isAccepted);
        const Json row = followingRow(d, who);
        // A request still waiting must not appear among the people followed, just as an ended
        // follow must not.
        if (isAccepted)
            QCOMPARE(dumpJson(valueAt(row, "state")), dumpJson(Json(utf8(state))));
        else
            QVERIFY(row.is_null());
        QCOMPARE(static_cast<long long>(
                     objects(d.get("/social/follows", {{"direction", "following"}})).size()),
            following - wasAccepted + isAccepted);
        const Json post = d.feedPostOf(who);
        // Someone may have no post in the global feed, in which case there is no feed state to
        // compare.
        if (!post.is_null()) {
            QCOMPARE(dumpJson(valueAt(post, "viewer_follow_state")), dumpJson(Json(utf8(state))));
            // The following feed shows this author's posts exactly when the follow is accepted; a
            // request alone does not open it.
            QCOMPARE(!d.feedPostOf(who, "following").is_null(), isAccepted);
        }
    }

    void notificationsPointAtWhatExists()
    {
        Demo d;
        const Json notifications = d.get("/notifications/inbox");
        // With an empty inbox the loop below would check nothing.
        QVERIFY(!objects(notifications).empty());
        bool sawReply = false;
        for (const Json& notification : objects(notifications)) {
            const QString route = qstr(stringAt(notification, "action_route").value_or(""));
            // Only notifications that lead to a post are followed up; the rest of the route after
            // this prefix is the post's id.
            if (!route.startsWith(QStringLiteral("/zezud/post/")))
                continue;
            const std::string postId = utf8(route.mid(QStringLiteral("/zezud/post/").size()));
            QCOMPARE(d.status("/social/posts/" + postId), 200);
            if (stringAt(notification, "template_key") != "social.comment.created")
                continue;
            // A reply notification is about the user's own post, which holds the actor's reply.
            sawReply = true;
            QCOMPARE(dumpJson(valueAt(d.get("/social/posts/" + postId), "viewer_is_author")),
                dumpJson(Json(true)));
            // The notification gives the actor's name but no comment id, so the reply is
            // recognised by a comment whose author has the same display name.
            const Json actor = valueAt(valueAt(notification, "parameters"), "actor_name");
            bool replied = false;
            for (const Json& comment : objects(d.get("/social/posts/" + postId + "/comments")))
                replied = replied || valueAt(valueAt(comment, "author"), "display_name") == actor;
            QVERIFY2(replied, dumpJson(notification).c_str());
        }
        // Makes sure that at least one reply notification went through the checks above.
        QVERIFY(sawReply);

        const std::string unread = textOf(valueAt(objects(notifications)[0], "id"));
        // The read mark has to show when the inbox is fetched again, not only in the answer to
        // this call.
        d.write("POST", "/notifications/inbox/" + unread + "/read");
        for (const Json& notification : objects(d.get("/notifications/inbox"))) {
            if (stringAt(notification, "id") == unread)
                QVERIFY(!valueAt(notification, "read_at").is_null());
        }
    }

    void aSharedPostArrivesWithThePost()
    {
        Demo d;
        const std::string postId = textOf(valueAt(d.feedPostOf("maryam.idris"), "id"));
        // The message consists of the shared post's id alone, without any text.
        const Json sent = d.write(
            "POST", "/social/threads/thread-maryam/messages", {{"share_post_id", postId}});
        QVERIFY(!sent.is_null());
        const Json messages = objects(d.get("/social/threads/thread-maryam/messages"));
        // The thread lists its messages oldest first, so the one just sent is at the back.
        const Json& last = messages.back();
        QCOMPARE(dumpJson(valueAt(last, "mine")), dumpJson(Json(true)));
        const Json attachments = objects(valueAt(last, "attachments"));
        QCOMPARE(attachments.size(), size_t(1));
        QCOMPARE(dumpJson(valueAt(valueAt(attachments[0], "post"), "id")), dumpJson(Json(postId)));
    }

    void everyReactionListHoldsItsCount()
    {
        Demo d;
        int counted = 0;
        for (const Json& post :
            objects(d.get("/social/feed", {{"scope", "global"}, {"limit", 100}}))) {
            const std::string id = textOf(valueAt(post, "id"));
            // The list is asked for with a limit of 100, so the comparison with the total holds as
            // long as no post of the demo has more reactions than that.
            const Json list = d.get("/social/posts/" + id + "/reactions", {{"limit", 100}});
            const long long total = number(valueAt(post, "reaction_summary"), "total");
            QCOMPARE(number(list, "total"), total);
            // Counts the people actually listed, which a matching total field alone would not
            // prove.
            QVERIFY2(qsizetype(objects(valueAt(list, "people")).size()) == total, id.c_str());
            counted += total > 0;
        }
        // Posts without reactions agree trivially at zero, so more than five posts with some are
        // required.
        QVERIFY(counted > 5);
    }

    void prayerTimesFollowTheProfile()
    {
        Demo d;
        const Json before = d.get("/worship/today");
        // A place far from Dhaka, with another time zone, another method and an offset for Fajr,
        // so that a service ignoring the change could not give matching times.
        const Json london = {{"latitude", 51.5074}, {"longitude", -0.1278},
            {"timezone", "Europe/London"}, {"city_label", "London"}, {"calculation_method", "mwl"},
            {"offsets", {{"fajr", 3}}}};
        QVERIFY(!d.write("PATCH", "/prayer/profile", london).is_null());
        const Json after = d.get("/worship/today");
        // Shows first that the times moved at all, before they are compared with the expected
        // ones.
        QVERIFY(valueAt(before, "prayer_times") != valueAt(after, "prayer_times"));

        // The times are those the application itself works out for the written profile.
        const Json profile = d.get("/prayer/profile");
        const auto methods = parseJson(
            bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json")).value_or(""));
        QVERIFY(methods);
        // The date comes from the service's reply: after the change of time zone, the day in
        // London may not be the day where the test runs.
        const auto day = parseIsoDateTime(textOf(valueAt(after, "date")));
        QVERIFY(day);
        const std::optional<PrayerDay> expected
            = prayerForProfile(profile, day->civil.date(), *methods);
        QVERIFY(expected);
        for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            // A prayer that the calculation leaves out becomes an empty string here, so the
            // comparison fails with the two texts instead of reading a missing value.
            QCOMPARE(dumpJson(valueAt(valueAt(after, "prayer_times"), prayer)),
                dumpJson(Json(expected->clock(prayer).value_or(""))));
        }
    }

    void recordsDriveTheSummaryCountsAndOffers()
    {
        // Declared before the Demo, so the clock outlives the service that reads it.
        const FakeClock afternoon = dhakaAt("14:00");
        Demo d(quickCheck(&afternoon));
        const std::string day = textOf(valueAt(d.get("/worship/today"), "date"));
        const Json recorded = valueAt(d.get("/worship/today"), "recorded_today");
        QCOMPARE(
            dumpJson(valueAt(valueAt(recorded, "fajr"), "state")), dumpJson(Json("completed")));
        // These are the starting counts; everything after is measured as a step from them, so the
        // demo's history can change without breaking the test.
        const long long completed = number(activityOn(d, day), "salah_completed");
        const Json counts = d.get("/worship/dashboard-counts", {{"day", day}});
        // A prayer can be shared once it is recorded as kept: Fajr is, while Asr has not come yet
        // at 14:00.
        QVERIFY(offeredPrayers(d, day).contains(QStringLiteral("fajr")));
        QVERIFY(!offeredPrayers(d, day).contains(QStringLiteral("asr")));

        // Fajr marked missed.
        QVERIFY(!d.write("PUT", "/worship/salah",
                      {{"prayer_date", day}, {"prayer", "fajr"}, {"state", "missed"},
                          {"context", "unspecified"}})
                     .is_null());
        QCOMPARE(dumpJson(valueAt(
                     valueAt(valueAt(d.get("/worship/today"), "recorded_today"), "fajr"), "state")),
            dumpJson(Json("missed")));
        // Turning one completed prayer into a missed one has to lower the day's count, the
        // lifetime count and the lifetime progress by one each, and to withdraw the offer to share
        // it.
        QCOMPARE(number(activityOn(d, day), "salah_completed"), completed - 1);
        const Json fewer = d.get("/worship/dashboard-counts", {{"day", day}});
        QCOMPARE(number(fewer, "lifetime_completed"), number(counts, "lifetime_completed") - 1);
        QCOMPARE(number(valueAt(fewer, "lifetime_progress"), "completed"),
            number(counts, "lifetime_completed") - 1);
        QVERIFY(!offeredPrayers(d, day).contains(QStringLiteral("fajr")));

        // Asr prayed at the mosque.
        d.write("PUT", "/worship/salah",
            {{"prayer_date", day}, {"prayer", "asr"}, {"state", "completed"}, {"context", "mosque"},
                {"in_jamaat", true}, {"rakat", 4}});
        QVERIFY(offeredPrayers(d, day).contains(QStringLiteral("asr")));
        // One prayer was taken away and one added, so the day is back at its starting count.
        QCOMPARE(number(activityOn(d, day), "salah_completed"), completed);

        // Tahajjud recorded.
        const auto tahajjud = [&d, &day](const char* period) {
            return number(
                valueAt(valueAt(valueAt(d.get("/worship/dashboard-counts", {{"day", day}}),
                                    "voluntary"),
                            "tahajjud"),
                    period),
                "prayers");
        };
        // Taken before the prayer is recorded, since the demo's history already holds some.
        const long long lifetime = tahajjud("lifetime");
        d.write("PUT", "/worship/voluntary-prayer",
            {{"prayer_key", "tahajjud"}, {"prayer_date", day}, {"rakat", 2}, {"context", "home"}});
        QCOMPARE(tahajjud("lifetime"), lifetime + 1);
        QVERIFY(offeredPrayers(d, day).contains(QStringLiteral("tahajjud")));
    }

    // The feed's card reads today's states from the summary, the Salah page from the periods:
    // once today is marked not required, both call every prayer without a record so.
    void aDayMarkedNotRequiredReadsSoEverywhere()
    {
        const FakeClock afternoon = dhakaAt("14:00");
        Demo d(quickCheck(&afternoon));
        // This earlier reading is kept because it tells which prayers had a record before the day
        // was marked.
        const Json before = d.get("/worship/today");
        const std::string day = textOf(valueAt(before, "date"));
        // The day must not be exempt at the start, or the check after the POST would pass without
        // it.
        QVERIFY(!salahExemptOn(salahExemptionRows(d.get("/worship/exemptions")), day));
        // A null end date leaves the period open. It covers prayer but not fasting.
        QVERIFY(!d.write("POST", "/worship/exemptions",
                      {{"start_date", day}, {"end_date", nullptr}, {"covers_salah", true},
                          {"covers_fasting", false}, {"creates_qada_for_fasting", false},
                          {"kind", "unspecified"}})
                     .is_null());
        QVERIFY(salahExemptOn(salahExemptionRows(d.get("/worship/exemptions")), day));
        const Json after = d.get("/worship/today");
        const std::optional<Json> plans = d.get("/worship/prayer-plans");
        int exempt = 0;
        for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            const Json& recorded = valueAt(valueAt(before, "recorded_today"), prayer);
            // The state is worked out by the application's own function from the service's
            // replies, so this tests that the two fit together.
            const QString state = qstr(salahContextState(after, plans, prayer));
            if (recorded.is_object()) {
                // What was recorded stays as it was.
                QCOMPARE(state, qstr("worship.state." + textOf(valueAt(recorded, "state"))));
            } else {
                QCOMPARE(state, QStringLiteral("worship.state.exempt"));
                ++exempt;
            }
        }
        // Fajr and Dhuhr are recorded by the afternoon; Asr, Maghrib and Isha are not.
        QVERIFY(exempt >= 3);
    }

    void noPrayerIsRecordedBeforeItsTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QStringList>("recorded");
        // The two rows sit on either side of the day's first prayers: nothing may be recorded at
        // 04:00, and exactly Fajr and Dhuhr at 14:00.
        QTest::newRow("before Fajr") << "04:00" << QStringList();
        QTest::newRow("after Dhuhr") << "14:00" << QStringList{"fajr", "dhuhr"};
    }

    void noPrayerIsRecordedBeforeItsTime()
    {
        QFETCH(QString, time);
        QFETCH(QStringList, recorded);
        const FakeClock clock = dhakaAt(utf8(time).c_str());
        Demo d(quickCheck(&clock));
        const Json today = d.get("/worship/today");
        // At 04:00 in Dhaka it is still 22:00 on 14 December in UTC, so this date is right only if
        // the service reckons the day in the demo's time zone.
        QCOMPARE(textOf(valueAt(today, "date")), std::string("2026-12-15"));
        QStringList prayers;
        const Json recordedToday = object(valueAt(today, "recorded_today"));
        for (const auto& item : recordedToday.items())
            prayers << qstr(item.key());
        // The keys of the reply need not come in the order of the day, so both lists are sorted
        // before they are compared.
        prayers.sort();
        recorded.sort();
        QCOMPARE(prayers, recorded);
        // The list of records has to agree with the summary: no record may exist for a prayer the
        // summary leaves out.
        const Json records = d.get("/worship/salah", {{"start", "2026-12-15"}});
        QCOMPARE(objects(records).size(), size_t(recorded.size()));
    }

    // Every day the rings and counts count is a day the calendar shows the records of.
    void theMonthAgreesWithItsCalendar()
    {
        const FakeClock clock = dhakaAt("14:00");
        Demo d(quickCheck(&clock));
        const Json activity
            = d.get("/worship/day-activity", {{"start", "2026-12-01"}, {"end", "2026-12-15"}});
        // Both ends of the range count, so the 1st to the 15th makes fifteen rows, one for each
        // day.
        QCOMPARE(objects(activity).size(), size_t(15));
        long long monthCompleted = 0;
        for (const Json& row : objects(activity)) {
            const std::string day = textOf(valueAt(row, "day"));
            long long prayed = 0;
            // A start without an end asks for the records of that single day.
            for (const Json& record : objects(d.get("/worship/salah", {{"start", day}}))) {
                const std::string state = textOf(valueAt(record, "state"));
                // A prayer made up later counts as prayed too; leaving it out would put the day
                // below the service's own count.
                prayed += state == "completed" || state == "qada_completed";
            }
            QCOMPARE(number(row, "salah_completed"), prayed);
            monthCompleted += prayed;
            // A day of the history holds all five prayers, prayed or missed.
            if (day < "2026-12-12")
                QCOMPARE(objects(d.get("/worship/salah", {{"start", day}})).size(), size_t(5));
        }
        // Counts that agree at zero throughout would prove nothing.
        QVERIFY(monthCompleted > 0);
    }

    void voluntaryCountsAreKeptPerKindAndPeriod()
    {
        const FakeClock clock = dhakaAt("14:00");
        Demo d(quickCheck(&clock));
        // Follows the reply from the kind to the period and reads its number of prayers, with a
        // fresh request for every call.
        const auto count = [&d](const char* kind, const char* period) {
            const Json counts = d.get("/worship/dashboard-counts", {{"day", "2026-12-15"}});
            return number(valueAt(valueAt(valueAt(counts, "voluntary"), kind), period), "prayers");
        };
        // The canned records: Witr today, Tahajjud yesterday (Monday, the same week).
        QCOMPARE(count("witr", "day"), 1LL);
        // A prayer of the day before must not count for today, but has to count for the week and
        // the month: 14 and 15 December 2026 fall in the same ones.
        QCOMPARE(count("tahajjud", "day"), 0LL);
        QCOMPARE(count("tahajjud", "week"), 1LL);
        QCOMPARE(count("tahajjud", "month"), 1LL);
        const long long witr = count("witr", "lifetime");
        // More than today's one, so the lifetime count reaches back into the history.
        QVERIFY(witr > 1);

        // A Duha, which a canned plan names, is recorded like any other kind.
        bool offered = false;
        for (const Json& kind : objects(valueAt(d.get("/worship/prayer-kinds"), "voluntary")))
            offered = offered || stringAt(kind, "key") == "duha";
        QVERIFY(offered);
        for (const Json& plan : objects(d.get("/worship/prayer-plans"))) {
            const Json key = valueAt(plan, "prayer_key");
            // The five daily prayers are not voluntary kinds and are passed over; any other prayer
            // a plan names must be among the kinds on offer.
            if (key == "fajr" || key == "dhuhr" || key == "asr" || key == "maghrib"
                || key == "isha")
                continue;
            bool known = false;
            for (const Json& kind : objects(valueAt(d.get("/worship/prayer-kinds"), "voluntary")))
                known = known || valueAt(kind, "key") == key;
            QVERIFY2(known, textOf(key).c_str());
        }
        QVERIFY(!d.write("PUT", "/worship/voluntary-prayer",
                      {{"prayer_key", "duha"}, {"prayer_date", "2026-12-15"}, {"rakat", 4},
                          {"context", "workplace"}})
                     .is_null());
        // No Duha was recorded before, so a single record makes every period read exactly one.
        for (const char* period : {"day", "week", "month", "lifetime"})
            QCOMPARE(count("duha", period), 1LL);
        // Recording one kind must leave the counts of another alone.
        QCOMPARE(count("witr", "lifetime"), witr);
    }

    // A day of some prayers kept offers the day as those prayers: "Whole day" shares them, and
    // "Custom" starts with them and can share any of them.
    void aDayOfSomePrayersKeptIsOfferedAsTheDay()
    {
        const FakeClock afternoon = dhakaAt("14:00");
        Demo d(quickCheck(&afternoon));
        const std::string day = textOf(valueAt(d.get("/worship/today"), "date"));
        QStringList prayed;
        for (const Json& record : objects(d.get("/worship/salah", {{"start", day}}))) {
            if (stringAt(record, "state") == "completed")
                prayed << qstr(textOf(valueAt(record, "prayer")));
        }
        prayed.sort();
        // Sorted by name here, which puts Dhuhr first; the shared list below is in the order of
        // the day, with Fajr first.
        QCOMPARE(prayed, QStringList({"dhuhr", "fajr"}));
        const Json offers = d.get("/worship/milestones/available", {{"day", day}});
        // No offer matching the whole day gives an empty optional, which the next check catches
        // before it is read.
        const std::optional<Json> whole = selectSalahOffer(offers, day, "day");
        QVERIFY(whole);
        QCOMPARE(sharedPrayers(*whole), std::vector<std::string>({"fajr", "dhuhr"}));
        SalahOfferChoices choices;
        // Leaves out Fajr although it was kept, to show that a custom share can be smaller than
        // the day.
        choices.custom = {"dhuhr"};
        const std::optional<Json> custom = selectSalahOffer(offers, day, "custom", choices);
        QVERIFY(custom);
        QCOMPARE(dumpJson(valueAt(valueAt(*custom, "parameters"), "prayers")),
            dumpJson(Json::array({"dhuhr"})));
        // Each kept prayer's place goes with it.
        QVERIFY(
            stringAt(valueAt(valueAt(valueAt(*custom, "parameters"), "slots"), "dhuhr"), "place"));
        // A prayer not kept is no part of the day.
        choices.custom = {"asr"};
        // Asr has no record at 14:00, so a choice made of it alone finds no offer.
        QVERIFY(!selectSalahOffer(offers, day, "custom", choices));
    }

    void aPostedSalahShareCarriesItsCard()
    {
        const FakeClock clock = dhakaAt("14:00");
        Demo d(quickCheck(&clock));
        Json offer;
        for (const Json& item :
            objects(d.get("/worship/milestones/available", {{"day", "2026-12-15"}}))) {
            // One offer is picked by its prayer; its key, parameters and date are then sent back
            // as they came.
            if (stringAt(valueAt(item, "parameters"), "prayer") == "dhuhr")
                offer = item;
        }
        QVERIFY(offer.is_object());
        // The milestone has to be made first, because the post refers to it by the id answered
        // here.
        const Json milestone = d.write("POST", "/worship/milestones",
            {{"milestone_key", offer["milestone_key"]}, {"parameters", offer["parameters"]},
                {"achieved_on", offer["achieved_on"]}});
        const std::string milestoneId = textOf(valueAt(milestone, "id"));
        QVERIFY(!milestoneId.empty());
        const std::string postId
            = d.publish({{"kind", "salah_milestone"}, {"worship_milestone_id", milestoneId},
                {"body", "Alhamdulillah"}, {"visibility", "global"}});
        QVERIFY(!postId.empty());
        Json posted;
        // The card is looked for in the feed, where other people would meet it, and not in the
        // answer to the POST.
        for (const Json& post :
            objects(d.get("/social/feed", {{"scope", "global"}, {"limit", 100}}))) {
            if (stringAt(post, "id") == postId)
                posted = post;
        }
        const Json card = valueAt(posted, "worship_card");
        QCOMPARE(dumpJson(valueAt(card, "milestone_key")), dumpJson(offer["milestone_key"]));
        QCOMPARE(dumpJson(valueAt(card, "achieved_on")), dumpJson(Json("2026-12-15")));
        QCOMPARE(dumpJson(valueAt(valueAt(card, "parameters"), "prayer")), dumpJson(Json("dhuhr")));
        // The canned Dhuhr was at the mosque: the card names it.
        QVERIFY(valueAt(valueAt(card, "parameters"), "mosque_name").is_string());

        // A post that names no milestone the service made is refused.
        const Json unknown{{"kind", "salah_milestone"}, {"worship_milestone_id", "demo-milestone-0"},
            {"visibility", "global"}, {"category_key", nullptr}, {"tags", Json::array()},
            {"posted_anonymously", false}, {"amount_hidden", true}};
        // write() gives null for a refused call, so null is the expected outcome here.
        QVERIFY(d.write("POST", "/social/posts", unknown).is_null());
    }

    void theDaysAddUpToTheLifetimeCount()
    {
        Demo d;
        const std::string today = textOf(valueAt(d.get("/worship/today"), "date"));
        const Json counts = d.get("/worship/dashboard-counts", {{"day", today}});
        const Json& lifetime = valueAt(counts, "lifetime_progress");
        QDate day = QDate::fromString(qstr(textOf(valueAt(lifetime, "start"))), Qt::ISODate);
        const QDate last = QDate::fromString(qstr(today), Qt::ISODate);
        // The history must be longer than 400 days, so that the loop below needs more than one
        // request.
        QVERIFY(day.isValid() && day < last.addDays(-400));
        long long completed = 0;
        long long tracked = 0;
        while (day <= last) {
            // Each request covers at most 400 days, both ends included. From 1 January 2024 the
            // first would run to 3 February 2025 and the next begin on the 4th, so no day is
            // skipped or counted twice; the last one is cut off at today.
            const QDate end = std::min(last, day.addDays(399));
            for (const Json& row : objects(d.get("/worship/day-activity",
                     {{"start", utf8(day.toString(Qt::ISODate))},
                         {"end", utf8(end.toString(Qt::ISODate))}}))) {
                completed += number(row, "salah_completed");
                tracked += number(row, "salah_tracked");
            }
            day = end.addDays(1);
        }
        // The lifetime numbers are a separate reply of the service, so they have to equal the sums
        // over the days: prayers completed on one side, prayers tracked on the other.
        QCOMPARE(number(counts, "lifetime_completed"), completed);
        QCOMPARE(number(lifetime, "completed"), completed);
        QCOMPARE(number(lifetime, "applicable"), tracked);
    }

    void theHijriDateAnswers()
    {
        Demo d;
        const Json hijri = d.get("/prayer/hijri");
        // A Hijri month has 29 or 30 days. A missing value reads as -1 and fails the lower bound.
        QVERIFY(number(hijri, "hijri_day") >= 1 && number(hijri, "hijri_day") <= 30);
        QVERIFY(number(hijri, "hijri_year") > 1440);
    }

    void theCountryListIsWhole()
    {
        Demo d;
        const Json countries = d.get("/policy/countries");
        QVERIFY(objects(countries).size() > 240);
        // Anchored at both ends, so that exactly two capital letters pass, the form of ISO country
        // codes.
        const QRegularExpression code(QStringLiteral("^[A-Z]{2}$"));
        QSet<QString> codes;
        for (const Json& country : objects(countries)) {
            QVERIFY(code.match(qstr(textOf(valueAt(country, "code")))).hasMatch());
            QVERIFY(!textOf(valueAt(country, "display_name")).empty());
            codes.insert(qstr(textOf(valueAt(country, "code"))));
        }
        // A sample from several regions, to notice a list that is long enough but lacks a country.
        for (const char* expected : {"BD", "SA", "GB", "EG", "ID", "PK", "MY", "TR", "US"})
            QVERIFY2(codes.contains(QLatin1String(expected)), expected);
    }

    void signingInToTheDemoReachesTheHome()
    {
        AppRun run;
        // The demo is set up on the run's fake service before the application starts, so its
        // answers are ready for the very first requests.
        DemoService demo(run.fake);
        QVERIFY(run.start());
        QVERIFY(run.shown("auth-page"));
        auto* identifier = run.shown<QLineEdit>("auth-identifier");
        auto* password = run.shown<QLineEdit>("auth-password");
        QVERIFY(identifier && password);
        // Neither the address nor the password belongs to a prepared account: the demo is meant to
        // let a newcomer in with whatever is typed.
        identifier->setText(QStringLiteral("newcomer@example.org"));
        password->setText(QStringLiteral("anything"));
        run.click("auth-submit");
        // Signing in takes several turns of the event loop, so the home page is waited for.
        QTRY_VERIFY(run.shown("home-shell"));
    }
};

QTEST_MAIN(DemoServiceTest)
#include "demo_service_test.moc"
