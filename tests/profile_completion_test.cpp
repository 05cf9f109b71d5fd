// The profile completion flow: the details it checks and sends once, the stage each outcome leaves
// it in, and what it refuses afterwards.

#include "core/profile_completion.h"

#include "core/controller.h"

#include "support/account_service.h"
#include "support/controller_run.h"
#include "support/settle.h"

#include <QTest>

#include <optional>

namespace {

// Turns both sides of a comparison into text, so a mismatch is printed readably. A string keeps
// its JSON quotes here, which is why expected tokens go through show() as well.
QString show(const Json& value)
{
    return qstr(dumpJson(value));
}

const QString completePath = QStringLiteral("/api/v1/account/profile/complete");

// The record Flow signs in with and hands to the service: onboarding is open, and `missing` names
// the details still owed.
Json incomplete(Json missing)
{
    return {{"id", 42}, {"display_name", "Amina Rahman"},
        {"onboarding", {{"complete", false}, {"missing", std::move(missing)}}}};
}

// Signed in as account 42 whose profile lacks `missing`; the service keeps the account.
struct Flow
{
    // The lambda hands out the member itself, so a test that edits `account` later changes what
    // the service works from. Since it captures `this`, a Flow must stay where it was built and
    // not be copied or moved.
    explicit Flow(
        std::vector<std::string> missing = {"date_of_birth", "gender_self_declared", "country"})
        : account(incomplete(Json(missing)))
        , service(run.fake, [this]() -> Json& { return account; })
    {
        // The renewed pair has a name of its own, so aRenewalWhileWaitingChangesNothing can tell
        // it from the pair of the sign-in and from the one a completion brings.
        run.fake.on("POST", "/api/v1/auth/refresh",
            FakeReply::json(200,
                {{"access_token", "renewed"}, {"refresh_token", "r-renewed"},
                    {"expires_at", "2999-01-01T00:00:00Z"}}));
        // Signing in comes before the flow is made, because a flow belongs to the session it was
        // made in; a sign-in during its send ends it, as anotherSignInWhileWaitingRefuses shows.
        run.signIn(account);
        flow = std::make_shared<ProfileCompletion>(*run.controller);
    }

    // Runs one submission to its end. The default values hold all three details and also serve a
    // flow that lacks only `country`, since details that are not missing are left out of the
    // payload.
    Settled<Json> submit(Json values
        = {{"date_of_birth", "2000-01-05"}, {"gender_self_declared", "female"}, {"country", "bd"}})
    {
        return settle(flow->submit(std::move(values)));
    }

    // Counts the requests that reached the service, not the calls to submit(), so a submission
    // refused by the client leaves it unchanged.
    qsizetype sends() const { return run.fake.requests("POST", completePath).size(); }

    // The next send completes the account, running `meanwhile` first, and answers once `hold`
    // is released (at once without one).
    void completeOnce(
        std::function<void()> meanwhile = {}, std::optional<FakeHold> hold = std::nullopt)
    {
        // The account is completed before `meanwhile` runs and before the answer leaves, so a held
        // answer stands for a change the service has already made and the client has not heard of.
        // `hold` is captured by value because the handler runs after this function has returned;
        // copies share their state, which lets the test release its own.
        run.fake.once("POST", completePath, [this, meanwhile, hold](const FakeRequest&) {
            account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
            if (meanwhile)
                meanwhile();
            // A submission needs both parts: the complete onboarding record and the new token
            // pair. The tokens differ from the `rotated-1` of the fixture's standing answer, so a
            // test can tell which reply it got.
            const FakeReply reply = FakeReply::json(200,
                {{"onboarding", account["onboarding"]},
                    {"tokens", {{"access_token", "rotated"}, {"refresh_token", "r"}}}});
            return hold ? reply.heldBy(*hold) : reply;
        });
    }

    // Members are built in this order and destroyed in reverse: `run` has to exist before the
    // service that is given its fake, and it outlives the service and the flow that use it.
    ControllerRun run;
    Json account;
    AccountService service;
    std::shared_ptr<ProfileCompletion> flow;
};

using Stage = ProfileCompletionStage;

} // namespace

