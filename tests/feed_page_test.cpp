// The feed page offscreen against the fake service: the spinner, cards, "Load more" and its
// paging, empty and failed feeds, a change of account while a page is on its way, a deleted
// post leaving after its re-read, the audience, scope, tag and category filters, low-data mode,
// the story strip, the phone order and the pull at the top.

#include "screens/feed.h"

#include "core/strings.h"
#include "screens/feed_compose.h"
#include "screens/feed_reaction.h"
#include "screens/post_card.h"
#include "widgets/elided.h"
#include "widgets/failure_text.h"
#include "widgets/follow_control.h"
#include "widgets/governed_text.h"
#include "widgets/post_media.h"

#include "support/compose_service.h"
#include "support/fit_check.h"
#include "support/hostile_replies.h"
#include "support/largest_text.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"
#include "support/written_text.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <string_view>

using namespace std::chrono_literals;

namespace {

const QString feedPath = QStringLiteral("/api/v1/social/feed");

Json rows(int from, int count, const Json& extra = Json::object())
{
    Json list = Json::array();
    for (int i = from; i < from + count; ++i) {
        Json post = {{"id", "p" + std::to_string(i)}, {"body", "post " + std::to_string(i)}};
        post.update(extra);
        list.push_back(post);
    }
    return list;
}

struct Page : SignedIn
{
    explicit Page(QSize size = {1280, 800}, FakeReply first = FakeReply::json(200, rows(0, 20)))
        : SignedIn(Json{{"id", 42}, {"display_name", "Amina Rahman"}}, size)
    {
        fake.on("GET", "/api/v1/policy/bootstrap",
            FakeReply::json(200, {{"capabilities", {{"social.global_feed", {{"enabled", true}}}}}}));
        fake.on("GET", feedPath, first);
        fake.on("GET", "/api/v1/social/stories", FakeReply::json(200, Json::array()));
        fake.on("GET", "/api/v1/social/categories",
            FakeReply::json(200,
                Json::array({{{"key", "quran"}, {"label", {{"en", "Quran"}, {"bn", "কুরআন"}}}},
                    {{"key", 5}}})));
        fake.on("GET", "/api/v1/social/audience-options", FakeReply::json(200, Json::object()));
        fake.on("GET", "/api/v1/account/settings", FakeReply::json(200, Json::object()));
        page = place(new FeedPage(controller));
    }

    FeedData& data() const { return page->state()->data(); }

    bool settled() const
    {
        return QTest::qWaitFor([this] { return !data().loading() && !data().more(); }, testWait);
    }

    int cards() const
    {
        int count = 0;
        for (PostCard* card : page->findChildren<PostCard*>()) {
            if (card->isVisibleTo(page) && !qobject_cast<PostCard*>(card->parentWidget()))
                ++count;
        }
        return count;
    }

    QString lastFeedQuery() const
    {
        const QList<FakeRequest> reads = fake.requests("GET", feedPath);
        return reads.isEmpty() ? QString() : reads.last().query;
    }

    QString message(const QString& name) const
    {
        QWidget* view = shown(name);
        auto* text = view ? view->findChild<QLabel*>("state-message-text") : nullptr;
        return text ? text->text() : QStringLiteral("<none>");
    }

    FeedPage* page;
};

} // namespace

class FeedPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSpinnerThenCardsThenTheNextPage()
    {
        FakeHold firstPage;
        Page run({1280, 800}, FakeReply::json(200, rows(0, 20)).heldBy(firstPage));
        QTRY_VERIFY(run.shown("feed-spinner"));
        QTRY_COMPARE(firstPage.waiting(), 1);
        QVERIFY(run.shown("feed-spinner"));
        QVERIFY(!run.shown("feed-load-more"));
        firstPage.release();
        QVERIFY(run.settled());
        QCoreApplication::processEvents();
        QVERIFY(!run.shown("feed-spinner"));
        QCOMPARE(run.cards(), 20);
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=global&limit=20&offset=0"));

        FakeHold nextPage;
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(15, 20)).heldBy(nextPage));
        auto* more = run.shown<QPushButton>("feed-load-more");
        QVERIFY(more);
        QCOMPARE(more->text(), QStringLiteral("Load more"));
        run.click("feed-load-more");
        QTRY_COMPARE(nextPage.waiting(), 1);
        QCOMPARE(more->text(), QStringLiteral("Loading…"));
        QVERIFY(!more->isEnabled());
        nextPage.release();
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=global&limit=20&offset=20"));
        QCOMPARE(run.cards(), 35);
        QCOMPARE(run.data().offset(), 40);
        QVERIFY(more->isEnabled());
        QCOMPARE(more->text(), QStringLiteral("Load more"));
    }

    // The reader at the foot of the feed taps "Load more" (which takes the keyboard focus, as a
    // click does): the posts on screen stay where they were and the next page follows below.
    void loadingMoreKeepsTheReadersPlace_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 1280") << QStringLiteral("en") << 1280;
        QTest::newRow("bn, 600") << QStringLiteral("bn") << 600;
        QTest::newRow("ar, 600") << QStringLiteral("ar") << 600;
    }
    void loadingMoreKeepsTheReadersPlace()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Page run({width, 800});
        QVERIFY(run.settled());
        run.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        auto* scroll = run.page->findChild<QScrollArea*>(QStringLiteral("feed-scroll"));
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // The last card the reader sees, and where it stands in the view.
        auto* more = run.shown<QPushButton>("feed-load-more");
        QVERIFY(more);
        PostCard* last = nullptr;
        for (PostCard* card : run.page->findChildren<PostCard*>()) {
            if (card->isVisibleTo(run.page) && !qobject_cast<PostCard*>(card->parentWidget())
                && (!last || card->mapTo(scroll, QPoint()).y() > last->mapTo(scroll, QPoint()).y()))
                last = card;
        }
        QVERIFY(last);
        const int before = last->mapTo(scroll->viewport(), QPoint()).y();

        FakeHold nextPage;
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(20, 20)).heldBy(nextPage));
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(nextPage.waiting(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(last->mapTo(scroll->viewport(), QPoint()).y(), before);
        nextPage.release();
        QVERIFY(run.settled());
        QCoreApplication::processEvents();
        QCOMPARE(run.cards(), 40);
        QCOMPARE(last->mapTo(scroll->viewport(), QPoint()).y(), before);
    }

    // A full page of rows that are none of them posts still says there is more to read.
    void aFullPageWithoutPostsStillOffersMore()
    {
        Json unusable = Json::array();
        for (int row = 0; row < 20; ++row)
            unusable.push_back({{"id", row}, {"body", "no text id"}});
        Page run({1280, 800}, FakeReply::json(200, unusable));
        QVERIFY(run.settled());
        QCOMPARE(run.cards(), 0);
        QTRY_VERIFY(run.shown("feed-load-more"));
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(0, 3)));
        run.click("feed-load-more");
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=global&limit=20&offset=20"));
        QTRY_COMPARE(run.cards(), 3);
        QVERIFY(!run.shown("feed-load-more"));
    }

    void anEmptyOrFailedFeedSaysSo()
    {
        Page run({1280, 800}, FakeReply::json(200, Json::array()));
        QVERIFY(run.settled());
        QTRY_COMPARE(run.message("feed-empty"), QStringLiteral("Your community starts here."));
        QVERIFY(!run.shown("feed-load-more"));

        run.fake.on("GET", feedPath, FakeReply::json(503, {{"code", "down"}}));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QTRY_COMPARE(run.message("feed-error"), failureText(ApiFailure("down", 503)));
        QVERIFY(!run.shown("feed-empty"));

        // "Try again" after a failed first page reloads everything.
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(0, 3)));
        run.fake.clearRequests();
        run.shown("feed-error")->findChild<QPushButton*>("state-message-retry")->click();
        QVERIFY(run.settled());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/categories").size(), 1);
        QTRY_COMPARE(run.cards(), 3);
        QVERIFY(!run.shown("feed-error"));
    }

    void anotherAccountEmptiesTheListsAtOnce()
    {
        Page run;
        QVERIFY(run.settled());
        QCOMPARE(run.cards(), 20);
        FakeHold old;
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(100, 2)).heldBy(old));
        auto late = run.page->state()->refresh();
        QTRY_COMPARE(old.waiting(), 1);

        FakeHold fresh;
        run.fake.on("GET", feedPath, FakeReply::json(200, rows(200, 1)).heldBy(fresh));
        // Seen by a listener that comes after the page's own.
        std::vector<int> shown;
        QObject::connect(&run.controller, &AppController::changed, run.page,
            [&] { shown.push_back(int(run.data().posts().size()) + run.cards()); });
        QVERIFY(run.signIn({{"id", 77}, {"display_name", "Yusuf"}}));
        QVERIFY(!shown.empty());
        QCOMPARE(shown.front(), 0);
        QVERIFY(run.data().categories().empty());
        old.release();
        QVERIFY(settle(std::move(late)).ok());
        fresh.release();
        QVERIFY(run.settled());
        QTRY_COMPARE(run.cards(), 1);
        QVERIFY(run.page->findChild<PostCard*>("post-card-p200"));
        QVERIFY(!run.page->findChild<PostCard*>("post-card-p100"));
    }

    void aDeletedPostLeavesAfterItsReRead()
    {
        Page run({1280, 800},
            FakeReply::json(200, Json::array({{{"id", "mine"}, {"viewer_is_author", true}},
                                     {{"id", "p2"}}})));
        QVERIFY(run.settled());
        QTRY_COMPARE(run.cards(), 2);
        run.fake.on("DELETE", "/api/v1/social/posts/mine", FakeReply::json(200, Json::object()));
        run.fake.on("GET", "/api/v1/social/posts/mine", FakeReply::json(404, {{"code", "gone"}}));
        auto* card = run.page->findChild<PostCard*>("post-card-mine");
        auto deleting = card->menu(QStringLiteral("Delete"));
        run.answerDialog(true);
        QVERIFY(settle(std::move(deleting)).ok());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/posts/mine").size(), 1);
        QTRY_COMPARE(run.cards(), 1);
        QCOMPARE(postId(*run.data().posts()[0]), std::string("p2"));
    }

    // A follow changed on a card changes which posts the scope lists: the feed is read again, so
    // an unfollowed person's posts leave and a new follow's other posts arrive. Cards still listed
    // keep their open replies.
    void aFollowChangeOnACardReadsTheFeedAgain_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("arrived");
        QTest::newRow("unfollow") << "DELETE"
                                  << "accepted"
                                  << "none" << QStringList{"p0", "p5"} << QStringList{};
        QTest::newRow("follow") << "POST"
                                << "none"
                                << "accepted" << QStringList{} << QStringList{"p99"};
    }

    void aFollowChangeOnACardReadsTheFeedAgain()
    {
        QFETCH(QString, method);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, arrived);
        // Posts 0 and 5 are Omar's; the others are by nobody to follow.
        const Json omar = {{"user_id", "9"}, {"display_name", "Omar"}};
        const auto listed = [&](const std::string& state, bool withOmar, bool withNew) {
            Json list = Json::array();
            if (withNew)
                list.push_back({{"id", "p99"}, {"body", "new"}, {"author", omar},
                    {"viewer_follow_state", state}});
            for (const Json& post : rows(0, 20)) {
                const bool his = post["id"] == "p0" || post["id"] == "p5";
                if (his && !withOmar)
                    continue;
                Json shown = post;
                if (his) {
                    shown["author"] = omar;
                    shown["viewer_follow_state"] = state;
                }
                list.push_back(shown);
            }
            return list;
        };
        const bool unfollow = method == QLatin1String("DELETE");
        Page run({1280, 800}, FakeReply::json(200, listed(utf8(before), true, false)));
        QVERIFY(run.settled());
        QTRY_COMPARE(run.cards(), 20);
        run.fake.on(
            "GET", feedPath, FakeReply::json(200, listed(utf8(after), !unfollow, !unfollow)));
        run.fake.on(
            method, "/api/v1/social/follows/9", FakeReply::json(200, {{"state", utf8(after)}}));
        const auto card = [&run](const QString& id) {
            return run.page->findChild<PostCard*>(QStringLiteral("post-card-") + id);
        };
        // The reader has the replies of a post open and has scrolled down.
        QPointer<PostCard> other = card(QStringLiteral("p3"));
        other->findChild<QPushButton*>("post-reply")->click();
        QPointer<QWidget> replies = other->findChild<QWidget*>("post-replies");
        QVERIFY(replies);
        QScrollArea* scroll = run.page->findChild<QScrollArea*>("feed-scroll");
        QScrollBar* bar = scroll->verticalScrollBar();
        QPointer<PostCard> reading = card(QStringLiteral("p7"));
        QTRY_VERIFY(bar->maximum() > 200);
        bar->setValue(200);
        run.fake.clearRequests();

        auto* follow = card(QStringLiteral("p0"))->findChild<FollowControl*>("follow:9");
        QVERIFY(settle(follow->change()).ok());
        QVERIFY(run.settled());
        QCOMPARE(run.fake.requests("GET", feedPath).size(), 1);
        QTRY_COMPARE(run.cards(), unfollow ? 18 : 21);
        for (const QString& id : gone)
            QTRY_VERIFY(!card(id) || !card(id)->isVisibleTo(run.page));
        for (const QString& id : arrived)
            QVERIFY(card(id) && card(id)->isVisibleTo(run.page));
        if (!unfollow) {
            QCOMPARE(card(QStringLiteral("p5"))->findChild<FollowControl*>("follow:9")->state(),
                std::string("accepted"));
        }
        QVERIFY(other && reading);
        QCOMPARE(other->findChild<QWidget*>("post-replies"), replies.data());
    }

    // The reader scrolled far into the first page and pressed "Follow" on a card there (the press
    // gives the button the keyboard focus). The feed's reload redraws every card, and may bring
    // the new person's other posts above: the card pressed still stands where it stood.
    void aFollowKeepsTheReadersPlace_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("arrivesAbove");
        QTest::newRow("en, 1280") << QStringLiteral("en") << 1280 << false;
        QTest::newRow("en, 1280, a post above") << QStringLiteral("en") << 1280 << true;
        QTest::newRow("bn, 600") << QStringLiteral("bn") << 600 << false;
        QTest::newRow("ar, 600, a post above") << QStringLiteral("ar") << 600 << true;
    }
    void aFollowKeepsTheReadersPlace()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, arrivesAbove);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        const auto listed = [](const std::string& state, bool withNew) {
            Json list = Json::array();
            if (withNew)
                list.push_back({{"id", "p99"}, {"body", "new"},
                    {"author", {{"user_id", "9"}, {"display_name", "Omar"}}},
                    {"viewer_follow_state", state}});
            for (Json post : rows(0, 20)) {
                if (post["id"] == "p12") {
                    post["author"] = {{"user_id", "9"}, {"display_name", "Omar"}};
                    post["viewer_follow_state"] = state;
                }
                list.push_back(post);
            }
            return list;
        };
        Page run({width, 800}, FakeReply::json(200, listed("none", false)));
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(run.settled());
        run.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        auto* scroll = run.page->findChild<QScrollArea*>(QStringLiteral("feed-scroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        QPointer<PostCard> pressed = run.page->findChild<PostCard*>("post-card-p12");
        QVERIFY(pressed);
        QTRY_VERIFY(bar->maximum() > 0 && pressed->y() > 0);
        bar->setValue(
            std::min(bar->maximum(), pressed->mapTo(scroll->widget(), QPoint()).y() - 200));
        QCoreApplication::processEvents();
        const int before = pressed->mapTo(scroll->viewport(), QPoint()).y();
        QVERIFY(bar->value() > 0);

        run.fake.on("GET", feedPath, FakeReply::json(200, listed("accepted", arrivesAbove)));
        run.fake.on(
            "POST", "/api/v1/social/follows/9", FakeReply::json(200, {{"state", "accepted"}}));
        auto* follow = pressed->findChild<FollowControl*>("follow:9");
        QVERIFY(follow);
        QTest::mouseClick(follow->findChild<QPushButton*>("follow-button"), Qt::LeftButton);
        QTRY_COMPARE(run.fake.requests("GET", feedPath).size(), 2);
        QVERIFY(run.settled());
        QVERIFY(pressed);
        const auto shownFollow
            = [&pressed] { return pressed->findChild<FollowControl*>("follow:9"); };
        QTRY_VERIFY(shownFollow() && !shownFollow()->busy());
        QCoreApplication::processEvents();
        QCOMPARE(run.cards(), arrivesAbove ? 21 : 20);
        QCOMPARE(shownFollow()->state(), std::string("accepted"));
        QCOMPARE(pressed->mapTo(scroll->viewport(), QPoint()).y(), before);
    }

    void theAudienceFollowsTheOptions()
    {
        Page run;
        run.fake.on("GET", "/api/v1/social/audience-options",
            FakeReply::json(200, {{"options", {"everyone", "women"}}, {"default", "women"}}));
        QVERIFY(run.settled());
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QCOMPARE(run.page->state()->audience(), std::string("women"));
        QVERIFY(run.shown<QToolButton>("feed-audience")->text().startsWith("Women"));
        {
            // The chevron is drawn beside the label, not carried in its text: readers hear the
            // audience alone, and the button still keeps room for the chevron.
            auto* audience = run.shown<QToolButton>("feed-audience");
            QCOMPARE(audience->text(), QStringLiteral("Women"));
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(audience);
            QVERIFY(spoken);
            QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Women"));
            QToolButton plain;
            plain.setFont(audience->font());
            plain.setToolButtonStyle(audience->toolButtonStyle());
            plain.setAutoRaise(true);
            plain.setIcon(audience->icon());
            plain.setText(audience->text());
            plain.ensurePolished();
            QVERIFY(audience->width()
                >= plain.sizeHint().width() + audience->fontMetrics().height() / 2);
        }

        run.click("feed-audience");
        auto* menu = run.page->findChild<QMenu*>("feed-audience-menu");
        QTRY_VERIFY(menu && menu->isVisible());
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Everyone"));
        QVERIFY(menu->actions()[1]->isChecked());
        menu->actions()[0]->trigger();
        QCOMPARE(run.page->state()->audience(), std::string("everyone"));
        QVERIFY(run.shown<QToolButton>("feed-audience")->text().startsWith("Everyone"));

        // A pick survives a reload that still offers it, and gives way when it is gone.
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QCOMPARE(run.page->state()->audience(), std::string("everyone"));
        run.fake.on("GET", "/api/v1/social/audience-options",
            FakeReply::json(200, {{"options", {"women", "men"}}, {"default", "women"}}));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QCOMPARE(run.page->state()->audience(), std::string("women"));
        QCOMPARE(FeedPage::audienceLabel("men"), QStringLiteral("Men"));
        QCOMPARE(FeedPage::audienceLabel("brothers"), QStringLiteral("brothers"));
    }

    void theScopeAndTheCategoryReload()
    {
        Page run;
        QVERIFY(run.settled());
        auto* scope = run.shown<QComboBox>("feed-scope");
        QCOMPARE(scope->currentText(), QStringLiteral("Everyone"));
        QCOMPARE(scope->count(), 6);
        QCOMPARE(scope->itemText(0), QStringLiteral("Following"));
        scope->setCurrentIndex(3);
        Q_EMIT scope->activated(3);
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=city&limit=20&offset=0"));
        QCOMPARE(run.fake.requests("GET", "/api/v1/policy/bootstrap").size(), 1);

        QTRY_VERIFY(run.shown("feed-category-quran"));
        QVERIFY(run.shown<QPushButton>("feed-category-all")->isChecked());
        QCOMPARE(run.shown<QPushButton>("feed-category-5")->text(), QStringLiteral("5"));
        run.click("feed-category-quran");
        // The lists empty at once for another filter.
        QCOMPARE(run.cards(), 0);
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(),
            QStringLiteral("scope=city&limit=20&offset=0&category=quran"));
        QTRY_VERIFY(run.shown<QPushButton>("feed-category-quran")->isChecked());
        QVERIFY(!run.shown<QPushButton>("feed-category-all")->isChecked());
        run.click("feed-category-all");
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=city&limit=20&offset=0"));

        run.controller.chooseLocale(QStringLiteral("bn"));
        const auto chip = [&run] { return run.shown<QPushButton>("feed-category-quran"); };
        QTRY_VERIFY(chip() && chip()->text() == QStringLiteral("কুরআন"));
        run.controller.chooseLocale(QStringLiteral("en"));
    }

    void aTagFromACardFiltersUntilItsChipIsRemoved()
    {
        Page run({1280, 800}, FakeReply::json(200, rows(0, 2, {{"tags", {"fajr"}}})));
        QVERIFY(run.settled());
        QVERIFY(!run.shown("feed-tag-chip"));
        QTRY_VERIFY(run.shown("post-tag-fajr"));
        run.click("post-tag-fajr");
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=global&limit=20&offset=0&tag=fajr"));
        QTRY_VERIFY(run.shown("feed-tag-chip"));
        QVERIFY(run.shown<QPushButton>("feed-tag-chip")->text().contains("#fajr"));

        run.click("feed-tag-chip");
        QVERIFY(run.settled());
        QCOMPARE(run.lastFeedQuery(), QStringLiteral("scope=global&limit=20&offset=0"));
        QVERIFY(!run.shown("feed-tag-chip"));
    }

    // A tag from the service keeps its "&" on the chip: no letter after it becomes a shortcut
    // that takes the filter away.
    void aTagChipShowsItsAmpersand()
    {
        Page run({1280, 800}, FakeReply::json(200, rows(0, 2, {{"tags", {"salat&dua"}}})));
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("post-tag-salat&dua"));
        run.click("post-tag-salat&dua");
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("feed-tag-chip"));
        const QString shown = run.shown<QPushButton>("feed-tag-chip")->text();
        QVERIFY2(shown.contains("salat&&dua"), qPrintable(shown));
    }

    void lowDataModeIsOnUnlessTurnedOff_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("lowData");
        QTest::newRow("off") << R"({"low_data_mode":false})" << false;
        QTest::newRow("on") << R"({"low_data_mode":true})" << true;
        QTest::newRow("missing") << R"({})" << true;
        QTest::newRow("as text") << R"({"low_data_mode":"false"})" << true;
    }

    void lowDataModeIsOnUnlessTurnedOff()
    {
        QFETCH(QString, settings);
        QFETCH(bool, lowData);
        Page run({1280, 800}, FakeReply::json(200, rows(0, 1, {{"media", {{{"url", "/m"}}}}})));
        run.fake.on("GET", "/api/v1/account/settings",
            FakeReply::json(200, *parseJson(settings.toStdString())));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        auto* media = run.page->findChild<FeedMedia*>("post-media");
        QVERIFY(media);
        QCOMPARE(media->lowData(), lowData);
    }

    void theStoryStrip()
    {
        Page run;
        run.fake.on("GET", "/api/v1/social/stories",
            FakeReply::json(200, Json::array({{{"author", {{"display_name", "Maryam"}}}},
                                     {{"author", "nobody"}}})));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QTRY_VERIFY(run.shown("story-group-1"));
        QCOMPARE(run.shown("story-group-0")->findChild<QLabel*>("story-name")->text(),
            QStringLiteral("Maryam"));
        QCOMPARE(run.shown("story-group-1")->findChild<QLabel*>("story-name")->text(), QString());
        QCOMPARE(run.shown<QLabel>("story-add-caption")->text(), QStringLiteral("Your story"));

        // A group opens the story viewer; adding a story is not on the desktop yet.
        run.click("story-group-0");
        QTRY_COMPARE(run.navigator->pages().size(), 1);
        QCOMPARE(run.navigator->pages().first()->objectName(), QStringLiteral("story-viewer"));
        run.navigator->closeAll();
        run.click("story-add");
        QTRY_COMPARE(run.navigator->overlays().size(), 1);
        run.navigator->closeAll();

        run.fake.on("GET", "/api/v1/social/stories", FakeReply::json(500, {{"code", "x"}}));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QTRY_VERIFY(run.shown("stories-error"));
        QVERIFY(!run.shown("story-group-0"));
        QVERIFY(run.shown("story-add"));
        QCOMPARE(run.cards(), 20);
    }

    // With the service failing, a failed read of the stories says so right under "Your story",
    // and the card is no taller than what it holds, in a wide window and a narrow one, though
    // the page has room to spare.
    void aStoryFailureLeavesNoGapInItsCard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 1400);
        QTest::newRow("narrow") << QSize(600, 1600);
    }
    void aStoryFailureLeavesNoGapInItsCard()
    {
        QFETCH(QSize, size);
        Page run(size, FakeReply::json(500, {{"code", "x"}}));
        run.fake.on("GET", "/api/v1/social/stories", FakeReply::json(500, {{"code", "x"}}));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QTRY_VERIFY(run.shown("stories-error"));
        QTRY_VERIFY(run.shown("feed-error"));
        QWidget* message = run.shown("stories-error");
        QWidget* card = run.shown("stories");
        QWidget* row = run.shown("stories-row");
        QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
        const int rowBottom = row->mapTo(card, QPoint(0, row->height())).y();
        const int messageTop = message->mapTo(card, QPoint()).y();
        QVERIFY2(messageTop - rowBottom <= 8,
            qPrintable(QStringLiteral("%1 between").arg(messageTop - rowBottom)));
        QCOMPARE(card->height(), card->heightForWidth(card->width()));
    }

    void storyNamesStandWholeUnderTheirRings_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("live");
        QTest::newRow("one line") << "en"
                                  << "Maryam" << 1.0 << false;
        QTest::newRow("two lines") << "en"
                                   << "Amina Rahman" << 1.0 << false;
        QTest::newRow("cut short") << "en"
                                   << "Abdulrahman ibn Abdullah al-Faisal al-Harbi" << 1.0 << false;
        QTest::newRow("Bengali") << "bn"
                                 << "নুসরাত জাহান" << 1.0 << false;
        QTest::newRow("Arabic") << "ar"
                                << "خديجة الزهراني" << 1.0 << false;
        // At a large text size the second line stays above the strip's scroll bar and a long
        // word is broken rather than run into the next name; also after a change while shown.
        QTest::newRow("two lines, 1.5") << "en"
                                        << "Amina Rahman" << 1.5 << false;
        QTest::newRow("Bengali, 1.5") << "bn"
                                      << "নুসরাত জাহান" << 1.5 << false;
        QTest::newRow("two lines, 2") << "en"
                                      << "Amina Rahman" << 2.0 << false;
        QTest::newRow("long words, 2") << "en"
                                       << "Abdulrahman Alkhuwaiter" << 2.0 << false;
        QTest::newRow("Bengali, 2") << "bn"
                                    << "নুসরাত জাহান" << 2.0 << false;
        QTest::newRow("Arabic, 1.5") << "ar"
                                     << "خديجة الزهراني" << 1.5 << false;
        QTest::newRow("Arabic, 2") << "ar"
                                   << "خديجة الزهراني" << 2.0 << false;
        QTest::newRow("long words, 1") << "en"
                                       << "Abdulrahman Alkhuwaiter" << 1.0 << false;
        QTest::newRow("long words, 1.5") << "en"
                                         << "Abdulrahman Alkhuwaiter" << 1.5 << false;
        QTest::newRow("one long word, 1") << "en"
                                          << "Abdulrahmanalkhuwaiterzadeh" << 1.0 << false;
        QTest::newRow("one long word, 1.5") << "en"
                                            << "Abdulrahmanalkhuwaiterzadeh" << 1.5 << false;
        QTest::newRow("one long word, 2") << "en"
                                          << "Abdulrahmanalkhuwaiterzadeh" << 2.0 << false;
        QTest::newRow("cut short, 2")
            << "en"
            << "Abdulrahman ibn Abdullah al-Faisal al-Harbi" << 2.0 << false;
        QTest::newRow("Bengali, changed to 2") << "bn"
                                               << "নুসরাত জাহান" << 2.0 << true;
        QTest::newRow("long words, changed to 2") << "en"
                                                  << "Abdulrahman Alkhuwaiter" << 2.0 << true;
    }

    void storyNamesStandWholeUnderTheirRings()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        QFETCH(double, scale);
        QFETCH(bool, live);
        // The faces of the language, as the window gives them to its views: an Arabic face
        // asks for more room between lines than a Latin one.
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        std::optional<ScopedTextScale> text;
        if (!live)
            text.emplace(scale, true);
        Page run;
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        Json groups = Json::array();
        // A short name among them, so that items of one line and of two stand side by side.
        for (int i = 0; i < 20; ++i) {
            groups.push_back({{"author", {{"display_name", i == 1 ? "Ali" : name.toStdString()}}},
                {"posts", {}}});
        }
        run.fake.on("GET", "/api/v1/social/stories", FakeReply::json(200, groups));
        QVERIFY(settle(run.page->state()->refresh()).ok());
        QTRY_VERIFY(run.shown("story-group-0"));
        if (live) {
            text.emplace(scale, true);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_VERIFY(run.shown("story-group-0"));
        }
        auto* strip = run.shown<QScrollArea>("stories-row");
        auto* viewport = strip->viewport();
        // The row is as tall as two lines of names at the text size, and no taller.
        QTRY_COMPARE(strip->height(), int(std::lround(38 * scale + 72)));
        // The stories run past the strip, which scrolls sideways: its bar takes room below the
        // names, never over them.
        QTRY_VERIFY(strip->horizontalScrollBar()->isVisible());
        QCOMPARE(run.shown("story-add-item")->width(), 86);
        QWidget* previous = nullptr;
        for (const QString& item :
            {QStringLiteral("story-group-0"), QStringLiteral("story-group-1"),
                QStringLiteral("story-group-11")}) {
            QWidget* group = run.page->findChild<QWidget*>(item);
            QVERIFY(group);
            auto* ring = group->findChild<QWidget*>("story-ring");
            auto* label = group->findChild<QLabel*>("story-name");
            QVERIFY(ring && label);
            QTRY_VERIFY(label->height() > 0);
            // As wide as at the normal text size: a name grows in lines, not sideways.
            QCOMPARE(group->width(), 86);
            // At most two lines, the name whole or cut short with an ellipsis at the end.
            const QString shown = label->text();
            const QStringList lines = shown.split(QLatin1Char('\n'));
            QVERIFY2(lines.size() <= 2, qPrintable(shown));
            const QString whole
                = item == QStringLiteral("story-group-1") ? QStringLiteral("Ali") : name;
            QString letters = shown;
            letters.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
            QString wholeLetters = whole;
            wholeLetters.remove(QLatin1Char(' '));
            if (letters != wholeLetters) {
                QVERIFY2(letters.endsWith(QChar(0x2026)), qPrintable(shown));
                letters.chop(1);
                // An Arabic letter cut off keeps its joining form through a zero-width joiner.
                letters.remove(QChar(0x200D));
                QVERIFY2(wholeLetters.startsWith(letters), qPrintable(shown));
            }
            // A name wider than its two lines is always cut.
            if (QFontMetrics(label->font()).horizontalAdvance(whole) > 2 * label->width())
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            // Every line of the name shows, under the ring and inside the item, and the item in
            // the row that holds it.
            QVERIFY2(label->y() >= ring->geometry().bottom() + 1,
                qPrintable(QStringLiteral("%1 over %2").arg(label->y()).arg(ring->geometry().bottom())));
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
            QVERIFY(label->geometry().bottom() < group->height());
            QVERIFY2(group->height() <= viewport->height(),
                qPrintable(
                    QStringLiteral("%1 in %2").arg(group->height()).arg(viewport->height())));
            // Each line of the name within the item's width: none reaches the next name.
            const QFontMetrics metrics(label->font());
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                QVERIFY2(metrics.horizontalAdvance(line) <= label->width(), qPrintable(line));
            if (previous) {
                const QRect before(previous->mapTo(viewport, QPoint()), previous->size());
                QVERIFY(!before.intersects(QRect(group->mapTo(viewport, QPoint()), group->size())));
            }
            previous = item == QStringLiteral("story-group-0") ? group : nullptr;
            // The rings stand in one line with the add button, whatever the names under them.
            QCOMPARE(ring->mapTo(viewport, QPoint(0, 0)).y(),
                run.shown("story-add")->mapTo(viewport, QPoint(0, 0)).y());
        }
    }

    // The strip's heading has a size of its own, larger than the names under it at every text
    // size: it grows with the text while shown.
    void theStoriesHeadingFollowsTheTextSize()
    {
        Page run;
        QTRY_VERIFY(run.shown("stories-title"));
        int compared = 0;
        const QStringList stuck = textNotFollowingTheScale(run.shown("stories"), &compared);
        QVERIFY2(stuck.isEmpty(), qPrintable(stuck.join(QStringLiteral("; "))));
        QVERIFY(compared >= 1);
    }

    void aPhonePutsTheFiltersFirst()
    {
        Page run({420, 800});
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("feed-header"));
        const int filters = run.shown("feed-filters")->y();
        const int composer = run.shown("post-composer")->y();
        QVERIFY(run.shown("feed-header")->y() < filters);
        QVERIFY(filters < composer);
        QVERIFY(composer < run.shown("stories")->y());

        Page wide;
        QVERIFY(wide.settled());
        QTRY_VERIFY(wide.shown("post-composer"));
        QVERIFY(!wide.shown("feed-header"));
        QVERIFY(wide.shown("post-composer")->y() < wide.shown("feed-filters")->y());
    }

    void theHeaderAndTheFilterLineStackWhenNarrowAndLarge_data()
    {
        addLanguageRows();
    }

    // Under 440 wide with text over 1.25 times its size, "Newest first" goes under the heading
    // and the audience menu under the scope: arranged again whenever the width crosses 440 and
    // whenever the text size changes, without a choice in the filters.
    void theHeaderAndTheFilterLineStackWhenNarrowAndLarge()
    {
        QFETCH(QString, language);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        const ScopedTextScale large(1.5, true);
        Page run({460, 800});
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("feed-header") && run.shown("feed-filters"));
        const auto top = [&run](const QString& name) {
            QWidget* view = run.shown(name);
            return view ? view->mapTo(run.page, QPoint()).y() : -1;
        };
        const auto bottom = [&run, &top](const QString& name) {
            QWidget* view = run.shown(name);
            return view ? top(name) + view->height() : -1;
        };
        // Each pair one under the other, or both on one line.
        const auto stacked = [&](bool under) {
            const bool header = under ? top("feed-newest") >= bottom("feed-title")
                                      : top("feed-newest") < bottom("feed-title");
            const bool filters = under ? top("feed-audience") >= bottom("feed-scope")
                                       : top("feed-audience") < bottom("feed-scope");
            return header && filters;
        };
        QTRY_VERIFY(stacked(false));

        run.window.resize(420, 800);
        QTRY_VERIFY(stacked(true));
        run.window.resize(460, 800);
        QTRY_VERIFY(stacked(false));

        run.window.resize(420, 800);
        QTRY_VERIFY(stacked(true));
        {
            const ScopedTextScale normal(1.0, true);
            QTRY_VERIFY(stacked(false));
            const ScopedTextScale double_(2.0, true);
            QTRY_VERIFY(stacked(true));
        }
        QTRY_VERIFY(stacked(true));
    }

    void turningTheWheelOnPastTheTopReloads()
    {
        Page run;
        QVERIFY(run.settled());
        QWidget* viewport = run.shown<QScrollArea>("feed-scroll")->viewport();
        const auto turn = [viewport](int delta) {
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        };
        turn(120);
        turn(120);
        QCOMPARE(run.page->state()->refreshes(), 0);
        turn(-120);
        run.shown<QScrollArea>("feed-scroll")->verticalScrollBar()->setValue(0);
        turn(120);
        turn(120);
        QCOMPARE(run.page->state()->refreshes(), 0);
        turn(120);
        QCOMPARE(run.page->state()->refreshes(), 1);
    }

    void theComposerPromptStandsWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 2, 460") << QStringLiteral("en") << 2.0 << 460;
        QTest::newRow("bn, 2, 460") << QStringLiteral("bn") << 2.0 << 460;
        QTest::newRow("ar, 2, 460") << QStringLiteral("ar") << 2.0 << 460;
        QTest::newRow("bn, 1.5, 600") << QStringLiteral("bn") << 1.5 << 600;
        QTest::newRow("ar, 2, 1280") << QStringLiteral("ar") << 2.0 << 1280;
        QTest::newRow("en, 1, 460") << QStringLiteral("en") << 1.0 << 460;
    }

    // The prompt wraps at a large text size in a narrow window: its card grows with its lines, so
    // none of them is cut off at the card's foot.
    void theComposerPromptStandsWhole()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        const ScopedTextScale text(scale, true);
        Page run({width, 800});
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("post-composer-prompt"));
        QWidget* card = run.shown("post-composer");
        auto* prompt = run.shown<QLabel>("post-composer-prompt");
        QCOMPARE(prompt->text(), ::tr(QStringLiteral("What would you like to share?")));
        // At the window's text size, which the scale has grown.
        QCOMPARE(
            QFontInfo(prompt->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
        const auto whole = [card, prompt] {
            const QRect shown(prompt->mapTo(card, QPoint()), prompt->size());
            return prompt->width() > 0
                && prompt->height() >= prompt->heightForWidth(prompt->width())
                && card->contentsRect().contains(shown);
        };
        QTRY_VERIFY2(whole(),
            qPrintable(QStringLiteral("%1 high for %2 at %3 wide, in a card %4 high")
                           .arg(prompt->height())
                           .arg(prompt->heightForWidth(prompt->width()))
                           .arg(prompt->width())
                           .arg(card->height())));
    }

    // At double text in the room the feed has beside the open rail of a 700-wide window, a card
    // whose reader chose a long expression keeps inside the page: the expression is cut short
    // at its end, and the follow mark, the share and save buttons and the card's far border
    // stay in view.
    void aCardWithALongReactionStaysInsideTheFeed_data()
    {
        addLanguageRows();
    }
    void aCardWithALongReactionStaysInsideTheFeed()
    {
        QFETCH(QString, language);
        const LargestText largest(language);
        const Json extra = {{"author", {{"user_id", "u7"}, {"display_name", "Maryam Idris"}}},
            {"viewer_follow_state", "following"}, {"visibility", "global"},
            {"reaction_choices", {"ameen", "mashaallah", "alhamdulillah"}},
            {"my_reaction", "mashaallah"}};
        Page run({404, 800}, FakeReply::json(200, rows(0, 2, extra)));
        run.window.setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("post-reaction-label") && run.shown("post-save"));
        QTRY_VERIFY2(overhangs(&run.window, {404, 800}).isEmpty(),
            qPrintable(overhangs(&run.window, {404, 800}).join(u'\n')));
        // Nor is a card or the reaction squeezed under the least it takes, which clips its text
        // at both sides.
        for (QWidget* view : run.page->findChildren<QWidget*>()) {
            const QString name = view->objectName();
            if (view->isVisibleTo(run.page)
                && (name.startsWith(u"post-card-") || name == u"post-reaction-button"))
                QVERIFY2(view->width() >= view->minimumSizeHint().width(),
                    qPrintable(QStringLiteral("%1 %2 wide, at least %3")
                                   .arg(name)
                                   .arg(view->width())
                                   .arg(view->minimumSizeHint().width())));
        }
        // The expression whole, or its start and an ellipsis.
        auto* label = run.shown<QLabel>("post-reaction-label");
        const QString whole = reactionEmoji("mashaallah") + QStringLiteral("  ")
            + reactionText("mashaallah");
        QString shown = label->text();
        if (shown != whole) {
            QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            shown.chop(1);
            QVERIFY2(whole.startsWith(shown), qPrintable(shown + QStringLiteral(" of ") + whole));
        }
    }

    // At double text beside the open rail of a 700-wide window, a Bengali card whose designed
    // body holds a word longer than its line, and whose author has a long name and is followed,
    // keeps inside the page: the word is broken across lines with every letter shown, the name is
    // cut short at its own end, and the follow mark, the menu and the card's far border stay in
    // view.
    void aCardWithALongWordAndNameStaysInsideTheFeed_data()
    {
        QTest::addColumn<QString>("word");
        // A word a little wider than the line, and one several lines long.
        QTest::newRow("a word at double size") << QStringLiteral(u"আলহামদুলিল্লাহ।");
        QTest::newRow("a word longer than lines")
            << QStringLiteral(u"আলহামদুলিল্লাহিরাব্বিলআলামীনআররাহমানিররাহীম");
    }
    void aCardWithALongWordAndNameStaysInsideTheFeed()
    {
        QFETCH(QString, word);
        const LargestText largest(QStringLiteral("bn"));
        const QString name = QStringLiteral(u"মারইয়ামবিনতেআবদুররহমানআলফারুকী ইদ্রিস");
        const Json extra = {{"body", utf8(QStringLiteral(u"সুবহানাল্লাহ ") + word)},
            {"kind", "text"}, {"display_template", {{"card_skin", "sand"}}},
            {"author", {{"user_id", "u7"}, {"display_name", utf8(name)}}},
            {"viewer_follow_state", "accepted"}, {"visibility", "global"}};
        Page run({404, 800}, FakeReply::json(200, rows(0, 1, extra)));
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown("post-themed-body") && run.shown("follow-button"));
        QTRY_VERIFY2(overhangs(&run.window, {404, 800}).isEmpty(),
            qPrintable(overhangs(&run.window, {404, 800}).join(u'\n')));
        // Nor squeezed under the least it takes, which clips it rather than cut its text.
        for (const char* key : {"post-card-p0", "post-themed-body", "post-body", "post-name"}) {
            QWidget* view = run.shown(QString::fromLatin1(key));
            QVERIFY2(view, key);
            QVERIFY2(view->width() >= view->minimumSizeHint().width(),
                qPrintable(QStringLiteral("%1 %2 wide, at least %3")
                               .arg(QString::fromLatin1(key))
                               .arg(view->width())
                               .arg(view->minimumSizeHint().width())));
        }
        QVERIFY(run.shown("follow-button") && run.shown("post-menu"));
        // Every letter of the body shown, each line inside the body's room; the words as
        // written stay readable.
        auto* body = run.shown<QLabel>("post-body");
        QCOMPARE(body->property("plainText").toString(), QStringLiteral(u"সুবহানাল্লাহ ") + word);
        QCOMPARE(shownWords(body), QStringLiteral(u"সুবহানাল্লাহ ") + word);
        QVERIFY2(linesPastTheirRoom(body).isEmpty(), qPrintable(linesPastTheirRoom(body)));
        // The name gives way before the row widens the card.
        auto* shownName = run.shown<ElidedLabel>("post-name-text");
        QString kept = shownName->text();
        QVERIFY2(kept.endsWith(QChar(0x2026)) && kept.size() > 1, qPrintable(kept));
        kept.chop(1);
        QVERIFY2(name.startsWith(kept), qPrintable(kept + QStringLiteral(" of ") + name));
    }

    // A reflection and a reply holding a word and an address longer than their line, at double
    // text in the phone's layout: every letter shows, broken across lines inside the card, and a
    // copy of either gives the words as written.
    void writtenWordsShowEveryLetterAtDoubleText()
    {
        const QString body = QStringLiteral(
            "Alhamdulillahforeverywarmcoatgivenandeverykindwordspokentoday and "
            "https://example.org/reflections/2026/winter-coats-for-everyone-in-the-city");
        const LargestText largest(QStringLiteral("en"));
        const Json extra = {{"body", utf8(body)}, {"kind", "text"}, {"visibility", "global"}};
        const QSize size(600, 800);
        Page run(size, FakeReply::json(200, rows(0, 1, extra)));
        QVERIFY(run.settled());
        auto* shown = run.shown<SpacedText>("post-body");
        QVERIFY(shown);
        QTRY_VERIFY(overhangs(&run.window, size).isEmpty());
        QCOMPARE(shownWords(shown), body);
        QVERIFY2(!shown->text().contains(QChar(0x2026)), qPrintable(shown->text()));
        QVERIFY2(linesPastTheirRoom(shown).isEmpty(), qPrintable(linesPastTheirRoom(shown)));
        QCOMPARE(copiedWhole(shown), body);
        QCOMPARE(shown->accessibleName(), body);
    }

    // Each kind of post whose written words stand apart from its body (a prayer kept shared as a
    // card, its caption above and inside its panel; a dua artwork's caption and the dua's context;
    // a Hadith's context note and the author's note on why it is attached), its words holding a
    // word and an address longer than any line: the post keeps inside the feed, every line inside
    // its label, and a copy of the words that a reader can select gives them as written.
    void everyKindOfPostBreaksItsLongWrittenWords_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("prayer card, caption above") << 0 << QStringList();
        QTest::newRow("prayer card, caption inside") << 1 << QStringList();
        QTest::newRow("dua artwork")
            << 2 << QStringList{QStringLiteral("dua-caption-text"), QStringLiteral("dua-context")};
        QTest::newRow("hadith with notes")
            << 3
            << QStringList{QStringLiteral("hadith-context-note"), QStringLiteral("reference-why-note")};
    }
    void everyKindOfPostBreaksItsLongWrittenWords()
    {
        QFETCH(int, which);
        QFETCH(QStringList, written);
        const Json posts
            = hostileJson(hostileWrittenPosts(Json{{"visibility", "global"}, {"id", "p0"}}));
        const QSize size(600, 800);
        Page run(size, FakeReply::json(200, Json::array({posts[size_t(which)]})));
        QVERIFY(run.settled());
        QTRY_VERIFY(run.shown(
            QStringLiteral("post-card-") + qstr(textOf(valueAt(posts[size_t(which)], "id")))));
        QTRY_VERIFY2(overhangs(&run.window, size).isEmpty(),
            qPrintable(overhangs(&run.window, size).join(u'\n')));
        for (const QString& name : std::as_const(written)) {
            auto* words = run.shown<QLabel>(name);
            QVERIFY2(words, qPrintable(name));
            const QString asWritten = words->property("plainText").toString();
            QVERIFY2(asWritten.contains(hostileLongWord), qPrintable(name));
            QVERIFY2(linesPastTheirRoom(words).isEmpty(), qPrintable(linesPastTheirRoom(words)));
            QCOMPARE(copiedWhole(words), asWritten);
        }
    }

    void theComposerCardOpensTheComposer()
    {
        Page run;
        QVERIFY(run.settled());
        QCOMPARE(run.shown<QLabel>("post-composer-prompt")->text(),
            QStringLiteral("What would you like to share?"));
        run.click("post-composer");
        QTRY_COMPARE(run.navigator->overlays().size(), 1);
    }

    // A post whose save got no answer may have been made: once its composer closes, the feed is
    // read again, and the post is there if it was.
    void aPostOfUnknownOutcomeShowsOnceItsComposerCloses()
    {
        Page run;
        QVERIFY(run.settled());
        ComposeService service(run.fake);
        service.capabilities["social.global_feed"] = {{"enabled", true}};
        run.click("post-composer");
        ComposeForm* form = nullptr;
        QTRY_VERIFY((form = run.shown<ComposeForm>("compose-form")) && !form->state().loading());
        QTest::keyClicks(run.shown<QPlainTextEdit>("compose-body"), "Reflection after Fajr");
        run.fake.once("POST", "/api/v1/social/posts", [&run](const FakeRequest&) {
            Json made = rows(0, 20);
            made.insert(made.begin(), Json{{"id", "p-made"}, {"body", "Reflection after Fajr"}});
            run.fake.on("GET", feedPath, FakeReply::json(200, made));
            // Only the create waits on the short deadline; the reads after it do not.
            run.api.setDeadline(ApiOptions().deadline);
            return FakeReply::silence();
        });
        run.api.setDeadline(500ms);
        run.click("compose-save");
        QTRY_VERIFY(run.shown("compose-uncertain"));
        const qsizetype reads = run.fake.requests("GET", feedPath).size();
        QCOMPARE(run.data().posts().size(), size_t(20));

        run.click("salah-form-close");
        QTRY_COMPARE(run.fake.requests("GET", feedPath).size(), reads + 1);
        QVERIFY(run.settled());
        QCOMPARE(run.data().posts().size(), size_t(21));
        QCOMPARE(dumpJson(valueAt(*run.data().posts().front(), "id")), dumpJson(Json("p-made")));
        QCOMPARE(run.fake.requests("POST", "/api/v1/social/posts").size(), 1);
    }
};

QTEST_MAIN(FeedPageTest)
#include "feed_page_test.moc"
