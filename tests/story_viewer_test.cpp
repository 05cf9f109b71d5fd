// The story viewer offscreen against the fake service with a fake clock: stories shown until
// they expire (also while on screen), ended ones, stepping with buttons and mirrored keys, and a
// fresh read when the application comes back to the foreground.

#include "screens/feed_story.h"

#include "screens/feed_reaction.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"

#include "support/scoped_text_scale.h"
#include "support/signed_in.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Runs the story viewer against scripted replies and a clock that a test moves by hand, and checks
// what it shows, which requests it sends and how its expiry timer is armed. A test registers the
// replies, opens the viewer, then waits with the QTRY macros, because replies arrive through the
// event loop. Each test builds its own Stories fixture with clock, lifecycle, fake service and
// window, so replies and time do not carry over to the next. The coroutine below finishes without
// doing any work and fills the callback that the viewer's constructor asks for.
QCoro::Task<void> nothing()
{
    co_return;
}

// The viewer receives pointers to the clock and the lifecycle held here, so a test steers time and
// foreground state through these two fields while the viewer runs.
struct Stories : SignedIn
{
    FakeClock clock{Instant(std::chrono::seconds(1'900'000'000))};
    AppLifecycle lifecycle;

    // Gives a time relative to the fake clock as it stands at the call: at(30s) is half a minute
    // ahead, at(-60s) a minute ago. A text made earlier does not move when the clock is advanced,
    // which is how a served story comes to expire.
    std::string at(std::chrono::seconds offset) const
    {
        return formatInstant(clock.now() + offset);
    }
    // Registers the reply for one story. The times are merged last, so a key given there replaces
    // the default of the same name. Called again with the same id, it changes what the next read
    // gets.
    void serve(const std::string& id, const Json& times)
    {
        Json post = Json{{"id", id}, {"kind", "story"}, {"body", "Story " + id}};
        post.update(times);
        fake.on("GET", QString::fromStdString("/api/v1/social/posts/" + id),
            FakeReply::json(200, post));
    }
    // Opens a viewer on stories s0 up to s(count - 1). The group names the posts by id only, so
    // their body, times and pictures can reach the viewer only through the replies; register those
    // before calling this.
    StoryViewer* open(int count)
    {
        Json posts = Json::array();
        for (int i = 0; i < count; ++i)
            posts.push_back({{"id", "s" + std::to_string(i)}});
        Json group{{"author", {{"display_name", "Omar"}}}, {"posts", posts}};
        auto* viewer = new StoryViewer(controller, group, [] { return nothing(); }, &lifecycle, &clock);
        return place(viewer);
    }
    // Joins the texts of all labels inside the message, at any depth, so a test need not know
    // which label carries a sentence. Without a message on the page the result is empty.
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

// Qt Test runs a slot once for each row of its _data slot. A failing check returns from the slot
// at once, so whatever must be undone afterwards is tied to a scope.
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
        // Exactly 30 s, because the fake clock stands still while real time passes, so the wait
        // equals the offset served above.
        QCOMPARE(timer->interval(), 30000);
        // Thirty seconds later the timer fires, with no input.
        run.clock.advance(30s);
        // start(0) replaces the 30 s interval, so the timer fires on the next turn of the event
        // loop. The clock has to be advanced first: with time left on the story the viewer would
        // arm the timer again instead of ending it.
        timer->start(0);
        QTRY_VERIFY(!viewer->post());
        QVERIFY(run.message(viewer).contains(ended));
    }

    // Here published_at holds hours relative to now, not a time, because the rows are made before
    // a fixture clock exists. The rows at 23 and 25 hours put the lifetime of a story without a
    // readable expiry between those two; a story with no times counts as ended.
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
        // A QTimer interval is an int of milliseconds, at most 2147483647, which is about 24.8
        // days. The time left until 2100 is far beyond that and would not fit.
        QCOMPARE(timer->interval(), std::numeric_limits<int>::max());
        // ...and when that wait ends before the story does, it waits again.
        timer->start(0);
        // start(0) has just set the interval to 0, so seeing the maximum again proves that the
        // viewer handled the timeout and armed the timer itself. The clock was not moved, so the
        // story is still running.
        QTRY_COMPARE(timer->interval(), std::numeric_limits<int>::max());
        QVERIFY(timer->isActive());
        QVERIFY(viewer->post());
    }

    // The reply is a success with an hour left to run, so the wrong id alone makes the viewer
    // refuse it.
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
        // The button's rectangle, moved into the carousel's coordinates, must lie wholly inside
        // it; a carousel too low for its width would cut the button off.
        QVERIFY(carousel->rect().contains(QRect(reveal->mapTo(carousel, QPoint()), reveal->size())));
        // The card is as wide as it may be and as high as that width asks: nothing spread out.
        QWidget* card = run.shown(QStringLiteral("post-card-s0"));
        QCOMPARE(card->width(), 680);
        QCOMPARE(card->height(), card->heightForWidth(card->width()));
        QVERIFY(run.fake.requests("GET", picture).isEmpty());
        QTest::mouseClick(reveal, Qt::LeftButton);
        QTRY_COMPARE(run.fake.requests("GET", picture).size(), 1);
    }

