// The actions under a post against the fake service: reacting and the list of who reacted,
// voting in a poll, the reply thread, sharing a post and reporting it.

#include "screens/feed_actions.h"
#include "screens/feed_replies.h"
#include "screens/feed_report.h"
#include "screens/post_card.h"

#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/web_origin.h"
#include "widgets/common.h"
#include "widgets/failure_text.h"
#include "widgets/feed_bits.h"
#include "widgets/qr_code.h"
#include "widgets/salah_workspace.h"
#include "widgets/text_limit.h"

#include "support/fake_share_port.h"
#include "support/fake_uri_opener.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QRadioButton>
#include <QTextCursor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {

// The fake service files requests by method and path, and keeps the query apart in the recorded
// request. So tests append an endpoint to this path to program or find a call, and compare the
// query by itself: a reaction to p1 is found under "/reactions" and its query reads "kind=love".
const QString post1 = QStringLiteral("/api/v1/social/posts/p1");

// The text of the shown button of that name; empty while none is shown, as between a counted vote
// and the poll's rows made again with the new counts.
QString buttonText(const SignedIn& run, const QString& name)
{
    // Looked up afresh on every call, so a caller that polls with QTRY_VERIFY meets the new row
    // once it is made, and never holds a pointer to one already deleted.
    auto* button = run.shown<QAbstractButton>(name);
    return button ? button->text() : QString();
}

// Makes rows with consecutive ids beginning at "c" plus from, so a test can tell exactly which ids
// a page holds: commentRows(50) gives c0 to c49, just as many as the reply thread asks for in one
// read.
Json commentRows(int count, int from = 0)
{
    // Begun as an array, so that a count of 0 still yields an empty list and not a null value.
    Json rows = Json::array();
    for (int index = from; index < from + count; ++index)
        rows.push_back({{"id", "c" + std::to_string(index)}, {"body", "text"}});
    return rows;
}

} // namespace