// Lets the enumeration travel in a QVariant, which the `stage` column of failuresSetTheStage
// needs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ProfileCompletionStage)

class ProfileCompletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void payloadChecksEachMissingDetail_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("country");
        // Holds either the payload as an object or the refused fields as an array, depending on
        // whether payload() is expected to throw for the row.
        QTest::addColumn<QString>("result");
        // clang-format off
        QTest::newRow("trimmed, upper-cased") << " 2000-01-05 " << "male" << "bd"
            << R"({"date_of_birth":"2000-01-05","gender_self_declared":"male","country":"BD"})";
        // 2001 is not a leap year, so 29 February does not exist. The gender must match in lower
        // case, while a country may come in either case, and `B1` has the right length but
        // contains a digit.
        QTest::newRow("all three invalid") << "2001-02-29" << "Male" << "B1"
            << R"(["date_of_birth","gender_self_declared","country"])";
        // The day is real, but month and day lack their leading zeros: 2000-01-05 would pass.
        QTest::newRow("short date") << "2000-1-5" << "female" << "SA"
            << R"(["date_of_birth"])";
        QTest::newRow("day first") << "05/01/2000" << "unspecified" << "sa"
            << R"(["date_of_birth"])";
        // 30 February does not exist even in a leap year, and a country of three letters is too
        // long. The valid gender between them is not reported.
        QTest::newRow("date and country, in missing order") << "2000-02-30" << "female" << "BGD"
            << R"(["date_of_birth","country"])";
        // Two spaces are trimmed to nothing, and an empty gender is refused like an unknown one.
        QTest::newRow("blank gender") << "1999-12-31" << "  " << "gb"
            << R"(["gender_self_declared"])";
        // 2000 is divisible by 400 and so a leap year, unlike 1900. The spaces around the gender
        // and the country are trimmed as well.
        QTest::newRow("leap day") << "2000-02-29" << " unspecified" << " gb "
            << R"({"date_of_birth":"2000-02-29","gender_self_declared":"unspecified","country":"GB"})";
        // clang-format on
    }
    void payloadChecksEachMissingDetail()
    {
        QFETCH(QString, date);
        QFETCH(QString, gender);
        QFETCH(QString, country);
        QFETCH(QString, result);
        const std::vector<std::string> missing
            = {"date_of_birth", "gender_self_declared", "country"};
        const Json values = {{"date_of_birth", utf8(date)}, {"gender_self_declared", utf8(gender)},
            {"country", utf8(country)}};
        // Both branches compare with the same column. If payload() returns where it should throw,
        // the text of an object meets the text of an array and the comparison fails, so the try
        // block needs no failure of its own.
        try {
            const Json body = ProfileCompletion::payload(missing, values);
            QCOMPARE(qstr(dumpJson(body)), result);
        } catch (const ApiFailure& failure) {
            QCOMPARE(failure.code(), "completion_details_required");
            QCOMPARE(failure.status(), 422);
            QCOMPARE(qstr(dumpJson(failure.details()["fields"])), result);
        }
    }

    void payloadTakesOnlyTheMissingKeys()
    {
        // A value for a detail that is not missing is neither checked nor sent; a non-text value
        // for one that is counts as absent.
        const Json values = {{"date_of_birth", "junk"}, {"country", "bd"}};
        // `junk` would be refused as a date, so a normal return shows that it was not even looked
        // at.
        QCOMPARE(qstr(dumpJson(ProfileCompletion::payload({"country"}, values))),
            QStringLiteral(R"({"country":"BD"})"));
        try {
            ProfileCompletion::payload({"country"}, {{"country", 12}});
            QFAIL("a number passed as a country");
        } catch (const ApiFailure& failure) {
            QCOMPARE(
                qstr(dumpJson(failure.details())), QStringLiteral(R"({"fields":["country"]})"));
        }
    }

    void aCompleteSubmissionRotatesTheSessionAndReadsBack()
    {
        Flow f;
        // Taken after the sign-in and before the send, so that the difference below is the
        // completion's own step.
        const int before = f.run.api->sessionEpoch();
        QCOMPARE(stageText(f.flow->stage()), QStringLiteral("ProfileCompletionStage.ready"));
        const auto result = f.submit({{"date_of_birth", " 2000-01-05 "},
            {"gender_self_declared", "male"}, {"country", "bd"}, {"ignored", "x"}});
        QVERIFY(result.ok());
        QCOMPARE(f.flow->stage(), Stage::complete);
        QVERIFY(!f.flow->busy());
        // Comparing the whole body shows that the spaces, the lower-case country and the extra
        // `ignored` key stayed behind.
        QCOMPARE(show(f.run.fake.requests("POST", completePath).value(0).json()),
            show(Json({{"date_of_birth", "2000-01-05"}, {"gender_self_declared", "male"},
                {"country", "BD"}})));
        // The flow follows its own rotation and the stored session is the rotated one.
        QCOMPARE(f.run.api->sessionEpoch(), before + 1);
        QCOMPARE(f.flow->epoch(), before + 1);
        QVERIFY(f.flow->isCurrent());
        // completeOnce() is not used here, so the tokens come from the fixture's standing answer,
        // which names its pair `rotated-1`.
        QCOMPARE(show(valueAt(*f.run.api->session(), "access_token")), show("rotated-1"));
        QVERIFY(
            f.run.backend->entries.at("tq.mobile.session").find("rotated-1") != std::string::npos);
        QCOMPARE(show(valueAt(result.value(), "country")), show("BD"));
        QVERIFY(!f.run.controller->requiresProfileCompletion());
        // Complete is final.
        QCOMPARE(f.submit().failureCode(), QStringLiteral("completion_locked"));
        // Still one: the second submission was turned down before anything went out.
        QCOMPARE(f.sends(), 1);
    }

    void aCompleteRecordSendsNothing()
    {
        // The empty list is spelled out because a plain `Flow f` would take the three default
        // details.
        Flow f(std::vector<std::string>{});
        f.account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
        QVERIFY(f.submit(Json::object()).ok());
        QCOMPARE(f.flow->stage(), Stage::complete);
        QCOMPARE(f.sends(), 0);

        Flow none;
        none.account.erase("onboarding");
        // This flow was made with three details missing and gets no values, yet it succeeds: the
        // account read before the send decides, and one without an onboarding record counts as
        // complete.
        QVERIFY(none.submit(Json::object()).ok());
        QCOMPARE(none.flow->stage(), Stage::complete);
        QCOMPARE(none.sends(), 0);
    }

    void failuresSetTheStage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<ProfileCompletionStage>("stage");
        // clang-format off
        QTest::newRow("rejected value") << 422 << "invalid_country" << Stage::ready;
        // After a 503 nobody can say whether the details were stored, so a repeat is ruled out. A
        // 422 is a definite no to the values, and corrected ones may follow.
        QTest::newRow("server error") << 503 << "unavailable" << Stage::uncertain;
        QTest::newRow("minor") << 403 << "minor_self_registration_blocked" << Stage::refused;
        // clang-format on
    }
    void failuresSetTheStage()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(ProfileCompletionStage, stage);
        Flow f;
        // Only the first send gets the failure. A repeat meets the fixture's standing answer,
        // which is how the `ready` row succeeds with its second send.
        f.run.fake.once("POST", completePath, FakeReply::json(status, {{"code", utf8(code)}}));
        const auto result = f.submit();
        QCOMPARE(result.failureCode(), code);
        QCOMPARE(f.flow->stage(), stage);
        QVERIFY(!f.flow->busy());
        QCOMPARE(f.flow->locked(), stage != Stage::ready);
        // Only a ready flow sends again.
        const auto again = f.submit();
        QCOMPARE(again.ok(), stage == Stage::ready);
        QCOMPARE(f.sends(), stage == Stage::ready ? 2 : 1);
    }

    void invalidDetailsLeaveTheFlowReady()
    {
        Flow f;
        // The date is fine, the gender is absent and `B1` is malformed: absent and malformed
        // details are reported alike, in the order of `missing`.
        const auto result = f.submit({{"date_of_birth", "2000-01-05"}, {"country", "B1"}});
        QCOMPARE(result.failureCode(), QStringLiteral("completion_details_required"));
        QCOMPARE(result.failureStatus(), 422);
        QCOMPARE(qstr(dumpJson(result.apiFailure()->details()["fields"])),
            QStringLiteral(R"(["gender_self_declared","country"])"));
        QCOMPARE(f.flow->stage(), Stage::ready);
        // The 422 above was raised by the client itself; nothing left it.
        QCOMPARE(f.sends(), 0);
    }

    void aTimeOutAfterSendingIsUncertainAndFinal()
    {
        Flow f({"country"});
        f.run.fake.once("POST", completePath, FakeReply::silence());
        // The send reads the account first, in the full deadline; the send itself is then left
        // without an answer past a short one, however long that read took.
        f.run.fake.once("GET", "/api/v1/account/me", [&f](const FakeRequest&) {
            f.run.api->setDeadline(std::chrono::milliseconds(400));
            return FakeReply::json(200, f.account);
        });
        // The code reads `offline`, but the request had already gone out, so the stage becomes
        // `uncertain` instead of going back to `ready`.
        QCOMPARE(f.submit({{"country", "bd"}}).failureCode(), QStringLiteral("offline"));
        QCOMPARE(f.flow->stage(), Stage::uncertain);
        const auto submit = f.submit({{"country", "bd"}});
        QCOMPARE(submit.failureCode(), QStringLiteral("completion_locked"));
        QCOMPARE(submit.failureStatus(), 409);
        // verify() does not help either: it continues a completion the service has confirmed, and
        // here no answer ever came.
        QCOMPARE(settle(f.flow->verify()).failureCode(), QStringLiteral("completion_locked"));
        QCOMPARE(f.flow->stage(), Stage::uncertain);
        QCOMPARE(f.sends(), 1);
    }

    void aReplyWithoutACompleteRecordIsUncertain()
    {
        Flow f({"country"});
        f.run.fake.once("POST", completePath,
            FakeReply::json(200,
                {{"onboarding", {{"complete", false}, {"missing", {"country"}}}},
                    {"tokens", {{"access_token", "x"}, {"refresh_token", "y"}}}}));
        const auto result = f.submit({{"country", "bd"}});
        QCOMPARE(result.failureCode(), QStringLiteral("invalid_response"));
        QCOMPARE(result.failureStatus(), 502);
        QCOMPARE(f.flow->stage(), Stage::uncertain);
        // The tokens of such a reply are not taken over: the client keeps `access-1` from the
        // sign-in, not `x`.
        QCOMPARE(show(valueAt(*f.run.api->session(), "access_token")), show("access-1"));
    }

    void aFailedStoreOfTheRotatedSessionCanBeRepeated()
    {
        Flow f({"country"});
        // The store breaks while the request is with the service.
        f.completeOnce([&f] { f.run.backend->failWrites = true; });
        const auto result = f.submit({{"country", "bd"}});
        QCOMPARE(result.failureCode(), QStringLiteral("storage_unavailable"));
        QCOMPARE(f.flow->stage(), Stage::storage);
        // The client already runs on the rotated pair; the flow went with it.
        QVERIFY(f.flow->isCurrent());
        QCOMPARE(show(valueAt(*f.run.api->session(), "access_token")), show("rotated"));

        // With the store still broken, verify() tries the write again, fails the same way and
        // stays in `storage`, so it can be called once more.
        QCOMPARE(settle(f.flow->verify()).failureCode(), QStringLiteral("storage_unavailable"));
        QCOMPARE(f.flow->stage(), Stage::storage);
        QVERIFY(!f.flow->busy());

        f.run.backend->failWrites = false;
        QVERIFY(settle(f.flow->verify()).ok());
        QCOMPARE(f.flow->stage(), Stage::complete);
        QVERIFY(
            f.run.backend->entries.at("tq.mobile.session").find("rotated") != std::string::npos);
        // Only the saving was repeated; the details went out once.
        QCOMPARE(f.sends(), 1);
    }

    void anIncompleteReadBackWaitsInVerification()
    {
        Flow f({"country"});
        // The first of these answers the read before the send, the second the read-back after it.
        // Both carry the account as it is now, so the completion made by the send does not show in
        // them; the read by verify() further down gets the current record.
        f.run.fake.once("GET", "/api/v1/account/me", FakeReply::json(200, f.account));
        f.run.fake.once("GET", "/api/v1/account/me", FakeReply::json(200, f.account));
        const auto result = f.submit({{"country", "bd"}});
        QCOMPARE(result.failureCode(), QStringLiteral("completion_readback"));
        QCOMPARE(result.failureStatus(), 502);
        QCOMPARE(f.flow->stage(), Stage::verification);
        QCOMPARE(f.submit({{"country", "bd"}}).failureCode(), QStringLiteral("completion_locked"));
        // Now the account reads complete: verifying again finishes without a second send.
        QVERIFY(settle(f.flow->verify()).ok());
        QCOMPARE(f.flow->stage(), Stage::complete);
        QCOMPARE(f.sends(), 1);
    }

    void aRenewalWhileWaitingChangesNothing()
    {
        Flow f({"country"});
        // The answer is held back until the other work has run.
        FakeHold late;
        f.completeOnce({}, late);
        auto submitting = f.flow->submit({{"country", "bd"}});
        // Waits until the service has the request and is holding its answer; otherwise the renewal
        // could run ahead of the send and the test would show nothing.
        QTRY_COMPARE(late.waiting(), 1);
        QCOMPARE(f.flow->stage(), Stage::submitting);
        const int epoch = f.run.api->sessionEpoch();
        QVERIFY(settle(f.run.api->refresh()).ok());
        QCOMPARE(show(valueAt(*f.run.api->session(), "access_token")), show("renewed"));
        // A renewal swaps the tokens without moving the epoch, so the flow still counts as current
        // when its answer arrives. The rotation by a completion does move it, by one.
        QCOMPARE(f.run.api->sessionEpoch(), epoch);
        late.release();
        QVERIFY(settle(std::move(submitting)).ok());
        QCOMPARE(f.flow->stage(), Stage::complete);
    }

    void anotherSignInWhileWaitingRefuses()
    {
        Flow f({"country"});
        // The answer is held back until the other work has run.
        FakeHold late;
        f.completeOnce({}, late);
        auto submitting = f.flow->submit({{"country", "bd"}});
        QTRY_COMPARE(late.waiting(), 1);
        QCOMPARE(f.flow->stage(), Stage::submitting);
        // It is the same account again: the new session alone, not another person, makes the flow
        // refuse.
        f.run.signIn(f.account);
        late.release();
        const auto result = settle(std::move(submitting));
        QCOMPARE(result.failureCode(), QStringLiteral("session_changed"));
        QCOMPARE(result.failureStatus(), 401);
        QCOMPARE(f.flow->stage(), Stage::refused);
        // The other sign-in's session is untouched.
        QCOMPARE(show(valueAt(*f.run.api->session(), "access_token")), show("access-2"));
        // The flow no longer matches the session, and that is reported instead of the
        // `completion_locked` other closed stages give.
        QCOMPARE(f.submit().failureCode(), QStringLiteral("session_changed"));
    }

    void aSecondCallWhileBusyIsRefused()
    {
        Flow f({"country"});
        auto first = f.flow->submit({{"country", "bd"}});
        // The flow is busy as soon as submit() returns, before the event loop has run, so two
        // calls in a row cannot both send.
        QVERIFY(f.flow->busy());
        QCOMPARE(f.submit({{"country", "bd"}}).failureCode(), QStringLiteral("completion_locked"));
        QVERIFY(settle(std::move(first)).ok());
        QCOMPARE(f.sends(), 1);
    }

    void verifyOutsideItsStagesIsRefused()
    {
        Flow f({"country"});
        // Nothing has been sent in `ready`, so there is nothing to verify. The refusal leaves the
        // stage alone, and a submission stays possible.
        QCOMPARE(settle(f.flow->verify()).failureCode(), QStringLiteral("completion_locked"));
        QCOMPARE(f.flow->stage(), Stage::ready);
    }
};

// The include below is needed because a class with Q_OBJECT is defined in this .cpp file: its
// generated code has to be compiled along with it.
QTEST_MAIN(ProfileCompletionTest)
#include "profile_completion_test.moc"
