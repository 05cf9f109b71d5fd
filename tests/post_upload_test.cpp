// Photos and videos on their way into a post: the media switches, the video size limit checked
// before the file is read, the content type and file name of each kind of video, the storage
// estimate that must name the file's size, the quota, the one upload (given again once accepted,
// never repeated once uncertain) and the attachment map; and the panel that shows all of it.

#include "core/controller.h"
#include "core/post_media_policy.h"
#include "widgets/common.h"
#include "widgets/post_media_options.h"
#include "widgets/post_upload_panel.h"

#include "support/compose_media_service.h"
#include "support/fake_photo_picker.h"
#include "support/fake_video_picker.h"
#include "support/profile_service.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/test_pictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The paths carry no query, so one constant serves both to set a reply and to look requests up;
// what was asked in the query is read apart through queryOf.
const QString policyPath = QStringLiteral("/api/v1/social/post-media-policy");
const QString planPath = QStringLiteral("/api/v1/media/upload-plan");
const QString uploadsPath = QStringLiteral("/api/v1/media/uploads");

// A key that is absent gives an empty text, the same as a key with no value, so tests that must
// prove absence use hasQueryItem instead. Full decoding turns "video%2Fmp4" back into "video/mp4"
// before it is compared.
QString queryOf(const FakeRequest& request, const char* key)
{
    return QUrlQuery(request.query).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// A file of `size` bytes (sparse, so even 128 MiB costs nothing to make).
QString videoFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    // The path lies inside the caller's temporary directory, so that directory must outlive
    // whatever reads the file. The content is just zeros, which means the tests rest on the name
    // and the size and not on real video data.
    const QString path = dir.filePath(name);
    QFile file(path);
    // QVERIFY returns without a value and so cannot be used in a function that returns one;
    // stopping the whole run also keeps a missing file from looking like a refusal by the panel.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make the test video");
    return path;
}

// Joins the texts of the labels that would be seen if the panel were on screen, one per line.
// Notes that exist but are hidden are left out, so a test can look for a sentence without knowing
// which label holds it.
QString messageText(QWidget* panel)
{
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->isVisibleTo(panel))
            texts << label->text();
    }
    return texts.join(QLatin1Char('\n'));
}

// Keeps what an opened panel closed with.
struct Closed
{
    // Kept apart from the result because a panel may close with nothing: then the result is empty
    // although the panel is done. Waiting on the result alone could not tell that from a panel
    // still open.
    bool done = false;
    std::optional<Json> result;
};

// Both arguments are taken by value, so the task and a share of the record live in the coroutine
// for as long as it waits, even after the caller has returned. A panel that fails with an
// exception leaves done false.
QCoro::Task<void> keep(QCoro::Task<std::optional<Json>> task, std::shared_ptr<Closed> closed)
{
    // The result is stored before done is set, so a test that has seen done may read the result at
    // once.
    closed->result = co_await std::move(task);
    closed->done = true;
}

// The signed-in window with the composer's routes; panels open on its navigator.
struct Composer : SignedIn
{
    // The SignedIn base is built first, so its fake service already exists when the routes are
    // added to it. A test that later sets its own reply with fake.on does so after these defaults.
    Composer()
    {
        routes = std::make_unique<ComposeMediaRoutes>(fake, ComposeMediaRoutes::sample());
    }

    // Starts the panel the way the composer does and gives back the widget found by its object
    // name. The pickers are lent as pointers to this object's members, so the panel must not use
    // them after the Composer is gone.
    PostUploadPanel* open(bool video, std::shared_ptr<Closed> closed)
    {
        // The returned task is dropped, not awaited: a QCoro task starts running at once and goes
        // on by itself. Awaiting it here would block until the panel closes, before the test could
        // press anything.
        keep(PostUploadPanel::open(navigator->rootPage(), controller, video, {&photos, &videos}),
            closed);
        return shown<PostUploadPanel>(QStringLiteral("post-upload-panel"));
    }

    // Tests edit routes->content, such as its "policy" or "storage" entry, before they call
    // pick(), because the panel asks the service during that call.
    std::unique_ptr<ComposeMediaRoutes> routes;
    FakePhotoPicker photos;
    FakeVideoPicker videos;
    QTemporaryDir dir;
};

// A small accepted reply in which just the content type varies. Its byte_size of 3 is not the 100
// bytes the tests send; what they turn on is whether the type matches the file's.
Json uploadReply(const char* type)
{
    return {{"object_key", "posts/x"}, {"content_type", type}, {"byte_size", 3}};
}

} // namespace

