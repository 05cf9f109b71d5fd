// The story viewer offscreen against the fake service with a fake clock: stories shown until
// they expire (also while on screen), ended ones, stepping with buttons and mirrored keys, and a
// fresh read when the application comes back to the foreground.

#include "screens/feed_story.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "widgets/common.h"

#include "support/signed_in.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> nothing()
{
    co_return;
}

struct Stories : SignedIn
{
    FakeClock clock{Instant(std::chrono::seconds(1'900'000'000))};
    AppLifecycle lifecycle;

    std::string at(std::chrono::seconds offset) const
    {
        return formatInstant(clock.now() + offset);
    }
    void serve(const std::string& id, const Json& times)
    {
        Json post = Json{{"id", id}, {"kind", "story"}, {"body", "Story " + id}};
        post.update(times);
        fake.on("GET", QString::fromStdString("/api/v1/social/posts/" + id),
            FakeReply::json(200, post));
    }
    StoryViewer* open(int count)
    {
        Json posts = Json::array();
        for (int i = 0; i < count; ++i)
            posts.push_back({{"id", "s" + std::to_string(i)}});
        Json group{{"author", {{"display_name", "Omar"}}}, {"posts", posts}};
        auto* viewer = new StoryViewer(controller, group, [] { return nothing(); }, &lifecycle, &clock);
        return place(viewer);
    }
    QString message(StoryViewer* viewer) const
    {
        auto* state = viewer->findChild<QWidget*>("story-message");
        if (!state)
            return QString();
        QStringList lines;
        for (const QLabel* label : state->findChildren<QLabel*>())
            lines << label->text();
        return lines.join('\n');
    }
};

const QString ended = QStringLiteral("This story has ended");

} // namespace

class StoryViewerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aStoryEndsOnScreen()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", run.at(30s)}});
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(viewer->post());
        QVERIFY(viewer->findChild<QWidget*>("post-card-s0"));
        auto* timer = viewer->findChild<QTimer*>("story-expiry");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 30000);
        // Thirty seconds later the timer fires, with no input.
        run.clock.advance(30s);
        timer->start(0);
        QTRY_VERIFY(!viewer->post());
        QVERIFY(run.message(viewer).contains(ended));
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("times");
        QTest::addColumn<bool>("shown");
        QTest::newRow("published 23 h ago") << R"({"published_at":"-23"})" << true;
        QTest::newRow("published 25 h ago") << R"({"published_at":"-25"})" << false;
        QTest::newRow("unreadable expiry, 23 h ago")
            << R"({"story_expires_at":"soon","published_at":"-23"})" << true;
        QTest::newRow("no times") << R"({})" << false;
        QTest::newRow("in 2100") << R"({"story_expires_at":"2100-01-01T00:00:00Z"})" << true;
    }

    void expiry()
    {
        QFETCH(QString, times);
        QFETCH(bool, shown);
        Stories run;
        Json given = *parseJson(times.toStdString());
        if (given.contains("published_at")) {
            const int hours = std::stoi(given["published_at"].get<std::string>());
            given["published_at"] = run.at(std::chrono::hours(hours));
        }
        run.serve("s0", given);
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(!viewer->loading());
        QCOMPARE(bool(viewer->post()), shown);
        if (!shown)
            QVERIFY(run.message(viewer).contains(ended));
    }

    void aFarExpiryIsWaitedForInSteps()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", "2100-01-01T00:00:00Z"}});
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(viewer->post());
        // Longer than a timer can wait: it is armed for the longest wait it can take...
        auto* timer = viewer->findChild<QTimer*>("story-expiry");
        QCOMPARE(timer->interval(), std::numeric_limits<int>::max());
        // ...and when that wait ends before the story does, it waits again.
        timer->start(0);
        QTRY_COMPARE(timer->interval(), std::numeric_limits<int>::max());
        QVERIFY(timer->isActive());
        QVERIFY(viewer->post());
    }

    void aReplyForAnotherStoryHasEnded()
    {
        Stories run;
        run.fake.on("GET", "/api/v1/social/posts/s0",
            FakeReply::json(200, {{"id", "other"}, {"story_expires_at", run.at(3600s)}}));
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(!viewer->loading());
        QVERIFY(!viewer->post());
        QVERIFY(run.message(viewer).contains(ended));
    }

    // A story's picture is held back behind its reveal button, which must have room to be seen
    // and pressed; pressing it fetches the picture.
    void aStoryPictureIsShownOnRequest()
    {
        Stories run;
        const QString picture = QStringLiteral("/api/v1/media/demo/palm.jpg");
        run.serve("s0",
            {{"story_expires_at", run.at(3600s)},
                {"media",
                    Json::array({{{"id", "s-palm"}, {"available", true}, {"media_kind", "image"},
                        {"feed_url", picture.toStdString()}, {"width", 900}, {"height", 900},
                        {"alt_text", "A date palm in a tiled courtyard."}}})}});
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(viewer->post());
        // The card is placed once the viewer's layout has run.
        QPushButton* reveal = nullptr;
        QTRY_VERIFY((reveal = run.shown<QPushButton>(QStringLiteral("media-reveal"))));
        QTRY_COMPARE(reveal->height(), reveal->sizeHint().height());
        QWidget* carousel = run.shown(QStringLiteral("media-carousel"));
        QTRY_COMPARE(carousel->height(), carousel->heightForWidth(carousel->width()));
        QVERIFY(carousel->rect().contains(QRect(reveal->mapTo(carousel, QPoint()), reveal->size())));
        // The card is as wide as it may be and as high as that width asks: nothing spread out.
        QWidget* card = run.shown(QStringLiteral("post-card-s0"));
        QCOMPARE(card->width(), 680);
        QCOMPARE(card->height(), card->heightForWidth(card->width()));
        QVERIFY(run.fake.requests("GET", picture).isEmpty());
        QTest::mouseClick(reveal, Qt::LeftButton);
        QTRY_COMPARE(run.fake.requests("GET", picture).size(), 1);
    }

    void anEmptyGroupHasEnded()
    {
        Stories run;
        StoryViewer* viewer = run.open(0);
        QTRY_VERIFY(!viewer->loading());
        QVERIFY(run.message(viewer).contains(ended));
    }

    void steppingThroughStories()
    {
        Stories run;
        for (const char* id : {"s0", "s1", "s2"})
            run.serve(id, {{"story_expires_at", run.at(3600s)}});
        StoryViewer* viewer = run.open(3);
        QTRY_VERIFY(viewer->post());
        auto* previous = viewer->findChild<QPushButton*>("story-previous");
        auto* next = viewer->findChild<QPushButton*>("story-next");
        QVERIFY(!previous->isEnabled());
        QCOMPARE(viewer->findChild<QLabel*>("story-counter")->text(), QStringLiteral("1 / 3"));
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(viewer->index(), 1);
        QTRY_VERIFY(viewer->findChild<QWidget*>("post-card-s1"));
        next->click();
        QCOMPARE(viewer->index(), 2);
        QVERIFY(!next->isEnabled());
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);

        // Right to left, the arrow keys change places; the buttons do not.
        viewer->setLayoutDirection(Qt::RightToLeft);
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(viewer->index(), 1);
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(viewer->index(), 2);
        previous->click();
        QCOMPARE(viewer->index(), 1);
    }

    void escapeCloses()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        Json group{{"author", {{"display_name", "Omar"}}}, {"posts", {{{"id", "s0"}}}}};
        auto* viewer
            = new StoryViewer(run.controller, group, [] { return nothing(); }, &run.lifecycle, &run.clock);
        run.navigator->push(viewer);
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_COMPARE(run.navigator->pages().size(), 0);
    }

    void theForegroundReadsTheStoryAgain()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        run.fake.once("GET", "/api/v1/social/posts/s0", FakeReply::json(200,
            {{"id", "s0"}, {"story_expires_at", run.at(3600s)}}).after(300ms));
        StoryViewer* viewer = run.open(1);
        // The read under way when the application leaves the foreground is ignored.
        run.lifecycle.setState(LifecycleState::hidden);
        QVERIFY(viewer->loading());
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/social/posts/s0").size(), 1);
        QTest::qWait(400);
        QVERIFY(viewer->loading());
        QVERIFY(!viewer->post());
        QVERIFY(!viewer->timerActive());

        run.lifecycle.setState(LifecycleState::resumed);
        QTRY_VERIFY(viewer->post());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/posts/s0").size(), 2);
    }

    void otherFailuresOfferARetry()
    {
        Stories run;
        run.fake.once("GET", "/api/v1/social/posts/s0", FakeReply::json(500, {{"code", "boom"}}));
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(!viewer->loading());
        QVERIFY(!run.message(viewer).contains(ended));
        auto* retry = viewer->findChild<QWidget*>("story-message")->findChild<QPushButton*>();
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(viewer->post());
    }
};

QTEST_MAIN(StoryViewerTest)
#include "story_viewer_test.moc"
