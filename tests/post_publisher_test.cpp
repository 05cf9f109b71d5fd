// The publisher of a new post: one post however often a run is repeated, no run after an unknown
// outcome, no changed content after submitting, and the read-back that confirms it.

#include "core/post_draft.h"

#include "support/compose_service.h"
#include "support/controller_run.h"
#include "support/settle.h"

#include <QTest>

namespace {

// Each call builds an equal map. The publisher compares a repeated run with the content already
// submitted, so two calls with the same visibility count as the same post.
Json textPost(const std::string& visibility = "city")
{
    return {{"kind", "text"}, {"body", "Peace be upon you"}, {"visibility", visibility},
        {"category_key", nullptr}, {"tags", Json::array()}, {"posted_anonymously", false},
        {"amount_hidden", true}, {"references", Json::array()}};
}

// The description is not blank, so the attachment passes the rule that public posts need alt text.
// Tests that want it missing overwrite altText afterwards.
PostAttachment described(const std::string& contentType = "image/jpeg")
{
    PostAttachment attachment;
    attachment.upload = ComposeService::upload(contentType);
    attachment.altText = "The courtyard at dawn";
    return attachment;
}

// Keeps the order of the recorded requests. Comparing the whole list with a single "GET
// /api/v1/social/posts/post-1" shows both that the read-back was sent and that nothing else was.
QStringList sent(const FakeService& fake)
{
    QStringList lines;
    for (const FakeRequest& request : fake.requests())
        lines << request.method + QLatin1Char(' ') + request.path;
    return lines;
}

// A signed-in app with one draft, built afresh in each test so that no state crosses over. The
// draft remembers what it has sent, so calling publish twice on one Publishing is a repeated run,
// not a second post. Members are destroyed in reverse order, so run outlives the service and the
// draft built from its parts.
struct Publishing
{
    Publishing()
    {
        run.signIn();
        service = std::make_unique<ComposeService>(run.fake);
        draft = std::make_shared<NativePostDraft>(*run.controller);
        // Drops whatever sign-in and setup sent, so a test can expect an empty request list
        // without clearing it first.
        run.fake.clearRequests();
    }

    // Waits for the run to finish and returns its outcome as a value. A failed run shows as a
    // failure code and status, and a successful one has an empty code.
    Settled<void> publish(const Json& post, std::optional<Json> poll = std::nullopt)
    {
        return settle(draft->publish(post, std::move(poll)));
    }

