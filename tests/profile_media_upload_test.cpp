// Putting a picture on the profile and taking it off: the plan that is accepted, the one upload
// and what it sends, the uncertain upload that is never repeated, the attachment and its
// read-back, and the owner checks (a new sign-in stops a save, a token renewal does not).

#include "core/profile_media.h"

#include "support/profile_service.h"
#include "support/settle.h"

#include <QTest>
#include <QUrlQuery>

#include <limits>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString me = QStringLiteral("/api/v1/account/me");
const QString plan = QStringLiteral("/api/v1/media/upload-plan");
const QString uploads = QStringLiteral("/api/v1/media/uploads");
const QString profileMedia = QStringLiteral("/api/v1/account/profile-media");
const QString uploadedUrl = QStringLiteral("/api/v1/media/uploads/u1.jpg");
// The length is passed as 24, and other tests rely on that number: the expected query holds
// byte_size=24, and the refused plans use 25 and 24.5 as near misses.
const QByteArray picture = QByteArray("\xFF\xD8\xFF\xE0 a cropped picture \xFF\xD9", 24);

// The reported byte_size must equal the number of bytes in the draft's picture, or the estimate is
// refused. A plan for a different picture therefore needs its size passed in.
Json goodPlan(qsizetype size = picture.size())
{
    return {{"byte_size", size}, {"stored_bytes", size}, {"quota_remaining_bytes", 5000000},
        {"over_quota", false}, {"original_available", true}, {"decision", "optimized"}};
}

// The signed-in service with a plan and an upload that succeed.
struct Harness : ProfileService
{
    // These replies stand for the whole test. A later on() for the same route takes their place,
    // while once() answers a single request first and then lets the standing reply through again.
    Harness()
    {
        fake.on("GET", plan, FakeReply::json(200, goodPlan()));
        fake.on("POST", uploads, FakeReply::json(201, {{"url", utf8(uploadedUrl)}}));
    }

    std::unique_ptr<ProfileMediaDraft> draft(const char* purpose = "avatar")
    {
        return std::make_unique<ProfileMediaDraft>(*controller, purpose, picture);
    }

    // A draft with an accepted plan, and no request recorded yet.
    std::unique_ptr<ProfileMediaDraft> planned(const char* purpose = "avatar")
    {
        auto result = draft(purpose);
        // QVERIFY cannot be used here, since it returns without a value on failure and this helper
        // must return a draft. qFatal ends the run instead, so no test goes on without a plan.
        if (!settle(result->estimate()).ok())
            qFatal("the estimate failed");
        // Drops the estimate's GET, so that the request lists and counts in a test begin with its
        // first save.
        fake.clearRequests();
        return result;
    }

};

} // namespace

