// The service client against the local fake service: renewals, failures, deadlines, uploads and
// the session records it keeps in the store.

#include "core/api.h"
#include "core/clock.h"

#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

// Lets a FakeReply travel in a QVariant, which addColumn and QFETCH need for the tables that carry
// a whole reply as one cell, in successfulRepliesDecode and renewalFailures.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// The path as the service sees it, with the /api/v1 prefix. Calls made through request() leave the
// prefix out, because the client adds it.
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");

// One Api over a test store, aimed at a fresh fake service.
struct Harness
{
    // The adjust hook runs after the defaults are in place and before the Api is built, so a test
    // can override any option, such as the deadline or the origin. The callbacks and the refresh
    // handler capture this harness by address, so it has to stay where it was built.
    explicit Harness(std::function<void(ApiOptions&)> adjust = {})
    {
        ApiOptions options = fake.apiOptions();
        // The client judges expiry by the same clock that tokens() adds lifetimes to, so a
        // lifetime of 30 s means 30 s to both sides.
        options.clock = &clock;
        if (adjust)
            adjust(options);
        api = std::make_unique<Api>(store, options);
        api->setSessionExpiredCallback([this] { ++expired; });
        api->setProfileIncompleteCallback([this] { ++incomplete; });
        // Each renewal hands out the next pair: a2/r2, a3/r3, ...
        fake.on("POST", refreshPath, [this](const FakeRequest&) {
            // The count goes up before it is used: the first renewal makes renewals 1 and the
            // suffix 2, giving a2/r2, which follows the a1/r1 of signIn(). A test that installs
            // its own refresh handler replaces this numbering.
            const std::string n = std::to_string(++renewals + 1);
            return FakeReply::json(200, tokens("a" + n, "r" + n, 3600s));
        });
    }

    // Builds the reply the service gives for a sign-in or renewal. The expiry is written as text
    // relative to the fake clock, so a negative lifetime yields a pair that has already expired.
    Json tokens(
        const std::string& access, const std::string& refresh, std::chrono::seconds lifetime) const
    {
        return {{"access_token", access}, {"refresh_token", refresh},
            {"expires_at", formatInstant(clock.now() + lifetime)}, {"user_id", 7}};
    }

    // Signs in with a1/r1 expiring after the given time.
    void signIn(std::chrono::seconds lifetime = 3600s)
    {
        // Goes through accept() and not through the service, so signing in adds nothing to the
        // fake's request list. It takes a fresh client from epoch 0 to epoch 1, the number later
        // tests pass as the current epoch.
        const auto accepted = settle(api->accept(tokens("a1", "r1", lifetime)));
        QVERIFY(accepted.ok());
    }

    // Gives an empty string both without a session and when the session holds no access token
    // text, so a test can compare with QString() to check that the session is gone.
    QString currentToken() const
    {
        const auto token
            = api->session() ? stringAt(*api->session(), "access_token") : std::nullopt;
        return token ? QString::fromStdString(*token) : QString();
    }

    // Counts renewals as the service received them, so it also holds in tests that replace the
    // refresh handler.
    QList<FakeRequest> renewalRequests() const { return fake.requests("POST", refreshPath); }

    // The order of these members matters. They are destroyed from last to first, so api goes
    // before the store, the clock whose address it was given and the service it talks to. The
    // store is built from backend, which therefore has to stand above it.
    FakeService fake;
    FakeClock clock;
    // Kept beside the store so that a test can look beneath it: read the raw entries and the log
    // of operations, hold operations back, or make reads, writes and removals fail.
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    std::unique_ptr<Api> api;
    int renewals = 0;
    // Raised only by the callbacks set in the constructor. Tests compare them with exact counts,
    // so a signal given twice fails as surely as one left out.
    int expired = 0;
    int incomplete = 0;
};

ApiRequest withBody(Json body)
{
    return ApiRequest::json(std::move(body));
}

} // namespace