// Drives the widgets under a post through their public calls and their named buttons, then checks
// three things: the requests the fake service recorded, the state the widget reports, and what is
// on the screen. Qt Test runs each private slot as a test of its own, once per row where a slot of
// the same name ending in _data supplies rows. Tests that need the service build their own
// SignedIn, program its replies before the action that asks for them, and wait with settle for a
// task or with QTRY macros for a click. The interface language is shared by the whole process, so
// a test that changes it also puts English back.
class FeedInteractionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Takes one control through four states: nothing chosen, an answer that does not match the
    // request, a confirmed choice, and the choice taken back. The order matters, since the step
    // that takes back relies on "love" having been set by the step before.
    void reactionDefaultsAndSetsAndTakesBack()
    {
        SignedIn run;
        // Two of the four choices drop out: 7 is not a string and "wow" is not a kind the control
        // knows. What is left keeps the order of the post, so "dua" stands first and becomes the
        // label while nothing is chosen.
        PostMap post = sharedPost({{"id", "p1"}, {"reaction_choices", {"dua", 7, "love", "wow"}}});
        // Counts how often the control asks its owner to read the post again. That should follow a
        // confirmed change and not a failed one, so the count is compared after both.
        int reread = 0;
        auto* reaction = run.place(new FeedReaction(run.controller, post, [&]() -> QCoro::Task<void> {
            ++reread;
            co_return;
        }));
        QCOMPARE(reaction->offered(), (std::vector<std::string>{"dua", "love"}));
        QCOMPARE(run.shown<QLabel>("post-reaction-label")->text(),
            QString::fromUtf16(u"\U0001F932  Dua"));
        // Drawn from the colour emoji face, whatever face the label was styled with.
        QVERIFY(run.shown<QLabel>("post-reaction-label")
                    ->font()
                    .families()
                    .contains(QStringLiteral("Noto Color Emoji")));
        QVERIFY(!run.shown("post-reaction-button")->property("reacted").toBool());

        // The answer names "dua" although "love" was asked for. The control must not take that as
        // success: the post's my_reaction stays null, the failure equals an invalid_response, and
        // the owner is not asked to read again. The task still settles without an error, because
        // the control keeps the failure itself instead of throwing it.
        run.fake.once("POST", post1 + "/reactions", FakeReply::json(200, {{"kind", "dua"}}));
        QVERIFY(settle(reaction->react("love")).ok());
        const FakeRequest sent = run.fake.requests("POST", post1 + "/reactions").value(0);
        QCOMPARE(sent.query, QStringLiteral("kind=love"));
        QCOMPARE(sent.body, QByteArray("{}"));
        QVERIFY(valueAt(*post, "my_reaction").is_null());
        QCOMPARE(failureText(reaction->failure()), failureText(std::make_exception_ptr(ApiFailure("invalid_response", 502))));
        QCOMPARE(reread, 0);

        // The same request, now confirmed with the kind that was asked for. The control writes the
        // kind into the map it shares with the test, clears the earlier failure and runs the
        // callback once.
        run.fake.on("POST", post1 + "/reactions", FakeReply::json(200, {{"kind", "love"}}));
        QVERIFY(settle(reaction->react("love")).ok());
        QVERIFY(valueAt(*post, "my_reaction") == Json("love"));
        QVERIFY(!reaction->failure());
        QCOMPARE(reread, 1);
        QVERIFY(run.shown("post-reaction-button")->property("reacted").toBool());

        // Reacting with the kind that is already set takes it back. That goes out as a DELETE with
        // no query, as there is no kind to name, and the label falls back to the first offered
        // kind, "dua", and not to the "love" just removed.
        run.fake.on("DELETE", post1 + "/reactions", FakeReply::json(200, Json::object()));
        QVERIFY(settle(reaction->react("love")).ok());
        const FakeRequest removed = run.fake.requests("DELETE", post1 + "/reactions").value(0);
        QVERIFY(removed.query.isEmpty());
        QCOMPARE(removed.body, QByteArray("{}"));
        QVERIFY(valueAt(*post, "my_reaction").is_null());
        QCOMPARE(run.shown<QLabel>("post-reaction-label")->text(),
            QString::fromUtf16(u"\U0001F932  Dua"));
    }

    // In a row that leaves it only the room it asks for, the button still shows its whole label,
    // also after the label grew with a new choice.
    void reactionLabelIsNeverCut()
    {
        SignedIn run;
        PostMap post = sharedPost({{"id", "p1"}, {"reaction_choices", {"ameen", "helpful"}}});
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        auto* reaction = new FeedReaction(
            run.controller, post, []() -> QCoro::Task<void> { co_return; }, row);
        line->addWidget(reaction);
        // The stretch takes all the spare width of the row, which leaves the control no more than
        // its own size hint. A hint that is too small would therefore show here as a cut label.
        line->addStretch(1);
        run.place(row);
        run.fake.on("POST", post1 + "/reactions", FakeReply::json(200, {{"kind", "helpful"}}));
        // The first pass looks at the default label, "Ameen", and then reacts with "helpful"; the
        // second pass looks at the much longer label that results. A size hint kept from the short
        // label would fail on the second pass.
        for (int step = 0; step < 2; ++step) {
            auto* label = run.shown<QLabel>("post-reaction-label");
            // Widths mean nothing until the layout has run, so both checks wait for it.
            QTRY_VERIFY(label->width() > 0);
            QTRY_COMPARE(label->width(), label->sizeHint().width());
            QVERIFY(label->text().endsWith(step ? QStringLiteral("Good Content · Beneficial")
                                                : QStringLiteral("Ameen")));
            // The button must leave at least 24 pixels beyond the words, so a label that fits
            // exactly with nothing around it is not enough.
            QVERIFY(run.shown("post-reaction-button")->width() >= label->sizeHint().width() + 24);
            if (step == 0)
                QVERIFY(settle(reaction->react("helpful")).ok());
        }
    }

    // Crosses three languages with two window widths into six rows. Bengali and Arabic bring other
    // scripts, Arabic also the right-to-left direction, and 600 pixels is the narrow case where
    // the sentence has the least room.
    void aFailedReactionReadsWholeUnderTheActions_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"en", "bn", "ar"}) {
            QTest::addRow("%s wide", language) << QString::fromLatin1(language) << 1280;
            QTest::addRow("%s narrow", language) << QString::fromLatin1(language) << 600;
        }
    }

    // The reason a reaction failed takes the width of the card's whole row of actions, under
    // the button, instead of the button's own width.
    void aFailedReactionReadsWholeUnderTheActions()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard still runs
        // then, so the tests that follow get English back whatever happens here.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        SignedIn run(Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}},
            QSize(width, 800));
        // The direction is set on the window by hand, apart from the language, and before the card
        // is placed, so the card inherits it from the start.
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        PostCard::Options options;
        auto* card = run.place(new PostCard(run.controller,
            sharedPost({{"id", "p1"}, {"body", "Words"}, {"visibility", "global"},
                {"reaction_choices", {"ameen", "dua"}}}),
            options));
        // A 422 is a definite refusal, so the card has a reason to show. The text is compared with
        // failureText of the control's own failure, which keeps the test independent of the
        // wording in each language.
        run.fake.on("POST", post1 + "/reactions",
            FakeReply::json(422, {{"code", "invalid_reaction_kind"}}));
        QVERIFY(settle(card->findChild<FeedReaction*>()->react("dua")).ok());
        auto* failure = run.shown<QLabel>("post-reaction-failure");
        QVERIFY(failure);
        QCOMPARE(failure->text(), failureText(card->findChild<FeedReaction*>()->failure()));
        QVERIFY(!failure->text().isEmpty());
        auto* button = run.shown("post-reaction-button");
        auto* share = run.shown("post-share");
        QVERIFY(button && share);
        // A wrapped label is cut when it is lower than its text needs at its present width. The
        // wait is for the layout, which learns the final width before it can give the height.
        QTRY_VERIFY(failure->height() >= failure->heightForWidth(failure->width()));
        // It starts with the row and reaches the far end of the share button.
        const QRect line(failure->mapTo(card, QPoint(0, 0)), failure->size());
        // All three rectangles are mapped into the card's coordinates, since the widgets may have
        // different parents and their own positions could not be compared.
        const QRect from(button->mapTo(card, QPoint(0, 0)), button->size());
        const QRect to(share->mapTo(card, QPoint(0, 0)), share->size());
        QVERIFY(line.top() > from.bottom());
        // Taking the smaller left edge and the larger right edge of the two buttons makes the
        // check hold in both directions: in Arabic the reaction button stands on the right and the
        // share button on the left.
        QVERIFY(line.left() <= std::min(from.left(), to.left()));
        QVERIFY(line.right() >= std::max(from.right(), to.right()));
        // At that width the sentence takes a line or two, not a word or two to a line.
        QVERIFY(failure->heightForWidth(failure->width()) <= 2 * failure->fontMetrics().lineSpacing());
    }

    // Covers two posts that give the control less than it would like: one with no choices at all,
    // and one where the reader's own reaction is not a kind the control can draw.
    void reactionOutsideTheTableAndNoChoices()
    {
        SignedIn run;
        auto* none = run.place(new FeedReaction(run.controller, sharedPost({{"id", "p1"}}), {}));
        QVERIFY(!none->findChild<QWidget*>("post-reaction-button")->isVisible());
        // Hiding the button is not enough. The control itself must shrink to nothing, or the row
        // of actions would keep a gap for it.
        QCOMPARE(none->size(), QSize(0, 0));
        // The reader's "wow" is neither offered here nor known to the control, so the label is
        // drawn as if nothing had been chosen and shows the first offered kind, "ameen".
        auto* odd = new FeedReaction(run.controller,
            sharedPost({{"id", "p2"}, {"reaction_choices", {"ameen", "love"}}, {"my_reaction", "wow"}}),
            {});
        run.place(odd);
        QCOMPARE(odd->findChild<QLabel*>("post-reaction-label")->text(),
            QString::fromUtf16(u"\U0001F932  Ameen"));
    }

    // A post read first without a kind the control knows draws nothing; read again with some,
    // it shows the control, which kept the failure and the change that runs meanwhile.
    void aReReadWithKindsShowsTheControlAgain()
    {
        SignedIn run;
        // Two readings of the same post, one without kinds and one with them. Handing them to
        // setPost in turn is what hides and shows the control below.
        const Json bare{{"id", "p1"}};
        const Json offering{{"id", "p1"}, {"reaction_choices", {"ameen", "dua"}}};
        // The callback is left empty here and in every setPost of this test. A confirmed reaction
        // further down still settles, so the control has to manage without one.
        auto* reaction = run.place(new FeedReaction(run.controller, sharedPost(bare), {}));
        // Searches the control itself instead of asking run.shown, because the button has to be
        // found while it is hidden too.
        const auto button = [reaction] {
            return reaction->findChild<QPushButton*>("post-reaction-button");
        };
        QCOMPARE(reaction->size(), QSize(0, 0));

        // The refusal arrives while the control takes up no room. The failure must be kept and not
        // dropped, since its text is expected on the screen as soon as a reading with kinds
        // arrives.
        run.fake.once("POST", post1 + "/reactions",
            FakeReply::json(422, {{"code", "invalid_reaction_kind"}}));
        QVERIFY(settle(reaction->react("dua")).ok());
        QVERIFY(reaction->failure());
        reaction->setPost(sharedPost(offering), {});
        QVERIFY(button()->isVisible());
        QVERIFY(button()->isEnabled());
        QCOMPARE(reaction->findChild<QLabel*>("post-reaction-label")->text(),
            QString::fromUtf16(u"\U0001F932  Ameen"));
        QTRY_VERIFY(reaction->width() >= button()->sizeHint().width());
        // At least 48 pixels high again, the height of a touch target. Having once been sized to
        // nothing must not leave the control squeezed.
        QVERIFY(reaction->height() >= 48);
        auto* failure = run.shown<QLabel>("post-reaction-failure");
        QVERIFY(failure);
        QCOMPARE(failure->text(), failureText(reaction->failure()));

        // Read without kinds again while a change runs, then with them: still busy.
        reaction->setPost(sharedPost(bare), {});
        QVERIFY(!button()->isVisible());
        // Holds the answer back until release is called, which gives the test a stretch of time in
        // which the change is surely still running.
        FakeHold answer;
        run.fake.on("POST", post1 + "/reactions",
            FakeReply::json(200, {{"kind", "dua"}}).heldBy(answer));
        auto reacting = reaction->react("dua");
        // The change counts as under way once the service has the request in hand. Looking at busy
        // or replacing the post before that would test an earlier moment.
        QTRY_COMPARE(answer.waiting(), 1);
        // Kept in a variable because the answer must land in this map. The change began while the
        // control held an older one, and the confirmed "dua" has to be written to the post set
        // last, or the card would go on showing the old state.
        PostMap reread = sharedPost(offering);
        reaction->setPost(reread, {});
        QVERIFY(reaction->busy());
        QVERIFY(button()->isVisible());
        QVERIFY(!button()->isEnabled());
        answer.release();
        QVERIFY(settle(std::move(reacting)).ok());
        QVERIFY(!reaction->busy());
        QVERIFY(!reaction->failure());
        QVERIFY(button()->isEnabled());
        QVERIFY(valueAt(*reread, "my_reaction") == Json("dua"));
        QVERIFY(button()->property("reacted").toBool());
    }

    // The window is 400 pixels high and the three items take 3 x 48 = 144. Under a button at 10
    // they fit easily; under one at 340 at most 60 pixels remain even before the button's own
    // height is taken off, so there the menu has to open upwards.
    void theReactionMenuOpensOverTheButtonLowInTheWindow_data()
    {
        QTest::addColumn<int>("buttonTop");
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("near the top") << 10 << false << false;
        QTest::newRow("near the bottom") << 340 << true << false;
        QTest::newRow("right to left") << 10 << false << true;
    }

    // Places the control at a fixed spot in a plain window of its own, without a layout, so that
    // its distance to the window's lower edge is known. The menu's geometry is then compared with
    // the button in screen coordinates.
    void theReactionMenuOpensOverTheButtonLowInTheWindow()
    {
        QFETCH(int, buttonTop);
        QFETCH(bool, over);
        QFETCH(bool, rightToLeft);
        SignedIn run;
        // The window is far smaller than the screen, so the menu would fit on the screen below.
        QWidget window;
        window.resize(400, 400);
        window.move(300, 100);
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // "wow" is not a kind the control knows, so four choices make three menu items.
        auto* reaction = new FeedReaction(run.controller,
            sharedPost({{"id", "p1"}, {"reaction_choices", {"ameen", "dua", "love", "wow"}}}), {},
            &window);
        reaction->move(150, buttonTop);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = reaction->findChild<QPushButton*>("post-reaction-button");
        button->click();
        QMenu* menu = nullptr;
        // The menu is looked up again on each try, because it need not exist yet when the click
        // returns. The pointer is assigned inside the condition, so it is set for the lines after
        // the wait.
        QTRY_VERIFY((menu = reaction->findChild<QMenu*>("post-reaction-menu")) && menu->isVisible());
        const QRect shown = menu->geometry();
        // One item per offered kind, each 48 pixels high.
        QCOMPARE(menu->actions().size(), qsizetype(3));
        for (QAction* item : menu->actions())
            QCOMPARE(menu->actionGeometry(item).height(), 48);
        const QPoint buttonTopLeft = button->mapToGlobal(QPoint(0, 0));
        if (over) {
            // QRect::bottom() is the last row of pixels inside the rectangle, one less than top
            // plus height. Hence the 1 added here, and the 1 taken off for the right edge further
            // down; without them a menu that touches the button would seem to be one pixel off.
            QCOMPARE(shown.bottom() + 1, buttonTopLeft.y());
        } else {
            QCOMPARE(shown.top(), buttonTopLeft.y() + button->height());
        }
        // Its start edge on the button's.
        if (rightToLeft)
            QCOMPARE(shown.right(), buttonTopLeft.x() + button->width() - 1);
        else
            QCOMPARE(shown.left(), buttonTopLeft.x());
        menu->close();
    }

    // Checks that the numbers on the chips come from the service's own totals, that a full list is
    // marked as limited, and that picking a chip asks the service for that kind.
    void reactionPeopleFilterAndLimit()
    {
        SignedIn run;
        Json people = Json::array();
        // Exactly as many people as the panel asks for with limit=100, which is what brings up the
        // note that the list is limited. The total of 12 differs from these 100 rows, so "All 12"
        // on the chip can come from nowhere but the total field.
        for (int index = 0; index < 100; ++index)
            people.push_back({{"display_name", "P"}, {"kind", "ameen"}});
        run.fake.on("GET", post1 + "/reactions",
            FakeReply::json(200, {{"total", 12}, {"breakdown", {{{"kind", "ameen"}, {"count", 3}}}},
                                     {"people", people}}));
        auto* panel = run.place(new ReactionPeople(run.controller, "p1"));
        QTRY_VERIFY(!panel->loading() && run.shown("reaction-chip-ameen"));
        QCOMPARE(run.shown<QPushButton>("reaction-chip-all")->text(), QStringLiteral("All 12"));
        QCOMPARE(run.shown<QPushButton>("reaction-chip-ameen")->text(),
            QString::fromUtf16(u"\U0001F932 Ameen · 3"));
        QVERIFY(run.shown("reaction-people-limited"));
        QCOMPARE(run.fake.requests("GET", post1 + "/reactions")[0].query, QStringLiteral("limit=100"));
        run.click("reaction-chip-ameen");
        // Waits for the second read itself: the panel may not be loading yet when the click returns.
        QTRY_COMPARE(run.fake.requests("GET", post1 + "/reactions").size(), 2);
        QTRY_VERIFY(!panel->loading());
        // The filter is part of a new request, not a sieve over the rows already read: with a
        // limited list, people of that kind could lie beyond the first 100.
        QCOMPARE(run.fake.requests("GET", post1 + "/reactions")[1].query,
            QStringLiteral("limit=100&kind=ameen"));
    }

    // The number 11 is written with the digits of each language. The separator is part of the row
    // as well, because it differs for Arabic.
    void reactionChipCountsInTheInterfaceDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("separator");
        QTest::newRow("English") << "en" << "11" << " · ";
        QTest::newRow("Bengali") << "bn" << QString::fromUtf8("১১") << " · ";
        // Beside Arabic-Indic digits a dot would read as zero.
        QTest::newRow("Arabic") << "ar" << QString::fromUtf8("١١") << " – ";
    }

    // Gives the panel one count as a number and one as the text "7+", because they take different
    // ways: the number is written in the interface's digits, while the text must not be altered.
    void reactionChipCountsInTheInterfaceDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, count);
        QFETCH(QString, separator);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        SignedIn run;
        run.fake.on("GET", post1 + "/reactions",
            FakeReply::json(200, {{"total", 24}, {"breakdown", {{{"kind", "mashallah"}, {"count", 11}},
                                                      {{"kind", "ameen"}, {"count", "7+"}}}},
                                     {"people", Json::array()}}));
        auto* panel = run.place(new ReactionPeople(run.controller, "p1"));
        QTRY_VERIFY(!panel->loading() && run.shown("reaction-chip-mashallah"));
        const QString chip = run.shown<QPushButton>("reaction-chip-mashallah")->text();
        QVERIFY2(chip.endsWith(separator + count), qPrintable(chip));
        // A count the service sends as text is shown as it came.
        QString asGiven = run.shown<QPushButton>("reaction-chip-ameen")->text();
        // U+2068 and U+2069 are the invisible Unicode marks that isolate a piece of text from the
        // direction of the text around it. They are taken out before the comparison, since a
        // closing mark after "7+" would make endsWith fail although the chip reads correctly.
        asGiven.remove(QChar(0x2068)).remove(QChar(0x2069));
        QVERIFY2(asGiven.endsWith(separator + QStringLiteral("7+")), qPrintable(asGiven));
    }

    // With one answer allowed a tap replaces the last one, so 1 then 3 sends [3]. With several
    // allowed a tap toggles: 3 and 1 go in, the second 3 goes out, 2 goes in, and [1,2] is sent.
    // The options go out in ascending order, not in the order of the taps.
    void pollSelection_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("single") << false << QList<int>{1, 3} << QByteArray(R"({"options":[3]})");
        QTest::newRow("multiple") << true << QList<int>{3, 1, 3, 2}
                                  << QByteArray(R"({"options":[1,2]})");
    }

    // Taps through choose, votes through the real button, and compares the exact body that was
    // sent. The poll also holds two malformed options, which must neither get a row nor disturb
    // the good ones.
    void pollSelection()
    {
        QFETCH(bool, multiple);
        QFETCH(QList<int>, taps);
        QFETCH(QByteArray, body);
        SignedIn run;
        // The last two options have an index that is not a whole JSON number: 2.0 is a floating
        // value and "4" is text. Both are to be skipped, so no row 4 appears and "X" does not take
        // the place of "B". Option 3 has no votes field and is still a valid choice.
        const Json poll = {{"id", "q1"}, {"question", "Which?"}, {"allow_multiple", multiple},
            {"options", {{{"index", 1}, {"label", "A"}, {"votes", 1}},
                            {{"index", 2}, {"label", "B"}, {"votes", 3}},
                            {{"index", 3}, {"label", "C"}}, {{"index", 2.0}, {"label", "X"}},
                            {{"index", "4"}, {"label", "Y"}}}}};
        auto* view = run.place(new FeedPoll(run.controller, "p1", poll, true));
        QVERIFY(run.shown("poll-option-1") && !run.shown("poll-option-4"));
        for (int tap : taps)
            view->choose(tap);
        // The service answers a vote with the poll itself. Its id has to match the poll on the
        // screen for the vote to count, so sending the same poll back is the plain case of
        // success.
        Json reply = poll;
        run.fake.on("POST", post1 + "/poll/votes", FakeReply::json(200, reply));
        run.click("poll-vote");
        QTRY_VERIFY(view->voted());
        QCOMPARE(run.fake.requests("POST", post1 + "/poll/votes")[0].body, body);
        // The rows are made again after the vote, perhaps a little later than voted turns true, so
        // the text is polled for through buttonText. One vote and three votes also cover the
        // singular and the plural wording.
        QTRY_VERIFY(buttonText(run, "poll-option-1").endsWith("1 response"));
        QTRY_VERIFY(buttonText(run, "poll-option-2").endsWith("3 responses"));
    }

    // One answer allowed: the rows are exclusive choices, and only the chosen one is ticked;
    // several allowed: check boxes. The Vote button is drawn as a button of the theme.
    void pollRowsSayHowManyAnswersCount_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::newRow("single") << false;
        QTest::newRow("multiple") << true;
    }

    // Runs the same two-option poll in both modes and checks the kind of widget as well as its
    // behaviour, since round and square marks are what tell the reader how many answers count.
    void pollRowsSayHowManyAnswersCount()
    {
        QFETCH(bool, multiple);
        SignedIn run;
        // The sheet goes on the window before the poll is placed. Without it the button would be
        // drawn in the platform's style, and the colour check at the end would have nothing to
        // compare.
        run.window.setStyleSheet(currentTheme(&run.window).styleSheet());
        const Json poll = {{"id", "q1"}, {"question", "Which?"}, {"allow_multiple", multiple},
            {"options", {{{"index", 1}, {"label", "A"}}, {{"index", 2}, {"label", "B"}}}}};
        auto* view = run.place(new FeedPoll(run.controller, "p1", poll, true));
        for (const char* name : {"poll-option-1", "poll-option-2"}) {
            QWidget* row = run.shown(name);
            QVERIFY(row);
            QCOMPARE(qobject_cast<QRadioButton*>(row) != nullptr, !multiple);
            QCOMPARE(qobject_cast<QCheckBox*>(row) != nullptr, multiple);
        }
        run.shown<QAbstractButton>("poll-option-1")->click();
        run.shown<QAbstractButton>("poll-option-2")->click();
        // After a click on 1 and then on 2, the first row stays ticked when several answers are
        // allowed and loses its tick when one is. The expected value is therefore the multiple
        // flag itself.
        QCOMPARE(run.shown<QAbstractButton>("poll-option-1")->isChecked(), multiple);
        QVERIFY(run.shown<QAbstractButton>("poll-option-2")->isChecked());
        QVERIFY(view->isVisible());

        auto* vote = run.shown<QPushButton>("poll-vote");
        QVERIFY(vote->isEnabled());
        const QImage drawn = vote->grab().toImage();
        // Samples the middle of the button just 3 pixels below its top edge, where the fill shows
        // and the centred words do not reach.
        const QColor fill = drawn.pixelColor(vote->width() / 2, 3);
        QCOMPARE(fill.rgb(), currentTheme(vote).scheme.secondaryContainer.rgb());
    }

    // Every row has a limit of 8. "abcdef" leaves room for two, so of "XYZW" the "XY" stays,
    // wherever the cursor stands. Lengths are UTF-16 units: an emoji takes two, so "X" fits and
    // the emoji after it does not, which leaves 7 of 8 used. A flag is two such pairs, four units,
    // and half of it would fit, yet it goes as a whole.
    void aPasteOverTheLimitLosesItsOwnEnd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("in the middle") << "abcdef" << 3 << "XYZW" << "abcXYdef";
        QTest::newRow("at the start") << "abcdef" << 0 << "XYZW" << "XYabcdef";
        QTest::newRow("one key at the limit") << "abcdefgh" << 8 << "i" << "abcdefgh";
        QTest::newRow("an emoji is not split")
            << "abcdef" << 3 << QString::fromUtf8("X\U0001F600Y") << "abcXdef";
        QTest::newRow("a flag stays whole")
            << "abcdef" << 6 << QString::fromUtf8("\U0001F1E7\U0001F1E9") << "abcdef";
        QTest::newRow("within the limit") << "abc" << 1 << "XY" << "aXYbc";
    }

    // Whatever is put in past the limit is cut from what was put in, on whole characters, and
    // one undo takes the whole edit back.
    void aPasteOverTheLimitLosesItsOwnEnd()
    {
        QFETCH(QString, before);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QPlainTextEdit field;
        QLabel counter;
        // Filled before the limit is attached. setPlainText also clears the undo history, so the
        // insertion below is the one step that undo can take back.
        field.setPlainText(before);
        limitText(&field, &counter, 8);
        QTextCursor cursor = field.textCursor();
        cursor.setPosition(at);
        field.setTextCursor(cursor);
        field.insertPlainText(typed);
        QTRY_COMPARE(field.toPlainText(), after);
        // The counter shows the length after the cut, in the same units as the limit: "abcXdef"
        // gives 7/8.
        QCOMPARE(counter.text(), QStringLiteral("%1/8").arg(after.size()));
        // Insertion and cut have to form one undo step. As two steps, this undo would bring the
        // overlong text back instead of the text from before.
        field.undo();
        QCOMPARE(field.toPlainText(), before);
    }

    // The same two numbers, 18 and 160, in the digits of each language; the slash stays as it is.
    void theCounterUsesTheInterfaceDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en") << "en" << "18/160";
        QTest::newRow("bn") << "bn" << QString::fromUtf8("১৮/১৬০");
        QTest::newRow("ar") << "ar" << QString::fromUtf8("١٨/١٦٠");
    }

    // The language is set before the limit is attached, so this covers a counter that starts out
    // in that language. A change while the counter is on the screen is a case of its own, tested
    // separately.
    void theCounterUsesTheInterfaceDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        QPlainTextEdit field;
        QLabel counter;
        limitText(&field, &counter, 160);
        // The text changes after limitText has been called, and the counter is read at once
        // without waiting: it has to be updated as part of the text change.
        field.setPlainText(QString(18, QLatin1Char('x')));
        QCOMPARE(counter.text(), shown);
    }

    // A counter shown before the language changes takes the new digits at once, not at the
    // next keystroke.
    void theCounterFollowsALanguageChange()
    {
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        QWidget window;
        // Both are children of the window, because QWidget::setLocale hands the new locale down to
        // children, and each of them is told with a LocaleChange event. Widgets without that
        // parent would hear nothing of the change.
        auto* field = new QPlainTextEdit(&window);
        auto* counter = new QLabel(&window);
        limitText(field, counter, 4000);
        QCOMPARE(counter->text(), QStringLiteral("0/4000"));
        // As the root view changes the language: the interface language, then the window's locale.
        setInterfaceLanguage(QStringLiteral("ar"));
        window.setLocale(QLocale(QStringLiteral("ar")));
        QCOMPARE(counter->text(), QString::fromUtf8("٠/٤٠٠٠"));
    }

    // The send arrow points the way of reading, and the reply chip's close mark stands at its
    // end, in both directions.
    void theComposerFollowsTheWayOfReading()
    {
        SignedIn run;
        run.fake.on("GET", post1 + "/comments",
            FakeReply::json(200, Json::array({{{"id", "c1"}, {"author", {{"display_name", "Bilal"}}},
                {"body", "hi"}}})));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading());
        // The chip that names the answered comment is there while a target is set, so one has to
        // be chosen before the chip can be looked up.
        replies->setTarget(replies->comments()[0]);
        auto* send = run.shown<QPushButton>("replies-send");
        auto* chip = qobject_cast<EdgeIconButton*>(run.shown<QPushButton>("replies-target"));
        QVERIFY(send && chip);
        // The icon is kept as pixels, so that the two directions can be compared as pictures
        // whatever the arrow is made from.
        const QImage leftToRight = send->icon().pixmap(20).toImage();
        // The chip reads the page's way; its own arrangement puts the mark at the end.
        QCOMPARE(chip->layoutDirection(), Qt::LeftToRight);
        // Left to right, the end of the chip is its right half. After the window turns round, the
        // same mark must lie wholly in the left half.
        QTRY_VERIFY(chip->iconRect().left() > chip->width() / 2);

        // The direction changes while the composer is already on the screen. The replies inherit
        // it from the window, and arrow and chip have to follow without being made again.
        run.window.setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(replies->layoutDirection(), Qt::RightToLeft);
        const QImage rightToLeft = send->icon().pixmap(20).toImage();
        QVERIFY(rightToLeft != leftToRight);
        // An exact mirror image, not merely a different one: this rules out an arrow that changed
        // in size or position when it turned.
        QCOMPARE(rightToLeft, leftToRight.mirrored(true, false));
        QCOMPARE(chip->layoutDirection(), Qt::RightToLeft);
        QVERIFY(chip->iconRect().right() < chip->width() / 2);
    }

    // An Arabic comment on an English page starts at the right, as the words are written.
    void anArabicCommentStartsAtTheRight()
    {
        SignedIn run;
        run.fake.on("GET", post1 + "/comments", FakeReply::json(200, Json::array()));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading());
        auto* field = run.shown<QPlainTextEdit>("replies-composer");
        QVERIFY(field);
        field->setPlainText(QString::fromUtf8("جزاك الله خيرا"));
        // Lets the pending work of the text change run before the cursor's place is measured.
        QCoreApplication::processEvents();
        // A cursor made from the document stands at its very start. In a paragraph that runs right
        // to left, that place is at the right edge, so its centre must lie in the right half of
        // the view, although the window itself runs left to right.
        const QTextCursor start(field->document());
        QVERIFY(field->cursorRect(start).center().x() > field->viewport()->width() / 2);
    }

    // Two ways lead to the same field: opening the thread from the post, and answering a comment
    // inside a thread that is already open.
    void replyPutsTheKeysInTheCommentField_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("the post's Reply") << "post-reply";
        QTest::newRow("a comment's Reply") << "answer";
    }

    // Reply opens the field to write in; a space typed next is a space, not a press that
    // closes what was just opened.
    void replyPutsTheKeysInTheCommentField()
    {
        QFETCH(QString, opener);
        SignedIn run;
        run.window.show();
        // A widget has the keyboard focus just while its window is the active one, so without this
        // step hasFocus could not become true.
        QApplication::setActiveWindow(&run.window);
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        run.fake.on("GET", post1 + "/comments",
            FakeReply::json(200, Json::array({{{"id", "c1"}, {"author", {{"display_name", "Bilal"}}},
                {"body", "hi"}}})));
        PostCard::Options options;
        options.onChanged = []() -> QCoro::Task<void> { co_return; };
        run.place(new PostCard(run.controller, sharedPost({{"id", "p1"}, {"kind", "text"},
                                                     {"body", "Salaam"}}), options));
        run.click("post-reply");
        auto* replies = run.shown<FeedReplies>("post-replies");
        QVERIFY(replies);
        QTRY_VERIFY(!replies->loading());
        if (opener == QLatin1String("answer")) {
            QAbstractButton* answer = nullptr;
            // All the small buttons of a comment share the name "reply-control" and are told apart
            // by their "role" property, so the one that answers has to be searched for.
            for (auto* button : replies->findChildren<QPushButton*>("reply-control")) {
                if (button->property("role") == QStringLiteral("answer"))
                    answer = button;
            }
            QVERIFY(answer);
            // The button takes the focus first, as a press by a reader would have it. The composer
            // must then win the focus from it; otherwise the space below would press the button
            // again.
            answer->setFocus();
            QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
        }
        auto* composer = run.shown<QPlainTextEdit>("replies-composer");
        QTRY_VERIFY(composer->hasFocus());
        // The key goes to whatever widget holds the focus, not straight to the composer. If the
        // focus had stayed on a button, the space would press it, and the thread could close or
        // the field stay empty.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(run.shown("post-replies"));
        QCOMPARE(composer->toPlainText(), QStringLiteral(" "));
    }

    // Two ways a vote does not go through: the poll's closing time has passed, or the service
    // answers with a different poll.
    void pollClosedOrForAnotherPoll()
    {
        SignedIn run;
        const Json closedPoll = {{"id", "q1"}, {"closes_at", "2000-01-01T00:00:00Z"},
            {"options", {{{"index", 1}, {"label", "A"}, {"votes", 2}}}}};
        auto* closed = run.place(new FeedPoll(run.controller, "p1", closedPoll, true));
        QVERIFY(closed->closed());
        QVERIFY(run.shown("poll-closed") && !run.shown("poll-vote"));
        QVERIFY(!run.shown("poll-option-1")->isEnabled());

        // "soon" cannot be read as a time. Such a poll counts as open, so an odd value from the
        // service does not keep readers from voting.
        auto* open = new FeedPoll(run.controller, "p2",
            {{"id", "q2"}, {"closes_at", "soon"}, {"options", {{{"index", 1}, {"label", "A"}}}}},
            true);
        run.place(open);
        QVERIFY(!open->closed());
        // The vote was for q2, but the answer describes q9. Taking it would put another poll's
        // counts under this question, so the vote is not counted as made and the error is shown
        // instead.
        run.fake.on("POST", "/api/v1/social/posts/p2/poll/votes", FakeReply::json(200, {{"id", "q9"}}));
        open->choose(1);
        QVERIFY(settle(open->vote()).ok());
        QVERIFY(!open->voted());
        QVERIFY(run.shown("poll-error"));
    }

    // Votes, then reacts, and the reaction makes the owner hand the card a freshly read post. The
    // poll widget must live through that with its vote and its ticks, and still take over the new
    // counts.
    void aVoteSurvivesTheCardRedrawnByAReaction()
    {
        SignedIn run;
        // The votes for B tell where a count came from: 0 is the post as first read, 1 the answer
        // to the vote, 4 the post read again. Seeing "4 responses" at the end proves that the new
        // reading reached the rows.
        const auto pollPost = [](int votesForB) {
            return Json{{"id", "p1"}, {"kind", "poll"}, {"reaction_choices", {"love"}},
                {"poll", {{"id", "q1"}, {"question", "Which?"},
                             {"options", {{{"index", 1}, {"label", "A"}, {"votes", 1}},
                                             {{"index", 2}, {"label", "B"}, {"votes", votesForB}}}}}}};
        };
        // Declared ahead of the options because the callback captures it by reference. It is null
        // until the card is placed below, which is early enough, since the callback does not run
        // before a reaction is confirmed.
        PostCard* card = nullptr;
        int rereads = 0;
        PostCard::Options options;
        // The owner reads the post again and hands the card a fresh map, as the feed does.
        options.onChanged = [&]() -> QCoro::Task<void> {
            ++rereads;
            Json reread = pollPost(4);
            reread["my_reaction"] = "love";
            card->setPost(sharedPost(reread), options);
            co_return;
        };
        card = run.place(new PostCard(run.controller, sharedPost(pollPost(0)), options));
        // A QPointer turns null when its widget is deleted. After the card is redrawn it shows
        // whether this same poll survived or was replaced by one that looks alike.
        const QPointer<FeedPoll> poll = card->findChild<FeedPoll*>();
        QVERIFY(poll);
        poll->choose(2);
        run.fake.on("POST", post1 + "/poll/votes", FakeReply::json(200, pollPost(1)["poll"]));
        run.click("poll-vote");
        QTRY_VERIFY(poll->voted());
        QTRY_VERIFY(buttonText(run, "poll-option-2").endsWith("1 response"));

        run.fake.on("POST", post1 + "/reactions", FakeReply::json(200, {{"kind", "love"}}));
        QVERIFY(settle(card->findChild<FeedReaction*>()->react("love")).ok());
        // The vote before this did not ask for another reading; the single one counted here
        // belongs to the reaction.
        QCOMPARE(rereads, 1);
        QTRY_VERIFY(run.shown("post-reaction-button")
            && run.shown("post-reaction-button")->property("reacted").toBool());

        // Exactly one poll, and it is the one from before: neither a second one added by the
        // redraw nor a new one without the reader's choice.
        QCOMPARE(card->findChildren<FeedPoll*>().size(), qsizetype(1));
        QVERIFY(poll && card->findChild<FeedPoll*>() == poll.data());
        QVERIFY(poll->voted());
        QCOMPARE(poll->selection(), std::set<int>{2});
        auto* chosen = run.shown<QAbstractButton>("poll-option-2");
        QVERIFY(chosen && chosen->isChecked());
        auto* other = run.shown<QAbstractButton>("poll-option-1");
        QVERIFY(other && !other->isChecked());
        // The counts are now the re-read post's.
        QVERIFY(chosen->text().endsWith("4 responses"));
        QVERIFY(other->text().endsWith("1 response"));
        // Having voted does not lock the poll: the choice is still ticked and the Vote button
        // stays usable.
        QVERIFY(run.shown<QPushButton>("poll-vote")->isEnabled());
    }

    // Reads two pages where the second repeats a comment from the first, as happens when the list
    // shifts between the reads.
    void repliesPageAndDeduplicate()
    {
        SignedIn run;
        // The page is picked by the offset in the query. The first is a full 50 rows, c0 to c49;
        // the second holds c3 once more with a new text, and c99, which is new.
        run.fake.on("GET", post1 + "/comments", [](const FakeRequest& request) {
            if (request.query.contains("offset=50"))
                return FakeReply::json(200, Json::array({{{"id", "c3"}, {"body", "later"}},
                                                {{"id", "c99"}, {"body", "new"}}}));
            return FakeReply::json(200, commentRows(50));
        });
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading());
        QCOMPARE(run.fake.requests("GET", post1 + "/comments")[0].query,
            QStringLiteral("limit=50&offset=0&sort=oldest"));
        // A full page of 50 means there may be more. The second page has just two rows, fewer than
        // the limit, so after it nothing further is offered.
        QVERIFY(replies->hasMore());
        run.click("replies-more");
        QTRY_COMPARE(run.fake.requests("GET", post1 + "/comments").size(), 2);
        QTRY_VERIFY(!replies->loading());
        QCOMPARE(run.fake.requests("GET", post1 + "/comments")[1].query,
            QStringLiteral("limit=50&offset=50&sort=oldest"));
        // 50 rows plus 2, less the repeated c3, makes 51. The repeated one updates the comment
        // where it stands, at index 3, and does not move it to the end.
        QCOMPARE(replies->comments().size(), size_t(51));
        QVERIFY(valueAt(replies->comments()[3], "body") == Json("later"));
        QVERIFY(!replies->hasMore());
    }

    // Reporting is open to every reader in these rows. Owning the post adds pin and delete, having
    // written the comment adds edit and delete; the owner cannot edit someone else's words.
    void replyMenusFollowTheReader_data()
    {
        QTest::addColumn<bool>("author");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("someone else") << false << false << QStringList{"report"};
        QTest::newRow("own post") << false << true << QStringList{"report", "pin", "delete"};
        QTest::newRow("own comment") << true << false << QStringList{"report", "edit", "delete"};
    }

    // The list is worked out from the comment's two viewer flags alone, so it can be checked
    // without a thread on the screen.
    void replyMenusFollowTheReader()
    {
        QFETCH(bool, author);
        QFETCH(bool, owner);
        QFETCH(QStringList, actions);
        QCOMPARE(FeedReplies::menuActions(
                     {{"id", "c1"}, {"viewer_is_author", author}, {"viewer_owns_post", owner}}),
            actions);
    }

    // Both menus of a comment have items as tall as a touch target.
    void aCommentsMenusHaveTouchHighItems()
    {
        SignedIn run;
        run.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.window));
        run.fake.on("GET", post1 + "/comments",
            FakeReply::json(200,
                Json::array({{{"id", "c1"}, {"body", "hi"}, {"viewer_is_author", true},
                    {"viewer_owns_post", true}}})));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading());
        // Pairs the role of the button that opens a menu with the object name of the menu, so the
        // same steps serve both. The comment belongs to the viewer on a post of theirs, which
        // gives its menu several items to measure.
        const std::pair<QString, QString> menus[]
            = {{"menu", "reply-menu-popup"}, {"react", "reply-reaction-popup"}};
        for (const auto& [role, name] : menus) {
            QAbstractButton* opener = nullptr;
            for (auto* control : replies->findChildren<QAbstractButton*>("reply-control")) {
                if (control->property("role") == role)
                    opener = control;
            }
            QVERIFY(opener);
            opener->click();
            QMenu* popup = nullptr;
            QTRY_VERIFY((popup = replies->findChild<QMenu*>(name)) && popup->isVisible());
            QVERIFY(popup->actions().size() >= 2);
            for (QAction* item : popup->actions())
                QCOMPARE(popup->actionGeometry(item).height(), 48);
            popup->setObjectName(QString());
            popup->close();
        }
    }

    // Follows a reply that reached the service but was never answered. It may have been stored, so
    // the composer keeps the text, refuses a second send, and waits for the reader to discard it.
    void aTimedOutSendKeepsTheTextUntilDiscarded()
    {
        SignedIn run;
        run.fake.on("GET", post1 + "/comments",
            FakeReply::json(200, Json::array({{{"id", "c1"}, {"author", {{"display_name", "Bilal"}}},
                {"body", "hi"}}, {{"id", "c2"}, {"parent_comment_id", "c0"}, {"body", "x"}}})));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading() && run.shown("reply-parent"));
        // The second comment answers c0, which is not among the comments that were read, so there
        // is no name to show and a general wording takes its place.
        QVERIFY(run.shown<QLabel>("reply-parent")->text().endsWith("Earlier reply"));
        auto* composer = run.shown<QPlainTextEdit>("replies-composer");
        composer->setPlainText("   ");
        QVERIFY(!run.shown("replies-send")->isEnabled());
        // The spaces around the word go missing from the request but stay in the field. The text
        // kept after the failure is what the reader typed, not the trimmed version.
        composer->setPlainText("  salaam  ");
        replies->setTarget(replies->comments()[0]);
        run.fake.on("POST", post1 + "/comments", FakeReply::silence());
        auto sending = replies->send();
        // The request must have arrived before the connections are cut. Cut earlier, it would
        // count as never sent, which is a different outcome with a different way out.
        QTRY_COMPARE(run.fake.requests("POST", post1 + "/comments").size(), 1);
        QCOMPARE(run.fake.requests("POST", post1 + "/comments")[0].body,
            QByteArray(R"({"body":"salaam","parent_comment_id":"c1"})"));
        run.fake.dropConnections();
        QVERIFY(settle(std::move(sending)).ok());
        QVERIFY(replies->uncertain());
        QCOMPARE(composer->toPlainText(), QStringLiteral("  salaam  "));
        QVERIFY(!run.shown("replies-send")->isEnabled());
        QVERIFY(run.shown("replies-uncertain"));
        run.click("replies-discard");
        QVERIFY(!replies->uncertain());
        QVERIFY(composer->toPlainText().isEmpty());
        QTRY_VERIFY(!replies->loading());
    }

    // A reply of unknown outcome may have been made: discarding it reads the comments again and
    // has the post read again, as a confirmed reply does, so that both show it if it was.
    void discardingAReplyOfUnknownOutcomeReadsItsPostAgain()
    {
        SignedIn run;
        // Plays the service's memory: the reads answer with it and the send adds to it. Both
        // handlers hold it by reference, so it has to outlive every request of this test.
        Json stored = Json::array({{{"id", "c1"}, {"body", "hi"}}});
        run.fake.on("GET", post1 + "/comments",
            [&stored](const FakeRequest&) { return FakeReply::json(200, stored); });
        int rereads = 0;
        const PostChanged reread = [&rereads]() -> QCoro::Task<void> {
            ++rereads;
            co_return;
        };
        auto* replies = run.place(new FeedReplies(run.controller, "p1", reread, 4000, true));
        QTRY_VERIFY(!replies->loading());
        run.shown<QPlainTextEdit>("replies-composer")->setPlainText(QStringLiteral("Ameen"));
        run.fake.on("POST", post1 + "/comments", [&stored](const FakeRequest&) {
            // Stores the reply once, even if the request should arrive again, so the count of two
            // comments at the end stays meaningful. The silence after it is what leaves the
            // outcome unknown.
            if (stored.size() == 1)
                stored.push_back({{"id", "c2"}, {"body", "Ameen"}});
            return FakeReply::silence();
        });
        auto sending = replies->send();
        QTRY_COMPARE(run.fake.requests("POST", post1 + "/comments").size(), 1);
        run.fake.dropConnections();
        QVERIFY(settle(std::move(sending)).ok());
        QVERIFY(replies->uncertain());
        // While the outcome is open the post is not read again; that waits until the reader
        // discards the reply.
        QCOMPARE(rereads, 0);

        // Taken just before the click, so the check further down counts the reads that the discard
        // causes, exactly one, and not those from opening the thread.
        const qsizetype reads = run.fake.requests("GET", post1 + "/comments").size();
        run.click("replies-discard");
        QTRY_COMPARE(rereads, 1);
        QVERIFY(!replies->loading() && !replies->uncertain());
        QCOMPARE(run.fake.requests("GET", post1 + "/comments").size(), reads + 1);
        QCOMPARE(replies->comments().size(), size_t(2));
        QVERIFY(!run.shown("replies-error"));
    }

    // "Try again" under a reply that never left sends that reply, to the comment it answers, and
    // the failure stays in sight until it has gone: reloading the comments would only hide it.
    void tryAgainSendsTheReplyThatNeverLeft()
    {
        SignedIn run;
        const Json bilal = {{"id", "c1"}, {"author", {{"display_name", "Bilal"}}}, {"body", "hi"}};
        run.fake.on("GET", post1 + "/comments", FakeReply::json(200, Json::array({bilal})));
        run.fake.on("POST", post1 + "/comments", FakeReply::json(201, {{"id", "c2"}}));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        QTRY_VERIFY(!replies->loading());
        auto* composer = run.shown<QPlainTextEdit>("replies-composer");
        composer->setPlainText(QStringLiteral("Ameen, and you"));
        replies->setTarget(replies->comments()[0]);

        // From here every connection is refused, so the request cannot have reached the service.
        // That is why the reply is not held as uncertain and may be sent again without the risk of
        // a double.
        run.fake.goAway();
        QVERIFY(settle(replies->send()).ok());
        QVERIFY(!replies->uncertain());
        auto* retry = run.shown("replies-error")->findChild<QPushButton*>("state-message-retry");
        QVERIFY(retry);
        QVERIFY(run.fake.requests("POST", post1 + "/comments").isEmpty());

        run.fake.comeBack();
        // A retry that reloaded the comments first would add a read of its own. The one read
        // expected after this point is the reload that follows the confirmed reply.
        const qsizetype reads = run.fake.requests("GET", post1 + "/comments").size();
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(run.fake.requests("POST", post1 + "/comments").size(), 1);
        // The retry has to carry the text and also the comment it answers. Without
        // parent_comment_id it would become a reply to the post itself.
        QCOMPARE(run.fake.requests("POST", post1 + "/comments")[0].body,
            QByteArray(R"({"body":"Ameen, and you","parent_comment_id":"c1"})"));
        QTRY_VERIFY(!replies->sending() && !replies->loading());
        QCOMPARE(run.fake.requests("GET", post1 + "/comments").size(), reads + 1);
        QVERIFY(composer->toPlainText().isEmpty());
        QVERIFY(!run.shown("replies-error"));
    }

    // A read of the comments that fails leaves the replies shown as they were, their authors'
    // pictures with them; the next read that succeeds shows them afresh.
    void aFailedReadKeepsTheRepliesPictures()
    {
        SignedIn run;
        const QString picture = QStringLiteral("/api/v1/media/avatars/bilal.png");
        // A small picture is made in memory and encoded as PNG, so the fake service can hand out
        // real image data and the picture truly loads.
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        run.fake.on("GET", picture, FakeReply::raw(200, png, {{"content-type", "image/png"}}));
        // The comment gives the picture as "/avatars/bilal.png", while the request is expected
        // under "/api/v1/media"; the client adds the front part.
        const Json bilal = {{"id", "c1"}, {"body", "hi"},
            {"author",
                {{"user_id", 8}, {"display_name", "Bilal Khan"},
                    {"avatar_url", "/avatars/bilal.png"}}}};
        run.fake.on("GET", post1 + "/comments", FakeReply::json(200, Json::array({bilal})));
        auto* replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
        // Finds the picture anew each time, because a successful read makes the rows afresh and a
        // pointer kept from before would be to a deleted widget.
        const auto loaded = [&run] {
            QWidget* image = run.shown(QStringLiteral("profile-image"));
            return image && image->property("loaded").toBool();
        };
        QTRY_VERIFY(loaded());

        run.fake.goAway();
        // The load settles without an error although the service is away. The failure appears as a
        // message beside the replies, and the replies with their pictures stay.
        QVERIFY(settle(replies->load()).ok());
        QVERIFY(run.shown("replies-error"));
        QVERIFY(loaded());
        QVERIFY(run.shown("reply-c1"));

        run.fake.comeBack();
        QVERIFY(settle(replies->load()).ok());
        QVERIFY(!run.shown("replies-error"));
        // The second request for the picture shows that the rows were really made anew after the
        // successful read, and not just left over from the first.
        QTRY_COMPARE(run.fake.requests("GET", picture).size(), 2);
        QTRY_VERIFY(loaded());
    }

    // For a private post the panel says that no one else can see it and leaves out the outside
    // channels, though it still asks the service once for the targets.
    void shareOnlyMeAndPermalink()
    {
        SignedIn run;
        run.fake.on("GET", post1 + "/share-targets", FakeReply::json(200, {{"post_id", "p1"}}));
        FakeSharePort share;
        FakeUriOpener opener;
        auto* panel = run.place(new PostSharePanel(run.controller,
            sharedPost({{"id", "p1"}, {"visibility", "private"}}), &share, &opener));
        QTRY_VERIFY(!panel->loading());
        QVERIFY(run.shown("share-only-me"));
        QVERIFY(!run.shown("share-facebook"));
        QCOMPARE(run.fake.requests("GET", post1 + "/share-targets").size(), 1);

        run.controller.chooseLocale(QStringLiteral("ar"));
        // The panel was made under the first language. The link is expected to name the language
        // chosen since, so it has to be worked out when asked for and not once at the start.
        QCOMPARE(panel->link(), publicWebOrigin() + QStringLiteral("/ar/zezud/post/p1"));
    }

    // Goes down the list of targets the service may offer, and then uses three of the ways to
    // share in turn: a repost, an email and a QR code.
    void shareTargetsRepostAndEmail()
    {
        SignedIn run;
        run.fake.on("GET", post1 + "/share-targets",
            FakeReply::json(200, {{"post_id", "p1"},
                                     {"targets", {{{"channel", "internal"}, {"target", "repost"},
                                                      {"enabled", true}, {"recipients_limited_to", nullptr}},
                                                     {{"channel", "external"}, {"target", "sms"}, {"enabled", true}},
                                                     {{"channel", "internal"}, {"target", "group"}, {"enabled", false},
                                                         {"reason_code", "country_restricted"}},
                                                     {{"channel", "internal"}, {"target", "family"}, {"enabled", false}}}}}));
        FakeSharePort share;
        FakeUriOpener opener;
        auto* panel = run.place(
            new PostSharePanel(run.controller, sharedPost({{"id", "p1"}}), &share, &opener));
        QTRY_VERIFY(!panel->loading() && run.shown("share-target-family"));
        // The service does offer "sms", and enabled, but the panel has no row for that target, so
        // it is left out and draws nothing broken.
        QVERIFY(!run.shown("share-target-sms"));
        QCOMPARE(run.shown("share-target-repost")->property("note").toString(), QString());
        // A target that is switched off says why. "group" brings its own reason code; "family" has
        // none and is shown with the wording for "stage_gate".
        QCOMPARE(run.shown("share-target-group")->property("note").toString(),
            capabilityReasonText(QStringLiteral("en"), "country_restricted"));
        QCOMPARE(run.shown("share-target-family")->property("note").toString(),
            capabilityReasonText(QStringLiteral("en"), "stage_gate"));

        // The words follow the repost row at once, under a label of their own.
        const auto top = [&](const char* name) {
            return run.shown(QLatin1String(name))->mapTo(panel, QPoint(0, 0)).y();
        };
        // The first comparison waits, because the rows have no places of their own until the
        // layout has run; after that the others can be read straight away.
        QTRY_VERIFY(top("share-target-repost") < top("share-words-label"));
        QVERIFY(top("share-words-label") < top("share-words"));
        QVERIFY(top("share-words-counter") < top("share-target-group"));
        QCOMPARE(run.shown<QLabel>("share-words-label")->text(),
            QStringLiteral("Your words (optional)"));
        QVERIFY(run.shown<QPlainTextEdit>("share-words")->placeholderText().isEmpty());

        // Nothing but spaces counts as no words at all, and the repost then carries null as its
        // body and not an empty or blank text.
        run.shown<QPlainTextEdit>("share-words")->setPlainText("   ");
        run.fake.on("POST", post1 + "/repost", FakeReply::json(200, {{"id", "r1"}}));
        run.click("share-target-repost");
        QTRY_COMPARE(run.fake.requests("POST", post1 + "/repost").size(), 1);
        QCOMPARE(run.fake.requests("POST", post1 + "/repost")[0].body, QByteArray(R"({"body":null})"));
        QTRY_VERIFY(!panel->busy());
        // The targets are drawn again once the repost is in, later on a loaded machine.
        QTRY_VERIFY(run.shown("share-target-repost")
            && run.shown("share-target-repost")->property("title").toString()
                == ft("share.repostDone"));
        // Once it is done, the row stays in sight as a confirmation but cannot be pressed, so the
        // same post is not reposted a second time from this panel.
        QVERIFY(!run.shown("share-target-repost")->isEnabled());

        run.click("share-email");
        QTRY_COMPARE(opener.opened.size(), 1);
        // The link is percent-encoded as a whole. Its own ":" and "/" or a later "&" could
        // otherwise be read as part of the mailto address instead of the body.
        QCOMPARE(opener.opened[0].toEncoded(),
            "mailto:?body=" + QUrl::toPercentEncoding(panel->link()));

        // The email has to be finished first: while the panel is busy its rows may be disabled,
        // and a click on the QR row would be lost.
        QTRY_VERIFY(!panel->busy() && run.shown("share-qr") && run.shown("share-qr")->isEnabled());
        run.click("share-qr");
        QTRY_VERIFY(run.shown("qr-code"));
        QCOMPARE(run.shown<QPushButton>("share-qr")->property("title").toString(), ft("share.qrHide"));
        QVERIFY(!qrModules(panel->link()).empty());
    }

    // Ticking a conversation changes the ticks and the Send button where they stand: the rows
    // are not made again under the pointer, and the one ticked keeps the focus.
    void tickingAConversationKeepsThePanelStill()
    {
        SignedIn run;
        // A direct message is the one target offered. Its conversations are read from a separate
        // address, and both of them are accepted and open to sharing, so both get a row.
        run.fake.on("GET", post1 + "/share-targets",
            FakeReply::json(200, {{"post_id", "p1"},
                                     {"targets", {{{"channel", "internal"}, {"target", "dm"},
                                                     {"enabled", true}}}}}));
        run.fake.on("GET", "/api/v1/social/threads",
            FakeReply::json(200, Json::array({{{"id", "t1"}, {"state", "accepted"},
                                                  {"share_eligible", true},
                                                  {"other", {{"display_name", "Yusuf"}}}},
                {{"id", "t2"}, {"state", "accepted"}, {"share_eligible", true},
                    {"other", {{"display_name", "Maryam"}}}}})));
        FakeSharePort share;
        FakeUriOpener opener;
        auto* panel = run.place(
            new PostSharePanel(run.controller, sharedPost({{"id", "p1"}}), &share, &opener));
        QTRY_VERIFY(!panel->loading() && run.shown("share-target-dm"));
        run.click("share-target-dm");
        QTRY_VERIFY(run.shown("share-conversation-t2"));
        // QPointers, so that a row or button deleted and made again shows up as null below, even
        // if its replacement looks the same.
        const QPointer<QCheckBox> first = run.shown<QCheckBox>("share-conversation-t1");
        const QPointer<QCheckBox> second = run.shown<QCheckBox>("share-conversation-t2");
        const QPointer<QPushButton> send = run.shown<QPushButton>("share-send");
        QVERIFY(!send->isEnabled());
        // Measured in the window's coordinates, so a shift of any part around the row shows up,
        // not just one of the row within its own parent.
        const QPoint before = second->mapTo(&run.window, QPoint(0, 0));

        second->click();
        QCoreApplication::processEvents();
        QVERIFY(first && second && send);
        QVERIFY(second->isVisible() && second->isChecked() && !first->isChecked());
        QVERIFY(send->isEnabled());
        QCOMPARE(second->mapTo(&run.window, QPoint(0, 0)), before);

        // One conversation at a time: ticking the first takes the tick off the second. Pressing
        // the ticked one again clears it, and with nothing ticked Send is disabled.
        first->click();
        QVERIFY(first->isChecked() && !second->isChecked());
        first->click();
        QVERIFY(!first->isChecked() && !send->isEnabled());
    }

    // Sends the form as it stands when opened, with just blanks in the detail field, and then
    // tries again after an answer that leaves the outcome open.
    void reportSendsSpamUntouchedAnd503IsUncertain()
    {
        SignedIn run;
        QCOMPARE(ReportForm::reasons().size(), size_t(16));
        // The first reason in the list is the one chosen when the reader touches nothing, which is
        // why the request below says "spam".
        QCOMPARE(ReportForm::reasons().front(), std::string("spam"));
        run.fake.on("POST", "/api/v1/moderation/reports", FakeReply::json(503, {{"code", "busy"}}));
        auto* form = run.place(new ReportForm(run.controller, "p1", "post"));
        run.shown<QPlainTextEdit>("report-detail")->setPlainText("   ");
        QVERIFY(settle(form->send()).ok());
        // A detail of spaces is left out altogether; the body has no empty field for it.
        QCOMPARE(run.fake.requests("POST", "/api/v1/moderation/reports")[0].body,
            QByteArray(R"({"target_type":"post","target_id":"p1","reason":"spam"})"));
        QVERIFY(form->uncertain());
        QVERIFY(run.shown("report-uncertain"));
        QVERIFY(!run.shown("report-send")->isEnabled());
        // With the outcome open, a second send settles without doing anything. The count of one
        // request shows that calling it directly is blocked too, not just the disabled button.
        QVERIFY(settle(form->send()).ok());
        QCOMPARE(run.fake.requests("POST", "/api/v1/moderation/reports").size(), 1);
    }

    // A write that never left this device (every connection refused) cannot have been carried
    // out: the text stays editable with the offline failure in sight, and the next press sends
    // it. That one, answered 503, is the uncertain kind and locks.
    void aWriteThatNeverLeftIsSentAgain_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("reply") << "replies";
        QTest::newRow("report") << "report";
    }
    // Runs the comment composer and the report form through the same story, since both must tell a
    // write that never left from one whose fate is unknown.
    void aWriteThatNeverLeftIsSentAgain()
    {
        QFETCH(QString, form);
        SignedIn run;
        const bool reply = form == QLatin1String("replies");
        const QString path = reply ? post1 + QStringLiteral("/comments")
                                   : QStringLiteral("/api/v1/moderation/reports");
        run.fake.on("GET", post1 + "/comments", FakeReply::json(200, Json::array()));
        // Both forms get the same 503, but it can be given only after the connection is back;
        // until then no request arrives at all.
        run.fake.on("POST", path, FakeReply::json(503, {{"code", "busy"}}));
        FeedReplies* replies = nullptr;
        ReportForm* report = nullptr;
        if (reply) {
            replies = run.place(new FeedReplies(run.controller, "p1", {}, 4000, true));
            QTRY_VERIFY(!replies->loading());
        } else {
            report = run.place(new ReportForm(run.controller, "p1", "post"));
        }
        // The two lambdas hide which form is under test, so the steps below are written once. One
        // of the two pointers stays null, and the reply flag keeps it from being used.
        const auto send = [&] { return reply ? replies->send() : report->send(); };
        const auto uncertain = [&] { return reply ? replies->uncertain() : report->uncertain(); };
        // The widgets of both forms are named by the same pattern: the form's prefix, then
        // "-error", "-send" or "-uncertain". Only the text field differs, "replies-composer"
        // against "report-detail".
        auto* text = run.shown<QPlainTextEdit>(form + (reply ? "-composer" : "-detail"));
        text->setPlainText(QStringLiteral("Please look at this"));

        run.fake.goAway();
        QVERIFY(settle(send()).ok());
        QVERIFY(!uncertain());
        QVERIFY(!run.shown(form + "-uncertain"));
        QCOMPARE(run.shown(form + "-error")->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("You are offline. Check your connection and try again."));
        // Existing is not enough: the message has to be within view, which may take a moment of
        // scrolling or layout.
        QTRY_VERIFY(inSight(run.shown(form + "-error")));
        QCOMPARE(text->toPlainText(), QStringLiteral("Please look at this"));
        QVERIFY(text->isEnabled() && !text->isReadOnly());
        QVERIFY(run.shown(form + "-send")->isEnabled());
        QVERIFY(run.fake.requests("POST", path).isEmpty());

        run.fake.comeBack();
        QVERIFY(settle(send()).ok());
        // Exactly one request in all. The first attempt left no trace at the service, and this one
        // was not sent twice.
        QCOMPARE(run.fake.requests("POST", path).size(), 1);
        QVERIFY(uncertain());
        QVERIFY(!run.shown(form + "-send")->isEnabled());
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file has to be included
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(FeedInteractionsTest)
#include "feed_interactions_test.moc"
