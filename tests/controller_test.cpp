// The account controller against the fake service: start-up outcomes, signing in and out, the way
// back to sign-in, an ended session, profile edits confirmed by a read-back, the completion gate,
// preferences and the cached prayer profile.

#include "core/controller.h"
#include "core/prayer_alarms.h"
#include "core/preferences.h"

#include "support/fake_service.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Runs the account controller against a scripted service and checks what it reports, stores and
// sends. A test builds its own Harness, queues replies on the fake service, waits for a controller
// call with settle(), then reads the controller's state, the stored entries and the recorded
// requests. Replies and stored entries must be in place before the call that uses them. The
// session, its epoch and the stored entries tie the cases together: signing in fills them, while
// signing out, returning to sign-in or a refused token clears them. The metatype declarations let
// FakeReply and Json values travel through the data tables.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Json)

namespace {

// The full path as the fake service sees it. Controller calls such as get("/account/me") leave out
// the "/api/v1" prefix, so scripted replies and recorded requests need this longer form.
const QString mePath = QStringLiteral("/api/v1/account/me");

// The expiry is far in the future, so the tokens do not run out by the clock during a test. Tests
// tell sessions apart by the access value, for example "Bearer a1" after signIn() and "Bearer t1"
// where a test scripts its own login.
Json tokens(const std::string& access, const std::string& refresh)
{
    return {{"access_token", access}, {"refresh_token", refresh},
        {"expires_at", "2999-01-01T00:00:00Z"}};
}

// Wires the fake service, store, preferences, Api and controller together for one test. Members
// are destroyed in reverse order of declaration, so the controller goes before the Api it was
// given, and the Api before the store and the fake service. Keep that order when adding members.
struct Harness
{
    // `reachable` false aims the client at a closed port of the loopback address.
    explicit Harness(
        bool reachable = true, std::chrono::milliseconds deadline = ApiOptions().deadline)
    {
        ApiOptions options = fake.apiOptions();
        if (!reachable)
            options.origin = QStringLiteral("https://127.0.0.1:1");
        // The argument replaces whatever deadline the fake service put in its options; by default
        // it is the one of a plain ApiOptions.
        options.deadline = deadline;
        api = std::make_unique<Api>(store, options);
        controller = std::make_unique<AppController>(*api, preferences);
    }

    // A session and, optionally, the account that an earlier run stored.
    void storeSession(std::optional<Json> account)
    {
        // Writes straight into the backend, bypassing the controller. The controller already
        // exists at this point, so the entries take effect when initialize() reads them, and this
        // has to run before that call.
        backend->entries["tq.mobile.session"] = dumpJson(tokens("a1", "r1"));
        if (account)
            backend->entries["tq.mobile.account"] = dumpJson(*account);
    }

    // Signs in through the real login path, which posts the credentials and then reads the
    // account, so both replies are queued first. A failed QVERIFY returns from this helper alone:
    // the failure is recorded, but the calling test carries on. Afterwards the account read is
    // among the recorded requests.
    void signIn(const Json& account)
    {
        fake.once("POST", "/api/v1/auth/login", FakeReply::json(200, tokens("a1", "r1")));
        fake.once("GET", mePath, FakeReply::json(200, account));
        const auto signedIn = settle(controller->login("a@b.org", "pw", ""));
        QVERIFY(signedIn.ok());
    }

