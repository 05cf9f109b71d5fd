// The post card offscreen against the fake service: the header's name, link and follow control,
// the menu for the author and for others, its writes with their confirmation, busy state and
// failure line, nested reposts, tags, mentions and the action row.

#include "screens/post_card.h"

#include "core/feed_copy.h"
#include "core/strings.h"
#include "screens/feed_reaction.h"
#include "screens/public_profile.h"
#include "widgets/failure_text.h"
#include "widgets/post_media.h"

#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/test_pictures.h"
#include "support/themed_application.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

// Drives real PostCard widgets in a signed-in window while a fake service answers their requests.
// A test usually registers its answers, builds a card through the `Card` fixture, starts an
// action, answers the confirmation if there is one, settles the returned task, and then reads the
// recorded requests and the widgets by object name. Tests that need an answer to stay on its way
// hold it back and release it later. Each test makes its own `Card`, so requests and counters
// start afresh; the interface language is shared by the process, and tests that change it put it
// back.
QCoro::Task<void> nothing()
{
    co_return;
}

// The result is dereferenced unchecked, so the literals in this file have to be valid JSON.
Json parse(const QString& text)
{
    return *parseJson(text.toStdString());
}

// The signed-in viewer is user "42", Amina Rahman; the rows about the viewer's own posts depend on
// that id and name.
struct Card : SignedIn
{
    // Unless the caller gave its own `onChanged`, the card gets one that counts in `rereads`,
    // which is how tests see that a write led to a reload. `options` is taken by value, so the
    // caller's copy stays without it. The callback holds `this`, so the fixture has to outlive its
    // cards.
    PostCard* make(const Json& post, PostCard::Options options = PostCard::Options())
    {
        if (!options.onChanged) {
            options.onChanged = [this] {
                ++rereads;
                return nothing();
            };
        }
        return place(new PostCard(controller, sharedPost(post), options));
    }

    // The window at `width` in `language` (its interface texts set by the caller), where a
    // follow of "u1" is refused.
    void refusingFollowsIn(const QString& language, int width)
    {
        window.resize(width, 800);
        controller.chooseLocale(language);
        // The direction is set by hand, since the window here is a bare test window and the card
        // takes its left and right from it.
        window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        fake.on("POST", "/api/v1/social/follows/u1", FakeReply::json(500, {{"code", "x"}}));
    }

    QString text(PostCard* card, const QString& name) const
    {
        auto* label = card->findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    int rereads = 0;
};

// The space in the post id and the slash in the user id are there to show up in paths: they have
// to arrive as p%201 and u%2F1.
const QString other = QStringLiteral(
    R"({"id":"p 1","author":{"user_id":"u/1","display_name":"Omar","handle":"omar"},
        "viewer_follow_state":"accepted","visibility":"global"})");

} // namespace

class PostCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theMenuFollowsTheViewer_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QStringList>("entries");
        // clang-format off
        QTest::newRow("own") << R"({"viewer_is_author":true,"author":{"user_id":"42"}})"
                             << QStringList{"Edit post", "Delete"};
        // Lists are compared whole, so the order counts: the mention entry comes before the
        // author's own entries.
        QTest::newRow("own, mentioned") << R"({"viewer_is_author":true,"viewer_is_mentioned":true})"
                                        << QStringList{"Remove mention", "Edit post", "Delete"};
        QTest::newRow("someone else") << other << QStringList{"Report", "Mute", "Block"};
        QTest::newRow("anonymous with a user id") << R"({"anonymous":true,"author":{"user_id":"u1"}})"
                                                  << QStringList{"Report", "Mute", "Block"};
        // Muting and blocking need a user to aim at. With a null user id only "Report" is left.
        QTest::newRow("a page") << R"({"page":{"display_name":"Masjid"},"author":{"user_id":null}})"
                                << QStringList{"Report"};
        // The flag has to be a JSON true. The text "true" does not make the viewer the author, so
        // the entries for others appear.
        QTest::newRow("flag as text") << R"({"viewer_is_author":"true","author":{"user_id":"u1"}})"
                                      << QStringList{"Report", "Mute", "Block"};
        // clang-format on
    }

    void theMenuFollowsTheViewer()
    {
        QFETCH(QString, post);
        QFETCH(QStringList, entries);
        Card run;
        QCOMPARE(run.make(parse(post))->menuEntries(), entries);
    }

    void deletingAsksFirstAndThenReReads()
    {
        Card run;
        // An id with slashes and dots must stay a single path segment. Unencoded, "a/../b" would
        // lead to another post's address; encoded, it is a%2F..%2Fb.
        PostCard* card = run.make({{"id", "a/../b"}, {"viewer_is_author", true}});
        const QString path = QStringLiteral("/api/v1/social/posts/a%2F..%2Fb");
        run.fake.on("DELETE", path, FakeReply::json(200, Json::object()));

        // The task is started but not yet settled, because it waits for the dialog. Settling first
        // would wait for a task that is itself waiting for the answer.
        auto cancelled = card->menu(QStringLiteral("Delete"));
        run.answerDialog(false);
        QVERIFY(settle(std::move(cancelled)).ok());
        // Cancelling ends the task normally, with nothing sent and nothing reloaded.
        QVERIFY(run.fake.requests().isEmpty());
        QCOMPARE(run.rereads, 0);

        auto confirmed = card->menu(QStringLiteral("Delete"));
        QCOMPARE(run.shown<QLabel>("confirm-dialog-title")->text(), QStringLiteral("Delete"));
        QCOMPARE(run.shown<QLabel>("confirm-dialog-text")->text(), QStringLiteral("Are you sure?"));
        run.answerDialog(true);
        QVERIFY(settle(std::move(confirmed)).ok());
        QCOMPARE(run.fake.requests().size(), 1);
        QCOMPARE(run.fake.requests()[0].method, QStringLiteral("DELETE"));
        QCOMPARE(run.fake.requests()[0].path, path);
        // A DELETE carries an empty JSON object as its body, not an empty body.
        QCOMPARE(run.fake.requests()[0].body, QByteArray("{}"));
        QCOMPARE(run.rereads, 1);
        // The busy state ends with the task, not at some later redraw, so it can be read straight
        // after settling.
        QVERIFY(!card->busy());
        QVERIFY(!card->error());
    }

    void aFailureStaysAtTheFootOfTheCard()
    {
        Card run;
        PostCard* card = run.make({{"id", "p1"}, {"viewer_is_author", true}});
        // Held back until the card has been seen busy.
        FakeHold refusal;
        run.fake.on("DELETE", "/api/v1/social/posts/p1",
            FakeReply::json(403, {{"code", "nope"}}).heldBy(refusal));
        auto deleting = card->menu(QStringLiteral("Delete"));
        run.answerDialog(true);
        // The request starts only after the dialog's answer has gone through the event loop, so
        // the busy state is waited for.
        QTRY_VERIFY(card->busy());
        QVERIFY(!run.shown("post-menu")->isEnabled());
        QVERIFY(!run.shown("post-save")->isEnabled());
        // A second entry while the first runs is ignored.
        QVERIFY(settle(card->menu(QStringLiteral("Edit post"))).ok());
        QVERIFY(run.navigator->overlays().isEmpty());
        // The held answer must be let go before the task is settled, or the task could not finish.
        refusal.release();
        QVERIFY(settle(std::move(deleting)).ok());

        QVERIFY(!card->busy());
        // A refused write reloads nothing: the post on the service has not changed.
        QCOMPARE(run.rereads, 0);
        QWidget* error = run.shown("post-error");
        QVERIFY(error);
        QCOMPARE(error->findChild<QLabel*>("state-message-text")->text(),
            failureText(ApiFailure("nope", 403)));
        // The message has no retry button of its own. The way to try again is the menu, which is
        // enabled again by now.
        QVERIFY(!error->findChild<QWidget*>("state-message-retry"));
        QVERIFY(run.shown("post-menu")->isEnabled());

        // The next action clears it.
        run.fake.on("DELETE", "/api/v1/social/posts/p1", FakeReply::json(200, Json::object()));
        // The answer registered last for a route takes over from the 403, so the same entry now
        // succeeds, and the count goes from 0 to 1 for this action alone.
        auto again = card->menu(QStringLiteral("Delete"));
        run.answerDialog(true);
        QVERIFY(settle(std::move(again)).ok());
        QVERIFY(!run.shown("post-error"));
        QCOMPARE(run.rereads, 1);
    }

    void aRefusedFollowReadsUnderTheHeader_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 1280") << "en" << 1280;
        QTest::newRow("ar, 600") << "ar" << 600;
    }

    // A refused follow's reason and its "Try again" read across the card under the header: the
    // name keeps its place beside the button instead of dropping beside a narrow column.
    void aRefusedFollowReadsUnderTheHeader()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        // The language belongs to the whole process. The guard puts English back even when a
        // failing check returns early, which would otherwise upset the tests that follow.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Card run;
        run.refusingFollowsIn(language, width);
        PostCard::Options options;
        // This card is built without `make`, so it does not get the counting callback and is given
        // one that does nothing.
        options.onChanged = nothing;
        // The card at its own height, as in the feed's list.
        auto* list = run.place(new QWidget);
        auto* column = new QVBoxLayout(list);
        auto* card = new PostCard(run.controller,
            sharedPost(parse(
                R"({"id":"p1","author":{"user_id":"u1","display_name":"Farhan Hossain",
                "handle":"farhan.hossain"},"viewer_follow_state":"none","visibility":"global",
                "published_at":"2026-03-01T10:00:00Z","body":"Salam"})")),
            options, list);
        column->addWidget(card);
        column->addStretch();
        QWidget* name = card->findChild<QWidget*>("post-name");
        auto* follow = card->findChild<QPushButton*>("follow-button");
        QVERIFY(name && follow);
        // Positions mean nothing until the layout has run, so the name has to have a width before
        // the rectangles are taken.
        QTRY_VERIFY(name->isVisible() && name->width() > 0);
        // Rectangles are mapped into the card because the widgets sit in different parents, where
        // their own coordinates could not be compared.
        const QRect nameBefore(name->mapTo(card, QPoint()), name->size());
        const QRect followBefore(follow->mapTo(card, QPoint()), follow->size());

        follow->click();
        QTRY_VERIFY(run.shown("follow-failure"));
        auto* failure = run.shown<QLabel>("follow-failure");
        // The reason is the general text and not the service's unknown code "x".
        QCOMPARE(failure->text(), ft("common.requestFailed"));
        QWidget* content = run.shown("post-content");
        // The line is laid out after it is made, so its full width is waited for. A line still in
        // the narrow column beside the name would never reach the width of the content.
        QTRY_COMPARE(failure->width(), content->width());
        QCOMPARE(QRect(name->mapTo(card, QPoint()), name->size()), nameBefore);
        QCOMPARE(QRect(follow->mapTo(card, QPoint()), follow->size()), followBefore);
        // Under the whole header, and "Try again" under the reason.
        QWidget* meta = run.shown("post-meta");
        QWidget* avatar = run.shown("post-avatar");
        const int top = failure->mapTo(card, QPoint()).y();
        // Mapping the point (0, height) gives the lower edge of a widget. Both the meta line and
        // the avatar are checked, since either may reach further down.
        QVERIFY(top >= meta->mapTo(card, QPoint(0, meta->height())).y());
        QVERIFY(top >= avatar->mapTo(card, QPoint(0, avatar->height())).y());
        QCOMPARE(failure->mapTo(card, QPoint()).x(), content->mapTo(card, QPoint()).x());
        // A wrapping label can be given less height than its text needs and would then be cut off;
        // heightForWidth tells what the text needs at this width.
        QVERIFY(failure->height() >= failure->heightForWidth(failure->width()));
        auto* retry = run.shown<QPushButton>("follow-retry");
        QVERIFY(retry);
        QVERIFY(retry->mapTo(card, QPoint()).y() >= top + failure->height());

        // The retry still runs the follow; done, the line goes and the name stays.
        run.fake.on(
            "POST", "/api/v1/social/follows/u1", FakeReply::json(200, {{"state", "accepted"}}));
        retry->click();
        QTRY_VERIFY(!run.shown("follow-failure"));
        QTRY_COMPARE(follow->text(), ft("people.followingAction"));
        // Only the corner is compared. The button's text has changed, and with it perhaps the
        // width left for the name.
        QTRY_COMPARE(
            QRect(name->mapTo(card, QPoint()), name->size()).topLeft(), nameBefore.topLeft());
    }

    void heldFailuresOutliveARedraw_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // `redraw` chooses the branch in the test; a value that is neither "save panel" nor
        // "re-read" takes the language branch.
        QTest::addColumn<QString>("redraw");
        QTest::newRow("save panel, en, 1280") << "en" << 1280 << "save panel";
        QTest::newRow("save panel, ar, 600") << "ar" << 600 << "save panel";
        QTest::newRow("re-read, bn, 600") << "bn" << 600 << "re-read";
        QTest::newRow("language, en, 1280") << "en" << 1280 << "language";
    }

    // A refused follow and a refused reaction keep their reasons and "Try again" while the card
    // is drawn again: after the Save panel closed, after a re-read of the same post and after a
    // change of language. The follow still reads "Follow", with its reason across the card.
    void heldFailuresOutliveARedraw()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, redraw);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Card run;
        run.refusingFollowsIn(language, width);
        run.fake.on("POST", "/api/v1/social/posts/p1/reactions",
            FakeReply::json(429, {{"code", "rate_limited"}}));
        const QString post = QStringLiteral(
            R"({"id":"p1","author":{"user_id":"u1","display_name":"Farhan Hossain",
            "handle":"farhan.hossain"},"viewer_follow_state":"none","visibility":"global",
            "reaction_choices":["ameen","dua"],"body":"Salam"})");
        PostCard::Options options;
        PostCard* card = run.make(parse(post), options);
        // `make` filled in its own copy, so this sets the callback only for the `setPost` calls
        // below.
        options.onChanged = nothing;

        run.click("follow-button");
        QTRY_VERIFY(run.shown("follow-failure"));
        // The reaction is run through the control's own task and not a click, so its end can be
        // waited for. The 429 is dealt with inside it: the task still ends well and the reason
        // shows as a line.
        QVERIFY(settle(card->findChild<FeedReaction*>()->react("dua")).ok());
        QTRY_VERIFY(run.shown("post-reaction-failure"));

        // Gone once the card is drawn again.
        QPointer<QWidget> drawn = run.shown("post-meta");
        if (redraw == u"save panel") {
            run.click("post-save");
            // The panel has to be open before it is closed, as it is the closing that makes the
            // card draw itself again.
            QTRY_COMPARE(run.navigator->overlays().size(), 1);
            run.navigator->closeAll();
        } else if (redraw == u"re-read") {
            card->setPost(sharedPost(parse(post)), options);
        } else {
            language = QStringLiteral("bn");
            setInterfaceLanguage(language);
            run.controller.chooseLocale(language);
            // The very same post is handed over, so the texts change because of the language
            // alone.
            card->setPost(card->post(), options);
        }
        // The pointer turns null when the old widget is destroyed. Without this wait, the checks
        // below could find the widgets from before the redraw and prove nothing.
        QTRY_VERIFY(!drawn);
        QTRY_VERIFY(run.shown("follow-failure") && run.shown("post-reaction-failure"));
        // `ft` reads the language in force now, so after the change to Bangla the reason has to be
        // written anew, not carried over as finished text.
        QCOMPARE(run.shown<QLabel>("follow-failure")->text(), ft("common.requestFailed"));
        QVERIFY(run.shown("follow-retry"));
        QCOMPARE(run.shown<QPushButton>("follow-button")->text(), ft("people.follow"));
        QCOMPARE(run.shown<QLabel>("post-reaction-failure")->text(),
            failureText(card->findChild<FeedReaction*>()->failure()));
        // Were the failure lost, both sides of the comparison above could be empty and still be
        // equal.
        QVERIFY(!run.shown<QLabel>("post-reaction-failure")->text().isEmpty());
        // The reasons still read across the card, the follow's under the header.
        auto* failure = run.shown<QLabel>("follow-failure");
        QWidget* content = run.shown("post-content");
        QTRY_COMPARE(failure->width(), content->width());
        QWidget* meta = run.shown("post-meta");
        QVERIFY(
            failure->mapTo(card, QPoint()).y() >= meta->mapTo(card, QPoint(0, meta->height())).y());

        // "Try again" still runs the follow.
        run.fake.on(
            "POST", "/api/v1/social/follows/u1", FakeReply::json(200, {{"state", "accepted"}}));
        // The retry button was made by the redraw, so this also shows that the new control still
        // knows which follow to send.
        run.click("follow-retry");
        QTRY_COMPARE(run.shown<QPushButton>("follow-button")->text(), ft("people.followingAction"));
        QVERIFY(!run.shown("follow-failure"));
    }

    void anAnswerAfterARedrawShows_data()
    {
        QTest::addColumn<QString>("redraw");
        QTest::newRow("save panel") << "save panel";
        QTest::newRow("re-read") << "re-read";
    }

    // A follow and a reaction still on their way while the card is drawn again: their answers
    // show on the card as it is now, and the follow's reload runs.
    void anAnswerAfterARedrawShows()
    {
        QFETCH(QString, redraw);
        Card run;
        // Two separate holds keep both answers back, so the redraw surely falls between request
        // and answer.
        FakeHold follow;
        FakeHold reaction;
        run.fake.on("POST", "/api/v1/social/follows/u1",
            FakeReply::json(200, {{"state", "accepted"}}).heldBy(follow));
        run.fake.on("POST", "/api/v1/social/posts/p1/reactions",
            FakeReply::json(200, {{"kind", "dua"}}).heldBy(reaction));
        const Json post = parse(
            R"({"id":"p1","author":{"user_id":"u1","display_name":"Omar"},
            "viewer_follow_state":"none","visibility":"global","reaction_choices":["ameen","dua"]})");
        int followReloads = 0;
        PostCard::Options options;
        // Counts the reloads after a follow; the test expects exactly one, although the card is
        // drawn twice.
        options.onFollowChanged = [&followReloads] {
            ++followReloads;
            return nothing();
        };
        PostCard* card = run.make(post, options);
        run.click("follow-button");
        auto reacting = card->findChild<FeedReaction*>()->react("dua");
        // Both requests must have reached the service before the redraw. Otherwise the test might
        // redraw first and send later, which is a different case.
        QTRY_COMPARE(follow.waiting(), 1);
        QTRY_COMPARE(reaction.waiting(), 1);
        QCOMPARE(run.shown<QPushButton>("follow-button")->text(), ft("common.saving"));

        QPointer<QWidget> drawn = run.shown("post-meta");
        if (redraw == u"save panel") {
            run.click("post-save");
            QTRY_COMPARE(run.navigator->overlays().size(), 1);
            run.navigator->closeAll();
        } else {
            card->setPost(sharedPost(post), options);
        }
        QTRY_VERIFY(!drawn);
        // While the change runs, the control is as busy as it was.
        QTRY_COMPARE(run.shown<QPushButton>("follow-button")->text(), ft("common.saving"));
        // Disabled controls keep a second follow or reaction from being sent while the first is
        // still out, although these widgets are new and were never clicked.
        QVERIFY(!run.shown<QPushButton>("follow-button")->isEnabled());
        QVERIFY(!run.shown<QPushButton>("post-reaction-button")->isEnabled());

        follow.release();
        reaction.release();
        QVERIFY(settle(std::move(reacting)).ok());
        QTRY_COMPARE(run.shown<QPushButton>("follow-button")->text(), ft("people.followingAction"));
        // The reload belongs to the change and not to the widget that started it: it runs once,
        // neither lost with the old control nor repeated by the new one.
        QTRY_COMPARE(followReloads, 1);
        QVERIFY(run.shown<QPushButton>("follow-button")->isEnabled());
        QVERIFY(!run.shown("follow-failure"));
        QTRY_VERIFY(run.shown<QPushButton>("post-reaction-button")->isEnabled());
        // The label is compared with `reactionText`, so the held answer's kind, "dua", has to have
        // reached the control made by the redraw.
        QVERIFY(run.shown<QLabel>("post-reaction-label")->text().contains(reactionText("dua")));
    }

    void theBusyLineAFailureAndOpenRepliesTakeTheirPlaces()
    {
        // Each is made when first needed, the busy line first and the replies last here, and
        // still takes its place in the card: the post, its replies, the failure, the busy line.
        Card run;
        PostCard* card = run.make({{"id", "p1"}, {"viewer_is_author", true}});
        FakeHold hold;
        run.fake.on("DELETE", "/api/v1/social/posts/p1",
            FakeReply::json(403, {{"code", "nope"}}).heldBy(hold));
        auto deleting = card->menu(QStringLiteral("Delete"));
        run.answerDialog(true);
        QTRY_VERIFY(card->busy());
        // The pointer is kept because the line is only hidden later and still has its place in the
        // layout, where `indexOf` can find it.
        QWidget* busy = run.shown("post-busy");
        QVERIFY(busy);
        hold.release();
        QVERIFY(settle(std::move(deleting)).ok());
        QVERIFY(!busy->isVisible());
        QWidget* error = run.shown("post-error");
        QVERIFY(error);
        QTest::mouseClick(card->findChild<QPushButton*>("post-reply"), Qt::LeftButton);
        QWidget* replies = run.shown("post-replies");
        QVERIFY(replies);

        QLayout* column = card->layout();
        // The replies and the failure each sit in a holder widget, and the holder is what the
        // column contains; the busy line is in the column itself. `indexOf` gives -1 for a widget
        // it does not hold.
        const int repliesAt = column->indexOf(replies->parentWidget());
        const int errorAt = column->indexOf(error->parentWidget());
        const int busyAt = column->indexOf(busy);
        // More than 0 rules out both a holder missing from the layout (-1) and replies placed
        // before the post. The next two checks then rule out -1 for the others as well.
        QVERIFY(repliesAt > 0);
        QVERIFY(repliesAt < errorAt);
        QVERIFY(errorAt < busyAt);
        const auto top = [card](QWidget* widget) { return widget->mapTo(card, QPoint()).y(); };
        // Layout indexes show the order of insertion slots; this checks that the pixels follow it,
        // once the column has been laid out.
        QTRY_VERIFY(top(run.shown("post-reply")) < top(replies) && top(replies) < top(error));
    }

    void theMenusWrites_data()
    {
        QTest::addColumn<QString>("entry");
        // `asks` tells whether a confirmation comes first. Removing a mention sends at once;
        // muting and blocking wait for the dialog.
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // clang-format off
        QTest::newRow("remove mention") << "Remove mention" << false << "DELETE" << "/api/v1/social/posts/p%201/mention" << "{}";
        QTest::newRow("mute") << "Mute" << true << "POST" << "/api/v1/moderation/mutes" << R"({"target_type":"user","target_id":"u/1"})";
        QTest::newRow("block") << "Block" << true << "POST" << "/api/v1/moderation/blocks/u%2F1" << "{}";
        // clang-format on
    }

    void theMenusWrites()
    {
        QFETCH(QString, entry);
        QFETCH(bool, asks);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        Card run;
        Json post = parse(other);
        // With the mention added to someone else's post, one menu offers all three entries the
        // table names.
        post["viewer_is_mentioned"] = true;
        PostCard* card = run.make(post);
        run.fake.on(method, path, FakeReply::json(200, Json::object()));
        auto running = card->menu(entry);
        if (asks)
            run.answerDialog(true);
        QVERIFY(settle(std::move(running)).ok());
        QCOMPARE(run.fake.requests().size(), 1);
        QCOMPARE(run.fake.requests()[0].method, method);
        QCOMPARE(run.fake.requests()[0].path, path);
        // The body is compared byte for byte, so the order of its keys counts: the mute sends
        // target_type before target_id.
        QCOMPARE(run.fake.requests()[0].body, body.toUtf8());
        QCOMPARE(run.rereads, 1);
    }

    void aWriteUnderAnotherSessionIsRefused()
    {
        Card run;
        Json post = parse(other);
        post["viewer_is_mentioned"] = true;
        PostCard* card = run.make(post);
        run.fake.on("DELETE", "/api/v1/social/posts/p%201/mention",
            FakeReply::json(200, Json::object()));
        // The card's guard is made at its first write.
        QVERIFY(settle(card->menu(QStringLiteral("Remove mention"))).ok());
        QCOMPARE(run.fake.requests().size(), 1);

        // Another account, 43, signs in while the card made for the first one is still on the
        // page.
        QVERIFY(run.signIn({{"id", 43}}));
        // Requests from the first write and the sign-in are cleared, so an empty list below speaks
        // of the mute alone.
        run.fake.clearRequests();
        auto muting = card->menu(QStringLiteral("Mute"));
        run.answerDialog(true);
        QVERIFY(settle(std::move(muting)).ok());
        // The refusal happens in the client: nothing is sent, so the first reader's choice cannot
        // be carried out under the second account. The 1 below is the count left by the first
        // write.
        QVERIFY(run.fake.requests().isEmpty());
        QCOMPARE(run.rereads, 1);
        // The card shows the same failure line as for a refusal by the service, here with the code
        // session_changed and status 401.
        QCOMPARE(run.shown("post-error")->findChild<QLabel*>("state-message-text")->text(),
            failureText(ApiFailure("session_changed", 401)));
    }

    void theHeader_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("titles");
        // clang-format off
        QTest::newRow("someone followed") << other << "Omar" << true << true << true;
        // The own name is the account's as it is now.
        QTest::newRow("own") << R"({"author":{"user_id":"42","display_name":"Amina","handle":"amina"},"viewer_is_author":true,"viewer_follow_state":"none"})"
                             << "Amina Rahman" << true << false << true;
        // Anonymity wins over everything else the post carries: the page and the author are both
        // given, yet neither name, link, follow control nor titles appear.
        QTest::newRow("anonymous on a page") << R"({"anonymous":true,"page":{"display_name":"Masjid"},"author":{"user_id":"u1","display_name":"Omar","handle":"omar"},"viewer_follow_state":"none"})"
                                             << "Posted anonymously" << false << false << false;
        QTest::newRow("a page") << R"({"page":{"display_name":"Masjid"},"author":{"user_id":"u1","handle":"omar"},"viewer_follow_state":"none"})"
                                << "Masjid" << false << false << false;
        // Only known states make a follow control. "pending" gives none, while the name still
        // links to the person.
        QTest::newRow("unknown follow state") << R"({"author":{"user_id":"u1","display_name":"Omar"},"viewer_follow_state":"pending"})"
                                              << "Omar" << true << false << true;
        // The user id has to be text. A number counts as no id, and with no handle either there is
        // nothing to link to or follow; the name still shows.
        QTest::newRow("numeric user id") << R"({"author":{"user_id":7,"display_name":"Omar"},"viewer_follow_state":"none"})"
                                         << "Omar" << false << false << true;
        // clang-format on
    }

    void aPagesPostWearsThePagesInitials()
    {
        Card run;
        PostCard* card = run.make(
            parse(R"({"id":"p","page":{"display_name":"Baitul Aman"},"visibility":"global"})"));
        QCOMPARE(run.text(card, "post-name-text"), QStringLiteral("Baitul Aman"));
        // The search goes through the avatar's own button, so another avatar within the card could
        // not answer for it.
        QWidget* initials = card->findChild<QWidget*>("post-avatar")->findChild<QWidget*>("avatar");
        QVERIFY(initials);
        // The letters come from the page's name, one for each of its two words; the post has no
        // author to take them from.
        QCOMPARE(initials->property("initials").toString(), QStringLiteral("BA"));
    }

    void theOwnNameFollowsARename()
    {
        Card run;
        PostCard* card = run.make(parse(
            R"({"id":"p","author":{"user_id":"42","display_name":"Amina Rahman"},"viewer_is_author":true})"));
        QCOMPARE(run.text(card, "post-name-text"), QStringLiteral("Amina Rahman"));
        // The account is copied and only the name changed, so the id stays "42", the one the
        // refresh below is asked for.
        Json renamed = *run.controller.account();
        renamed["display_name"] = "Amina Begum";
        run.fake.on("GET", "/api/v1/account/me", FakeReply::json(200, renamed));
        QVERIFY(settle(run.controller.refreshAccount("42")).ok());
        // The card is given no new post. Its stored display_name is still the old one, so the new
        // text can only come from the account.
        QTRY_COMPARE(run.text(card, "post-name-text"), QStringLiteral("Amina Begum"));
        QCOMPARE(card->findChild<QWidget*>("post-avatar")->toolTip(),
            QStringLiteral("Profile: Amina Begum"));
    }

    void theHeader()
    {
        QFETCH(QString, post);
        QFETCH(QString, name);
        QFETCH(bool, link);
        QFETCH(bool, follow);
        QFETCH(bool, titles);
        Card run;
        PostCard* card = run.make(parse(post));
        QCOMPARE(run.text(card, "post-name-text"), name);
        // The follow control's object name starts with "follow:", so it is looked up by pattern;
        // the count also shows there are not two.
        QCOMPARE(card->findChildren<QWidget*>(QRegularExpression("^follow:")).size(), follow ? 1 : 0);
        QCOMPARE(bool(card->findChild<QWidget*>("profile-titles")), titles);
        QCOMPARE(card->findChild<QWidget*>("post-avatar")->toolTip(),
            QStringLiteral("Profile: ") + name);

        // The avatar and the name are two ways to the same page, so both are clicked and have to
        // agree: one page where the author can be reached, none where not.
        for (const char* part : {"post-avatar", "post-name"}) {
            run.click(QString::fromLatin1(part));
            const QList<QWidget*> pages = run.navigator->pages();
            QCOMPARE(pages.size(), link ? 1 : 0);
            if (link) {
                auto* person = qobject_cast<PersonProfilePage*>(pages.first());
                QVERIFY(person);
                // A handle names the person when there is one. Without it the identifier is the
                // user id with a prefix, as in "id:u1" from the row with the unknown follow state.
                QVERIFY(QStringList({"omar", "amina", "id:u1"}).contains(person->identifier()));
            }
            // The pages are closed so that the second click is counted from an empty navigator.
            run.navigator->closeAll();
        }
    }

    void theMetaLineHasTheTimeAndTheAudience()
    {
        Card run;
        PostCard* card = run.make(parse(
            R"({"published_at":"2026-12-14T12:00:00Z","visibility":"private","author":{}})"));
        // Noon UTC is already the 15th in zones twelve or more hours ahead, so the pattern takes
        // either day and any clock time. The separator and the audience are fixed.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^Dec 1[45], 2026 \d\d:\d\d · Only me$)"))
                    .match(run.text(card, "post-meta"))
                    .hasMatch());
        // A date that cannot be read is left out together with its separator, and a post without a
        // visibility reads "Community".
        PostCard* undated = run.make(parse(R"({"published_at":"yesterday"})"));
        QCOMPARE(run.text(undated, "post-meta"), QStringLiteral("Community"));
    }

    void theHeaderTextsTakeTheirSizes_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        // `live` sets the scale after the card is built, so existing labels must follow the
        // change; the other rows build the card at its final scale.
        QTest::addColumn<bool>("live");
        QTest::newRow("en, 1") << QStringLiteral("en") << 1.0 << false;
        QTest::newRow("en, 2") << QStringLiteral("en") << 2.0 << false;
        QTest::newRow("bn, 2") << QStringLiteral("bn") << 2.0 << false;
        QTest::newRow("ar, 1") << QStringLiteral("ar") << 1.0 << false;
        QTest::newRow("en, changed to 2") << QStringLiteral("en") << 2.0 << true;
    }

    // The bold name is body text, as large as the headline under it and heavier; the meta line
    // is small text. All of them grow with the text size, under the window's style sheet.
    void theHeaderTextsTakeTheirSizes()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(bool, live);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        // An optional lets the scale begin at either of two moments and still end with the test.
        // Being declared after the theme, it is undone before the theme goes.
        std::optional<ScopedTextScale> text;
        if (!live)
            text.emplace(scale, true);
        Card run;
        PostCard* card = run.make(parse(
            R"({"id":"p1","author":{"user_id":"u1","display_name":"Yusuf Adam","headline":"Imam",
                "mind_title":"Learning Arabic"},"viewer_follow_state":"none",
                "published_at":"2026-12-14T12:00:00Z","visibility":"global"})"));
        if (live)
            text.emplace(scale, true);
        // QFontInfo reports the font really used, after the style sheet, and not the one asked
        // for. A missing label gives the default font, so the checks fail instead of crashing.
        const auto font = [card](const QString& name) {
            auto* label = card->findChild<QLabel*>(name);
            return label ? QFontInfo(label->font()) : QFontInfo(QFont());
        };
        // Sizes scale before rounding: 14 pixels at scale 2 is 28.
        const auto pixels = [scale](int size) { return int(std::lround(size * scale)); };
        // The style is applied after the widgets are made, so sizes are waited for. The weight is
        // read only after the size has settled.
        QTRY_COMPARE(font("post-name-text").pixelSize(), pixels(14));
        QVERIFY(font("post-name-text").bold());
        QTRY_COMPARE(font("profile-titles-headline").pixelSize(), pixels(14));
        QCOMPARE(font("profile-titles-headline").weight(), int(QFont::Medium));
        QTRY_COMPARE(font("profile-titles-mind_title").pixelSize(), pixels(13));
        QTRY_COMPARE(font("post-meta").pixelSize(), pixels(12));
    }

    void theTitlesUnderTheNameTakeTheirHeight_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wide") << 1280 << false;
        QTest::newRow("narrow") << 300 << true;
    }

    // The name row, the titles and the meta line share the header: the titles must not lose
    // height to them, at any width.
    void theTitlesUnderTheNameTakeTheirHeight()
    {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        Card run;
        run.window.resize(width, 800);
        // The card at its own height, as in a list, not stretched to the page.
        auto* list = run.place(new QWidget);
        auto* column = new QVBoxLayout(list);
        auto* card = new PostCard(run.controller, sharedPost(parse(
            R"({"id":"p1","author":{"user_id":"u1","display_name":"Maryam Idris","handle":"maryam",
                "headline":"Teacher · Leicester","mind_title":"Slowly memorising Surah Al-Mulk"},
                "viewer_follow_state":"none","visibility":"community","body":"Salam"})")),
            PostCard::Options(), list);
        column->addWidget(card);
        column->addStretch();
        auto* titles = card->findChild<QWidget*>("profile-titles");
        QVERIFY(titles);
        // Heights are judged once the layout has given the titles some; before that they would be
        // zero or a default.
        QTRY_VERIFY(titles->isVisible() && titles->height() > 0);
        // Room enough: every line on one line, at the height the titles ask for.
        if (!wraps)
            QCOMPARE(titles->height(), titles->sizeHint().height());
        const QList<QLabel*> lines = titles->findChildren<QLabel*>();
        // The headline and the mind title are the two lines; a third label would upset the count
        // of wrapped lines.
        QCOMPARE(lines.size(), 2);
        int wrapped = 0;
        for (QLabel* line : lines) {
            // The height needed depends on the width the line really got, so it is asked for that
            // width and not taken from the size hint.
            const int needed = line->heightForWidth(line->width());
            QVERIFY2(line->height() >= needed, qPrintable(line->objectName()));
            QVERIFY(titles->rect().contains(line->geometry()));
            // A line counts as wrapped when it needs more than one line of text; the 2 pixels
            // leave room for rounding. The sum makes sure the narrow row really wraps, or it would
            // test nothing.
            wrapped += needed > line->fontMetrics().height() + 2;
        }
        QCOMPARE(wrapped > 0, wraps);
    }

    void repostsNestTwoDeep()
    {
        Card run;
        const Json chain = parse(R"({"id":"a","body":"A","reposted":{"id":"b","body":"B",
            "reposted":{"id":"c","body":"C","reposted":{"id":"d","body":"D"}}}})");
        PostCard* card = run.make(chain);
        // The search goes through all depths, so 2 means b inside a and c inside b. The fourth
        // post, d, is replaced by a notice in c.
        QCOMPARE(card->findChildren<PostCard*>().size(), 2);
        QVERIFY(card->findChild<PostCard*>("post-card-b"));
        QVERIFY(card->findChild<PostCard*>("post-card-c"));
        QVERIFY(!card->findChild<PostCard*>("post-card-d"));
        // The search starts at c's card, so the notice is known to stand at the deepest level and
        // not higher up.
        auto* notice = card->findChild<PostCard*>("post-card-c")->findChild<QWidget*>(
            "post-repost-notice");
        QCOMPARE(notice->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("The original post is not available to you."));
        // Nested cards offer no menu.
        QCOMPARE(card->findChildren<QWidget*>("post-menu").size(), 1);

        const struct
        {
            const char* repost;
            const char* text;
        } notices[] = {
            {R"({"withdrawn":true,"unavailable":true,"id":"x"})",
                "The original post was taken down."},
            {R"({"unavailable":true,"id":"x"})", "The original post is not available to you."},
        };
        for (const auto& item : notices) {
            PostCard* shared = run.make({{"id", "s"}, {"reposted", parse(item.repost)}});
            QVERIFY(shared->findChildren<PostCard*>().isEmpty());
            QCOMPARE(shared->findChild<QWidget*>("post-repost-notice")
                         ->findChild<QLabel*>("state-message-text")
                         ->text(),
                QString::fromUtf8(item.text));
        }
    }

    void theActionRow_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QString>("post");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("reactions");
        // clang-format off
        QTest::newRow("public") << true << R"({"visibility":"global","reaction_summary":{"total":1}})" << true << "1 reaction";
        // A private post cannot be shared. Without a summary the count comes from
        // `reaction_count`; a post with no visibility at all, as in the next row, can be shared.
        QTest::newRow("private") << true << R"({"visibility":"private","reaction_count":12})" << false << "12 reactions";
        // A total of 0 is an answer and not a gap, so the 5 is not used in its place, and no count
        // is shown for zero.
        QTest::newRow("total zero wins") << true << R"({"reaction_summary":{"total":0},"reaction_count":5})" << true << "";
        QTest::newRow("not interactive") << false << R"({"reaction_count":5})" << false << "";
        // clang-format on
    }

    void theActionRow()
    {
        QFETCH(bool, interactive);
        QFETCH(QString, post);
        QFETCH(bool, share);
        QFETCH(QString, reactions);
        Card run;
        PostCard::Options options;
        options.interactive = interactive;
        PostCard* card = run.make(parse(post), options);
        QCOMPARE(bool(card->findChild<QWidget*>("post-share")), share);
        QCOMPARE(bool(card->findChild<QWidget*>("post-reply")), interactive);
        QCOMPARE(bool(card->findChild<QWidget*>("post-menu")), interactive);
        // Saving stays on a card that is not interactive, while the menu, reply and share controls
        // go.
        QVERIFY(card->findChild<QWidget*>("post-save"));
        auto* count = card->findChild<QPushButton*>("post-reactions");
        // No count button at all reads as an empty text, so the rows can use "" for "not shown".
        QCOMPARE(count ? count->text() : QString(), reactions);
    }

    void repliesOpenWithTheLimitOfTheirPost()
    {
        Card run;
        // An object under worship_card makes this a worship post with the short reply limit of
        // 280; the null in the next post counts as no such card and gives 4000.
        PostCard* worship = run.make(parse(R"({"id":"w","worship_card":{"milestone_key":"x"}})"));
        PostCard* plain = run.make(parse(R"({"id":"p","worship_card":null})"));
        // Replies are built at the first click, so a card that was never opened holds none.
        QVERIFY(!worship->findChild<QWidget*>("post-replies"));
        QTest::mouseClick(worship->findChild<QPushButton*>("post-reply"), Qt::LeftButton);
        QTest::mouseClick(plain->findChild<QPushButton*>("post-reply"), Qt::LeftButton);
        QCOMPARE(worship->findChild<QWidget*>("post-replies")->property("limit").toInt(), 280);
        QCOMPARE(plain->findChild<QWidget*>("post-replies")->property("limit").toInt(), 4000);
        QVERIFY(worship->repliesShown());

        // A new map of the same post keeps them open; the button closes them.
        worship->setPost(sharedPost(parse(R"({"id":"w","body":"edited"})")), PostCard::Options());
        // The new map has no worship_card, yet the open replies stay: what the reader opened is
        // tied to the post's id, not to its content.
        QVERIFY(worship->findChild<QWidget*>("post-replies"));
        QTest::mouseClick(worship->findChild<QPushButton*>("post-reply"), Qt::LeftButton);
        QVERIFY(!worship->findChild<QWidget*>("post-replies"));
    }

    void aReReadKeepsWhatTheReaderHolds()
    {
        Card run;
        run.fake.on("GET", "/api/v1/media/a.jpg",
            FakeReply::raw(200, encoded(solid(640, 360), "JPEG"), {{"content-type", "image/jpeg"}}));
        // Two pictures are needed, so that the reader's place, index 1, differs from the 0 a
        // rebuilt view would start with.
        const QString media = QStringLiteral(R"("media":[
            {"id":1,"available":true,"media_kind":"image","url":"/api/v1/media/a.jpg"},
            {"id":2,"available":true,"media_kind":"image","url":"/api/v1/media/a.jpg"}])");
        PostCard::Options options;
        // Low data holds pictures back behind a reveal button, which gives the test something the
        // reader has changed and a redraw could lose.
        options.lowData = true;
        PostCard* card = run.make(parse(QStringLiteral(R"({"id":"m",)") + media + u'}'), options);
        auto* view = card->findChild<FeedMedia*>("post-media");
        QVERIFY(view);
        // The reader goes to the second picture, reveals it and opens the replies.
        QTest::mouseClick(view->findChild<QToolButton*>("media-next"), Qt::LeftButton);
        QTest::mouseClick(view->findChild<QPushButton*>("media-reveal"), Qt::LeftButton);
        // Revealing starts a download, so the button's going is waited for.
        QTRY_VERIFY(!view->findChild<QPushButton*>("media-reveal"));
        QTest::mouseClick(card->findChild<QPushButton*>("post-reply"), Qt::LeftButton);
        // The guarded pointer would turn null if the replies were destroyed, so the later
        // comparisons show that the same widget was kept and not a new one made.
        QPointer<QWidget> replies = card->findChild<QWidget*>("post-replies");
        QVERIFY(replies && card->findChild<QWidget*>("replies-composer")->isVisibleTo(card));

        // A reaction re-reads the post: another map, the same media.
        card->setPost(sharedPost(parse(QStringLiteral(R"({"id":"m","reaction_count":1,)") + media
                          + u'}')),
            options);
        // The same object is expected and not just an equal one: a new view would forget the index
        // and the revealed picture and would load it again.
        QCOMPARE(card->findChild<FeedMedia*>("post-media"), view);
        QCOMPARE(view->index(), 1);
        QVERIFY(!view->findChild<QPushButton*>("media-reveal"));
        QCOMPARE(card->findChild<QWidget*>("post-replies"), replies.data());

        // Comments turned off: the same replies, without the composer.
        options.canReply = false;
        card->setPost(sharedPost(parse(QStringLiteral(R"({"id":"m","reaction_count":1,)") + media
                          + u'}')),
            options);
        // The composer is hidden inside the kept replies, not removed with a rebuild, so the
        // reader does not lose the open list when commenting is turned off.
        QCOMPARE(card->findChild<QWidget*>("post-replies"), replies.data());
        QVERIFY(!card->findChild<QWidget*>("replies-composer")->isVisibleTo(card));
    }

    void tagsAndMentions()
    {
        Card run;
        QStringList chosen;
        PostCard::Options options;
        options.onTag = [&chosen](const QString& tag) { chosen.append(tag); };
        const Json post = parse(R"({"tags":["fajr",3,"قرآن"],"mentions":[
            {"display_name":"Maryam","handle":"maryam"},{"display_name":"Nobody"}]})");
        PostCard* card = run.make(post, options);
        // The number 3 among the tags is skipped, as only text makes a chip; the other two remain.
        QCOMPARE(card->findChildren<QPushButton*>(QRegularExpression("^post-tag-")).size(), 2);
        QTest::mouseClick(card->findChild<QPushButton*>("post-tag-fajr"), Qt::LeftButton);
        QCOMPARE(chosen, QStringList{"fajr"});

        // Without a taker the chips only show; a design without "tags" hides them.
        PostCard::Options still;
        still.interactive = false;
        // No `onTag` is given either, so the chip has nobody to report to and is disabled, though
        // still shown.
        PostCard* quiet = run.make(post, still);
        QVERIFY(!quiet->findChild<QPushButton*>("post-tag-fajr")->isEnabled());
        Json designed = post;
        // An empty template is enough: being a design that does not name "tags", it hides them
        // even though a taker is given.
        designed["display_template"] = Json::object();
        QVERIFY(!run.make(designed, options)->findChild<QWidget*>("post-tags"));

        // Mentions lead to their people even on a card that is not interactive.
        QVERIFY(!quiet->findChild<QPushButton*>("post-mention-1")->isEnabled());
        QTest::mouseClick(quiet->findChild<QPushButton*>("post-mention-0"), Qt::LeftButton);
        QCOMPARE(run.navigator->pages().size(), 1);
        // The page is opened by the handle. The second mention has a name but no handle, so its
        // chip has nowhere to lead and is disabled.
        QCOMPARE(qobject_cast<PersonProfilePage*>(run.navigator->pages()[0])->identifier(),
            QStringLiteral("maryam"));
    }

    void noticesOfTheStoryAndTheEdit()
    {
        Card run;
        PostCard* card = run.make(parse(R"({"story_ended":true,"edited_at":"2026-01-01"})"));
        QCOMPARE(run.text(card, "post-story-ended"),
            QStringLiteral(
                "This story has ended, so only you can see it now. It has not been deleted."));
        QCOMPARE(run.text(card, "post-edited"), QStringLiteral("edited"));
        // Text in place of a true flag and a null date both count as absent, so neither notice is
        // made.
        PostCard* plain = run.make(parse(R"({"story_ended":"yes","edited_at":null})"));
        QVERIFY(!plain->findChild<QLabel*>("post-story-ended"));
        QVERIFY(!plain->findChild<QLabel*>("post-edited"));
    }
};

QTEST_MAIN(PostCardTest)
#include "post_card_test.moc"
