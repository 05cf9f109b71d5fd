// The session guard that screens make when they open, and the account's onboarding record.

#include "core/controller.h"
#include "core/feed.h"
#include "core/preferences.h"
#include "core/profile_onboarding.h"

#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QTest>

namespace {

// Checks that a FeedSession works only while the sign-in it was made under lasts, and that
// ProfileOnboarding::read refuses records that contradict themselves. Each guard test builds a
// Harness, whose fake service answers the account, feed, login and refresh calls, then changes the
// session through the controller or the Api and asks the guard again. A guard has to be made after
// signIn to be current at all. Outdated guards answer with the failure code session_changed, and
// the requests recorded by the fake show what was really sent.
Json tokens(const std::string& access)
{
    // For "a1" this gives the refresh token "r-a1". The expiry lies far ahead, so no token runs
    // out during a test.
    return {{"access_token", access}, {"refresh_token", "r-" + access},
        {"expires_at", "2999-01-01T00:00:00Z"}};
}

struct Harness
{
    Harness()
        : api(store, fake.apiOptions())
        , controller(api, preferences)
    {
        // The id is a number here, but the controller reports it as the text "42".
        fake.on("GET", "/api/v1/account/me", FakeReply::json(200, {{"id", 42}}));
        fake.on("GET", "/api/v1/social/feed", FakeReply::json(200, {{"items", Json::array()}}));
        fake.on("POST", "/api/v1/auth/refresh", FakeReply::json(200, tokens("renewed")));
    }

    void signIn()
    {
        // The reply is set up on every call, so a test can sign in repeatedly; each login brings
        // the same a1 tokens.
        fake.once("POST", "/api/v1/auth/login", FakeReply::json(200, tokens("a1")));
        QVERIFY(settle(controller.login("a@b.org", "pw", "")).ok());
    }

    // Members are built in this order and destroyed in reverse: api needs fake and store, and
    // controller needs api and preferences.
    FakeService fake;
    SecureSessionStore store{std::make_shared<TestStore>()};
    MemoryPreferences preferences;
    Api api;
    AppController controller;
};

} // namespace

class SessionGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void madeWhileSignedOutNeverSends()
    {
        Harness h;
        FeedSession guard(h.controller);
        // With nobody signed in the id is the text "null", not an empty string.
        QCOMPARE(guard.accountId(), "null");
        QVERIFY(!guard.current());
        h.signIn();
        // Signing in later does not make an old guard current.
        QVERIFY(!guard.current());
        // Drops the requests made by signIn, so that the check for an empty list below covers the
        // guard's calls alone.
        h.fake.clearRequests();
        QCOMPARE(settle(guard.get("/social/feed")).failureCode(), "session_changed");
        QCOMPARE(settle(guard.write("POST", "/social/posts", {{"body", "x"}})).failureCode(),
            "session_changed");
        QVERIFY(h.fake.requests().isEmpty());
    }

    void signingOutAndInAgainMakesItStale()
    {
        Harness h;
        h.signIn();
        FeedSession guard(h.controller);
        QVERIFY(guard.current());
        QVERIFY(settle(guard.get("/social/feed")).ok());

        h.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        QVERIFY(settle(h.controller.logout()).ok());
        h.signIn();
        QCOMPARE(h.controller.accountId(), std::optional<std::string>("42"));
        // The account is 42 again and the login reply was the same, yet the guard stays outdated,
        // so comparing account ids would not be enough.
        QVERIFY(!guard.current());
        QVERIFY_THROWS_EXCEPTION(ApiFailure, guard.check());
    }

    void aRenewalKeepsItCurrent()
    {
        Harness h;
        h.signIn();
        FeedSession guard(h.controller);
        // The tokens change from a1 to renewed, but this is still the same sign-in.
        QVERIFY(settle(h.api.refresh()).ok());
        QVERIFY(guard.current());
    }

    void aSessionChangeDuringTheCallDropsTheResult()
    {
        Harness h;
        h.signIn();
        FeedSession guard(h.controller);
        FakeHold late;
        h.fake.on("POST", "/api/v1/social/posts", FakeReply::json(201, {{"id", "p1"}}).heldBy(late));
        auto pending = guard.write("POST", "/social/posts", {{"body", "x"}});
        // Waits until the post has reached the service, so that the new sign-in falls between the
        // request and its reply.
        QTRY_COMPARE(late.waiting(), 1);
        h.signIn();
        late.release();
        const auto result = settle(std::move(pending));
        QCOMPARE(result.failureCode(), "session_changed");
        // The service did take the post, once: only its result is dropped, and the call is not
        // repeated.
        QCOMPARE(h.fake.requests("POST", "/api/v1/social/posts").size(), 1);
    }

    void onboardingRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("complete") << R"({"complete":true,"missing":[]})" << true;
        QTest::newRow("missing a field") << R"({"complete":false,"missing":["country"]})" << true;
        QTest::newRow("all three") << R"({"complete":false,"missing":["date_of_birth","gender_self_declared","country"]})" << true;
        // complete must be true exactly when missing is empty; this row and the next break that
        // rule from either side.
        QTest::newRow("complete with a gap") << R"({"complete":true,"missing":["country"]})" << false;
        QTest::newRow("incomplete without a gap") << R"({"complete":false,"missing":[]})" << false;
        QTest::newRow("twice") << R"({"complete":false,"missing":["country","country"]})" << false;
        QTest::newRow("unknown field") << R"({"complete":false,"missing":["email"]})" << false;
        QTest::newRow("complete as text") << R"({"complete":"yes","missing":[]})" << false;
        QTest::newRow("missing not a list") << R"({"complete":true,"missing":{}})" << false;
        QTest::newRow("not an object") << R"("complete")" << false;
        QTest::newRow("item not text") << R"({"complete":false,"missing":[3]})" << false;
        // clang-format on
    }
    void onboardingRecords()
    {
        QFETCH(QString, record);
        QFETCH(bool, valid);
        // The parsed result is used unchecked, so every row must be valid JSON, even the one that
        // is just a quoted string.
        const Json value = *parseJson(record.toStdString());
        if (!valid) {
            try {
                ProfileOnboarding::read(value);
                // Reached only if read returns normally; a bad record has to throw, with the
                // status of a faulty service reply.
                QFAIL("accepted");
            } catch (const ApiFailure& failure) {
                QCOMPARE(failure.code(), std::string("invalid_response"));
                QCOMPARE(failure.status(), 502);
            }
            return;
        }
        const auto read = ProfileOnboarding::read(value);
        QVERIFY(read);
        QCOMPARE(read->complete(), value["complete"].get<bool>());
        QCOMPARE(read->missing().size(), value["missing"].size());
        for (size_t i = 0; i < read->missing().size(); ++i)
            QCOMPARE(read->missing()[i], value["missing"][i].get<std::string>());
    }

    // JSON null means that there is no record: read returns an empty result, where the malformed
    // rows above throw.
    void noRecordForNull() { QVERIFY(!ProfileOnboarding::read(Json())); }
};

QTEST_GUILESS_MAIN(SessionGuardTest)
#include "session_guard_test.moc"
