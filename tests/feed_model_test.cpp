// The feed model against the fake service: the scope decided once, the five reads of a load, pages
// of twenty counted before repeats are dropped, failures kept apart, post re-reads, and results
// that never reach another account or session.

#include "core/feed.h"

#include "support/settle.h"
#include "support/signed_in.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Routes and request lookups share these two constants, so a registered reply and the check on it
// name the same path. The query is kept apart and read through `feedQueries()`.
const QString feedPath = QStringLiteral("/api/v1/social/feed");
const QString bootstrapPath = QStringLiteral("/api/v1/policy/bootstrap");

// Ids run from `from` to `from + count - 1`, so rows(15, 20) gives p15 to p34 and overlaps rows(0,
// 20) in p15 to p19. Tests choose overlapping or distant ranges to tell which reply a post came
// from.
Json rows(int from, int count)
{
    Json list = Json::array();
    for (int i = from; i < from + count; ++i)
        list.push_back({{"id", "p" + std::to_string(i)}, {"body", "post " + std::to_string(i)}});
    return list;
}

// The dotted names are flat keys inside "capabilities", not nested objects.
Json capabilities(bool global, bool country)
{
    return {{"capabilities",
        {{"social.global_feed", {{"enabled", global}}},
            {"social.country_feed", {{"enabled", country}}}}}};
}

// Keeps list order, so checks on front, back or an index also test the order of the model.
std::vector<std::string> ids(const PostList& posts)
{
    std::vector<std::string> list;
    for (const PostMap& post : posts)
        list.push_back(postId(*post));
    return list;
}

// Gives every read of a load a working reply, so a test overrides only the route it is about. A
// later `on` for the same route replaces the earlier reply, while `once` answers a single request
// before `on` applies again.
struct Feed : SignedIn
{
    Feed()
    {
        fake.on("GET", bootstrapPath, FakeReply::json(200, capabilities(true, true)));
        fake.on("GET", feedPath, FakeReply::json(200, rows(0, 20)));
        fake.on("GET", "/api/v1/social/stories", FakeReply::json(200, Json::array()));
        fake.on("GET", "/api/v1/social/categories",
            FakeReply::json(200, Json::array({{{"key", "quran"}}})));
        fake.on("GET", "/api/v1/social/audience-options",
            FakeReply::json(200, {{"options", {"everyone", "women"}}, {"default", "women"}}));
        fake.on("GET", "/api/v1/account/settings", FakeReply::json(200, {{"low_data_mode", false}}));
        // Forgets whatever was requested during setup, so the exact counts in the tests cover only
        // their own calls. Registered replies survive this.
        fake.clearRequests();
    }

    QStringList feedQueries() const
    {
        QStringList queries;
        for (const FakeRequest& request : fake.requests("GET", feedPath))
            queries.append(request.query);
        return queries;
    }

    // As a member it is built before the constructor body registers the replies, and destroyed
    // before the base that it takes `controller` from.
    FeedData data{controller};
};

} // namespace

class FeedModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Global wins over country, and "following" is the fallback. The 503 row still carries a body
    // with both flags on, so it passes only if the status is respected and the body ignored.
    void theFirstLoadDecidesTheScope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("global");
        QTest::addColumn<bool>("country");
        QTest::addColumn<QString>("scope");
        QTest::newRow("global on") << 200 << true << true << "global";
        QTest::newRow("only the country") << 200 << false << true << "country";
        QTest::newRow("both off") << 200 << false << false << "following";
        QTest::newRow("bootstrap fails") << 503 << true << true << "following";
    }

    void theFirstLoadDecidesTheScope()
    {
        QFETCH(int, status);
        QFETCH(bool, global);
        QFETCH(bool, country);
        QFETCH(QString, scope);
        Feed f;
        f.fake.on("GET", bootstrapPath, FakeReply::json(status, capabilities(global, country)));
        // Holds for the 503 row too: a failed bootstrap picks the fallback scope and does not fail
        // the load.
        QVERIFY(settle(f.data.refresh()).ok());
        QCOMPARE(qstr(f.data.scope()), scope);
        QVERIFY(f.data.scopeChosen());
        // Comparing the whole list shows that the feed was read once, after the scope was known. A
        // read sent early under another scope would appear as an extra entry.
        QCOMPARE(f.feedQueries(),
            QStringList{QStringLiteral("scope=%1&limit=20&offset=0").arg(scope)});
        for (const char* path : {"/api/v1/social/stories", "/api/v1/social/categories",
                 "/api/v1/social/audience-options", "/api/v1/account/settings"})
            QCOMPARE(f.fake.requests("GET", path).size(), 1);

        // Decided once: later loads do not ask again, whatever the first answer was.
        QVERIFY(settle(f.data.refresh()).ok());
        QCOMPARE(f.fake.requests("GET", bootstrapPath).size(), 1);
        QCOMPARE(qstr(f.data.scope()), scope);
    }

    // The bootstrap answer is held back while the user picks a scope and completes a load, then
    // released. It would choose "global", so a late overwrite would show.
    void theUsersScopeWinsOverALateBootstrap()
    {
        Feed f;
        FakeHold late;
        // Only the first bootstrap request is held; any further one would be answered at once by
        // the reply below.
        f.fake.once(
            "GET", bootstrapPath, FakeReply::json(200, capabilities(true, true)).heldBy(late));
        f.fake.on("GET", bootstrapPath, FakeReply::json(200, capabilities(true, true)));
        auto first = f.data.refresh();
        // Waits until the request has reached the fake. Choosing the scope earlier might mean that
        // no bootstrap answer is outstanding, and the race would go untested.
        QTRY_COMPARE(late.waiting(), 1);
        f.data.chooseScope("city");
        QVERIFY(settle(f.data.refresh()).ok());
        late.release();
        QVERIFY(settle(std::move(first)).ok());
        QCOMPARE(f.data.scope(), std::string("city"));
        // One query only: the first load, once released, ends without a feed read of its own.
        QCOMPARE(f.feedQueries(), QStringList{"scope=city&limit=20&offset=0"});
    }

    void pagesCountRowsAsDeliveredAndDropRepeats()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        QCOMPARE(f.data.posts().size(), size_t(20));
        QCOMPARE(f.data.offset(), 20);
        QVERIFY(f.data.hasMore());

        // Five of the next twenty were on the first page already.
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(15, 20)));
        // p15 to p19 are known, so 15 posts are added: 20 + 15 = 35. The offset still moves by the
        // 20 rows delivered, to 40; counting kept posts would ask for offset 35 and read rows
        // again.
        QVERIFY(settle(f.data.loadMore()).ok());
        QCOMPARE(f.feedQueries().last(), QStringLiteral("scope=global&limit=20&offset=20"));
        QCOMPARE(f.data.posts().size(), size_t(35));
        QCOMPARE(f.data.offset(), 40);
        // Twenty rows came, a full page, so more may follow even though only 15 were new.
        QVERIFY(f.data.hasMore());
        QCOMPARE(ids(f.data.posts()).back(), std::string("p34"));

        // A row whose id is not a text is left out, but counts toward the offset.
        f.fake.on("GET", feedPath,
            FakeReply::json(200, Json::array({{{"id", 99}}, {{"id", "p40"}}, "not a map"})));
        // Of three rows only p40 has a text id: 35 + 1 = 36 posts, while the offset goes 40 + 3 =
        // 43. Three rows are fewer than the limit of 20, which ends the feed.
        QVERIFY(settle(f.data.loadMore()).ok());
        QCOMPARE(f.feedQueries().last(), QStringLiteral("scope=global&limit=20&offset=40"));
        QCOMPARE(f.data.posts().size(), size_t(36));
        QCOMPARE(f.data.offset(), 43);
        QVERIFY(!f.data.hasMore());
        // Nothing more to read: no request.
        QVERIFY(settle(f.data.loadMore()).ok());
        QCOMPARE(f.feedQueries().size(), 3);
    }

    // When the total is an exact multiple of twenty, the last full page still reports more, and
    // only the empty page after it reveals the end.
    void anEmptyNextPageEndsTheFeed()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        f.fake.on("GET", feedPath, FakeReply::json(200, Json::array()));
        QVERIFY(settle(f.data.loadMore()).ok());
        QVERIFY(!f.data.hasMore());
        QCOMPARE(f.data.posts().size(), size_t(20));
        QCOMPARE(f.data.offset(), 20);
    }

    void filtersGoIntoTheQueryAndAChangeEmptiesTheListsAtOnce()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        QCOMPARE(f.data.posts().size(), size_t(20));

        // The same filter keeps what is shown until the new first page replaces it.
        FakeHold late;
        // Holding the reply opens a window in which the model can be inspected between request and
        // answer.
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(100, 3)).heldBy(late));
        auto same = f.data.refresh();
        QTRY_COMPARE(late.waiting(), 1);
        QCOMPARE(f.data.posts().size(), size_t(20));
        late.release();
        QVERIFY(settle(std::move(same)).ok());
        QCOMPARE(ids(f.data.posts()).front(), std::string("p100"));

        f.data.setCategory("quran");
        f.data.setTag("a&b c");
        auto filtered = f.data.refresh();
        // Checked before anything waits for a reply, so the emptying happens in the calls above
        // and not when the new page arrives.
        QVERIFY(f.data.posts().empty());
        QVERIFY(settle(std::move(filtered)).ok());
        // The tag is percent-encoded; a bare "&" would end it after "a" and start another
        // parameter.
        QCOMPARE(f.feedQueries().last(),
            QStringLiteral("scope=global&limit=20&offset=0&category=quran&tag=a%26b%20c"));
        // Stories are narrowed by category only; the tag is not sent to them.
        QCOMPARE(f.fake.requests("GET", "/api/v1/social/stories").last().query,
            QStringLiteral("category=quran"));
    }

    void eachReadFailsAlone()
    {
        Feed f;
        // A good load first gives the model values to lose, so keeping the old ones and falling
        // back to defaults can be told apart.
        QVERIFY(settle(f.data.refresh()).ok());
        f.fake.on("GET", "/api/v1/social/stories", FakeReply::json(500, {{"code", "boom"}}));
        f.fake.on("GET", "/api/v1/social/categories", FakeReply::json(500, Json::object()));
        f.fake.on("GET", "/api/v1/social/audience-options", FakeReply::json(500, Json::object()));
        f.fake.on("GET", "/api/v1/account/settings", FakeReply::json(500, Json::object()));
        QVERIFY(settle(f.data.refresh()).ok());
        // `error()` speaks for the posts alone; the stories have their own `storyError()`.
        QVERIFY(!f.data.error());
        QCOMPARE(f.data.posts().size(), size_t(20));
        QVERIFY(f.data.storyError());
        QVERIFY(f.data.stories().empty());
        // Categories keep what they had; the options and settings fall back to nothing.
        QVERIFY(f.data.categories() == Json::array({{{"key", "quran"}}}));
        // The earlier load had offered "everyone" and "women" with "women" as default, so both
        // checks show a real fallback.
        QCOMPARE(f.data.audiences(), std::vector<std::string>{"everyone"});
        QCOMPARE(f.data.defaultAudience(), std::string("everyone"));
        QVERIFY(f.data.settings() == Json::object());
    }

    void aFailedFirstPageRetriesEverythingAndAFailedNextPageOnlyItself()
    {
        Feed f;
        f.fake.on("GET", feedPath, FakeReply::json(503, {{"code", "down"}}));
        // The load itself settles as ok; the failure is kept in the model's state and read through
        // `error()`.
        QVERIFY(settle(f.data.refresh()).ok());
        QVERIFY(f.data.error());
        QVERIFY(f.data.firstPageFailed());
        QVERIFY(!f.data.hasMore());
        QVERIFY(!f.data.loading());

        f.fake.on("GET", feedPath, FakeReply::json(200, rows(0, 20)));
        f.fake.clearRequests();
        QVERIFY(settle(f.data.retry()).ok());
        // Categories being read again shows that `retry()` repeated the whole load and not just
        // the feed request.
        QCOMPARE(f.fake.requests("GET", "/api/v1/social/categories").size(), 1);
        QCOMPARE(f.data.posts().size(), size_t(20));

        f.fake.on("GET", feedPath, FakeReply::json(503, {{"code", "down"}}));
        QVERIFY(settle(f.data.loadMore()).ok());
        QVERIFY(f.data.error());
        QVERIFY(!f.data.firstPageFailed());
        QCOMPARE(f.data.posts().size(), size_t(20));

        f.fake.on("GET", feedPath, FakeReply::json(200, rows(20, 4)));
        f.fake.clearRequests();
        QVERIFY(settle(f.data.retry()).ok());
        // After a failed next page only that page is asked for again, at offset 20, because the
        // failure did not advance the offset.
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(f.feedQueries(), QStringList{"scope=global&limit=20&offset=20"});
        QCOMPARE(f.data.posts().size(), size_t(24));
        QVERIFY(!f.data.error());
    }

    void aRefreshDropsTheNextPageUnderWay()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        FakeHold late;
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(20, 20)).heldBy(late));
        auto next = f.data.loadMore();
        QVERIFY(f.data.more());
        // The held reply must be matched to this request before the next `on` replaces it, or the
        // old page would never be in flight during the refresh.
        QTRY_COMPARE(late.waiting(), 1);
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(50, 2)));
        QVERIFY(settle(f.data.refresh()).ok());
        QVERIFY(!f.data.more());
        late.release();
        QVERIFY(settle(std::move(next)).ok());
        // The late page held p20 to p39. Had it been applied, those posts would follow p51 and the
        // offset would be 22.
        QCOMPARE(ids(f.data.posts()), (std::vector<std::string>{"p50", "p51"}));
        QCOMPARE(f.data.offset(), 2);
    }

    void nothingOfAnotherSessionIsApplied()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        QSignalSpy changes(&f.data, &FeedData::changed);
        FakeHold held;
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(70, 1)).heldBy(held));
        auto late = f.data.refresh();
        // Starting the load may notify by itself; clearing here leaves only signals sent after the
        // account changes.
        changes.clear();
        QVERIFY(f.signIn({{"id", 77}, {"display_name", "Yusuf"}}));
        QVERIFY(!f.data.session().current());
        held.release();
        QVERIFY(settle(std::move(late)).ok());
        QVERIFY(changes.isEmpty());
        // Nothing of the late reply is applied, not even the end of the load, so the flag and the
        // old posts stay until the next load.
        QVERIFY(f.data.loading());
        QCOMPARE(ids(f.data.posts()).front(), std::string("p0"));

        // A load under the new account starts from an empty list.
        FakeHold first;
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(80, 1)).heldBy(first));
        auto fresh = f.data.refresh();
        QTRY_COMPARE(first.waiting(), 1);
        QVERIFY(f.data.posts().empty());
        first.release();
        QVERIFY(settle(std::move(fresh)).ok());
        QCOMPARE(ids(f.data.posts()), std::vector<std::string>{"p80"});
    }

    // p1 sits in the feed and in two story groups, with different bodies, so one reload has to
    // update three places. The malformed third group still counts as a group.
    void reloadPostReplacesOrRemovesItEverywhere()
    {
        Feed f;
        const Json story = {{"id", "p1"}, {"body", "old"}};
        f.fake.on("GET", "/api/v1/social/stories",
            FakeReply::json(200,
                Json::array({{{"author", {{"user_id", "u1"}}}, {"posts", {story}}},
                    {{"author", {{"user_id", "u2"}}}, {"posts", {story, {{"id", "p9"}}}}},
                    {{"author", "not a map"}, {"posts", "not a list"}}})));
        QVERIFY(settle(f.data.refresh()).ok());
        QCOMPARE(f.data.stories().size(), size_t(3));

        // A reply about another post changes nothing.
        f.fake.once("GET", "/api/v1/social/posts/p1", FakeReply::json(200, {{"id", "p2"}}));
        QSignalSpy changes(&f.data, &FeedData::changed);
        QVERIFY(settle(f.data.reloadPost("p1")).ok());
        QVERIFY(changes.isEmpty());
        QVERIFY(valueAt(*f.data.posts()[1], "body") == Json("post 1"));

        f.fake.once("GET", "/api/v1/social/posts/p1",
            FakeReply::json(200, {{"id", "p1"}, {"body", "fresh"}}));
        QVERIFY(settle(f.data.reloadPost("p1")).ok());
        // One signal covers the replacement in all three places.
        QCOMPARE(changes.size(), 1);
        const PostMap fresh = f.data.posts()[1];
        QVERIFY(valueAt(*fresh, "body") == Json("fresh"));
        QCOMPARE(f.data.stories()[0].posts[0], fresh);
        QCOMPARE(f.data.stories()[1].posts[0], fresh);

        // A 404 is treated as news that the post is gone: it is removed and the call still
        // succeeds.
        f.fake.once("GET", "/api/v1/social/posts/p1", FakeReply::json(404, {{"code", "gone"}}));
        QVERIFY(settle(f.data.reloadPost("p1")).ok());
        QCOMPARE(f.data.posts().size(), size_t(19));
        QCOMPARE(ids(f.data.posts())[1], std::string("p2"));
        // A group left without posts stays.
        QCOMPARE(f.data.stories().size(), size_t(3));
        QVERIFY(f.data.stories()[0].posts.empty());
        QCOMPARE(ids(f.data.stories()[1].posts), std::vector<std::string>{"p9"});

        // Other failures reach the caller.
        f.fake.once("GET", "/api/v1/social/posts/p2", FakeReply::json(403, {{"code", "hidden"}}));
        // The code comes from the reply body, and p2 stays listed because a 403 does not remove
        // it.
        QCOMPARE(settle(f.data.reloadPost("p2")).failureCode(), QStringLiteral("hidden"));
        QCOMPARE(f.data.posts().size(), size_t(19));
    }

    void anIdCannotReachAnotherEndpoint()
    {
        Feed f;
        QVERIFY(settle(f.data.refresh()).ok());
        f.fake.clearRequests();
        // The outcome is left unchecked; what matters is the request sent. Unencoded, the slashes
        // and dots would resolve to posts/b, with "x" as its query.
        settle(f.data.reloadPost("a/../b?x"));
        QCOMPARE(f.fake.requests().size(), 1);
        QCOMPARE(f.fake.requests()[0].path, QStringLiteral("/api/v1/social/posts/a%2F..%2Fb%3Fx"));
        QCOMPARE(f.fake.requests()[0].query, QString());
    }

    void disposingStopsEveryNotification()
    {
        Feed f;
        FakeHold late;
        f.fake.on("GET", feedPath, FakeReply::json(200, rows(0, 20)).heldBy(late));
        auto load = f.data.refresh();
        // Attached after the load has started, so only notifications from `dispose()` onwards are
        // counted.
        QSignalSpy changes(&f.data, &FeedData::changed);
        f.data.dispose();
        late.release();
        QVERIFY(settle(std::move(load)).ok());
        // A load asked for after disposal also settles as ok, yet neither notifies nor fills the
        // list.
        QVERIFY(settle(f.data.refresh()).ok());
        QVERIFY(changes.isEmpty());
        QVERIFY(f.data.posts().empty());
    }

    // A string "true" and the number 1 both count as off. The entry's own reason_code is reported
    // when present, otherwise "not_in_manifest". The reason in the enabled row is never compared,
    // since the test returns first.
    void capabilitiesAreOnOnlyForTheLiteralTrue_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("true") << R"({"enabled":true})" << true << "";
        QTest::newRow("text") << R"({"enabled":"true"})" << false << "not_in_manifest";
        QTest::newRow("one") << R"({"enabled":1,"reason_code":"stage_gate"})" << false
                             << "stage_gate";
        QTest::newRow("off with a reason")
            << R"({"enabled":false,"reason_code":"country_restricted"})" << false
            << "country_restricted";
        QTest::newRow("not a map") << R"("on")" << false << "not_in_manifest";
    }

    void capabilitiesAreOnOnlyForTheLiteralTrue()
    {
        QFETCH(QString, entry);
        QFETCH(bool, enabled);
        QFETCH(QString, reason);
        // The parse result is dereferenced unchecked, so each data row must hold valid JSON; the
        // last one is a JSON string, not an object.
        const Json bootstrap
            = {{"capabilities", {{"social.follow", *parseJson(entry.toStdString())}}}};
        const Capabilities capabilities(bootstrap);
        QCOMPARE(capabilities.enabled("social.follow"), enabled);
        // A name absent from the manifest is off, as is one with a malformed entry.
        QVERIFY(!capabilities.enabled("social.media.video"));
        if (enabled) {
            // Must not throw here; an escaping exception would fail the test.
            capabilities.require("social.follow");
            return;
        }
        const ApiFailure refusal = capabilities.refusal("social.follow");
        QCOMPARE(refusal.code(), std::string("capability_disabled"));
        QCOMPARE(refusal.status(), 403);
        QCOMPARE(qstr(textOf(refusal.details().value("reason", Json()))), reason);
        QVERIFY_THROWS_EXCEPTION(ApiFailure, capabilities.require("social.follow"));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included below it, or
// its meta-object code would be missing at link time.
QTEST_MAIN(FeedModelTest)
#include "feed_model_test.moc"