    FakeService fake;
    // Shared with the store below, so a test can inspect or alter entries behind the controller's
    // back. It must be declared before the store, which is initialised from it.
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    MemoryPreferences preferences;
    std::unique_ptr<Api> api;
    std::unique_ptr<AppController> controller;
};

// QCOMPARE prints both strings when they differ. The text keeps the order in which keys were
// inserted, so two objects with the same members in another order give different text.
QString text(const Json& value)
{
    return QString::fromStdString(dumpJson(value));
}

// With this record in the account, requiresProfileCompletion() is true.
Json incompleteOnboarding()
{
    return {{"complete", false}, {"missing", {"country"}}};
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills a table,
// and the slot of the same name without the suffix runs once for each row.
class ControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpWithAFreshAccountStoresIt()
    {
        Harness h;
        h.storeSession(Json{{"id", 42}});
        h.preferences.setString("tq.locale", "bn");
        h.fake.on("GET", mePath, FakeReply::json(200, {{"id", 42}, {"handle", "amina"}}));
        // The spy is attached before initialize(), so the count of 1 below covers the whole
        // start-up: the account, the locale and the end of the starting state arrive in a single
        // notification.
        QSignalSpy changed(h.controller.get(), &AppController::changed);

        QVERIFY(settle(h.controller->initialize()).ok());
        QVERIFY(!h.controller->starting());
        QVERIFY(!h.controller->startupFailure());
        QCOMPARE(h.controller->account()->value("handle", ""), "amina");
        // The service's answer replaces the stored copy, which held nothing but the id.
        QCOMPARE(h.backend->entries["tq.mobile.account"], R"({"id":42,"handle":"amina"})");
        QCOMPARE(h.controller->languageCode(), "bn");
        // No theme was stored, so this is the default palette.
        QCOMPARE(h.controller->paletteKey(), "green");
        QCOMPARE(h.fake.requests("GET", mePath).value(0).header("authorization"), "Bearer a1");
        QCOMPARE(changed.count(), 1);
        // The account id is a number in the JSON, but its owner form is text: 42 becomes "42".
        QCOMPARE(h.controller->alarms().owner(), std::optional<std::string>("42"));
    }

    // The cached account survives a failed start in the offline case alone. A refusal by the
    // service drops it even though it is stored, and a store that cannot be read yields no account
    // at all.
    void startUpOutcomes_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<bool>("cachedAccount");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("keepsAccount");
        // clang-format off
        QTest::newRow("offline with the cached account") << false << true << false << "offline" << true;
        QTest::newRow("offline without one") << false << false << false << "offline" << false;
        QTest::newRow("service refuses") << true << true << false << "forbidden" << false;
        QTest::newRow("store fails") << true << true << true << "storage_unavailable" << false;
        // clang-format on
    }
    void startUpOutcomes()
    {
        QFETCH(bool, reachable);
        QFETCH(bool, cachedAccount);
        QFETCH(bool, failReads);
        QFETCH(QString, code);
        QFETCH(bool, keepsAccount);

        Harness h(reachable);
        h.storeSession(cachedAccount ? std::optional<Json>(Json{{"id", 42}}) : std::nullopt);
        h.backend->failReads = failReads;
        h.fake.on("GET", mePath, FakeReply::json(403, {{"code", "forbidden"}}));

        // initialize() itself succeeds in all these rows. The failure is held in startupFailure(),
        // so callers must look there and not at the result of the call.
        QVERIFY(settle(h.controller->initialize()).ok());
        QVERIFY(!h.controller->starting());
        QVERIFY(h.controller->startupFailure());
        QCOMPARE(QString::fromStdString(h.controller->startupFailure()->code()), code);
        QCOMPARE(h.controller->account().has_value(), keepsAccount);
    }

    // The expired token leads to a renewal, and the refusal of that renewal ends the session. Both
    // the session in the Api and its stored record must go, or the next start would try the
    // revoked tokens again.
    void aRefusedRenewalEndsTheSessionAtStartUp()
    {
        Harness h;
        h.storeSession(Json{{"id", 42}});
        h.fake.on("GET", mePath, FakeReply::json(401, {{"code", "token_expired"}}));
        h.fake.on(
            "POST", "/api/v1/auth/refresh", FakeReply::json(401, {{"code", "session_revoked"}}));

        QVERIFY(settle(h.controller->initialize()).ok());
        QVERIFY(!h.controller->account());
        QVERIFY(h.controller->startupFailure());
        QVERIFY(!h.api->session());
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
    }