// Each test, and each data row, builds its own Harness, so account, session and recorded requests
// never carry over. The full path is estimate, then save, which uploads, reads the account,
// patches it if needed and reads it again. The tests break that path at one step at a time and
// check which requests went out and what the draft remembers.
class ProfileMediaUploadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void estimateAsksForThePictureAsItIs_data()
    {
        // The choice has three states: with no value the parameter is left out of the query
        // altogether, which is not the same as sending false.
        QTest::addColumn<std::optional<bool>>("keep");
        QTest::addColumn<QString>("query");
        const QString base = QStringLiteral("content_type=image%2Fjpeg&byte_size=24");
        QTest::newRow("no choice") << std::optional<bool>() << base;
        QTest::newRow("keep") << std::optional<bool>(true) << base + "&keep_original=true";
        QTest::newRow("do not keep") << std::optional<bool>(false) << base + "&keep_original=false";
    }
    void estimateAsksForThePictureAsItIs()
    {
        QFETCH(std::optional<bool>, keep);
        QFETCH(QString, query);
        Harness h;
        const auto draft = h.draft();
        QVERIFY(settle(draft->estimate(keep)).ok());
        QCOMPARE(h.fake.requests("GET", plan).value(0).query, query);
        QVERIFY(draft->plan() == std::optional<Json>(goodPlan()));
        // The choice is kept with the draft because save() takes no argument: the upload's own
        // keep_original parameter comes from the last estimate.
        QVERIFY(draft->keepOriginal() == keep);
    }

    // Each row spoils one key of an otherwise good plan. The value is JSON text, so "24" within
    // quotes is a string and 24.5 a number; an empty value means that the key is removed.
    void plansThatAreRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // clang-format off
        QTest::newRow("another byte size") << "byte_size" << "25";
        QTest::newRow("byte size as text") << "byte_size" << R"("24")";
        QTest::newRow("no stored bytes") << "stored_bytes" << "";
        QTest::newRow("remaining as text") << "quota_remaining_bytes" << R"("5000000")";
        QTest::newRow("stored bytes as null") << "stored_bytes" << "null";
        QTest::newRow("remaining as a list") << "quota_remaining_bytes" << "[5000000]";
        QTest::newRow("byte size with a fraction") << "byte_size" << "24.5";
        // Guards against rounding or a tolerance in the size check: 24.000001 would become 24 if
        // it were cut to an integer before the comparison.
        QTest::newRow("byte size with a small fraction") << "byte_size" << "24.000001";
        QTest::newRow("another byte size as a float") << "byte_size" << "25.0";
        // 1e20 is above the largest signed 64-bit value, about 9.22e18, so it has to be refused
        // without first being converted to an integer, which would be undefined for such a float.
        QTest::newRow("byte size beyond 64 bits") << "byte_size" << "1e20";
        QTest::newRow("over quota as text") << "over_quota" << R"("false")";
        QTest::newRow("no original flag") << "original_available" << "";
        QTest::newRow("original flag as a number") << "original_available" << "1";
        // clang-format on
    }
    void plansThatAreRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        Harness h;
        Json reply = goodPlan();
        if (value.isEmpty())
            reply.erase(utf8(key));
        else
            reply[utf8(key)] = *parseJson(value.toUtf8());
        // The bad plan is the standing reply and the good one is queued once. The first estimate
        // therefore succeeds and the second fails, which shows that a failure clears a plan
        // already held.
        h.fake.on("GET", plan, FakeReply::json(200, reply));
        const auto draft = h.draft();
        // A plan held from before goes with a failed estimate.
        h.fake.once("GET", plan, FakeReply::json(200, goodPlan()));
        QVERIFY(settle(draft->estimate()).ok());

        const auto estimated = settle(draft->estimate(true));
        QCOMPARE(estimated.failureCode(), QStringLiteral("invalid_response"));
        // The fake answered 200; the 502 is set on the client side for an answer that arrived but
        // cannot be used.
        QCOMPARE(estimated.failureStatus(), 502);
        QVERIFY(!draft->plan());
        // With the plan gone, save() fails just as it does for a draft that was never estimated.
        QCOMPARE(settle(draft->save()).failureCode(), QStringLiteral("upload_plan_required"));
    }

    // The two estimates are only shown: any number is a plan, taken as whole bytes, while the
    // size must still be the very count sent, though it may be written as a float.
    void estimatesOfAnyNumberAreWholeBytes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("bytes");
        // Estimates outside the 64-bit range are held at its ends rather than wrapped, so 1e20
        // gives the largest value and -1e30 the smallest.
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        // clang-format off
        QTest::newRow("stored as a float") << "stored_bytes" << "2048.0" << qint64(2048);
        QTest::newRow("stored with a fraction") << "stored_bytes" << "1536.5" << qint64(1536);
        QTest::newRow("stored in exponent form") << "stored_bytes" << "1.5e3" << qint64(1500);
        QTest::newRow("stored beyond 64 bits") << "stored_bytes" << "1e20" << most;
        QTest::newRow("stored below zero") << "stored_bytes" << "-1" << qint64(-1);
        QTest::newRow("remaining with a fraction") << "quota_remaining_bytes" << "2.75" << qint64(2);
        // The fraction is cut toward zero, not rounded down: -2.75 becomes -2, where a floor would
        // give -3.
        QTest::newRow("remaining below zero with a fraction") << "quota_remaining_bytes" << "-2.75" << qint64(-2);
        // This is the largest unsigned 64-bit number. It parses as an integer, not a float, and a
        // plain cast to qint64 would turn it into -1, so the unsigned case needs its own limit.
        QTest::newRow("remaining beyond 64 bits") << "quota_remaining_bytes" << "18446744073709551615" << most;
        QTest::newRow("remaining far below zero") << "quota_remaining_bytes" << "-1e30" << least;
        QTest::newRow("remaining as an integer") << "quota_remaining_bytes" << "5000000" << qint64(5000000);
        QTest::newRow("size as a float") << "byte_size" << "24.0" << qint64(24);
        QTest::newRow("size in exponent form") << "byte_size" << "2.4e1" << qint64(24);
        // clang-format on
    }
    void estimatesOfAnyNumberAreWholeBytes()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(qint64, bytes);
        Harness h;
        Json reply = goodPlan();
        reply[utf8(key)] = *parseJson(value.toUtf8());
        h.fake.on("GET", plan, FakeReply::json(200, reply));
        const auto draft = h.draft();
        QVERIFY(settle(draft->estimate()).ok());
        QVERIFY(draft->plan());
        QCOMPARE(planBytes(*draft->plan(), utf8(key)), std::optional<std::int64_t>(bytes));
        // The save goes through even in the rows where the remaining quota is negative. Only the
        // over_quota flag decides whether a picture fits; the byte counts are never compared here.
        QVERIFY(settle(draft->save()).ok());
        QCOMPARE(h.fake.requests("POST", uploads).size(), 1);
    }

    // The two rows reach the same refusal by different ways: one draft has no plan at all, the
    // other has a valid plan whose over_quota flag is true.
    void saveNeedsAPlanThatFits_data()
    {
        QTest::addColumn<bool>("estimated");
        QTest::newRow("no estimate") << false;
        QTest::newRow("over quota") << true;
    }
    void saveNeedsAPlanThatFits()
    {
        QFETCH(bool, estimated);
        Harness h;
        Json overQuota = goodPlan();
        overQuota["over_quota"] = true;
        h.fake.on("GET", plan, FakeReply::json(200, overQuota));
        const auto draft = h.draft();
        // An estimate that is over quota still succeeds, so that the plan can be shown; only the
        // save is refused.
        if (estimated)
            QVERIFY(settle(draft->estimate()).ok());
        h.fake.clearRequests();

        const auto saved = settle(draft->save());
        QCOMPARE(saved.failureCode(), QStringLiteral("upload_plan_required"));
        // Status 0 means that no HTTP answer lies behind the failure: the draft refused by itself,
        // before any request.
        QCOMPARE(saved.failureStatus(), 0);
        QVERIFY(h.fake.requests().isEmpty());
        // A save refused early must also leave the saving flag down, or the draft would take later
        // saves for overlapping ones and ignore them.
        QVERIFY(!draft->saving());
    }

    void saveUploadsAttachesAndReadsBack_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<std::optional<bool>>("keep");
        QTest::addColumn<QString>("query");
        // clang-format off
        QTest::newRow("avatar") << "avatar" << std::optional<bool>() << "purpose=avatar";
        QTest::newRow("cover, kept") << "cover" << std::optional<bool>(true) << "purpose=cover&keep_original=true";
        // clang-format on
    }
    void saveUploadsAttachesAndReadsBack()
    {
        QFETCH(QString, purpose);
        QFETCH(std::optional<bool>, keep);
        QFETCH(QString, query);
        Harness h;
        // The buffer behind qPrintable lives only until the end of this statement, so the draft
        // must not hold on to the pointer it is given.
        const auto draft = h.draft(qPrintable(purpose));
        QVERIFY(settle(draft->estimate(keep)).ok());
        h.fake.clearRequests();

        QVERIFY(settle(draft->save()).ok());
        // The order matters. The first GET tells whether the account already holds the picture,
        // the PATCH attaches it, and the last GET confirms that the service really stored it.
        QCOMPARE(h.sent(),
            QStringList({"POST " + uploads, "GET " + me, "PATCH " + profileMedia, "GET " + me}));
        const FakeRequest upload = h.fake.requests("POST", uploads).value(0);
        QCOMPARE(upload.query, query);
        // Only the start is compared, because the multipart boundary follows the type.
        QVERIFY(upload.header("content-type").startsWith("multipart/form-data"));
        QCOMPARE(upload.header("authorization"), QStringLiteral("Bearer a1"));
        const QList<FakePart> parts = upload.parts();
        // This check stops the test on a wrong count, which keeps the parts[0] lines below from
        // reading past the end of the list.
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].filename, purpose.toUtf8() + ".jpg");
        QCOMPARE(parts[0].contentType, QByteArray("image/jpeg"));
        QCOMPARE(parts[0].body, picture);

        const std::string field = utf8(purpose) + "_url";
        // The whole body is compared, so a patch that also carried the other picture's field, and
        // could overwrite it, would fail here.
        QCOMPARE(h.fake.requests("PATCH", profileMedia).value(0).body,
            QByteArray::fromStdString(dumpJson(Json{{field, utf8(uploadedUrl)}})));
        QVERIFY(draft->field() == field);
        // This looks at the controller's account, not the fake service's, and so shows that the
        // read-back reached the state held by the application.
        QVERIFY((*h.controller->account())[field] == Json(utf8(uploadedUrl)));
        QVERIFY(!draft->saving());
    }

    // The upload still takes place, since the draft learns the picture's address only from the
    // upload's answer. The first read then finds that address in the account, so the PATCH is
    // skipped, but the confirming read is still made.
    void accountThatHoldsThePictureAlreadyIsNotPatched()
    {
        Harness h;
        h.account["avatar_url"] = utf8(uploadedUrl);
        const auto draft = h.planned();
        QVERIFY(settle(draft->save()).ok());
        QCOMPARE(h.sent(), QStringList({"POST " + uploads, "GET " + me, "GET " + me}));
    }

    // The reply column names a special case, "silence" or "500", or else holds the raw body of a
    // 201 answer. The failure column is the expected code and status joined by a slash.
    void uploadWithoutConfirmationIsNeverRepeated_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("failure");
        // clang-format off
        QTest::newRow("no answer") << "silence" << "offline/0";
        // A server error says nothing certain about whether the file was stored, so it counts as
        // uncertain, unlike the 413 in refusedUploadCanBeRepeated.
        QTest::newRow("server error") << "500" << "request_failed/500";
        QTest::newRow("no url") << "{}" << "invalid_response/502";
        QTest::newRow("http url") << R"({"url":"http://pics.test/u1.jpg"})" << "invalid_response/502";
        // Resolved, this path is /api/v1/account/me, outside the media area, although its text
        // begins with /api/v1/media/. A check of the prefix alone would let it pass.
        QTest::newRow("dot segments") << R"({"url":"/api/v1/media/../account/me"})" << "invalid_response/502";
        QTest::newRow("not json") << "<html>" << "invalid_response/502";
        // clang-format on
    }
    void uploadWithoutConfirmationIsNeverRepeated()
    {
        QFETCH(QString, reply);
        QFETCH(QString, failure);
        Harness h;
        if (reply == QLatin1String("silence"))
            h.fake.on("POST", uploads, FakeReply::silence());
        else if (reply == QLatin1String("500"))
            h.fake.on("POST", uploads, FakeReply::json(500, Json::object()));
        else
            h.fake.on("POST", uploads, FakeReply::raw(201, reply.toUtf8()));
        const auto draft = h.planned();

        const auto first = settle(draft->save());
        QCOMPARE(first.failureCode() + u'/' + QString::number(first.failureStatus()), failure);
        QVERIFY(draft->uncertain());
        // No address is kept, so nothing could be attached from an upload whose answer was
        // unusable.
        QVERIFY(!draft->uploaded());
        QVERIFY(!draft->saving());
        QCOMPARE(h.fake.requests("POST", uploads).size(), 1);

        // A new estimate does not make the draft certain again.
        QVERIFY(settle(draft->estimate()).ok());
        QVERIFY(draft->uncertain());
        h.fake.clearRequests();
        // The draft holds a fresh valid plan at this point, so the refusal can only come from the
        // uncertain state, and it must come before any request.
        const auto second = settle(draft->save());
        QCOMPARE(second.failureCode(), QStringLiteral("upload_uncertain"));
        QCOMPARE(second.failureStatus(), 0);
        QVERIFY(h.fake.requests().isEmpty());
    }

    // A 413 with an error code is a clear refusal: nothing was stored, so a second upload cannot
    // create a duplicate. The same plan serves again without a new estimate, and the standing 201
    // answers the second try.
    void refusedUploadCanBeRepeated()
    {
        Harness h;
        h.fake.once("POST", uploads,
            FakeReply::json(413, {{"code", "storage_quota_exceeded"}}));
        const auto draft = h.planned();
        QCOMPARE(settle(draft->save()).failureCode(), QStringLiteral("storage_quota_exceeded"));
        QVERIFY(!draft->uncertain());
        QVERIFY(settle(draft->save()).ok());
        QCOMPARE(h.fake.requests("POST", uploads).size(), 2);
    }

    // Once the upload is confirmed, its address stays in the draft and the next save starts from
    // there. The second request list has no POST, so a failed PATCH never leads to a second copy
    // of the file.
    void failedAttachmentOnlyAttachesAgain()
    {
        Harness h;
        h.fake.once("PATCH", profileMedia, FakeReply::json(500, Json::object()));
        const auto draft = h.planned();
        const auto first = settle(draft->save());
        QCOMPARE(first.failureStatus(), 500);
        QVERIFY(draft->uploaded() == std::optional<std::string>(utf8(uploadedUrl)));
        QVERIFY(!draft->uncertain());
        QVERIFY(!draft->saving());

        h.fake.clearRequests();
        QVERIFY(settle(draft->save()).ok());
        QCOMPARE(h.sent(), QStringList({"GET " + me, "PATCH " + profileMedia, "GET " + me}));
    }

    void readBackWithoutThePictureFails()
    {
        Harness h;
        // The service answers the attachment but keeps the old picture.
        h.fake.on("PATCH", profileMedia, FakeReply::json(200, Json::object()));
        const auto draft = h.planned();
        const auto saved = settle(draft->save());
        // The PATCH answered 200, so success is judged only by the account read afterwards.
        // Trusting the answer would report a picture that the profile does not have.
        QCOMPARE(saved.failureCode(), QStringLiteral("profile_readback"));
        QCOMPARE(saved.failureStatus(), 0);
        QVERIFY(draft->uploaded());
    }

    void newSignInBetweenUploadAndAttachmentStopsTheSave()
    {
        Harness h;
        const auto draft = h.planned();
        // Another sign-in lands while the first read-back is under way.
        h.fake.once("GET", me, [&h](const FakeRequest&) {
            h.api->accept(ProfileService::tokens("b1"));
            return FakeReply::json(200, h.account);
        });
        const auto saved = settle(draft->save());
        QCOMPARE(saved.failureCode(), QStringLiteral("session_changed"));
        QCOMPARE(saved.failureStatus(), 401);
        // The upload was confirmed before the session changed, so its address is still remembered;
        // only the attachment is held back.
        QVERIFY(draft->uploaded() == std::optional<std::string>(utf8(uploadedUrl)));
        QVERIFY(h.fake.requests("PATCH", profileMedia).isEmpty());
        QVERIFY(!h.account.contains("avatar_url"));
    }

    void tokenRenewalBetweenUploadAndAttachmentKeepsGoing()
    {
        Harness h;
        const auto draft = h.planned();
        // Only the first read is told that its token expired. The client renews the token and
        // repeats the read, which then gets the standing answer.
        h.fake.once("GET", me, FakeReply::json(401, {{"code", "token_expired"}}));
        const int epoch = h.api->sessionEpoch();
        QVERIFY(settle(draft->save()).ok());
        // The session epoch marks who is signed in, not which token is in use. If a renewal raised
        // it, every save that met an expired token would stop with session_changed.
        QCOMPARE(h.api->sessionEpoch(), epoch);
        QCOMPARE(h.fake.requests("POST", "/api/v1/auth/refresh").size(), 1);
        // The patch must carry the renewed token a2, not the a1 that was current when the save
        // began.
        QCOMPARE(h.fake.requests("PATCH", profileMedia).value(0).header("authorization"),
            QStringLiteral("Bearer a2"));
        QVERIFY(h.account["avatar_url"] == Json(utf8(uploadedUrl)));
    }

    void changedOwnerSendsNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("another account") << "switch";
    }
    void changedOwnerSendsNothing()
    {
        QFETCH(QString, change);
        Harness h;
        const auto draft = h.planned();
        if (change == QLatin1String("sign-out")) {
            h.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
            QVERIFY(settle(h.controller->logout()).ok());
        } else {
            QVERIFY(h.signInAgain({{"id", 8}}));
        }
        // Removes the traffic of the sign-out or new sign-in, so the final check covers only what
        // the draft itself sends.
        h.fake.clearRequests();
        // Both calls finish before the loop starts, the estimate first. The save must still report
        // session_changed rather than upload_plan_required, so the owner is checked ahead of the
        // plan.
        for (const auto& outcome : {settle(draft->estimate()), settle(draft->save())}) {
            QCOMPARE(outcome.failureCode(), QStringLiteral("session_changed"));
            QCOMPARE(outcome.failureStatus(), 401);
        }
        QVERIFY(h.fake.requests().isEmpty());
    }

    // A second save during the first reports success without doing anything, so a double press
    // neither shows an error nor uploads twice.
    void overlappingSaveDoesNothing()
    {
        Harness h;
        FakeHold late;
        h.fake.on("POST", uploads, FakeReply::json(201, {{"url", utf8(uploadedUrl)}}).heldBy(late));
        const auto draft = h.planned();
        // The task runs at once up to its first wait, so saving() is already true on the next
        // line, before the result is awaited.
        QCoro::Task<void> first = draft->save();
        QVERIFY(draft->saving());
        // Waits until the upload has reached the fake service and is held there; only then do the
        // two saves surely overlap.
        QTRY_COMPARE(late.waiting(), 1);
        const auto second = settle(draft->save());
        QVERIFY(second.ok());
        // The second call must not lower the flag on its way out, since the first save still owns
        // it.
        QVERIFY(draft->saving());
        late.release();
        QVERIFY(settle(std::move(first)).ok());
        QCOMPARE(h.fake.requests("POST", uploads).size(), 1);
    }

    void otherPurposesAreRefusedAtOnce()
    {
        Harness h;
        // The draft's constructor throws directly, while removeProfilePhoto is a task and delivers
        // the same error through its result. Both refuse before anything is sent.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, h.draft("banner"));
        const auto removed = settle(removeProfilePhoto(*h.controller, "banner"));
        QVERIFY(removed.failedWith<ArgumentError>());
        QVERIFY(h.fake.requests().isEmpty());
    }

    // Removal follows the same steps as an attachment: read, patch only if there is something to
    // change, read again. A cover that is already absent therefore costs two reads and no PATCH.
    void removal_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("sent");
        const QStringList withPatch = {"GET " + me, "PATCH " + profileMedia, "GET " + me};
        const QStringList withoutPatch = {"GET " + me, "GET " + me};
        QTest::newRow("cover") << "cover" << true << withPatch;
        QTest::newRow("avatar") << "avatar" << true << withPatch;
        QTest::newRow("cover already absent") << "cover" << false << withoutPatch;
    }
    void removal()
    {
        QFETCH(QString, purpose);
        QFETCH(bool, present);
        QFETCH(QStringList, sent);
        Harness h;
        const std::string field = utf8(purpose) + "_url";
        if (present)
            h.account[field] = "/api/v1/media/old.jpg";
        QVERIFY(settle(removeProfilePhoto(*h.controller, utf8(purpose))).ok());
        QCOMPARE(h.sent(), sent);
        // The field is sent as an explicit null. Leaving it out would ask for no change, and an
        // empty body would remove nothing.
        if (present)
            QCOMPARE(h.fake.requests("PATCH", profileMedia).value(0).body,
                QByteArray("{\"" + QByteArray::fromStdString(field) + "\":null}"));
        // After the last read the key must be gone from the controller's account, not merely hold
        // an empty value.
        QVERIFY(!h.controller->account()->contains(field));
    }

    // The standing PATCH reply changes nothing in the account, so cover_url is still there on the
    // second read and the removal fails with the same code as an attachment that did not hold.
    void removalThatDoesNotReadBackFails()
    {
        Harness h;
        h.account["cover_url"] = "/api/v1/media/old.jpg";
        h.fake.on("PATCH", profileMedia, FakeReply::json(200, Json::object()));
        const auto removed = settle(removeProfilePhoto(*h.controller, "cover"));
        QCOMPARE(removed.failureCode(), QStringLiteral("profile_readback"));
        QCOMPARE(removed.failureStatus(), 0);
    }

    // The old cover is set so that a PATCH would be due after the first read. Without the owner
    // check, that PATCH would go out under the new sign-in and could clear a picture on another
    // account.
    void removalStopsWhenAnotherSignInLands()
    {
        Harness h;
        h.account["cover_url"] = "/api/v1/media/old.jpg";
        h.fake.once("GET", me, [&h](const FakeRequest&) {
            h.api->accept(ProfileService::tokens("b1"));
            return FakeReply::json(200, h.account);
        });
        const auto removed = settle(removeProfilePhoto(*h.controller, "cover"));
        QCOMPARE(removed.failureCode(), QStringLiteral("session_changed"));
        QVERIFY(h.fake.requests("PATCH", profileMedia).isEmpty());
    }
};

QTEST_MAIN(ProfileMediaUploadTest)
#include "profile_media_upload_test.moc"