    // A reaction makes the viewer read the story again, and the fresh data must go into the page
    // already on screen. A rebuilt page would bring the reveal button back and hide a picture the
    // user has opened.
    void aReactionKeepsTheRevealedPictureOnTheSamePage()
    {
        Stories run;
        const QString picture = QStringLiteral("/api/v1/media/demo/palm.jpg");
        const Json story
            = {{"story_expires_at", run.at(3600s)}, {"reaction_choices", {"ameen", "dua"}},
                {"media",
                    Json::array({{{"id", "s-palm"}, {"available", true}, {"media_kind", "image"},
                        {"feed_url", picture.toStdString()}, {"width", 900}, {"height", 900}}})}};
        run.serve("s0", story);
        run.fake.on(
            "POST", "/api/v1/social/posts/s0/reactions", FakeReply::json(200, {{"kind", "ameen"}}));
        StoryViewer* viewer = run.open(1);
        QPushButton* reveal = nullptr;
        QTRY_VERIFY((reveal = run.shown<QPushButton>(QStringLiteral("media-reveal"))));
        QTest::mouseClick(reveal, Qt::LeftButton);
        QTRY_VERIFY(!run.shown(QStringLiteral("media-reveal")));
        // A QPointer turns null when its widget is destroyed, so it shows whether the old page
        // survived; a plain pointer would dangle.
        QPointer<QScrollArea> scroll = run.shown<QScrollArea>(QStringLiteral("story-scroll"));
        QVERIFY(scroll);

        Json reacted = story;
        reacted["my_reaction"] = "ameen";
        run.serve("s0", reacted);
        auto* reaction = viewer->findChild<FeedReaction*>();
        QVERIFY(reaction);
        // Kept to tell the second read from the first: the story is on screen already, so a post
        // being present would prove nothing.
        const PostMap before = viewer->post();
        reaction->react("ameen");
        // The story was read again: a fresh map, on the card that was shown.
        QTRY_VERIFY(viewer->post() && viewer->post() != before);
        QCOMPARE(run.fake.requests("GET", QStringLiteral("/api/v1/social/posts/s0")).size(), 2);
        QCOMPARE(dumpJson(valueAt(*viewer->post(), "my_reaction")), dumpJson(Json("ameen")));
        QCoreApplication::processEvents();
        QVERIFY2(scroll, "the story's page was built anew");
        QCOMPARE(run.shown<QScrollArea>(QStringLiteral("story-scroll")), scroll.data());
        QVERIFY(!run.shown(QStringLiteral("media-reveal")));
    }

    // No reply is registered, as there is no story to ask for; the viewer has to leave its loading
    // state by itself and show the ended message.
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
        // The index moves at once with the key, while the card of the new story appears only after
        // its reply, hence a plain compare here and a wait below.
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