// The tests share no state: whichever needs a service builds its own, so request counts start from
// nothing in each row. A slot with a "_data" partner runs once per row, and its QFETCH names and
// types must match the columns declared there.
class PostUploadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty failure means the read must succeed. The rows that fail still fill both switch
    // columns, since a row needs a value for each column, but those two values are not compared.
    void policyRead_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<bool>("videos");
        QTest::newRow("both on") << QByteArray(
            R"({"photo_uploads_enabled":true,"video_uploads_enabled":true})")
                                 << QString() << true << true;
        QTest::newRow("videos off")
            << QByteArray(R"({"photo_uploads_enabled":true,"video_uploads_enabled":false})")
            << QString() << true << false;
        QTest::newRow("a switch missing") << QByteArray(R"({"photo_uploads_enabled":true})")
                                          << QStringLiteral("invalid_response") << false << false;
        QTest::newRow("a switch as text")
            << QByteArray(R"({"photo_uploads_enabled":"true","video_uploads_enabled":true})")
            << QStringLiteral("invalid_response") << false << false;
        QTest::newRow("not a map")
            << QByteArray("[]") << QStringLiteral("invalid_response") << false << false;
    }

    void policyRead()
    {
        // The body is sent as raw bytes so that a reply of the wrong shape, such as a bare list,
        // reaches the reader exactly as written.
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        ProfileService service;
        service.fake.on(
            "GET", policyPath, FakeReply::raw(200, reply, {{"content-type", "application/json"}}));
        const auto read = settle(PostMediaPolicy::read(FeedSession(*service.controller)));
        QCOMPARE(read.failureCode(), failure);
        // The value may be read just when the call succeeded; for a failing row there is no policy
        // to ask.
        if (failure.isEmpty()) {
            QTEST(read.value().photoUploads(), "photos");
            QTEST(read.value().videoUploads(), "videos");
        }
    }

    // Each switch governs its own kind of file: a photo passes while videos are off, and an audio
    // type passes with both off because neither switch covers it.
    void requireFile_data()
    {
        QTest::addColumn<bool>("photos");
        QTest::addColumn<bool>("videos");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("failure");
        QTest::newRow("photo, photos off") << false << true << QStringLiteral("image/jpeg")
                                           << QStringLiteral("social_photo_uploads_disabled");
        QTest::newRow("video, videos off") << true << false << QStringLiteral("video/webm")
                                           << QStringLiteral("social_video_uploads_disabled");
        QTest::newRow("photo, videos off")
            << true << false << QStringLiteral("image/jpeg") << QString();
        QTest::newRow("another kind, both off")
            << false << false << QStringLiteral("audio/mpeg") << QString();
    }

    void requireFile()
    {
        QFETCH(bool, photos);
        QFETCH(bool, videos);
        QFETCH(QString, type);
        QFETCH(QString, failure);
        // Stays empty when nothing is thrown, so the one comparison at the end covers both
        // outcomes: a refusal that did not come and a refusal that should not have come.
        QString code;
        try {
            PostMediaPolicy(photos, videos).requireFile(utf8(type));
        } catch (const ApiFailure& refused) {
            code = qstr(refused.code());
            QCOMPARE(refused.status(), 403);
        }
        QCOMPARE(code, failure);
    }

    // A video at the limit is read and estimated; one byte more is refused before anything is
    // read or sent.
    void videoSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("failure");
        // 128 × 1024 × 1024 is 134,217,728, the last size allowed. The casts give the values the
        // column's exact type, which QTest compares with the type declared for that column.
        QTest::newRow("at the limit") << qint64(134'217'728) << QString();
        QTest::newRow("one byte over")
            << qint64(134'217'729) << QStringLiteral("video_selection_size");
    }

    void videoSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, failure);
        Composer run;
        run.videos.pickFile(videoFile(run.dir, QStringLiteral("walk.mp4"), size));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(panel);
        // The pick itself ends normally in both rows. A refusal is kept in panel->error() for the
        // panel to show and does not escape from the task, so ok() says nothing about whether the
        // file was taken.
        QVERIFY(settle(panel->pick()).ok());
        QCOMPARE(run.videos.picks(), 1);
        const auto plans = run.fake.requests("GET", planPath);
        if (failure.isEmpty()) {
            QVERIFY(!panel->error());
            // One request means the estimate is asked for once per chosen file. Its byte_size is
            // the full 134,217,728, taken from the file on disk.
            QCOMPARE(plans.size(), 1);
            QCOMPARE(queryOf(plans[0], "byte_size"), QString::number(size));
            QCOMPARE(queryOf(plans[0], "content_type"), QStringLiteral("video/mp4"));
            QVERIFY(panel->upload()->planned());
        } else {
            // This check has to come before the rethrow, because rethrowing an empty exception
            // pointer is undefined.
            QVERIFY(panel->error());
            try {
                std::rethrow_exception(panel->error());
            } catch (const ApiFailure& refused) {
                QCOMPARE(qstr(refused.code()), failure);
                QCOMPARE(refused.status(), 422);
            }
            // A refused file leaves no upload object at all, so there is nothing that a later
            // press could send.
            QVERIFY(!panel->upload());
            QVERIFY(plans.isEmpty());
            QVERIFY(run.fake.requests("POST", uploadsPath).isEmpty());
            // The choose button stays, so another video can be chosen.
            QVERIFY(run.shown("post-upload-choose")->isEnabled());
        }
    }

    // The file name's extension, in any case, decides the type and the name of the file part.
    void videoUploadNamesTheFile_data()
    {
        // The last column is the name the service gets. It is made of "post" and the extension
        // belonging to the type, so "holiday.m4v" goes out as "post.mp4" and the user's own file
        // name is not passed on.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("filename");
        QTest::newRow("CLIP.MOV") << QStringLiteral("CLIP.MOV") << QStringLiteral("video/quicktime")
                                  << QStringLiteral("post.mov");
        QTest::newRow("m4v") << QStringLiteral("holiday.m4v") << QStringLiteral("video/mp4")
                             << QStringLiteral("post.mp4");
        QTest::newRow("WebM") << QStringLiteral("Walk.WebM") << QStringLiteral("video/webm")
                              << QStringLiteral("post.webm");
        // Just the last extension counts: "clip.mov.mp4" is an MP4. A search for ".mov" anywhere
        // in the name would choose QuickTime here.
        QTest::newRow("mov only inside the name")
            << QStringLiteral("clip.mov.mp4") << QStringLiteral("video/mp4")
            << QStringLiteral("post.mp4");
    }

    void videoUploadNamesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, filename);
        Composer run;
        run.videos.pickFile(videoFile(run.dir, name, 4096));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(settle(panel->pick()).ok());
        // value(0) gives an empty request when none was made, so a missing estimate fails the
        // comparison and does not crash. The type must already be right here, since the estimate
        // goes out before the file does.
        QCOMPARE(queryOf(run.fake.requests("GET", planPath).value(0), "content_type"), type);
        // Sending through the button also proves that it is enabled after the estimate. The panel
        // then closes by itself, so what follows reads just the closed record and the fake's
        // requests, not the panel.
        run.click(QStringLiteral("post-upload-send"));
        QTRY_VERIFY(closed->done);

        const auto sent = run.fake.requests("POST", uploadsPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(queryOf(sent[0], "purpose"), QStringLiteral("post"));
        QCOMPARE(queryOf(sent[0], "shape"), QStringLiteral("video"));
        // The keep-original choice belongs to photos. For a video the item must be absent
        // altogether, not merely empty or false, which is why hasQueryItem is asked.
        QVERIFY(!QUrlQuery(sent[0].query).hasQueryItem(QStringLiteral("keep_original")));
        // The body is a multipart form with a single part named "file". Its type must agree with
        // the one estimated, and its length shows that all 4096 bytes were sent.
        const QList<FakePart> parts = sent[0].parts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(QString::fromUtf8(parts[0].contentType), type);
        QCOMPARE(QString::fromUtf8(parts[0].filename), filename);
        QCOMPARE(parts[0].body.size(), 4096);
        // Checked before the result is opened on the next line, since a panel closed without an
        // upload would leave it empty.
        QVERIFY(closed->result);
        QCOMPARE(qstr(textOf(valueAt(*closed->result, "content_type"))), type);
    }

    // A prepared photo: estimated without a keep-original choice, the switch estimates again with
    // it, and the upload carries it as a JPEG named "post.jpg".
    void photoUploadKeepsTheChoice()
    {
        Composer run;
        const QString path = run.dir.filePath(QStringLiteral("garden.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The source is a PNG on purpose: the upload must come out as JPEG, which shows that the
        // panel sends the prepared picture and not the file as picked.
        file.write(encoded(quadrants(640, 480), "PNG"));
        // Closing writes out what is still buffered, so the panel reads a complete picture when it
        // opens the same path.
        file.close();
        run.photos.pickFile(path);
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(false, closed);
        QVERIFY(settle(panel->pick()).ok());
        QVERIFY(!panel->error());
        QCOMPARE(panel->upload()->contentType(), std::string("image/jpeg"));
        // FF D8 are the two bytes that start a JPEG, so the data itself was converted and not just
        // labelled with the new type.
        QVERIFY(panel->upload()->bytes().startsWith("\xFF\xD8"));
        QVERIFY(!run.shown<QLabel>(QStringLiteral("post-upload-photo"))->pixmap().isNull());
        auto plans = run.fake.requests("GET", planPath);
        QCOMPARE(plans.size(), 1);
        QVERIFY(!QUrlQuery(plans[0].query).hasQueryItem(QStringLiteral("keep_original")));

        // The demo's storage compresses by default, so the switch starts off.
        auto* keep = run.shown<QCheckBox>(QStringLiteral("post-upload-keep-original"));
        // Within this test the local name hides the keep() coroutine above.
        QVERIFY(keep && keep->isEnabled());
        QVERIFY(!keep->isChecked());
        keep->click();
        // The click starts an asynchronous estimate. Seeing the second request shows just that it
        // was sent; waiting for busy() to end as well makes sure the new plan has arrived before
        // Send is pressed.
        QTRY_COMPARE(run.fake.requests("GET", planPath).size(), 2);
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(queryOf(run.fake.requests("GET", planPath)[1], "keep_original"),
            QStringLiteral("true"));
        QVERIFY(keep->isChecked());

        run.click(QStringLiteral("post-upload-send"));
        QTRY_VERIFY(closed->done);
        const auto sent = run.fake.requests("POST", uploadsPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(queryOf(sent[0], "keep_original"), QStringLiteral("true"));
        // Videos carry "shape=video" while a photo carries no shape, so the item must be missing
        // here.
        QVERIFY(!QUrlQuery(sent[0].query).hasQueryItem(QStringLiteral("shape")));
        QCOMPARE(sent[0].parts().value(0).filename, QByteArray("post.jpg"));
        QCOMPARE(sent[0].parts().value(0).contentType, QByteArray("image/jpeg"));
        // The picture made above is 640 by 480, and the closed result must still give its width as
        // 640.
        QCOMPARE(dumpJson(valueAt(*closed->result, "width")), dumpJson(Json(640)));
    }

    // Closing the composer takes the panel with it while the policy is read: the read's answer
    // finds nothing to go on with, and no picker opens.
    void aPanelGoneBeforeThePolicyArrivesIsLeftAlone()
    {
        Composer run;
        // Holds the policy reply back until release() is called, which gives the test a moment
        // when the panel is certainly waiting in the middle of pick().
        FakeHold late;
        run.fake.once(
            "GET", policyPath, FakeReply::json(200, run.routes->content["policy"]).heldBy(late));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(false, closed);
        // The task is kept and not settled here, because settling would wait for a reply that is
        // still held.
        QCoro::Task<void> picking = panel->pick();
        // The request must have gone out before the panel is deleted; otherwise the test would
        // delete a panel that had not yet begun to wait.
        QTRY_COMPARE(run.fake.requests("GET", policyPath).size(), 1);
        // The order matters: delete first, release after. The coroutine then resumes with its
        // panel gone, and from that point it may not touch any member.
        delete panel;
        late.release();
        const auto picked = settle(std::move(picking));
        // Ending normally means that the loss of the panel is not reported as a failure.
        QVERIFY(picked.ok());
        QVERIFY(run.photos.requests().empty());
    }

    // Photo uploads switched off: the picker is never asked.
    void photoUploadsOff()
    {
        Composer run;
        // Changed before pick(), which is when the policy is read. The video switch stays as the
        // sample has it, so the refusal comes from the photo switch alone.
        run.routes->content["policy"]["photo_uploads_enabled"] = false;
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(false, closed);
        QVERIFY(settle(panel->pick()).ok());
        QVERIFY(run.photos.requests().empty());
        QVERIFY(panel->error());
        QVERIFY(run.shown(QStringLiteral("post-upload-error")));
        QVERIFY(run.fake.requests("GET", planPath).isEmpty());
    }

    // An estimate for another size is no plan: the upload stays disabled and refuses.
    void estimateMustNameTheSize()
    {
        Composer run;
        // The reply differs from the 4096-byte file by one byte, 4097. Everything else in it would
        // allow the upload: 1 << 30 bytes remain and it is not over quota, so the size is the sole
        // reason to reject it.
        run.fake.on("GET", planPath,
            FakeReply::json(200,
                {{"byte_size", 4097}, {"stored_bytes", 4097}, {"quota_remaining_bytes", 1 << 30},
                    {"over_quota", false}, {"original_available", true}}));
        run.videos.pickFile(videoFile(run.dir, QStringLiteral("a.mp4"), 4096));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(settle(panel->pick()).ok());
        // The chosen file is kept although its estimate failed. That is what lets the retry button
        // ask again without opening the picker a second time.
        QVERIFY(panel->upload());
        QVERIFY(!panel->upload()->plan());
        QVERIFY(!run.shown<QPushButton>(QStringLiteral("post-upload-send"))->isEnabled());
        QVERIFY(run.shown(QStringLiteral("post-upload-retry-estimate"))->isEnabled());
        // The same check without the panel. The failure comes out of estimate() directly, which
        // shows that the rule belongs to the upload itself and not to the button's state.
        PostUpload upload(run.controller, QByteArray(4096, 'v'), "video/mp4");
        QCOMPARE(settle(upload.estimate()).failureCode(), QStringLiteral("invalid_response"));
        QVERIFY(!upload.plan());
    }

    void estimatesWrittenAsFloatsAreAPlan_data()
    {
        // The size is held as text and parsed in the test, so that "4096" and "4096.0" reach the
        // service's reply as an integer and as a float.
        QTest::addColumn<QString>("size");
        QTest::newRow("size as an integer") << "4096";
        QTest::newRow("size as a float") << "4096.0";
    }
    // The service may write its estimates as floats: they are shown as whole bytes and the
    // upload goes ahead. The size may be a float too, when it is the very count.
    void estimatesWrittenAsFloatsAreAPlan()
    {
        QFETCH(QString, size);
        Composer run;
        run.fake.on("GET", planPath,
            FakeReply::json(200,
                {{"byte_size", *parseJson(size.toUtf8())}, {"stored_bytes", 1572864.5},
                    {"quota_remaining_bytes", 3145728.0}, {"over_quota", false},
                    {"original_available", false}}));
        run.videos.pickFile(videoFile(run.dir, QStringLiteral("a.mp4"), 4096));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(settle(panel->pick()).ok());
        QVERIFY(!panel->error());
        QVERIFY(panel->upload()->plan());
        // The two escapes are Unicode marks that isolate the number and its unit, so "1.5 MB"
        // keeps its order inside right-to-left text. They are part of the label and must be part
        // of the expected text.
        QCOMPARE(run.shown<QLabel>(QStringLiteral("post-upload-stored"))->text(),
            QStringLiteral("Estimated storage: \u20661.5 MB\u2069"));
        QCOMPARE(run.shown<QLabel>(QStringLiteral("post-upload-remaining"))->text(),
            QStringLiteral("Storage remaining: \u20663.0 MB\u2069"));
        // The original is not available in this reply, yet the upload goes ahead: that field does
        // not decide whether a file may be sent.
        run.click(QStringLiteral("post-upload-send"));
        QTRY_VERIFY(closed->done);
        QCOMPARE(run.fake.requests("POST", uploadsPath).size(), 1);
    }

    void overQuota()
    {
        Composer run;
        // 5000 less 2000 leaves 3000 bytes, too few for the 4096-byte file.
        run.routes->content["storage"] = {{"quota_bytes", 5000}, {"stored_bytes", 2000}};
        run.videos.pickFile(videoFile(run.dir, QStringLiteral("a.webm"), 4096));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(settle(panel->pick()).ok());
        // Over quota is still a valid estimate, so the plan is present. The panel needs its
        // figures to explain why Send is disabled, unlike an estimate for the wrong size, which
        // leaves no plan.
        QVERIFY(panel->upload()->plan());
        QVERIFY(!run.shown<QPushButton>(QStringLiteral("post-upload-send"))->isEnabled());
        QVERIFY(run.shown(QStringLiteral("post-upload-over-quota")));
        QVERIFY(messageText(panel).contains(QStringLiteral("This file exceeds your remaining")));

        // A direct call passes by the disabled button. The estimate succeeds, but upload() refuses
        // by itself with status 422 and sends nothing, so the quota rule does not depend on the
        // panel.
        PostUpload upload(run.controller, QByteArray(4096, 'v'), "video/webm");
        QVERIFY(settle(upload.estimate()).ok());
        const auto refused = settle(upload.upload());
        QCOMPARE(refused.failureCode(), QStringLiteral("upload_plan_required"));
        QCOMPARE(refused.failureStatus(), 422);
        QVERIFY(run.fake.requests("POST", uploadsPath).isEmpty());
    }

    // An upload that times out may have been stored: the file is uncertain for good, the panel
    // says so and offers neither the upload nor another estimate.
    void timedOutUploadIsUncertain()
    {
        ProfileService service;
        ComposeMediaRoutes routes(service.fake, ComposeMediaRoutes::sample());
        service.fake.on("POST", uploadsPath, FakeReply::silence());
        FakeVideoPicker videos;
        QTemporaryDir dir;
        videos.pickFile(videoFile(dir, QStringLiteral("CLIP.MOV"), 2048));
        // The panel stands alone here, without a navigator. The photo picker may be null because a
        // video panel asks the other one.
        PostUploadPanel panel(*service.controller, true, {nullptr, &videos});
        panel.resize(576, 900);
        panel.show();
        QVERIFY(settle(panel.pick()).ok());
        QVERIFY(panel.findChild<QPushButton*>(QStringLiteral("post-upload-send"))->isEnabled());

        // save() ends normally even though the upload failed; as with pick(), the failure is found
        // in error(). The service stays silent, so this line waits until the client gives up.
        QVERIFY(settle(panel.save()).ok());
        // Uncertain and busy are separate: the attempt is over and the panel is free again, but
        // the outcome is unknown.
        QVERIFY(panel.upload()->uncertain());
        QVERIFY(!panel.busy());
        try {
            std::rethrow_exception(panel.error());
        } catch (const ApiFailure& failure) {
            QCOMPARE(failure.code(), std::string("offline"));
        }
        // Asks whether a widget would show within the panel, whatever the state of the window
        // around it.
        const auto visible = [&panel](const char* name) {
            return panel.findChild<QWidget*>(QLatin1String(name))->isVisibleTo(&panel);
        };
        QVERIFY(visible("post-upload-uncertain"));
        QVERIFY(!visible("post-upload-retry-estimate"));
        QVERIFY(!panel.findChild<QPushButton*>(QStringLiteral("post-upload-send"))->isEnabled());
        // The message itself must not hold a button either, since a "try again" there would offer
        // a second upload by another way.
        QVERIFY(!panel.findChild<StateMessage*>()->findChild<QPushButton*>());

        // Not even a direct call sends it again.
        auto* upload = const_cast<PostUpload*>(panel.upload());
        const auto again = settle(upload->upload());
        QCOMPARE(again.failureCode(), QStringLiteral("upload_uncertain"));
        // A status of 0 marks a refusal made here, with no reply from the service behind it. The
        // count of one POST below confirms that nothing more was sent.
        QCOMPARE(again.failureStatus(), 0);
        QCOMPARE(service.fake.requests("POST", uploadsPath).size(), 1);
    }

    // The second call must answer from the reply kept after the first one: both results are equal
    // while the service has seen one POST. Sending again would store the same picture twice.
    void acceptedUploadIsGivenAgain()
    {
        ProfileService service;
        ComposeMediaRoutes routes(service.fake, ComposeMediaRoutes::sample());
        PostUpload upload(*service.controller, encoded(solid(8, 8), "JPEG"), "image/jpeg");
        QVERIFY(settle(upload.estimate()).ok());
        const auto first = settle(upload.upload());
        QVERIFY(first.ok());
        const auto second = settle(upload.upload());
        QVERIFY(second.ok());
        QCOMPARE(dumpJson(second.value()), dumpJson(first.value()));
        QCOMPARE(service.fake.requests("POST", uploadsPath).size(), 1);
    }

    // A reply of the wrong kind is no confirmation, and the file may be stored all the same.
    void wrongKindOfReplyIsUncertain()
    {
        ProfileService service;
        ComposeMediaRoutes routes(service.fake, ComposeMediaRoutes::sample());
        // The status 201 says success, but the reply names a JPEG for a file sent as MP4. The
        // status alone is therefore not taken as proof that this file was stored.
        service.fake.on("POST", uploadsPath, FakeReply::json(201, uploadReply("image/jpeg")));
        PostUpload upload(*service.controller, QByteArray(100, 'v'), "video/mp4");
        QVERIFY(settle(upload.estimate()).ok());
        QCOMPARE(settle(upload.upload()).failureCode(), QStringLiteral("invalid_response"));
        QVERIFY(upload.uncertain());
        // The running mark is cleared even when the outcome is uncertain. If it stayed, later
        // calls would be told that a request is pending instead of that the outcome is unknown.
        QVERIFY(!upload.pending());
    }

    void secondUploadWhileOneRuns()
    {
        ProfileService service;
        ComposeMediaRoutes routes(service.fake, ComposeMediaRoutes::sample());
        // Keeps the first upload running for as long as the test needs, so the second call
        // certainly meets it.
        FakeHold late;
        service.fake.on(
            "POST", uploadsPath, FakeReply::json(201, uploadReply("video/mp4")).heldBy(late));
        PostUpload upload(*service.controller, QByteArray(100, 'v'), "video/mp4");
        QVERIFY(settle(upload.estimate()).ok());
        auto running = std::make_shared<Closed>();
        // The lambda captures nothing and takes what it needs as parameters, which a coroutine
        // keeps in its own frame. The upload is passed by reference, so it must outlive the run;
        // the wait for done below sees to that.
        const auto first = [](PostUpload& file, std::shared_ptr<Closed> out) -> QCoro::Task<void> {
            out->result = co_await file.upload();
            out->done = true;
        };
        first(upload, running);
        // True as soon as the call returns, before the service has seen the request. Two calls
        // made directly after each other are therefore kept apart too.
        QVERIFY(upload.pending());
        QTRY_COMPARE(late.waiting(), 1);
        const auto second = settle(upload.upload());
        // The refusal is made here with status 409, and nothing is sent. The first upload goes on
        // undisturbed, as the unchanged done shows.
        QCOMPARE(second.failureCode(), QStringLiteral("request_pending"));
        QCOMPARE(second.failureStatus(), 409);
        QVERIFY(!running->done);
        late.release();
        // done is set just when upload() returns without throwing, so this wait also proves that
        // the first upload was accepted.
        QTRY_VERIFY(running->done);
        QVERIFY(!upload.pending());
        QCOMPARE(service.fake.requests("POST", uploadsPath).size(), 1);
    }

    // Before a file is chosen the panel already says what happens to it, not just its heading;
    // what needs a file (size, storage, another estimate) waits for one.
    void notesBeforeAFileIsChosen_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QStringList>("shownNotes");
        QTest::addColumn<QStringList>("hiddenNotes");
        // The size and the retry button are hidden in both rows; what differs is which of the
        // photo and video notes is shown.
        QTest::newRow("photo") << false
                               << QStringList{"post-upload-intro", "post-upload-metadata-note",
                                      "post-upload-photo-note"}
                               << QStringList{"post-upload-video-note", "post-upload-size",
                                      "post-upload-retry-estimate"};
        QTest::newRow("video") << true
                               << QStringList{"post-upload-intro", "post-upload-video-note",
                                      "post-upload-metadata-note"}
                               << QStringList{"post-upload-photo-note", "post-upload-size",
                                      "post-upload-retry-estimate"};
    }

    void notesBeforeAFileIsChosen()
    {
        QFETCH(bool, video);
        QFETCH(QStringList, shownNotes);
        QFETCH(QStringList, hiddenNotes);
        ProfileService service;
        // No picker is needed, as the test looks at the panel before anything is picked.
        PostUploadPanel panel(*service.controller, video, {nullptr, nullptr});
        panel.resize(576, 900);
        panel.show();
        // Stops with the name when no such widget exists, so a renamed widget is not mistaken for
        // one that is merely hidden.
        const auto widget = [&panel](const QString& name) {
            QWidget* found = panel.findChild<QWidget*>(name);
            if (!found)
                qFatal("no widget %s", qPrintable(name));
            return found;
        };
        for (const QString& name : shownNotes)
            QVERIFY2(widget(name)->isVisibleTo(&panel), qPrintable(name));
        for (const QString& name : hiddenNotes)
            QVERIFY2(!widget(name)->isVisibleTo(&panel), qPrintable(name));
        QCOMPARE(static_cast<QLabel*>(widget("post-upload-intro"))->text(),
            QStringLiteral("Before uploading"));
        const QString texts = messageText(&panel);
        QVERIFY(texts.contains(QStringLiteral("the location and camera details your phone writes")));
        // Compared with the flag rather than just verified, so each row proves both that its own
        // note is shown and that the other kind's note is not.
        QCOMPARE(texts.contains(QStringLiteral("Photos are prepared up to 4096 pixels")), !video);
        QCOMPARE(texts.contains(QStringLiteral("Choose a video up to 128 MB.")), video);
    }

    // The service's refusals of the file read as one plain sentence for a video.
    void refusedVideoText()
    {
        Composer run;
        // The service gives a definite refusal here. Unlike a timeout, it settles that the file
        // was not accepted, so the upload does not become uncertain.
        run.fake.on(
            "POST", uploadsPath, FakeReply::json(422, {{"code", "media_type_not_allowed"}}));
        run.videos.pickFile(videoFile(run.dir, QStringLiteral("a.mp4"), 1024));
        auto closed = std::make_shared<Closed>();
        PostUploadPanel* panel = run.open(true, closed);
        QVERIFY(settle(panel->pick()).ok());
        QVERIFY(settle(panel->save()).ok());
        // The panel stays open after a refusal, so that another video can be chosen in it.
        QVERIFY(!closed->done);
        QVERIFY(!panel->upload()->uncertain());
        QVERIFY(messageText(panel).contains(
            QStringLiteral("This video could not be accepted. Choose a supported video")));
    }

    void attachmentPayload()
    {
        // The keys come in a different order from the payload's, with one unknown key and without
        // height or duration.
        PostAttachment attachment({{"width", 1200}, {"content_type", "video/webm"},
            {"object_key", "posts/v1.webm"}, {"byte_size", 9000}, {"extra", 1}});
        attachment.altText = QStringLiteral("  A walk by the river \n");
        // The payload has a fixed order and a fixed set of keys: "extra" is dropped, what is
        // missing becomes null, and the alt text loses the spaces and the line break at its ends.
        // The kind "video" comes from the content type, since the reply does not name it.
        QCOMPARE(dumpJson(attachment.payload()),
            std::string(R"({"object_key":"posts/v1.webm","media_kind":"video",)"
                        R"("alt_text":"A walk by the river","content_type":"video/webm",)"
                        R"("byte_size":9000,"width":1200,"height":null,"duration_seconds":null})"));
        PostAttachment photo({{"object_key", "p"}, {"content_type", "image/jpeg"}});
        QCOMPARE(dumpJson(valueAt(photo.payload(), "media_kind")), dumpJson(Json("image")));
    }

    void mediaOptions()
    {
        // Just onPhoto and onRetry are given. A button without a callback is disabled, so Video
        // stays off here because onVideo was left empty, with no separate switch for it.
        int photos = 0;
        int retries = 0;
        PostMediaOptions::Inputs inputs;
        inputs.onPhoto = [&photos] { ++photos; };
        inputs.onRetry = [&retries] { ++retries; };
        inputs.message = QStringLiteral("Could not check attachment availability.");
        PostMediaOptions options(inputs);
        options.show();
        auto* photo = options.findChild<QPushButton*>(QStringLiteral("post-media-photo"));
        auto* video = options.findChild<QPushButton*>(QStringLiteral("post-media-video"));
        auto* check = options.findChild<QPushButton*>(QStringLiteral("post-media-check-again"));
        QVERIFY(photo->isEnabled());
        QVERIFY(!video->isEnabled());
        QVERIFY(check->isVisible() && check->isEnabled());
        photo->click();
        check->click();
        QCOMPARE(photos, 1);
        QCOMPARE(retries, 1);
        QVERIFY(options.findChild<QLabel*>(QStringLiteral("post-media-message"))->isVisible());

        // Both buttons go off while availability is being checked, although their callbacks are
        // still set. The same button objects are read before and after, so setInputs must update
        // them in place and not make new ones.
        inputs.checking = true;
        options.setInputs(inputs);
        QVERIFY(!photo->isEnabled());
        QVERIFY(!check->isEnabled());
        QCOMPARE(check->text(), QStringLiteral("Checking availability…"));

        // Empty inputs replace the old ones entirely: with no retry callback and no message, both
        // widgets disappear and do not linger from the previous state.
        options.setInputs(PostMediaOptions::Inputs());
        QVERIFY(!check->isVisible());
        QVERIFY(!options.findChild<QLabel*>(QStringLiteral("post-media-message"))->isVisible());
    }

    // Photo and Video share a line while it holds both, and Video goes under Photo when it does
    // not; neither runs past the edge or is squeezed below its own size.
    void theMediaButtonsWrap_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::newRow("wide") << false;
        QTest::newRow("narrow") << true;
    }

    void theMediaButtonsWrap()
    {
        QFETCH(bool, narrow);
        PostMediaOptions::Inputs inputs;
        inputs.onPhoto = [] {};
        inputs.onVideo = [] {};
        QWidget holder;
        auto* column = new QVBoxLayout(&holder);
        column->setContentsMargins(0, 0, 0, 0);
        auto* options = new PostMediaOptions(inputs);
        column->addWidget(options);
        // The stretch takes the spare height of the 400-pixel holder, so the buttons are not
        // spread out to fill it.
        column->addStretch();
        auto* photo = options->findChild<QPushButton*>(QStringLiteral("post-media-photo"));
        auto* video = options->findChild<QPushButton*>(QStringLiteral("post-media-video"));
        // With hints of 150 each this gives 308: the narrow holder is 288 wide, too little for one
        // line, and the wide one 508. Measuring from the hints keeps the test right for any font
        // or style.
        const int both = photo->sizeHint().width() + video->sizeHint().width() + 8;
        holder.setFixedSize(narrow ? both - 20 : both + 200, 400);
        holder.show();
        // Positions are final just after the window has been shown and its layout applied, so the
        // boxes are measured after this wait and the events that follow it.
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCoreApplication::processEvents();
        // Both boxes are put into the holder's coordinates, so they can be compared whatever
        // parent each button has.
        const QRect photoBox(photo->mapTo(&holder, QPoint()), photo->size());
        const QRect videoBox(video->mapTo(&holder, QPoint()), video->size());
        // A strict comparison: Video counts as wrapped when its top edge lies below the last row
        // of Photo. It must be true for the narrow row and false for the wide one.
        QCOMPARE(videoBox.top() > photoBox.bottom(), narrow);
        QVERIFY(!photoBox.intersects(videoBox));
        for (const QRect& box : {photoBox, videoBox}) {
            QVERIFY(holder.rect().contains(box));
            QVERIFY(box.height() >= 48);
        }
        // An exact match rules out both a squeezed and a stretched button.
        QCOMPARE(photoBox.width(), photo->sizeHint().width());
        QCOMPARE(videoBox.width(), video->sizeHint().width());
    }
};

// These tests create widgets, so this main makes a full QApplication. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(PostUploadTest)
#include "post_upload_test.moc"