    ControllerRun run;
    std::unique_ptr<ComposeService> service;
    std::shared_ptr<NativePostDraft> draft;
};

} // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class PostPublisherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedAttachmentThenRetryCreatesOnePost()
    {
        Publishing p;
        p.draft->media = {described(), described()};
        p.service->answerOnce("POST", "/api/v1/social/posts/post-1/media",
            FakeReply::json(422, {{"code", "media_rejected"}}));
        const auto first = p.publish(textPost());
        QCOMPARE(first.failureCode(), "media_rejected");
        QVERIFY(!p.draft->busy());
        QCOMPARE(p.draft->postId(), std::optional<std::string>("post-1"));
        // A 422 is a clear answer: the file was not attached. Nothing is left in doubt, so the
        // draft may run again, unlike after the 5xx answers in uncertainOutcomes.
        QVERIFY(!p.draft->partUncertain());

        const auto second = p.publish(textPost());
        QVERIFY2(second.ok(), qPrintable(second.failureCode()));
        QCOMPARE(p.run.fake.requests("POST", "/api/v1/social/posts").size(), 1);
        // Three is the refused request plus one accepted request for each of the two attachments.
        // A fourth would mean that a file was sent again after it had been attached.
        QCOMPARE(p.run.fake.requests("POST", "/api/v1/social/posts/post-1/media").size(), 3);
        QCOMPARE(p.service->posts["post-1"]["media"].size(), size_t(2));
        QVERIFY(p.draft->readBack().has_value());
        QVERIFY(!p.draft->busy());
    }

    void createWithoutAnswerRefusesEveryLaterRun()
    {
        Publishing p;
        // No answer within a short deadline, for the post alone.
        p.run.fake.once("POST", "/api/v1/social/posts", FakeReply::silence());
        // The deadline belongs to the shared API object, so it is shortened only for this run and
        // put back straight after. Without the short value the test would wait out the full
        // default.
        p.run.api->setDeadline(std::chrono::milliseconds(400));
        const auto first = p.publish(textPost());
        p.run.api->setDeadline(ApiOptions().deadline);
        QCOMPARE(first.failureCode(), "offline");
        // Silence does not tell whether the service made the post. Sending the create again could
        // publish it twice, so the draft records the doubt and refuses later runs.
        QVERIFY(p.draft->postUncertain());
        QVERIFY(!p.draft->busy());
        p.run.fake.clearRequests();

        const auto second = p.publish(textPost());
        QCOMPARE(second.failureCode(), "post_uncertain");
        // Status 0 goes with a refusal made by the draft itself: no HTTP answer stands behind it,
        // as the empty request list confirms.
        QCOMPARE(second.failureStatus(), 0);
        QVERIFY(p.run.fake.requests().isEmpty());
    }

    // A 5xx answer leaves open whether the request took effect. The step it hits decides which
    // flag is set: the create marks the whole post uncertain, while an attachment or the poll
    // marks only a part.
    void uncertainOutcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("postUncertain");
        QTest::newRow("create 503") << "/api/v1/social/posts" << 503 << true;
        QTest::newRow("attach 500") << "/api/v1/social/posts/post-1/media" << 500 << false;
        QTest::newRow("poll 502") << "/api/v1/social/posts/post-1/poll" << 502 << false;
    }

    void uncertainOutcomes()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, postUncertain);
        Publishing p;
        // With both an attachment and a poll, one run passes through the create, attach and poll
        // paths, so the same body serves all three rows.
        p.draft->media = {described()};
        p.run.fake.once("POST", path, FakeReply::json(status, {{"code", "server_error"}}));
        Json post = textPost();
        post["kind"] = "poll";
        const Json poll = {{"question", "Which night?"}, {"options", {"Friday", "Saturday"}},
            {"allow_multiple", false}};
        QCOMPARE(p.publish(post, poll).failureStatus(), status);
        QCOMPARE(p.draft->postUncertain(), postUncertain);
        QCOMPARE(p.draft->partUncertain(), !postUncertain);
        QVERIFY(!p.draft->busy());
        p.run.fake.clearRequests();
        // The error reply was used up by the first run, so this refusal comes from the remembered
        // uncertainty and not from another bad answer.
        QCOMPARE(p.publish(post, poll).failureCode(), "post_uncertain");
        QVERIFY(p.run.fake.requests().isEmpty());
    }

    void createWithoutIdIsUncertain()
    {
        Publishing p;
        // The 201 says that a post was made, but its id is a number and not text, so the draft has
        // nothing to address it by. That is treated like a lost answer: repeating the create could
        // make a second post.
        p.run.fake.once("POST", "/api/v1/social/posts", FakeReply::json(201, {{"id", 7}}));
        const auto result = p.publish(textPost());
        QCOMPARE(result.failureCode(), "invalid_response");
        // This 502 is set on the client side, since the service itself answered 201.
        QCOMPARE(result.failureStatus(), 502);
        QVERIFY(p.draft->postUncertain());
    }

    void refusedCreateLetsTheWriterChangeAndSubmitAgain()
    {
        Publishing p;
        p.run.fake.once(
            "POST", "/api/v1/social/posts", FakeReply::json(422, {{"code", "body_too_long"}}));
        QCOMPARE(p.publish(textPost()).failureCode(), "body_too_long");
        // The fingerprint ties a draft to the content it submitted. A refused create leaves no
        // post behind, so the tie is released and the changed body below is accepted.
        QVERIFY(!p.draft->fingerprint());
        Json changed = textPost();
        changed["body"] = "Shorter words";
        QVERIFY(p.publish(changed).ok());
        const auto creates = p.run.fake.requests("POST", "/api/v1/social/posts");
        QCOMPARE(creates.size(), 2);
        QCOMPARE(dumpJson(creates.last().json()["body"]), dumpJson(Json("Shorter words")));
    }

    void changedContentAfterSubmitIsRefused_data()
    {
        // The number selects a branch in the test: 0 rewrites the alt text, 1 adds an attachment,
        // and any other value changes the body. A new row with another number needs its own
        // branch.
        QTest::addColumn<int>("change");
        QTest::newRow("description") << 0;
        QTest::newRow("added attachment") << 1;
        QTest::newRow("body") << 2;
    }

    void changedContentAfterSubmitIsRefused()
    {
        QFETCH(int, change);
        Publishing p;
        p.draft->media = {described()};
        // The refusal must come after the create. By then post-1 exists with the submitted
        // content, so the draft stays bound to it; a refused create would have released it.
        p.service->answerOnce("POST", "/api/v1/social/posts/post-1/media",
            FakeReply::json(429, {{"code", "slow_down"}}));
        QCOMPARE(p.publish(textPost()).failureCode(), "slow_down");
        Json post = textPost();
        if (change == 0)
            p.draft->media[0].altText = "Another description";
        else if (change == 1)
            p.draft->media.push_back(described());
        else
            post["body"] = "Other words";
        p.run.fake.clearRequests();
        const auto result = p.publish(post);
        QCOMPARE(result.failureCode(), "draft_changed_after_submit");
        // The 409 is the draft's own, raised before any request, as the next check shows.
        QCOMPARE(result.failureStatus(), 409);
        QVERIFY(p.run.fake.requests().isEmpty());
        QVERIFY(!p.draft->busy());
    }

    void readBackNotFoundCountsAsPublished()
    {
        Publishing p;
        // The create has already been confirmed by its id, so a 404 here does not undo the
        // success; the draft merely has no copy to offer. Another failure, such as the 500 in
        // attachedFilesNeedNoPolicy, does fail the run.
        p.service->answerOnce("GET", "/api/v1/social/posts/post-1", FakeReply::json(404, {{"code", "not_found"}}));
        QVERIFY(p.publish(textPost()).ok());
        QVERIFY(!p.draft->readBack());
        QVERIFY(!p.draft->busy());
    }

    void readBackMismatches_data()
    {
        // Each row removes one key from the post as read back. A missing expiry matters only when
        // the post was sent as a story, which is why the same key fails one row and passes the
        // next.
        QTest::addColumn<bool>("story");
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("fails");
        QTest::newRow("story without expiry") << true << "story_expires_at" << true;
        QTest::newRow("post without expiry") << false << "story_expires_at" << false;
        QTest::newRow("missing attachment") << false << "media" << true;
        QTest::newRow("other kind") << false << "kind" << true;
    }

    void readBackMismatches()
    {
        QFETCH(bool, story);
        QFETCH(QString, drop);
        QFETCH(bool, fails);
        Publishing p;
        p.draft->media = {described()};
        Json post = textPost();
        if (story)
            post["as_story"] = true;
        // The handler captures by reference and runs inside the publish call below, while p and
        // the fetched values are still alive.
        p.service->answerOnce("GET", "/api/v1/social/posts/post-1", [&](const FakeRequest&) {
            Json back = p.service->posts["post-1"];
            back.erase(drop.toStdString());
            // Written after the erase, so the expiry key is present in every row: "later" for a
            // story that should have one, otherwise null. The row "story without expiry" therefore
            // tests a null value, not an absent key.
            back["story_expires_at"] = story && drop != "story_expires_at" ? Json("later") : Json();
            return FakeReply::json(200, back);
        });
        const auto first = p.publish(post);
        QCOMPARE(first.failureCode(), fails ? "post_readback" : "");
        QVERIFY(!p.draft->busy());
        if (!fails)
            return;
        // The next run repeats only the read-back.
        p.run.fake.clearRequests();
        QVERIFY(p.publish(post).ok());
        QCOMPARE(sent(p.run.fake), QStringList{"GET /api/v1/social/posts/post-1"});
    }

    void limitsBeforeAnyRequest_data()
    {
        // Ten attachments pass and eleven do not. Alt text is demanded for "global" but not for
        // "private". An empty code means that the run is expected to succeed.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<bool>("describedMedia");
        QTest::addColumn<QString>("code");
        QTest::newRow("eleven") << 11 << "private" << true << "media_limit";
        QTest::newRow("public undescribed") << 1 << "global" << false << "alt_text_required";
        QTest::newRow("private undescribed") << 1 << "private" << false << "";
        QTest::newRow("ten") << 10 << "family" << true << "";
    }

    void limitsBeforeAnyRequest()
    {
        QFETCH(int, count);
        QFETCH(QString, visibility);
        QFETCH(bool, describedMedia);
        QFETCH(QString, code);
        Publishing p;
        for (int i = 0; i < count; ++i) {
            PostAttachment attachment = described();
            if (!describedMedia)
                attachment.altText = "  ";
            p.draft->media.push_back(attachment);
        }
        const auto result = p.publish(textPost(visibility.toStdString()));
        QCOMPARE(result.failureCode(), code);
        if (!code.isEmpty()) {
            QCOMPARE(result.failureStatus(), 422);
            QVERIFY(p.run.fake.requests().isEmpty());
        }
        QVERIFY(!p.draft->busy());
    }

    void mediaPolicyGuardsUnattachedFiles_data()
    {
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("code");
        QTest::newRow("photo") << "image/jpeg" << "social_photo_uploads_disabled";
        QTest::newRow("video") << "video/mp4" << "social_video_uploads_disabled";
    }

    void mediaPolicyGuardsUnattachedFiles()
    {
        QFETCH(QString, contentType);
        QFETCH(QString, code);
        Publishing p;
        p.service->mediaPolicy
            = {{"photo_uploads_enabled", false}, {"video_uploads_enabled", false}};
        // The file is uploaded but not yet attached, so the policy applies to it. The content type
        // decides which of the two switches is consulted.
        p.draft->media = {described(contentType.toStdString())};
        const auto result = p.publish(textPost());
        QCOMPARE(result.failureCode(), code);
        QCOMPARE(result.failureStatus(), 403);
        QVERIFY(p.run.fake.requests("POST", "/api/v1/social/posts").isEmpty());
        QVERIFY(!p.draft->busy());
    }

    void attachedFilesNeedNoPolicy()
    {
        Publishing p;
        p.draft->media = {described()};
        // Failing only the read-back leaves the photo attached and the run unfinished. Photos are
        // then switched off, yet the second run passes because no file is left to attach.
        p.service->answerOnce("GET", "/api/v1/social/posts/post-1", FakeReply::json(500, {{"code", "busy"}}));
        QCOMPARE(p.publish(textPost()).failureStatus(), 500);
        p.service->mediaPolicy = {{"photo_uploads_enabled", false}};
        p.run.fake.clearRequests();
        QVERIFY(p.publish(textPost()).ok());
        QCOMPARE(sent(p.run.fake), QStringList{"GET /api/v1/social/posts/post-1"});
    }

    void pollIsCreatedOnceAndReadBack()
    {
        Publishing p;
        Json post = textPost();
        post["kind"] = "poll";
        const Json poll = {{"question", "Which night?"}, {"options", {"Friday", "Saturday"}},
            {"allow_multiple", false}};
        // This answer has the right kind and visibility but carries no poll, so the read-back
        // fails after the poll was made. The draft keeps poll-1, and the second run does not
        // create it again.
        p.service->answerOnce("GET", "/api/v1/social/posts/post-1",
            FakeReply::json(200, {{"id", "post-1"}, {"kind", "poll"}, {"visibility", "city"}}));
        QCOMPARE(p.publish(post, poll).failureCode(), "post_readback");
        QCOMPARE(p.draft->pollId(), std::optional<std::string>("poll-1"));
        QVERIFY(p.publish(post, poll).ok());
        QCOMPARE(p.run.fake.requests("POST", "/api/v1/social/posts/post-1/poll").size(), 1);
        QCOMPARE(dumpJson(p.run.fake.requests("POST", "/api/v1/social/posts/post-1/poll")[0].json()), dumpJson(poll));
    }

    void aRunWhileOneRunsDoesNothing()
    {
        Publishing p;
        FakeHold created;
        p.run.fake.once(
            "POST", "/api/v1/social/posts", FakeReply::json(201, {{"id", "post-1"}}).heldBy(created));
        // The fixed reply stands in for the service's own create, so the post has to be stored by
        // hand for the read-back to find it.
        p.service->posts["post-1"] = {{"id", "post-1"}, {"kind", "text"}, {"visibility", "city"},
            {"media", Json::array()}};
        // The task is kept without waiting for it. The run has already started and is held at the
        // create, so busy() is true on the next line.
        QCoro::Task<void> first = p.draft->publish(textPost(), std::nullopt);
        QVERIFY(p.draft->busy());
        // A run during another one ends at once without an error and without sending anything; the
        // single create counted below proves it.
        QVERIFY(p.publish(textPost()).ok());
        created.release();
        QVERIFY(settle(std::move(first)).ok());
        QCOMPARE(p.run.fake.requests("POST", "/api/v1/social/posts").size(), 1);
    }

    void idsFromTheServiceStayOneSegment()
    {
        Publishing p;
        p.draft->media = {described()};
        p.run.fake.once(
            "POST", "/api/v1/social/posts", FakeReply::json(201, {{"id", "../account/me"}}));
        // The outcome is ignored, since only the paths matter. The slashes in the id must become
        // %2F, so that it stays one path segment and cannot lead to another endpoint.
        p.publish(textPost());
        const QStringList lines = sent(p.run.fake);
        QVERIFY2(lines.contains("POST /api/v1/social/posts/..%2Faccount%2Fme/media"),
            qPrintable(lines.join(", ")));
        QVERIFY(!lines.contains("GET /api/v1/account/me"));
    }

    void signedOutDraftSendsNothing()
    {
        Publishing p;
        // The draft was made while signed in, so it belongs to a session that is now over. Its run
        // fails before sending anything.
        p.run.signOut();
        p.run.fake.clearRequests();
        QCOMPARE(p.publish(textPost()).failureCode(), "session_changed");
        QVERIFY(p.run.fake.requests().isEmpty());
    }
};

// Supplies main() for this test program. The moc include has to follow the class, because Q_OBJECT
// is used in a .cpp file.
QTEST_MAIN(PostPublisherTest)
#include "post_publisher_test.moc"