    void retryShowsStartingAgain()
    {
        Harness h(false);
        h.storeSession(Json{{"id", 42}});
        QVERIFY(settle(h.controller->initialize()).ok());
        QVERIFY(h.controller->startupFailure());

        bool sawStarting = false;
        // The starting state is false both before and after the retry, so it can be observed only
        // from inside a change notification.
        QObject::connect(h.controller.get(), &AppController::changed, h.controller.get(),
            [&] { sawStarting = sawStarting || h.controller->starting(); });
        QVERIFY(settle(h.controller->retryStartup()).ok());
        QVERIFY(sawStarting);
        QVERIFY(!h.controller->starting());
    }

    void signInSendsExactlyTheCredentials()
    {
        Harness h;
        h.fake.on("POST", "/api/v1/auth/login", FakeReply::json(200, tokens("t1", "r1")));
        h.fake.on("GET", mePath, FakeReply::json(200, {{"id", 42}}));

        QVERIFY(settle(h.controller->login("  a@b.org ", "pw", "")).ok());

        const FakeRequest login = h.fake.requests("POST", "/api/v1/auth/login").value(0);
        QVERIFY(!login.hasHeader("authorization"));
        // Comparing the text fixes the key order as well as the members. The spaces around the
        // typed address are gone, and the empty code leaves no totp_code member.
        QCOMPARE(dumpJson(login.json()),
            R"({"email":"a@b.org","password":"pw","platform":"windows",)"
            R"("device_label":"Tavrin windows"})");
        // Signing in takes exactly two requests: the login without a token, then the account read
        // with the token just received.
        QCOMPARE(h.fake.requests().size(), 2);
        QCOMPARE(h.fake.requests().value(1).path, mePath);
        QCOMPARE(h.fake.requests().value(1).header("authorization"), "Bearer t1");
        QVERIFY(h.backend->entries.contains("tq.mobile.session"));
        QCOMPARE(h.backend->entries["tq.mobile.account"], R"({"id":42})");
        // The epoch counts session changes, and the first accepted session brings it to 1.
        QCOMPARE(h.api->sessionEpoch(), 1);
    }