// Qt Test runs a slot ending in _data first and then the slot of the same name once per row. A
// test that needs a client builds its own store and service options, so no session or epoch
// carries over from one row to the next. Checks read the outcome from settle(), whose
// failureCode() is empty when the call succeeded; several tables use an empty code for success on
// that ground.
class ApiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void originIsChecked_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("message"); // empty: accepted
        // clang-format off
        QTest::newRow("bare") << "https://service.test" << "";
        // A closing slash is tolerated; uriEncodesQueryValuesStrictly uses such an origin and
        // expects no double slash in the address.
        QTest::newRow("slash") << "https://service.test/" << "";
        QTest::newRow("port") << "https://service.test:8443" << "";
        // The client puts /api/v1 in front of each path itself, so an origin that already had it
        // would give /api/v1/api/v1/feed.
        QTest::newRow("api prefix") << "https://service.test/api/v1"
            << "Use the origin without /api/v1";
        QTest::newRow("other path") << "https://service.test/x"
            << "Use the origin without /api/v1";
        QTest::newRow("http") << "http://service.test"
            << "HTTPS is required; explicit local development is the only exception";
        // Loopback gets no exemption by default. The exception named in the message has to be
        // asked for, and the options of this test set nothing but the origin.
        QTest::newRow("local http") << "http://127.0.0.1:8080"
            << "HTTPS is required; explicit local development is the only exception";
        // clang-format on
    }
    // The origin is checked in the constructor, which throws. Both ways out are covered: an
    // accepted origin fails the row if a message was expected, and a refusal fails it if its text
    // differs from the expected one, the empty text of the good rows included.
    void originIsChecked()
    {
        QFETCH(QString, origin);
        QFETCH(QString, message);
        auto backend = std::make_shared<MemoryProtectedStore>();
        SecureSessionStore store(backend);
        ApiOptions options;
        options.origin = origin;
        try {
            Api api(store, options);
            QVERIFY2(message.isEmpty(), "the origin was accepted");
            // A client that has not signed in starts at epoch 0, the base from which the other
            // tests count.
            QCOMPARE(api.sessionEpoch(), 0);
            QVERIFY(!api.session());
        } catch (const ArgumentError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    // With no options given the origin comes from the default. Only its scheme is checked, so the
    // test does not depend on which host the build names.
    void builtInOriginIsTheBuildSetting()
    {
        auto backend = std::make_shared<MemoryProtectedStore>();
        SecureSessionStore store(backend);
        Api api(store);
        QVERIFY(api.origin().startsWith(QLatin1String("https://")));
    }

    void uriEncodesQueryValuesStrictly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query"); // JSON, empty for none
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("plain") << "/feed" << "" << "https://service.test/api/v1/feed";
        // Parameters keep the order of the JSON text and are not sorted: q, limit, after. A null
        // value is sent as the word null and not dropped.
        QTest::newRow("order kept") << "/search" << R"({"q":"a","limit":20,"after":null})"
            << "https://service.test/api/v1/search?q=a&limit=20&after=null";
        // A space becomes %20 and a plus sign %2B, since a form decoder would read a bare plus as
        // a space. The slash and question mark are escaped as well, although a query may hold them
        // unescaped.
        QTest::newRow("reserved") << "/search" << R"({"q":"1+1=2 & more/less?#"})"
            << "https://service.test/api/v1/search?q=1%2B1%3D2%20%26%20more%2Fless%3F%23";
        // Values are escaped as UTF-8: four Arabic letters of two bytes each make eight escapes.
        QTest::newRow("unicode") << "/search" << R"({"q":"صلاة"})"
            << "https://service.test/api/v1/search?q=%D8%B5%D9%84%D8%A7%D8%A9";
        // Values that are not text are sent as their JSON form: 2.0 keeps its fraction, true is a
        // word, and the list [1] becomes %5B1%5D once its brackets are escaped.
        QTest::newRow("text forms") << "/x" << R"({"real":2.0,"flag":true,"list":[1]})"
            << "https://service.test/api/v1/x?real=2.0&flag=true&list=%5B1%5D";
        QTest::newRow("key encoded") << "/x" << R"({"a b":"c"})"
            << "https://service.test/api/v1/x?a%20b=c";
        // clang-format on
    }
    void uriEncodesQueryValuesStrictly()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        auto backend = std::make_shared<MemoryProtectedStore>();
        SecureSessionStore store(backend);
        ApiOptions options;
        options.origin = QStringLiteral("https://service.test/");
        Api api(store, options);
        // Left unset for an empty column, so the "plain" row passes no query at all and its
        // address has no question mark.
        std::optional<Json> map;
        if (!query.isEmpty())
            map = Json::parse(query.toStdString());
        // The encoded form is compared because QUrl's default display form decodes some escapes
        // and would hide a difference.
        QCOMPARE(QString::fromUtf8(api.uri(path.toStdString(), map).toEncoded()), expected);
    }

    void idsInPathsCannotChangeTheEndpoint_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("wirePath"); // empty: refused before sending
        // clang-format off
        QTest::newRow("slash") << "a/b" << "/api/v1/posts/a%2Fb/comments";
        QTest::newRow("question") << "a?b=1" << "/api/v1/posts/a%3Fb%3D1/comments";
        QTest::newRow("hash") << "a#b" << "/api/v1/posts/a%23b/comments";
        QTest::newRow("plus and space") << "a+b c" << "/api/v1/posts/a%2Bb%20c/comments";
        // Escaping the slashes keeps the id a single segment, so the dots between them have no
        // meaning as a step up.
        QTest::newRow("dots inside") << "a/../b" << "/api/v1/posts/a%2F..%2Fb/comments";
        // Escaping cannot help here, since a dot means the same escaped or not. Left in,
        // /api/v1/posts/../comments would resolve to /api/v1/comments, a different endpoint, so
        // such an id is refused.
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("dot") << "." << "";
        // clang-format on
    }
    void idsInPathsCannotChangeTheEndpoint()
    {
        QFETCH(QString, id);
        QFETCH(QString, wirePath);
        Harness h;
        // Each id is escaped as its own segment. For ".." this still returns a path; the refusal
        // comes from request(), as a failed call holding an ArgumentError and not as an exception
        // thrown here.
        const std::string path = apiPath({"posts", id.toStdString(), "comments"});
        h.fake.on("GET", wirePath, FakeReply::json(200, {{"ok", true}}));
        const auto result = settle(h.api->request("GET", path));
        if (wirePath.isEmpty()) {
            QVERIFY(result.failedWith<ArgumentError>());
            // The refusal has to come before anything is sent, so the service must have seen no
            // request at all.
            QVERIFY(h.fake.requests().isEmpty());
            return;
        }
        QVERIFY(result.ok());
        QCOMPARE(h.fake.requests().size(), 1);
        QCOMPARE(h.fake.requests()[0].path, wirePath);
    }

    // Each call is settled before the next one starts, so the order of the service's list is the
    // order of the calls and sent[0] to sent[4] can be matched to them by position.
    void requestsCarryTheirHeadersAndBody()
    {
        Harness h;
        h.signIn();
        h.fake.on("GET", "/api/v1/feed", FakeReply::json(200, Json::array({1, 2})));
        h.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, {{"saved", true}}));
        h.fake.on("POST", "/api/v1/auth/login", FakeReply::json(200, Json::object()));
        h.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        // The reply is given a body on purpose: a HEAD call has to yield null whatever the service
        // would send with a GET.
        h.fake.on("HEAD", "/api/v1/media/1", FakeReply::raw(200, "ignored"));

        ApiRequest query;
        query.query = Json{{"q", "a+b"}};
        const auto feed = settle(h.api->request("GET", "/feed", query));
        QVERIFY(feed.ok());
        QCOMPARE(dumpJson(feed.value()), std::string("[1,2]"));
        const auto saved = settle(h.api->request("PUT", "/worship/salah",
            withBody({{"prayer_date", "2024-03-01"}, {"prayer", "fajr"}, {"rakat", 2}})));
        QVERIFY(saved.ok());
        ApiRequest anonymous = withBody({{"identifier", "x"}});
        // The client is signed in at this point, so the missing authorization header checked below
        // is the effect of this flag and not of a missing session.
        anonymous.auth = false;
        QVERIFY(settle(h.api->request("POST", "/auth/login", anonymous)).ok());
        QVERIFY(settle(h.api->request("POST", "/auth/logout")).ok());
        const auto head = settle(h.api->request("HEAD", "/media/1"));
        QVERIFY(head.ok());
        QVERIFY(head.value().is_null());

        const QList<FakeRequest> sent = h.fake.requests();
        QCOMPARE(sent.size(), 5);
        QCOMPARE(sent[0].query, QStringLiteral("q=a%2Bb"));
        QCOMPARE(sent[0].header("accept"), QStringLiteral("application/json"));
        // A call without a body still names the JSON type, but without a charset. The charset is
        // added when a JSON body is sent, as in the next request.
        QCOMPARE(sent[0].header("content-type"), QStringLiteral("application/json"));
        QCOMPARE(sent[0].header("authorization"), QStringLiteral("Bearer a1"));
        QVERIFY(sent[0].body.isEmpty());
        QCOMPARE(sent[1].header("content-type"), QStringLiteral("application/json; charset=utf-8"));
        // The bytes are compared exactly: compact JSON with the keys in the order in which the
        // caller gave them.
        QCOMPARE(
            sent[1].body, QByteArray(R"({"prayer_date":"2024-03-01","prayer":"fajr","rakat":2})"));
        QVERIFY(!sent[2].hasHeader("authorization"));
        // A POST without a body states its zero length explicitly.
        QCOMPARE(sent[3].header("content-length"), QStringLiteral("0"));
        QCOMPARE(sent[4].method, QStringLiteral("HEAD"));
        QVERIFY(!sent[0].hasHeader("cookie"));
    }

    // A token with 10 s left is inside the 30 s window tabled in someCallsSkipTheEarlyRenewal. The
    // client renews first and then sends the write once with the new token, because a write
    // refused for an expired token would not be repeated.
    void writeExpiringSoonRenewsFirst()
    {
        Harness h;
        h.signIn(10s);
        h.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, {{"saved", true}}));
        const int epoch = h.api->sessionEpoch();

        const auto result = settle(h.api->request("PUT", "/worship/salah", withBody({{"a", 1}})));
        QVERIFY(result.ok());

        const QList<FakeRequest> sent = h.fake.requests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].path, refreshPath);
        // The refresh token travels in the body, and the renewal carries no authorization header,
        // so it does not depend on the access token it is meant to replace.
        QCOMPARE(sent[0].body, QByteArray(R"({"refresh_token":"r1"})"));
        QVERIFY(!sent[0].hasHeader("authorization"));
        QCOMPARE(sent[1].header("authorization"), QStringLiteral("Bearer a2"));
        // A renewal continues the same sign-in, so the epoch stays. If it moved, calls still under
        // way would fail as session_changed.
        QCOMPARE(h.api->sessionEpoch(), epoch);
        QCOMPARE(h.currentToken(), QStringLiteral("a2"));
        // By the time the write has finished, the new pair is already in the store, so a restart
        // would pick up a2/r2.
        const Json stored = Json::parse(h.backend->entries.at("tq.mobile.session"));
        QCOMPARE(stored.value("access_token", ""), std::string("a2"));
        QCOMPARE(stored.value("refresh_token", ""), std::string("r2"));
    }

    void twoWritesShareOneRenewal()
    {
        Harness h;
        h.signIn(10s);
        // The handler captures a copy of the hold, and the test releases through its own; the
        // copies share one state. While it is held, the reply waits and waiting() tells how many
        // replies are stuck.
        FakeHold renewal;
        // Takes the place of the harness handler and hands out a2 however often it is asked. The
        // token therefore cannot reveal a second renewal, and the test has to count the requests.
        h.fake.on("POST", refreshPath, [&h, renewal](const FakeRequest&) {
            ++h.renewals;
            return FakeReply::json(200, h.tokens("a2", "r2", 3600s)).heldBy(renewal);
        });
        h.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, {{"saved", true}}));
        h.fake.on("POST", "/api/v1/posts", FakeReply::json(200, {{"id", 1}}));

        auto first = h.api->request("PUT", "/worship/salah", withBody({{"a", 1}}));
        auto second = h.api->request("POST", "/posts", withBody({{"b", 2}}));
        // Both writes have been started by now and the renewal has reached the service but has no
        // answer, so the second write has to join it. The count after the release catches a second
        // renewal that came later.
        QTRY_COMPARE(renewal.waiting(), 1);
        renewal.release();
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(second)).ok());

        QCOMPARE(h.renewalRequests().size(), 1);
        const auto put = h.fake.requests("PUT", "/api/v1/worship/salah");
        const auto post = h.fake.requests("POST", "/api/v1/posts");
        QCOMPARE(put.size(), 1);
        QCOMPARE(post.size(), 1);
        QCOMPARE(put[0].header("authorization"), QStringLiteral("Bearer a2"));
        QCOMPARE(post[0].header("authorization"), QStringLiteral("Bearer a2"));
    }

    void someCallsSkipTheEarlyRenewal_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("lifetime");
        QTest::addColumn<QString>("expiresAt"); // overrides the lifetime when set
        QTest::addColumn<bool>("renews");
        // clang-format off
        QTest::newRow("write in 20 s") << "PATCH" << "/account/me" << 20 << "" << true;
        // The limit belongs to the window: a write with exactly 30 s left renews first, one with
        // 31 s left goes out with the token it has.
        QTest::newRow("write at 30 s") << "DELETE" << "/posts/1" << 30 << "" << true;
        QTest::newRow("write in 31 s") << "PATCH" << "/account/me" << 31 << "" << false;
        QTest::newRow("already expired") << "POST" << "/posts" << -60 << "" << true;
        // Reads are not renewed early. A read refused for an expired token can be renewed and sent
        // once more, as expiredReadRenewsAndIsSentOnceMore shows, so waiting for the refusal costs
        // little.
        QTest::newRow("read in 10 s") << "GET" << "/account/me" << 10 << "" << false;
        QTest::newRow("head in 10 s") << "HEAD" << "/account/me" << 10 << "" << false;
        // Calls under /auth are left out of the early renewal even when they are writes with 10 s
        // left.
        QTest::newRow("auth path") << "POST" << "/auth/logout" << 10 << "" << false;
        // An expiry that cannot be read as a time gives no ground for an early renewal. The
        // lifetime of 10 in this row has no effect, because expires_at is overwritten with the
        // word.
        QTest::newRow("no expiry") << "POST" << "/posts" << 10 << "soon" << false;
        // clang-format on
    }
    void someCallsSkipTheEarlyRenewal()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, lifetime);
        QFETCH(QString, expiresAt);
        QFETCH(bool, renews);
        Harness h;
        Json tokens = h.tokens("a1", "r1", std::chrono::seconds(lifetime));
        if (!expiresAt.isEmpty())
            tokens["expires_at"] = expiresAt.toStdString();
        QVERIFY(settle(h.api->accept(tokens)).ok());
        h.fake.on(method, "/api/v1" + path, FakeReply::empty(204));

        QVERIFY(settle(h.api->request(method.toStdString(), path.toStdString())).ok());
        QCOMPARE(h.renewalRequests().size(), renews ? 1 : 0);
    }

    void expiredReadRenewsAndIsSentOnceMore()
    {
        Harness h;
        h.signIn();
        // The single reply is used up by the first request and the standing one below answers the
        // repeat. With a standing 401 the call would end as in readRefusedAgainEndsTheSession.
        h.fake.once("GET", "/api/v1/account/me", FakeReply::json(401, {{"code", "token_expired"}}));
        h.fake.on("GET", "/api/v1/account/me", FakeReply::json(200, {{"id", 5}}));

        const auto result = settle(h.api->request("GET", "/account/me"));
        QVERIFY(result.ok());
        QCOMPARE(result.value().value("id", 0), 5);
        const auto reads = h.fake.requests("GET", "/api/v1/account/me");
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads[0].header("authorization"), QStringLiteral("Bearer a1"));
        QCOMPARE(reads[1].header("authorization"), QStringLiteral("Bearer a2"));
        QCOMPARE(h.renewalRequests().size(), 1);
        QCOMPARE(h.expired, 0);
    }

    // The 401 stands for each request, so the renewed token is refused too. The client stops after
    // one renewal and one repeat instead of going round again, hands the caller the service's own
    // code, and ends the session.
    void readRefusedAgainEndsTheSession()
    {
        Harness h;
        h.signIn();
        h.fake.on("GET", "/api/v1/account/me", FakeReply::json(401, {{"code", "token_expired"}}));
        const int epoch = h.api->sessionEpoch();

        const auto result = settle(h.api->request("GET", "/account/me"));
        QCOMPARE(result.failureCode(), QStringLiteral("token_expired"));
        QCOMPARE(result.failureStatus(), 401);
        QCOMPARE(h.fake.requests("GET", "/api/v1/account/me").size(), 2);
        QCOMPARE(h.renewalRequests().size(), 1);
        QVERIFY(!h.api->session());
        // Ending a session has four visible parts: no session in memory, an epoch one higher, no
        // stored record, and one call of the expiry callback.
        QCOMPARE(h.api->sessionEpoch(), epoch + 1);
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
        QCOMPARE(h.expired, 1);
    }

    // A refused write still causes a renewal but is not repeated on the client's own account. The
    // caller gets session_renewed_retry and decides; the session goes on with a2, so a new attempt
    // can succeed at once.
    void expiredWriteIsNotSentAgain()
    {
        Harness h;
        h.signIn();
        h.fake.on("PATCH", "/api/v1/account/me", FakeReply::json(401, {{"code", "token_expired"}}));

        const auto result = settle(h.api->request("PATCH", "/account/me", withBody({{"a", 1}})));
        QCOMPARE(result.failureCode(), QStringLiteral("session_renewed_retry"));
        QCOMPARE(result.failureStatus(), 401);
        QCOMPARE(h.fake.requests("PATCH", "/api/v1/account/me").size(), 1);
        QCOMPARE(h.renewalRequests().size(), 1);
        QCOMPARE(h.currentToken(), QStringLiteral("a2"));
        QCOMPARE(h.expired, 0);
    }

    void twoRefusedCallsShareOneRenewal()
    {
        Harness h;
        h.signIn();
        FakeHold renewal;
        h.fake.on("POST", refreshPath, [&h, renewal](const FakeRequest&) {
            ++h.renewals;
            return FakeReply::json(200, h.tokens("a2", "r2", 3600s)).heldBy(renewal);
        });
        // Each refusal closes its connection, so the client closing it shows that the call has
        // read its refusal while the renewal is still held.
        const auto byToken = [](const FakeRequest& request) {
            // The answer depends on the token, so both calls are refused with a1 and succeed only
            // once they are repeated with the renewed token.
            if (request.header("authorization") == QLatin1String("Bearer a1"))
                return FakeReply::json(401, {{"code", "token_expired"}}).closing();
            return FakeReply::json(200, {{"ok", true}});
        };
        h.fake.on("GET", "/api/v1/feed", byToken);
        h.fake.on("GET", "/api/v1/notifications", byToken);

        auto first = h.api->request("GET", "/feed");
        auto second = h.api->request("GET", "/notifications");
        // Both refusals must have been read before the renewal is released. If one came in later,
        // it would find the token already replaced, which is the case
        // revokedTokenAlreadyReplacedIsNotRenewedAgain covers, and the sharing would go untested.
        QTRY_COMPARE(h.fake.closedByClient(), 2);
        QTRY_COMPARE(renewal.waiting(), 1);
        renewal.release();
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(second)).ok());
        QCOMPARE(h.renewalRequests().size(), 1);
    }

    void sessionEndingRepliesClearTheSession_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("signedIn");
        // clang-format off
        QTest::newRow("token_invalid read") << "GET" << "/feed" << "token_invalid" << true;
        QTest::newRow("token_invalid write") << "PUT" << "/posts/1" << "token_invalid" << true;
        // This code ends the session when the refused token is still the current one. If the token
        // has been replaced in the meantime, the same code is treated as out of date.
        QTest::newRow("revoked, token in use") << "GET" << "/feed" << "session_revoked" << true;
        // On an ordinary path token_expired would lead to a renewal; under /auth it ends the
        // session directly.
        QTest::newRow("auth path") << "POST" << "/auth/logout" << "token_expired" << true;
        // The same happens with nobody signed in: the epoch goes from 0 to 1 and the expiry
        // callback is still called once.
        QTest::newRow("no session") << "GET" << "/feed" << "unauthenticated" << false;
        // clang-format on
    }
    void sessionEndingRepliesClearTheSession()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(bool, signedIn);
        Harness h;
        if (signedIn)
            h.signIn();
        h.fake.on(method, "/api/v1" + path, FakeReply::json(401, {{"code", code.toStdString()}}));
        const int epoch = h.api->sessionEpoch();

        const auto result = settle(h.api->request(method.toStdString(), path.toStdString()));
        QCOMPARE(result.failureCode(), code);
        QCOMPARE(result.failureStatus(), 401);
        // These replies are final: no renewal is tried and the call is not repeated, so the
        // service sees exactly one request.
        QCOMPARE(h.renewalRequests().size(), 0);
        QCOMPARE(h.fake.requests(method, "/api/v1" + path).size(), 1);
        QVERIFY(!h.api->session());
        QCOMPARE(h.api->sessionEpoch(), epoch + 1);
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
        QCOMPARE(h.expired, 1);
    }

    // A refusal can arrive after its token has been replaced. It then says nothing about the new
    // token, so the session must survive: the read is repeated with a2, while the write is
    // reported back to the caller.
    void revokedTokenAlreadyReplacedIsNotRenewedAgain_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("code"); // empty: success
        // clang-format off
        QTest::newRow("read repeated") << "GET" << "";
        QTest::newRow("write refused") << "POST" << "session_renewed_retry";
        // clang-format on
    }
    void revokedTokenAlreadyReplacedIsNotRenewedAgain()
    {
        QFETCH(QString, method);
        QFETCH(QString, code);
        Harness h;
        h.signIn();
        // The refusal of the old token comes only after the token was renewed.
        FakeHold refusal;
        h.fake.on(method, "/api/v1/feed", [refusal](const FakeRequest& request) {
            if (request.header("authorization") == QLatin1String("Bearer a1"))
                return FakeReply::json(401, {{"code", "session_revoked"}}).heldBy(refusal);
            return FakeReply::json(200, {{"ok", true}});
        });

        auto call = h.api->request(method.toStdString(), "/feed");
        // From here on the request with a1 is at the service and its refusal is held, so the
        // renewal on the next line is sure to finish before the client hears of it.
        QTRY_COMPARE(refusal.waiting(), 1);
        QVERIFY(settle(h.api->refresh()).ok());
        refusal.release();
        const auto result = settle(std::move(call));

        QCOMPARE(result.failureCode(), code);
        // The one renewal is the refresh() made by this test; the late refusal must not add
        // another.
        QCOMPARE(h.renewalRequests().size(), 1);
        const auto sent = h.fake.requests(method, "/api/v1/feed");
        // A read reaches the service twice, with a1 and then a2; a write only once, with a1.
        QCOMPARE(sent.size(), code.isEmpty() ? 2 : 1);
        QCOMPARE(sent.last().header("authorization"),
            code.isEmpty() ? QStringLiteral("Bearer a2") : QStringLiteral("Bearer a1"));
        QCOMPARE(h.currentToken(), QStringLiteral("a2"));
        QCOMPARE(h.expired, 0);
    }

    void otherFailuresCarryTheReplysCodeAndDetails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failureStatus");
        QTest::addColumn<QString>("details");
        // clang-format off
        QTest::newRow("code and meta") << 422
            << QByteArray(R"({"code":"x","meta":{"field":"name"}})") << "x" << 422
            << R"({"field":"name"})";
        QTest::newRow("meta not a map") << 422 << QByteArray(R"({"code":"x","meta":[1]})") << "x"
            << 422 << "{}";
        // A code that is a number is passed on as its text.
        QTest::newRow("numeric code") << 409 << QByteArray(R"({"code":12})") << "12" << 409
            << "{}";
        QTest::newRow("no code") << 400 << QByteArray("{}") << "request_failed" << 400 << "{}";
        QTest::newRow("list body") << 500 << QByteArray("[1]") << "request_failed" << 500 << "{}";
        QTest::newRow("empty body") << 503 << QByteArray() << "request_failed" << 503 << "{}";
        // Status 401 alone does not touch the session; the code decides. With "forbidden" there is
        // neither a renewal nor a sign-out.
        QTest::newRow("forbidden 401") << 401 << QByteArray(R"({"code":"forbidden"})")
            << "forbidden" << 401 << "{}";
        // A body that is not JSON replaces both parts of the failure: the code becomes
        // invalid_response and the status 502, whatever status the service sent. An empty body is
        // not such a case and keeps its 503 above.
        QTest::newRow("html 500") << 500 << QByteArray("<html><body>Oops</body></html>")
            << "invalid_response" << 502 << "{}";
        // clang-format on
    }
    void otherFailuresCarryTheReplysCodeAndDetails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(int, failureStatus);
        QFETCH(QString, details);
        Harness h;
        h.signIn();
        h.fake.on("POST", "/api/v1/posts", FakeReply::raw(status, body));
        const int epoch = h.api->sessionEpoch();

        const auto result = settle(h.api->request("POST", "/posts", withBody({{"a", 1}})));
        const auto failure = result.apiFailure();
        QVERIFY(failure);
        QCOMPARE(QString::fromStdString(failure->code()), code);
        QCOMPARE(failure->status(), failureStatus);
        QCOMPARE(QString::fromStdString(dumpJson(failure->details())), details);
        // None of these failures says anything about the token, so epoch, token, renewals and the
        // expiry callback must all be as they were.
        QCOMPARE(h.api->sessionEpoch(), epoch);
        QCOMPARE(h.currentToken(), QStringLiteral("a1"));
        QCOMPARE(h.renewalRequests().size(), 0);
        QCOMPARE(h.expired, 0);
    }

    void profileIncompleteIsSignalled()
    {
        Harness h;
        h.signIn();
        h.fake.on("GET", "/api/v1/feed", FakeReply::json(403, {{"code", "profile_incomplete"}}));

        const auto result = settle(h.api->request("GET", "/feed"));
        QCOMPARE(result.failureCode(), QStringLiteral("profile_incomplete"));
        QCOMPARE(result.failureStatus(), 403);
        QCOMPARE(h.incomplete, 1);

        ApiRequest anonymous;
        // The same reply to a call made without the session fails too, but it gives no signal: the
        // count stays at 1.
        anonymous.auth = false;
        QVERIFY(!settle(h.api->request("GET", "/feed", anonymous)).ok());
        QCOMPARE(h.incomplete, 1);
        QVERIFY(h.api->session());
    }

    void successfulRepliesDecode_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("decoded");
        // clang-format off
        QTest::newRow("map") << FakeReply::json(200, {{"b", 1}, {"a", 2.0}})
            << R"({"b":1,"a":2.0})";
        QTest::newRow("scalar") << FakeReply::raw(200, "\"text\"") << R"("text")";
        QTest::newRow("empty 200") << FakeReply::raw(200, {}) << "null";
        QTest::newRow("204") << FakeReply::empty(204) << "null";
        // A redirect is not followed; with its empty body it decodes to null like any other empty
        // reply. The test serves the target as well, so a client that did follow would show up as
        // a second request.
        QTest::newRow("302 not followed")
            << FakeReply::raw(302, {}, {{"Location", "/api/v1/elsewhere"}}) << "null";
        QTest::newRow("not json") << FakeReply::raw(200, "<html>") << "invalid_response";
        // clang-format on
    }
    void successfulRepliesDecode()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, decoded);
        Harness h;
        h.fake.on("GET", "/api/v1/thing", reply);
        h.fake.on("GET", "/api/v1/elsewhere", FakeReply::json(200, {{"followed", true}}));

        const auto result = settle(h.api->request("GET", "/thing"));
        // The column holds the decoded JSON when the call succeeds and the failure code when it
        // does not, so the outcome chooses what it is compared with.
        if (result.ok())
            QCOMPARE(QString::fromStdString(dumpJson(result.value())), decoded);
        else
            QCOMPARE(result.failureCode(), decoded);
        QCOMPARE(h.fake.requests().size(), 1);
    }

    void jsonRepliesAreCappedAt16MiB_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("code"); // empty: read whole
        // 16 << 20 is 16,777,216 bytes. A reply of exactly that size is still read; one of
        // 16,777,217 is refused.
        const qsizetype cap = 16 << 20;
        // clang-format off
        QTest::newRow("JSON of 16 MiB") << cap << false << "";
        QTest::newRow("JSON one byte past") << cap + 1 << false << "invalid_response";
        // The cap applies to replies that are parsed as JSON. The same size fetched with
        // requestBytes() comes through whole.
        QTest::newRow("bytes past it, not JSON") << cap + 1 << true << "";
        // clang-format on
    }
    void jsonRepliesAreCappedAt16MiB()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, binary);
        QFETCH(QString, code);
        Harness h;
        // One JSON text of the given size.
        QByteArray body(size, 'x');
        // With a quote at each end the run of x becomes one valid JSON string, so size is the only
        // thing that can make the call fail. The decoded text is two characters shorter than the
        // body.
        body.front() = '"';
        body.back() = '"';
        h.fake.on("GET", "/api/v1/big", FakeReply::raw(200, body));

        if (binary) {
            const auto result = settle(h.api->requestBytes("GET", "/big"));
            QVERIFY(result.ok());
            QCOMPARE(result.value().size(), size);
            return;
        }
        const auto result = settle(h.api->request("GET", "/big"));
        if (code.isEmpty()) {
            QVERIFY(result.ok());
            QCOMPARE(qsizetype(result.value().get_ref<const std::string&>().size()), size - 2);
        } else {
            QCOMPARE(result.failureCode(), code);
            QCOMPARE(result.failureStatus(), 502);
        }
    }

    void binaryCallsGiveTheBytes()
    {
        Harness h;
        // The length is given because the data holds a zero byte: measured as a C string it would
        // stop after 8 of its 10 bytes, and the test would miss a client that cuts the bytes
        // there.
        const QByteArray picture("\x89PNG\r\n\x1a\n\0\x01", 10);
        h.fake.on("GET", "/api/v1/media/1",
            FakeReply::raw(200, picture, {{"Content-Type", "image/png"}}));
        h.fake.on("GET", "/api/v1/media/2", FakeReply::json(404, {{"code", "media_missing"}}));

        const auto found = settle(h.api->requestBytes("GET", "/media/1"));
        QVERIFY(found.ok());
        QCOMPARE(found.value(), picture);
        QCOMPARE(h.fake.requests()[0].header("accept"), QStringLiteral("*/*"));

        const auto missing = settle(h.api->requestBytes("GET", "/media/2"));
        // A failed binary call still has its body read as JSON, so the caller gets the service's
        // code and not just bytes.
        QCOMPARE(missing.failureCode(), QStringLiteral("media_missing"));
        QCOMPARE(missing.failureStatus(), 404);
    }

    void signOutDuringACallFailsIt()
    {
        Harness h;
        h.signIn();
        FakeHold late;
        h.fake.on("GET", "/api/v1/feed", FakeReply::json(200, {{"ok", true}}).heldBy(late));

        auto call = h.api->request("GET", "/feed");
        QTRY_COMPARE(late.waiting(), 1);
        // The sign-out falls between the request and its reply. The reply is a good one, but it
        // belongs to a session that is over, so the call fails instead of handing its data to
        // whoever is signed in next. The user ended the session, so it is not reported as expired.
        QVERIFY(settle(h.api->clear()).ok());
        late.release();
        const auto result = settle(std::move(call));
        QCOMPARE(result.failureCode(), QStringLiteral("session_changed"));
        QCOMPARE(result.failureStatus(), 401);
        QCOMPARE(h.expired, 0);
    }

    void renewalFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ends");
        // clang-format off
        QTest::newRow("401") << FakeReply::json(401, {{"code", "refresh_invalid"}})
            << "refresh_invalid" << true;
        QTest::newRow("403") << FakeReply::json(403, Json::object()) << "request_failed" << true;
        // A pair is taken whole or not at all: the new access token is dropped when no usable
        // refresh token comes with it.
        QTest::newRow("no refresh token") << FakeReply::json(200, {{"access_token", "a2"}})
            << "invalid_response" << false;
        QTest::newRow("empty token")
            << FakeReply::json(200, {{"access_token", "a2"}, {"refresh_token", ""}})
            << "invalid_response" << false;
        QTest::newRow("500") << FakeReply::json(500, {{"code", "down"}}) << "down" << false;
        // clang-format on
    }
    void renewalFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, code);
        QFETCH(bool, ends);
        Harness h;
        // With 5 s left the write has to renew first, so the renewal's failure becomes the failure
        // of the write, and the write itself is not sent.
        h.signIn(5s);
        h.fake.on("POST", refreshPath, reply);
        h.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, {{"ok", true}}));
        const int epoch = h.api->sessionEpoch();

        const auto result = settle(h.api->request("PUT", "/worship/salah", withBody({{"a", 1}})));
        QCOMPARE(result.failureCode(), code);
        QCOMPARE(h.fake.requests("PUT", "/api/v1/worship/salah").size(), 0);
        QCOMPARE(h.expired, ends ? 1 : 0);
        QCOMPARE(h.api->sessionEpoch(), ends ? epoch + 1 : epoch);
        QCOMPARE(h.currentToken(), ends ? QString() : QStringLiteral("a1"));
        QCOMPARE(h.backend->entries.contains("tq.mobile.session"), !ends);
    }

    // The new pair arrives after the sign-out. Taking it would sign the user in again and write
    // the record back, so the renewal fails as session_changed and leaves both memory and store
    // empty.
    void renewalAcrossASignOutTakesNothing()
    {
        Harness h;
        h.signIn();
        FakeHold late;
        h.fake.on(
            "POST", refreshPath, FakeReply::json(200, h.tokens("a2", "r2", 3600s)).heldBy(late));

        auto renewal = h.api->refresh();
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(settle(h.api->clear()).ok());
        late.release();
        const auto result = settle(std::move(renewal));
        QCOMPARE(result.failureCode(), QStringLiteral("session_changed"));
        QVERIFY(!h.api->session());
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
        QCOMPARE(h.expired, 0);
    }

    void silentServerFailsOfflineAtTheDeadline()
    {
        Harness h([](ApiOptions& options) { options.deadline = 400ms; });
        h.fake.on("GET", "/api/v1/feed", FakeReply::silence());
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = settle(h.api->request("GET", "/feed"));
        QCOMPARE(result.failureCode(), QStringLiteral("offline"));
        // Status 0 means that no answer came from the service. It goes together with the code
        // offline.
        QCOMPARE(result.failureStatus(), 0);
        // Asked and never answered: the service may have acted on it.
        QVERIFY(result.apiFailure()->sent());
        QVERIFY(result.apiFailure()->mayHaveTakenEffect());
        // The deadline runs in real time and not on the fake clock, so the test has to wait for
        // it. The upper bound is wide to leave room for a slow machine.
        QVERIFY(elapsed.elapsed() >= 400);
        QVERIFY(elapsed.elapsed() < 5000);
    }

    // An ordinary call's deadline covers the reply to its last byte. At one byte every 100 ms this
    // reply needs about three seconds, so it is cut off at 500 ms although data is still arriving.
    void deadlineCountsTheWholeReply()
    {
        // A reply that keeps trickling in never lets an idle timeout fire.
        Harness h([](ApiOptions& options) { options.deadline = 500ms; });
        h.fake.on("GET", "/api/v1/feed",
            FakeReply::json(200, {{"padding", "xxxxxxxxxxxxxxxxxxxx"}}).trickling(100ms));
        const auto result = settle(h.api->request("GET", "/feed"));
        QCOMPARE(result.failureCode(), QStringLiteral("offline"));
    }

    void uploadsHaveTheLongerDeadline_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("code");
        // clang-format off
        QTest::newRow("json") << false << "offline";
        QTest::newRow("multipart") << true << "";
        // clang-format on
    }
    void uploadsHaveTheLongerDeadline()
    {
        QFETCH(bool, upload);
        QFETCH(QString, code);
        Harness h([](ApiOptions& options) {
            options.deadline = 300ms;
            options.uploadDeadline = 5s;
        });
        // The answer comes after 800 ms, between the two limits: too late for the 300 ms of an
        // ordinary call, well within the 5 s of an upload.
        h.fake.on("POST", "/api/v1/media", FakeReply::json(200, {{"id", 1}}).after(800ms));
        ApiRequest options;
        // Setting fileBytes is what makes the call an upload. The path is the same in both rows
        // and does not decide it.
        if (upload)
            options.fileBytes = QByteArray("jpeg");
        const auto result = settle(h.api->request("POST", "/media", options));
        QCOMPARE(result.failureCode(), code);
    }

    // An upload's deadline runs from the transfer's last progress: a slow reply that keeps
    // coming finishes long after it, a stalled one fails at it.
    void uploadDeadlineCountsFromTheLastProgress_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<QString>("code");
        // clang-format off
        QTest::newRow("steady") << false << "";
        QTest::newRow("stalled") << true << "offline";
        // clang-format on
    }
    void uploadDeadlineCountsFromTheLastProgress()
    {
        QFETCH(bool, stalled);
        QFETCH(QString, code);
        Harness h([](ApiOptions& options) {
            options.deadline = 300ms;
            // The limit is eight times the 50 ms between bytes, so the steady reply keeps renewing
            // it, while a silent service lets it run out.
            options.uploadDeadline = 400ms;
        });
        // About 1.5 s in all, a byte every 50 ms.
        const FakeReply steady
            = FakeReply::json(201, {{"object_key", "posts/a-long-video-name.mp4"}}).trickling(50ms);
        h.fake.on("POST", "/api/v1/media/uploads", stalled ? FakeReply::silence() : steady);
        ApiRequest options;
        options.fileBytes = QByteArray(64 * 1024, 'v');
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = settle(h.api->request("POST", "/media/uploads", options));
        QCOMPARE(result.failureCode(), code);
        if (!stalled) {
            // More than 800 ms is over twice the upload deadline, which proves that the limit was
            // started anew and did not merely happen to suffice.
            QVERIFY(elapsed.elapsed() > 800);
            QCOMPARE(dumpJson(result.value()),
                std::string(R"({"object_key":"posts/a-long-video-name.mp4"})"));
        }
    }

    void unreachableOrUntrustedServiceIsOffline_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("closedPort");
        // clang-format off
        QTest::newRow("connection refused") << true << true;
        // The default TLS settings lack the trust in the fake's certificate that the harness
        // options bring. The handshake fails before any HTTP is sent, so the service records no
        // request.
        QTest::newRow("certificate not trusted") << false << false;
        // clang-format on
    }
    void unreachableOrUntrustedServiceIsOffline()
    {
        QFETCH(bool, trusted);
        QFETCH(bool, closedPort);
        Harness h([&](ApiOptions& options) {
            if (!trusted)
                options.tls = QSslConfiguration::defaultConfiguration();
            if (closedPort)
                options.origin = QStringLiteral("https://127.0.0.1:1");
        });
        h.fake.on("GET", "/api/v1/feed", FakeReply::json(200, {{"ok", true}}));
        const auto result = settle(h.api->request("GET", "/feed"));
        QCOMPARE(result.failureCode(), QStringLiteral("offline"));
        QCOMPARE(result.failureStatus(), 0);
        QVERIFY(h.fake.requests().isEmpty());
        // Nothing left the device: a write failing so has certainly not taken effect.
        QVERIFY(!result.apiFailure()->sent());
        QVERIFY(!result.apiFailure()->mayHaveTakenEffect());
    }

    // The service reads the request, closes the connection without answering and is gone: Qt
    // sends the request again on a new connection, which is refused. The first copy arrived, so
    // the call may have taken effect whatever the refusal says.
    void aRequestThatArrivedBeforeARefusalWasSent_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("json") << false;
        QTest::newRow("multipart") << true;
    }
    void aRequestThatArrivedBeforeARefusalWasSent()
    {
        QFETCH(bool, upload);
        Harness h;
        h.fake.on("POST", "/api/v1/social/posts", [&h](const FakeRequest&) {
            // The service must stop listening before it drops the connection. The other way round,
            // the repeated request could still get through and be answered or counted as a second
            // arrival.
            h.fake.goAway();
            return FakeReply::hangUp();
        });
        ApiRequest options = ApiRequest::json({{"body", "Salam"}});
        if (upload)
            options.fileBytes = QByteArray(64 * 1024, 'v');
        const auto result = settle(h.api->request("POST", "/social/posts", options));
        QCOMPARE(result.failureCode(), QStringLiteral("offline"));
        // One copy arrived and the repeat was refused. The failure has to remember the first, not
        // just describe the last connection attempt.
        QCOMPARE(h.fake.requests("POST", "/api/v1/social/posts").size(), 1);
        QVERIFY(result.apiFailure()->sent());
        QVERIFY(result.apiFailure()->mayHaveTakenEffect());
    }

    // Only a call without an answer, or one the service failed, leaves its outcome open; a
    // refusal is an answer.
    void outcomeIsOpenWithoutAnAnswerOrOnAServiceFault_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("open");
        QTest::newRow("no answer") << 0 << true;
        // The two rows mark the ends of the range that counts as a refusal, 400 to 499. From 500
        // on the service may have failed after doing the work.
        QTest::newRow("first refusal") << 400 << false;
        QTest::newRow("last refusal") << 499 << false;
        QTest::newRow("service fault") << 500 << true;
        // The client also gives 502 to replies it cannot decode, so a write that succeeded but was
        // answered with a bad body counts as open too.
        QTest::newRow("bad reply") << 502 << true;
    }
    void outcomeIsOpenWithoutAnAnswerOrOnAServiceFault()
    {
        QFETCH(int, status);
        QFETCH(bool, open);
        // A failure made from a code and a status alone counts as open at status 0. The one in
        // unreachableOrUntrustedServiceIsOffline also has status 0 but is closed, because it knows
        // that nothing was sent.
        QCOMPARE(ApiFailure("any", status).mayHaveTakenEffect(), open);
    }

    void multipartUploadsSendFieldsThenTheFile()
    {
        Harness h;
        h.signIn();
        h.fake.on("POST", "/api/v1/media", FakeReply::json(200, {{"id", 9}}));
        ApiRequest options;
        // Four raw bytes and ten letters make the length of 14.
        options.fileBytes = QByteArray("\xff\xd8\xff\xe0jpeg-bytes", 14);
        options.fields = {{"purpose", "avatar"}, {"caption", "a \"quoted\" word"}};
        // The quote in the name would end the quoted filename parameter early, so it has to arrive
        // as %22. Quotes in a field's value are harmless, as they stand in the part's body, and go
        // out unchanged.
        options.filename = "me\".jpg";

        const auto result = settle(h.api->request("POST", "/media", options));
        QVERIFY(result.ok());
        QCOMPARE(result.value().value("id", 0), 9);

        const FakeRequest sent = h.fake.requests()[0];
        QVERIFY(sent.header("content-type").startsWith(QLatin1String("multipart/form-data")));
        QCOMPARE(sent.header("authorization"), QStringLiteral("Bearer a1"));
        QCOMPARE(sent.header("accept"), QStringLiteral("application/json"));
        const QByteArray body = sent.body;
        // The checks work by position: purpose before caption before file, so the fields keep
        // their order and a service reading the stream knows them before the file begins.
        const qsizetype purpose = body.indexOf("Content-Disposition: form-data; name=\"purpose\"");
        const qsizetype caption = body.indexOf("name=\"caption\"\r\n\r\na \"quoted\" word\r\n");
        const qsizetype file
            = body.indexOf("Content-Disposition: form-data; name=\"file\"; filename=\"me%22.jpg\"");
        QVERIFY(purpose >= 0);
        QVERIFY(caption > purpose);
        QVERIFY(file > caption);
        // Searching from the file part onwards keeps a match in an earlier field from counting.
        // The bytes must appear there unencoded.
        QVERIFY(body.indexOf("Content-Type: image/jpeg", file) > file);
        QVERIFY(body.indexOf(*options.fileBytes, file) > file);
    }

    void acceptChecksAndStoresTheTokenPair_data()
    {
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("pair") << R"({"access_token":"a","refresh_token":"r","extra":[1]})" << true;
        QTest::newRow("no refresh") << R"({"access_token":"a"})" << false;
        QTest::newRow("empty access") << R"({"access_token":"","refresh_token":"r"})" << false;
        QTest::newRow("number") << R"({"access_token":1,"refresh_token":"r"})" << false;
        QTest::newRow("not a map") << R"(["a","r"])" << false;
        // clang-format on
    }
    void acceptChecksAndStoresTheTokenPair()
    {
        QFETCH(QString, tokens);
        QFETCH(bool, valid);
        Harness h;
        const Json pair = Json::parse(tokens.toStdString());
        const auto result = settle(h.api->accept(pair));
        if (!valid) {
            QCOMPARE(result.failureCode(), QStringLiteral("invalid_response"));
            QCOMPARE(result.failureStatus(), 502);
            // The pair is checked before anything changes, so a bad one neither moves the epoch
            // nor reaches the store, and an existing session would not be disturbed.
            QCOMPARE(h.api->sessionEpoch(), 0);
            QVERIFY(h.backend->log.isEmpty());
            return;
        }
        QVERIFY(result.ok());
        QCOMPARE(h.api->sessionEpoch(), 1);
        QCOMPARE(h.backend->entries.at("tq.mobile.session"), dumpJson(pair));
        QCOMPARE(dumpJson(*h.api->session()), dumpJson(pair));
    }

    void acceptTakesTheSessionOnlyAfterTheWrite()
    {
        Harness h;
        h.backend->hold();
        auto accepted = h.api->accept(h.tokens("a1", "r1", 3600s));
        // The epoch moves as soon as accept() is called, while the session appears only when the
        // write is done. In between, the client has a new epoch and no new session.
        QCOMPARE(h.api->sessionEpoch(), 1);
        QVERIFY(!h.api->session());
        h.backend->release();
        QVERIFY(settle(std::move(accepted)).ok());
        QCOMPARE(h.currentToken(), QStringLiteral("a1"));

        // A store that fails keeps the old session in memory.
        h.backend->failWrites = true;
        const auto failed = settle(h.api->accept(h.tokens("b1", "s1", 3600s)));
        // The store's own failure reaches the caller as it is, unlike in acceptRotated(), which
        // turns it into the API failure storage_unavailable.
        QVERIFY(failed.failedWith<PlatformFailure>());
        QCOMPARE(h.currentToken(), QStringLiteral("a1"));
    }

    void signInOverAPendingOneWins()
    {
        Harness h;
        h.backend->hold();
        // This write is first in the storage chain and is held, so both sign-ins are still waiting
        // behind it when the second one overtakes the first.
        auto account = h.api->cacheAccount({{"id", 1}}, 0);
        auto first = h.api->accept(h.tokens("a1", "r1", 3600s));
        auto second = h.api->accept(h.tokens("b1", "s1", 3600s));
        h.backend->release();
        QVERIFY(settle(std::move(account)).ok());
        // The overtaken sign-in reports success although its pair was skipped: the client is
        // signed in, only with the later pair.
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(second)).ok());
        QCOMPARE(h.api->sessionEpoch(), 2);
        QCOMPARE(h.currentToken(), QStringLiteral("b1"));
        // The first pair's turn came after the second sign-in, so it was never written.
        QCOMPARE(
            h.backend->log, QStringList({"write tq.mobile.account", "write tq.mobile.session"}));
        QVERIFY(QString::fromStdString(h.backend->entries.at("tq.mobile.session")).contains("b1"));
    }

    void rotatedPairs()
    {
        Harness h;
        h.signIn();
        // The second argument is the epoch the caller started from. The sign-in made it 1, so 0 is
        // out of date and the pair is turned away.
        const auto stale = settle(h.api->acceptRotated(h.tokens("b1", "s1", 3600s), 0));
        QCOMPARE(stale.failureCode(), QStringLiteral("session_changed"));
        QCOMPARE(h.currentToken(), QStringLiteral("a1"));

        h.backend->hold();
        auto rotated = h.api->acceptRotated(h.tokens("b1", "s1", 3600s), 1);
        // Unlike accept(), a rotated pair is in use before its write is done: the epoch is 2 and
        // the token b1 while the store is still held.
        QCOMPARE(h.api->sessionEpoch(), 2);
        QCOMPARE(h.currentToken(), QStringLiteral("b1"));
        h.backend->release();
        QVERIFY(settle(std::move(rotated)).ok());
        QVERIFY(QString::fromStdString(h.backend->entries.at("tq.mobile.session")).contains("b1"));

        h.backend->failWrites = true;
        // The failed write does not take the step back: the epoch goes from 2 to 3 all the same,
        // which is why the next call passes 3.
        const auto unstored = settle(h.api->acceptRotated(h.tokens("c1", "t1", 3600s), 2));
        QCOMPARE(unstored.failureCode(), QStringLiteral("storage_unavailable"));
        QCOMPARE(unstored.failureStatus(), 0);

        // The epoch given is the current one, so the failure comes from the missing refresh token.
        // A pair refused this way leaves the epoch at 3.
        const auto invalid = settle(h.api->acceptRotated(Json{{"access_token", "x"}}, 3));
        QCOMPARE(invalid.failureCode(), QStringLiteral("invalid_response"));
        QCOMPARE(h.api->sessionEpoch(), 3);
    }

    void rotatedPairOvertakenBySignOut()
    {
        Harness h;
        h.signIn();
        h.backend->hold();
        auto rotated = h.api->acceptRotated(h.tokens("b1", "s1", 3600s), 1);
        // The sign-out is called while the pair's write is held. The write's caller is told that
        // the session changed, and the removal comes last in the chain, so no record is left
        // whatever the write did.
        auto cleared = h.api->clear();
        h.backend->release();
        QCOMPARE(settle(std::move(rotated)).failureCode(), QStringLiteral("session_changed"));
        QVERIFY(settle(std::move(cleared)).ok());
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
    }

    void restoreLoadsTheStoredSession_data()
    {
        QTest::addColumn<QString>("stored"); // "-" for absent
        QTest::addColumn<QString>("session"); // "-" for none
        QTest::addColumn<int>("epoch");
        // clang-format off
        QTest::newRow("absent") << "-" << "-" << 0;
        QTest::newRow("pair") << R"({"access_token":"a","refresh_token":"r"})"
            << R"({"access_token":"a","refresh_token":"r"})" << 0;
        // Valid JSON that is not a map restores as an empty session and not as none: session() is
        // set but holds no tokens, and the record stays.
        QTest::newRow("not a map") << "[1]" << "{}" << 0;
        // A record that cannot be parsed is handled like a sign-out: no session, the epoch goes to
        // 1 and the record is removed. In the other rows a restore leaves the epoch at 0.
        QTest::newRow("not json") << "{broken" << "-" << 1;
        // clang-format on
    }
    void restoreLoadsTheStoredSession()
    {
        QFETCH(QString, stored);
        QFETCH(QString, session);
        QFETCH(int, epoch);
        Harness h;
        if (stored != QLatin1String("-"))
            h.backend->entries["tq.mobile.session"] = stored.toStdString();
        QVERIFY(settle(h.api->restore()).ok());
        QCOMPARE(h.api->sessionEpoch(), epoch);
        QCOMPARE(h.api->session() ? QString::fromStdString(dumpJson(*h.api->session()))
                                  : QStringLiteral("-"),
            session);
        if (epoch == 1)
            QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
    }

    // A store that cannot be read is not the same as a broken record: the failure goes to the
    // caller and the epoch stays, so nothing is treated as a sign-out.
    void restorePassesAStoreFailureOn()
    {
        Harness h;
        h.backend->failReads = true;
        QVERIFY(settle(h.api->restore()).failedWith<PlatformFailure>());
        QCOMPARE(h.api->sessionEpoch(), 0);
    }

    void cacheAccountChecksTheEpoch()
    {
        Harness h;
        h.signIn();
        const Json account = {{"id", 42}, {"name", "Amina"}};
        // An account fetched before the sign-in carries epoch 0 and must not be saved under the
        // session that is now current. The refusal comes before the store is touched.
        QCOMPARE(settle(h.api->cacheAccount(account, 0)).failureCode(),
            QStringLiteral("session_changed"));
        QVERIFY(!h.backend->entries.contains("tq.mobile.account"));
        QVERIFY(settle(h.api->cacheAccount(account, 1)).ok());
        QCOMPARE(h.backend->entries.at("tq.mobile.account"), dumpJson(account));
    }

    void storageChainRunsOneStepAfterAnother()
    {
        Harness h;
        h.signIn();
        // Drops the sign-in's own write from the log, so the comparisons below see only the two
        // steps of this test.
        h.backend->log.clear();
        h.backend->hold();
        h.backend->failWrites = true;
        auto account = h.api->cacheAccount({{"id", 1}}, 1);
        auto cleared = h.api->clear();
        // The deletion waits for the account write even though that write will fail.
        QCOMPARE(h.backend->log, QStringList({"write tq.mobile.account"}));
        h.backend->release();
        // A failed step is reported to its own caller and does not break the chain: the removal
        // behind it still runs and succeeds.
        QVERIFY(settle(std::move(account)).failedWith<PlatformFailure>());
        QVERIFY(settle(std::move(cleared)).ok());
        QCOMPARE(
            h.backend->log, QStringList({"write tq.mobile.account", "remove tq.mobile.session"}));
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
    }

    void endedSessionIsReportedEvenWhenItsDeletionFails()
    {
        Harness h;
        h.signIn();
        h.backend->failRemoves = true;
        h.fake.on("GET", "/api/v1/feed", FakeReply::json(401, {{"code", "token_invalid"}}));
        const auto result = settle(h.api->request("GET", "/feed"));
        // The caller gets the service's code and not the store's error. The session in memory is
        // gone and the expiry reported, even though the record could not be removed.
        QCOMPARE(result.failureCode(), QStringLiteral("token_invalid"));
        QVERIFY(!h.api->session());
        QCOMPARE(h.expired, 1);
    }

    // Signing out does its full work with nobody signed in: the epoch goes from 0 to 1, so work
    // begun before it counts as out of date, and the removal still runs in case an old record is
    // there.
    void clearWithoutASessionStillMovesTheEpoch()
    {
        Harness h;
        QVERIFY(settle(h.api->clear()).ok());
        QCOMPARE(h.api->sessionEpoch(), 1);
        QCOMPARE(h.backend->log, QStringList({"remove tq.mobile.session"}));
    }
};

// Gives the tests a QCoreApplication, whose event loop the network calls and QTRY_COMPARE need,
// without a display. The moc file is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(ApiTest)
#include "api_test.moc"