    void theCounterReadsLeftToRight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Bengali") << "bn";
        QTest::newRow("Arabic") << "ar";
    }

    // The shown story's place stands on the left and the count on the right, in every
    // language's digits, also in a right-to-left page.
    void theCounterReadsLeftToRight()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        // Restores English even when a check below fails and returns early. It stands before the
        // fixture, so it runs after the fixture is gone.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Stories run;
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        for (const char* id : {"s0", "s1"})
            run.serve(id, {{"story_expires_at", run.at(3600s)}});
        StoryViewer* viewer = run.open(2);
        QTRY_VERIFY(viewer->post());
        auto* counter = viewer->findChild<QLabel*>("story-counter");
        const QString text = counter->text();
        // In stored order the text starts with the digit for 1 and ends with the digit for 2, each
        // in the language's own digits; for English this is "1 / 2".
        QCOMPARE(text.front(), formatInteger(1, language).front());
        QCOMPARE(text.back(), formatInteger(2, language).front());
        // Drawn as the label draws it: the 1 left of the 2.
        QTextLayout layout(text, counter->font());
        QTextOption option;
        option.setTextDirection(counter->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // cursorToX gives the drawn position, which bidirectional reordering can change while the
        // stored order stays the same. Had the line been turned round, its first character would
        // lie to the right of its last.
        QVERIFY2(line.cursorToX(0) < line.cursorToX(int(text.size()) - 1), qPrintable(text));
    }

    void theChevronsStandOnTheOuterSides_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }

    // Previous and Next each carry their chevron at the row's outer side, pointing the way the
    // button moves on the screen, in both directions of reading.
    void theChevronsStandOnTheOuterSides()
    {
        QFETCH(bool, rightToLeft);
        Stories run;
        run.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        for (const char* id : {"s0", "s1"})
            run.serve(id, {{"story_expires_at", run.at(3600s)}});
        StoryViewer* viewer = run.open(2);
        QTRY_VERIFY(viewer->post());
        auto* previous = qobject_cast<EdgeIconButton*>(run.shown("story-previous"));
        auto* next = qobject_cast<EdgeIconButton*>(run.shown("story-next"));
        QVERIFY(previous && next);
        QCOMPARE(previous->layoutDirection(), run.window.layoutDirection());
        QCOMPARE(next->layoutDirection(), run.window.layoutDirection());
        const auto centre = [viewer](EdgeIconButton* button) {
            return button->mapTo(viewer, button->iconRect().center()).x();
        };
        const int counter = run.shown("story-counter")->mapTo(viewer, QPoint(0, 0)).x();
        // Each chevron is farther from the counter than its button's middle.
        for (EdgeIconButton* button : {previous, next}) {
            const int middle = button->mapTo(viewer, button->rect().center()).x();
            // Which side is the outer one follows from where the button stands, so one check
            // serves both directions. With a button's middle at 100 and the counter at 300, a
            // chevron centred at 70 passes and one at 130 fails.
            const bool leftOfCounter = middle < counter;
            QVERIFY2(leftOfCounter ? centre(button) < middle : centre(button) > middle,
                qPrintable(button->objectName()));
        }
        QCOMPARE(previous->property("glyph").toInt(),
            int(rightToLeft ? Icons::chevronRight : Icons::chevronLeft));
        QCOMPARE(next->property("glyph").toInt(),
            int(rightToLeft ? Icons::chevronLeft : Icons::chevronRight));
        QCOMPARE(centre(previous) < centre(next), !rightToLeft);
    }

    // Wherever the focus is inside the page (here a control of the card), the keys step through
    // the stories and close the page, right to left mirrored; clicking a step button, even the
    // one disabled by the step, leaves the focus in the page.
    void keysWorkWhereverTheFocusIsInThePage()
    {
        Stories run;
        for (const char* id : {"s0", "s1", "s2"})
            run.serve(id, {{"story_expires_at", run.at(3600s)}});
        Json posts = Json::array({{{"id", "s0"}}, {{"id", "s1"}}, {{"id", "s2"}}});
        Json group{{"author", {{"display_name", "Omar"}}}, {"posts", posts}};
        // Built here and not with open, because the page is pushed onto the navigator: Escape must
        // have a page to remove.
        auto* viewer = new StoryViewer(
            run.controller, group, [] { return nothing(); }, &run.lifecycle, &run.clock);
        run.navigator->push(viewer);
        // Keyboard focus belongs to the active window; before that, focusWidget() could be null
        // and the keys below would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        QTRY_VERIFY(viewer->post());
        auto* next = viewer->findChild<QPushButton*>("story-next");
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(viewer->index(), 1);
        QTRY_VERIFY(viewer->post());
        QPushButton* inCard = nullptr;
        QTRY_VERIFY((inCard = run.shown<QPushButton>(QStringLiteral("post-reply"))));
        inCard->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), inCard);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);
        QTRY_VERIFY(viewer->post());
        QTest::mouseClick(next, Qt::LeftButton);
        QVERIFY(!next->isEnabled());
        // isAncestorOf is false for the widget itself, so focus on the viewer needs the second
        // test.
        QVERIFY(viewer->isAncestorOf(QApplication::focusWidget())
            || QApplication::focusWidget() == viewer);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(viewer->index(), 1);
        viewer->setLayoutDirection(Qt::RightToLeft);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(viewer->index(), 2);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(run.navigator->pages().size(), 0);
    }

    // Every story's card has one width, however short or long its words; in a narrow window the
    // header keeps the follow label and the date line whole and cuts a long name short.
    void theCardKeepsOneWidthAndAWholeHeader_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 360;
    }

    void theCardKeepsOneWidthAndAWholeHeader()
    {
        QFETCH(int, windowWidth);
        Stories run;
        run.window.resize(windowWidth, 700);
        const Json author{{"user_id", "u-7"}, {"handle", "omar"},
            {"display_name", "Omar Farouk ibn Abd al-Rahman al-Ansari"},
            {"headline", "Volunteer at Baitul Aman"}};
        // The two stories differ in id and body only, so a difference in card width could come
        // only from the length of the words.
        const std::string words[] = {"Hi", "Last call for the soup kitchen rota, five "
            "minutes left to sign up, bring a friend and a ladle"};
        for (int i = 0; i < 2; ++i) {
            run.serve("s" + std::to_string(i),
                {{"story_expires_at", run.at(3600s)}, {"published_at", run.at(-60s)},
                    {"author", author}, {"viewer_follow_state", "accepted"},
                    {"visibility", "community"}, {"body", words[i]}});
        }
        StoryViewer* viewer = run.open(2);
        QList<int> widths;
        for (int i = 0; i < 2; ++i) {
            if (i)
                viewer->move(1);
            QWidget* card = nullptr;
            QTRY_VERIFY((card = run.shown(QStringLiteral("post-card-s%1").arg(i))));
            // A child widget that no layout has sized yet is 100 wide by default, so a larger
            // width shows that the card has been laid out.
            QTRY_VERIFY(card->width() > 100);
            QCoreApplication::processEvents();
            widths << card->width();

            auto* follow = card->findChild<QPushButton*>(QStringLiteral("follow-button"));
            QVERIFY(follow && follow->isVisible());
            QVERIFY2(follow->width() >= follow->sizeHint().width(),
                qPrintable(QStringLiteral("%1 < %2").arg(follow->width()).arg(
                    follow->sizeHint().width())));
            QCOMPARE(follow->text(), follow->text().trimmed());
            auto* meta = card->findChild<QLabel*>(QStringLiteral("post-meta"));
            QVERIFY(meta->height() >= meta->heightForWidth(meta->width()));
            auto* name = card->findChild<ElidedLabel*>(QStringLiteral("post-name-text"));
            QVERIFY(name->height() >= name->sizeHint().height());
            if (windowWidth < 400)
                QVERIFY(name->text() != name->fullText());
        }
        QCOMPARE(widths[0], widths[1]);
        // The card takes the scroll area's width up to a limit of 680, so in the 360 window the
        // scroll area decides.
        QCOMPARE(widths[0], std::min(680, viewer->findChild<QWidget*>("story-scroll")->width()));
    }

    void escapeCloses()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        Json group{{"author", {{"display_name", "Omar"}}}, {"posts", {{{"id", "s0"}}}}};
        auto* viewer
            = new StoryViewer(run.controller, group, [] { return nothing(); }, &run.lifecycle, &run.clock);
        run.navigator->push(viewer);
        // The page has to be on the navigator first, or the final wait for 0 pages could succeed
        // without Escape having done anything.
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_COMPARE(run.navigator->pages().size(), 0);
    }

    void theForegroundReadsTheStoryAgain()
    {
        Stories run;
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        // Holds back the first reply until release, so the application can go to the background
        // while the read is still under way.
        FakeHold late;
        run.fake.once("GET", "/api/v1/social/posts/s0", FakeReply::json(200,
            {{"id", "s0"}, {"story_expires_at", run.at(3600s)}}).closing().heldBy(late));
        StoryViewer* viewer = run.open(1);
        // The read under way when the application leaves the foreground is ignored, once the
        // client is done with its reply.
        run.lifecycle.setState(LifecycleState::hidden);
        QVERIFY(viewer->loading());
        // The request must have reached the service before release, otherwise there would be no
        // reply to let go.
        QTRY_COMPARE(late.waiting(), 1);
        late.release();
        QTRY_COMPARE(run.fake.closedByClient(), 1);
        QCoreApplication::processEvents();
        QVERIFY(viewer->loading());
        QVERIFY(!viewer->post());
        QVERIFY(!viewer->timerActive());

        run.lifecycle.setState(LifecycleState::resumed);
        QTRY_VERIFY(viewer->post());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/posts/s0").size(), 2);
    }

    // The body has room to spare: a story that has ended, or one that failed, says so in its
    // middle, as tall as its lines and as wide as the body, at every text size.
    void theMessageStandsInTheMiddleOfTheBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("scale");
        QTest::newRow("ended") << 404 << 1.0;
        QTest::newRow("failed") << 500 << 1.0;
        QTest::newRow("failed, text size 2") << 500 << 2.0;
    }
    void theMessageStandsInTheMiddleOfTheBody()
    {
        QFETCH(int, status);
        QFETCH(double, scale);
        // Declared before the fixture, so the viewer is built at this text size and the size
        // outlasts it.
        ScopedTextScale sized(scale, true);
        Stories run;
        run.fake.on("GET", "/api/v1/social/posts/s0", FakeReply::json(status, {{"code", "x"}}));
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(viewer->findChild<QWidget*>("story-message"));
        auto* message = viewer->findChild<QWidget*>("story-message");
        auto* body = viewer->findChild<QWidget*>("story-body");
        // The message's height depends on how its lines wrap at the final width, so positions are
        // read only once the two agree.
        QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
        QCOMPARE(message->width(), body->width());
        const int above = message->y();
        // bottom() is y + height - 1, hence the extra 1. In a body 600 high, a message of 200 at y
        // 200 has its bottom at 399, which leaves 600 - 399 - 1 = 200 below.
        const int below = body->height() - message->geometry().bottom() - 1;
        // The space above also has to exceed 50, as a message stretched over the whole body would
        // have equal margins of 0. Two pixels are left for rounding.
        QVERIFY2(above > 50 && std::abs(above - below) <= 2,
            qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

    void otherFailuresOfferARetry()
    {
        Stories run;
        run.fake.once("GET", "/api/v1/social/posts/s0", FakeReply::json(500, {{"code", "boom"}}));
        run.serve("s0", {{"story_expires_at", run.at(3600s)}});
        StoryViewer* viewer = run.open(1);
        QTRY_VERIFY(!viewer->loading());
        QVERIFY(!run.message(viewer).contains(ended));
        const QPointer<QPushButton> retry
            = viewer->findChild<QWidget*>("story-message")->findChild<QPushButton*>();
        QVERIFY(retry);
        // Deleting the button while click() is still running would leave Qt working on a destroyed
        // object, so it is hidden first and deleted later from the event loop.
        retry->click();
        // The message goes once the press is over, not inside its own click.
        QVERIFY(retry && !retry->isVisible());
        QTRY_VERIFY(viewer->post());
        QTRY_VERIFY(!retry);
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included below it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(StoryViewerTest)
#include "story_viewer_test.moc"