    // The expected bodies lack their closing brace on purpose: the platform and device label
    // follow, and the test compares the beginning alone. A typed " +8801711 " is trimmed and sent
    // as phone, not email.
    void identifiers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("body");
        // clang-format off
        QTest::newRow("phone") << " +8801711 " << "" << R"({"phone":"+8801711","password":"pw")";
        QTest::newRow("with a code") << "a@b" << "123456"
            << R"({"email":"a@b","password":"pw","totp_code":"123456")";
        // clang-format on
    }
    void identifiers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, body);
        Harness h;
        h.fake.on("POST", "/api/v1/auth/login", FakeReply::json(200, tokens("t1", "r1")));
        h.fake.on("GET", mePath, FakeReply::json(200, {{"id", 1}}));
        QVERIFY(settle(h.controller->login(typed, "pw", code)).ok());
        const QString sent = QString::fromStdString(
            dumpJson(h.fake.requests("POST", "/api/v1/auth/login").value(0).json()));
        QVERIFY2(sent.startsWith(body), qPrintable(sent));
    }

    // The login is accepted and a session exists before the account read fails with 500. The
    // sign-in must then be undone completely, in memory and in the store, and the caller gets the
    // code of the failed read, "boom".
    void aFailedAccountFetchUndoesTheSignIn()
    {
        Harness h;
        h.fake.on("POST", "/api/v1/auth/login", FakeReply::json(200, tokens("t1", "r1")));
        h.fake.on("GET", mePath, FakeReply::json(500, {{"code", "boom"}}));
        const auto result = settle(h.controller->login("a@b.org", "pw", ""));
        QCOMPARE(result.failureCode(), "boom");
        QVERIFY(!h.api->session());
        QVERIFY(!h.controller->account());
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
    }

    void signOutClearsTheAccountAndAHeldFailure()
    {
        Harness h(false);
        h.storeSession(Json{{"id", 42}});
        h.backend->entries["tq.mobile.prayer.42"] = "{}";
        QVERIFY(settle(h.controller->initialize()).ok());
        QVERIFY(h.controller->account());
        QCOMPARE(h.controller->startupFailure()->code(), "offline");

        // The service cannot be reached, so the sign-out fails and nothing changes.
        QCOMPARE(settle(h.controller->logout()).failureCode(), "offline");
        QVERIFY(h.controller->account());

        Harness online;
        online.signIn({{"id", 42}});
        online.backend->entries["tq.mobile.prayer.42"] = "{}";
        // The sign-out request still carries the access token, so it has to be sent before the
        // session is dropped. The local clearing follows the service's answer, which is why the
        // offline attempt above leaves the account in place.
        online.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        QVERIFY(settle(online.controller->logout()).ok());
        QVERIFY(!online.controller->account());
        QVERIFY(!online.controller->startupFailure());
        QCOMPARE(
            online.fake.requests("POST", "/api/v1/auth/logout").value(0).header("authorization"),
            "Bearer a1");
        // Signing out also deletes the prayer copy of the account, unlike backToSignIn(), which
        // keeps it.
        for (const char* key : {"tq.mobile.session", "tq.mobile.account", "tq.mobile.prayer.42"})
            QVERIFY2(!online.backend->entries.contains(key), key);
        QVERIFY(!online.controller->alarms().owner());
    }

    void anOfflineFailureEndsWithTheSession()
    {
        // Start offline with the cached account (the connection drops at every try: no deadline
        // that a slow machine could reach first), then the service ends the session.
        Harness h;
        h.storeSession(Json{{"id", 42}});
        h.fake.on("GET", mePath, FakeReply::hangUp());
        QVERIFY(settle(h.controller->initialize()).ok());
        QCOMPARE(h.controller->startupFailure()->code(), "offline");
        QVERIFY(h.controller->account());

        // From here on the same path answers 401. An ordinary read is enough to end the session:
        // the caller gets the code, and the controller drops the account together with the failure
        // held since start-up.
        h.fake.on("GET", mePath, FakeReply::json(401, {{"code", "token_invalid"}}));
        QCOMPARE(settle(h.controller->get("/account/me")).failureCode(), "token_invalid");
        QVERIFY(!h.controller->account());
        QVERIFY2(!h.controller->startupFailure(), "a stale offline failure outlived its session");
        QVERIFY(!h.controller->completionNotice());
    }

    void anEndedSessionDuringCompletionLeavesTheNotice()
    {
        Harness h;
        h.signIn({{"id", 42}, {"onboarding", incompleteOnboarding()}});
        QVERIFY(h.controller->requiresProfileCompletion());
        h.fake.on(
            "GET", "/api/v1/prayer/profile", FakeReply::json(401, {{"code", "token_invalid"}}));
        QVERIFY(!settle(h.controller->get("/prayer/profile")).ok());
        // The session ended while the profile still had to be completed, so a notice with the
        // reason outlives the account. It stays until it is dismissed.
        QCOMPARE(h.controller->completionNotice(), std::optional<QString>("expired"));
        QVERIFY(!h.controller->account());
        h.controller->dismissProfileNotice();
        QVERIFY(!h.controller->completionNotice());
    }

    // Leaves the session without a logout reply being scripted. The given reason becomes the
    // completion notice, and the epoch moves on by one, so work begun under the old session can be
    // recognised as outdated.
    void backToSignInDropsTheSessionAndKeepsThePrayerCopy()
    {
        Harness h;
        h.signIn({{"id", 42}});
        h.backend->entries["tq.mobile.prayer.42"] = "{}";
        const int epoch = h.api->sessionEpoch();
        QVERIFY(settle(h.controller->backToSignIn(QStringLiteral("minor"))).ok());
        QVERIFY(!h.controller->account());
        QCOMPARE(h.api->sessionEpoch(), epoch + 1);
        QCOMPARE(h.controller->completionNotice(), std::optional<QString>("minor"));
        QVERIFY(!h.backend->entries.contains("tq.mobile.session"));
        QVERIFY(!h.backend->entries.contains("tq.mobile.account"));
        QVERIFY(h.backend->entries.contains("tq.mobile.prayer.42"));
    }

    void backToSignInOvertakenBySignIn()
    {
        Harness h;
        h.signIn({{"id", 42}});
        // Holding the store keeps the deletion unfinished, which makes the overlap with the new
        // sign-in certain instead of a matter of timing.
        h.backend->hold();
        auto pending = h.controller->backToSignIn();
        // A new sign-in lands while the session record is being deleted.
        QVERIFY(settle(h.api->accept(tokens("b1", "r2")), 200ms).timedOut());
        h.backend->release();
        QCOMPARE(settle(std::move(pending)).failureCode(), "session_changed");
    }

    // The code column is empty where the edit must succeed, and reads is the number of account
    // reads expected after the PATCH. A 422 is final and needs no read. After a 500 the read
    // decides: if the bio came back as "x" the edit counts as applied, otherwise the original
    // "oops" is reported. After a 200 a mismatch gives profile_readback. An empty headline matches
    // a missing or null one, but an empty bio does not match a missing bio.
    void profileEdits_data()
    {
        QTest::addColumn<Json>("changes");
        QTest::addColumn<FakeReply>("patch");
        QTest::addColumn<Json>("readBack");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("reads");
        const Json base = {{"id", 42}};
        // clang-format off
        QTest::newRow("cleared headline, none read back") << Json{{"headline", ""}}
            << FakeReply::json(200, base) << base << "" << 1;
        QTest::newRow("cleared headline, null read back") << Json{{"headline", ""}}
            << FakeReply::json(200, base) << Json{{"id", 42}, {"headline", nullptr}} << "" << 1;
        QTest::newRow("map in another order") << Json{{"links", {{"a", 1}, {"b", 2}}}}
            << FakeReply::json(200, base) << Json{{"id", 42}, {"links", {{"b", 2}, {"a", 1}}}}
            << "" << 1;
        QTest::newRow("server error but applied") << Json{{"bio", "x"}}
            << FakeReply::json(500, {{"code", "oops"}}) << Json{{"id", 42}, {"bio", "x"}} << "" << 1;
        QTest::newRow("server error, not applied") << Json{{"bio", "x"}}
            << FakeReply::json(500, {{"code", "oops"}}) << base << "oops" << 1;
        QTest::newRow("refused") << Json{{"bio", "x"}}
            << FakeReply::json(422, {{"code", "invalid"}}) << base << "invalid" << 0;
        QTest::newRow("not read back") << Json{{"bio", "x"}}
            << FakeReply::json(200, base) << Json{{"id", 42}, {"bio", "y"}} << "profile_readback" << 1;
        QTest::newRow("empty text of another field") << Json{{"bio", ""}}
            << FakeReply::json(200, base) << base << "profile_readback" << 1;
        // clang-format on
    }
    void profileEdits()
    {
        QFETCH(Json, changes);
        QFETCH(FakeReply, patch);
        QFETCH(Json, readBack);
        QFETCH(QString, code);
        QFETCH(int, reads);
        Harness h;
        h.signIn({{"id", 42}});
        // Signing in has already read the account once. Without this, the read counts below would
        // be one too high.
        h.fake.clearRequests();
        h.fake.on("PATCH", mePath, patch);
        h.fake.on("GET", mePath, FakeReply::json(200, readBack));

        const auto result = settle(h.controller->updateProfile(changes));
        QCOMPARE(result.failureCode(), code);
        QCOMPARE(result.ok(), code.isEmpty());
        QCOMPARE(h.fake.requests("GET", mePath).size(), reads);
        QCOMPARE(text(h.fake.requests("PATCH", mePath).value(0).json()), text(changes));
    }

    // Two separate guards are checked: the caller may name an account that is not signed in, or
    // the service may answer with another account's record. Either way the signed-in account stays
    // 42.
    void refreshAccountRefusesAnotherAccount()
    {
        Harness h;
        h.signIn({{"id", 42}});
        QCOMPARE(settle(h.controller->refreshAccount("7")).failureCode(), "session_changed");
        h.fake.on("GET", mePath, FakeReply::json(200, {{"id", 7}}));
        QCOMPARE(settle(h.controller->refreshAccount("42")).failureCode(), "session_changed");
        QCOMPARE(h.controller->accountId(), std::optional<std::string>("42"));
    }

    // An account without an onboarding record passes the gate, but a record of the wrong shape
    // closes it, so malformed data is treated as incomplete.
    void completionGate_data()
    {
        QTest::addColumn<Json>("account");
        QTest::addColumn<bool>("required");
        // clang-format off
        QTest::newRow("no onboarding") << Json{{"id", 1}} << false;
        QTest::newRow("complete") << Json{{"id", 1}, {"onboarding", {{"complete", true}, {"missing", Json::array()}}}} << false;
        QTest::newRow("incomplete") << Json{{"id", 1}, {"onboarding", incompleteOnboarding()}} << true;
        QTest::newRow("invalid record") << Json{{"id", 1}, {"onboarding", "yes"}} << true;
        // clang-format on
    }
    void completionGate()
    {
        QFETCH(Json, account);
        QFETCH(bool, required);
        Harness h;
        // Without an account there is nothing to complete, so the gate is open before signing in.
        QVERIFY(!h.controller->requiresProfileCompletion());
        h.signIn(account);
        QCOMPARE(h.controller->requiresProfileCompletion(), required);
        // The reminders stay off while the profile must be completed.
        QCOMPARE(h.controller->alarms().owner().has_value(), !required);
    }

    // A held gate remembers the session epoch in which it was held. Releasing it takes a complete
    // account record and the matching epoch; otherwise the call throws at once.
    void gateHeldAndReleased()
    {
        Harness h;
        h.signIn({{"id", 42}, {"onboarding", incompleteOnboarding()}});
        const int epoch = h.api->sessionEpoch();
        h.controller->holdProfileCompletion();
        QCOMPARE(h.controller->profileGateEpoch(), epoch);
        // Still incomplete: the release is refused.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, h.controller->releaseProfileCompletion("42", epoch));

        h.fake.on("GET", mePath,
            FakeReply::json(200,
                {{"id", 42}, {"onboarding", {{"complete", true}, {"missing", Json::array()}}}}));
        QVERIFY(settle(h.controller->refreshAccount("42")).ok());
        // The account is complete now, yet the gate stays closed until it is released explicitly.
        // A refresh alone must not open a held gate.
        QVERIFY(h.controller->requiresProfileCompletion());
        QVERIFY_THROWS_EXCEPTION(
            ApiFailure, h.controller->releaseProfileCompletion("42", epoch + 1));
        h.controller->releaseProfileCompletion("42", epoch);
        QVERIFY(!h.controller->requiresProfileCompletion());
    }

    // The account record has no onboarding data and would pass by itself. The service's
    // profile_incomplete answer to an unrelated read is what closes the gate, for the current
    // epoch.
    void profileIncompleteHoldsTheGate()
    {
        Harness h;
        h.signIn({{"id", 42}});
        h.fake.on(
            "GET", "/api/v1/social/feed", FakeReply::json(403, {{"code", "profile_incomplete"}}));
        QVERIFY(!settle(h.controller->get("/social/feed")).ok());
        QVERIFY(h.controller->requiresProfileCompletion());
        QCOMPARE(h.controller->profileGateEpoch(), h.api->sessionEpoch());
    }

    void preferencesAreStored()
    {
        Harness h;
        QSignalSpy changed(h.controller.get(), &AppController::changed);
        h.controller->chooseLocale(QStringLiteral("ar"));
        h.controller->choosePalette(QStringLiteral("dark"));
        // One notification for each choice.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(h.preferences.string("tq.locale"), std::optional<std::string>("ar"));
        QCOMPARE(h.preferences.string("tq.theme"), std::optional<std::string>("dark"));
        QCOMPARE(h.controller->languageCode(), "ar");
    }

    // Looking at the requested destination leaves it in place; taking the request removes it, so
    // the same navigation is not carried out twice.
    void destinationsAreTakenOnce()
    {
        Harness h;
        h.controller->requestDestination(3);
        QCOMPARE(h.controller->requestedDestination(), std::optional<int>(3));
        const auto request = h.controller->takeNavigationRequest();
        QCOMPARE(request.destination, std::optional<int>(3));
        QVERIFY(!h.controller->requestedDestination());
    }

    void cachedPrayerProfile()
    {
        Harness h;
        h.signIn({{"id", 42}});
        // With nothing cached the call succeeds and yields an empty optional, which is distinct
        // from a failure.
        QVERIFY(!settle(h.controller->cachedPrayer()).value());
        QVERIFY(settle(h.controller->cachePrayer({{"timezone", "Asia/Dhaka"}})).ok());
        QCOMPARE(h.backend->entries["tq.mobile.prayer.42"], R"({"timezone":"Asia/Dhaka"})");
        QCOMPARE(
            text(*settle(h.controller->cachedPrayer()).value()), R"({"timezone":"Asia/Dhaka"})");
        // Damaged text under the key is reported as a FormatError and is not passed off as an
        // empty cache. The key ends with the account id, so accounts do not share a copy.
        h.backend->entries["tq.mobile.prayer.42"] = "{not json";
        QVERIFY(settle(h.controller->cachedPrayer()).failedWith<FormatError>());
    }

    void writesSendBodyAndQuery()
    {
        Harness h;
        h.signIn({{"id", 42}});
        h.fake.on("PUT", "/api/v1/prayer/profile", FakeReply::json(200, {{"ok", true}}));
        const auto reply = settle(h.controller->write(
            "PUT", "/prayer/profile", {{"timezone", "Asia/Dhaka"}}, {{"scope", "a b"}}));
        QVERIFY(reply.ok());
        const FakeRequest sent = h.fake.requests("PUT", "/api/v1/prayer/profile").value(0);
        QCOMPARE(text(sent.json()), R"({"timezone":"Asia/Dhaka"})");
        // The space in the query value is sent as %20, not as a plus sign.
        QCOMPARE(sent.query, "scope=a%20b");
        QCOMPARE(sent.header("authorization"), "Bearer a1");
    }

    void writesWithoutABodySendAnEmptyObject_data()
    {
        QTest::addColumn<QString>("method");
        // clang-format off
        QTest::newRow("DELETE") << "DELETE";
        QTest::newRow("POST") << "POST";
        QTest::newRow("PUT") << "PUT";
        QTest::newRow("PATCH") << "PATCH";
        // clang-format on
    }
    void writesWithoutABodySendAnEmptyObject()
    {
        QFETCH(QString, method);
        Harness h;
        h.signIn({{"id", 42}});
        h.fake.on(method, "/api/v1/worship/salah/7", FakeReply::json(200, {{"ok", true}}));
        QVERIFY(settle(h.controller->write(method.toStdString(), "/worship/salah/7")).ok());
        const FakeRequest sent = h.fake.requests(method, "/api/v1/worship/salah/7").value(0);
        // A write without a body still sends the two bytes of an empty JSON object, for DELETE as
        // well.
        QCOMPARE(sent.body, QByteArray("{}"));
        // Checking the beginning allows for a parameter such as a charset after the media type.
        QVERIFY(sent.header("content-type").startsWith("application/json"));
    }
};

// Creates a QCoreApplication, which provides the event loop support without a GUI. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(ControllerTest)
#include "controller_test.moc"
