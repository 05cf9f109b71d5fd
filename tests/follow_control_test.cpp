// The follow control against the fake service: what each answer leaves on screen, a sign-out
// while a request runs, and a follow from the side column reaching the feed's posts.

#include "widgets/follow_control.h"

#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "core/web_origin.h"
#include "screens/feed.h"
#include "screens/post_card.h"
#include "widgets/common.h"
#include "widgets/feed_context_cards.h"
#include "widgets/placement.h"
#include "widgets/profile_image.h"
#include "widgets/profile_titles.h"

#include "support/largest_text.h"
#include "support/painted_order.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/test_pictures.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Two scholars, users 7 and 8, neither followed yet.
void answerTwoScholars(SignedIn& run)
{
    run.fake.on("GET", "/api/v1/scholars",
        FakeReply::json(200,
            Json::array({{{"user_id", "7"}, {"handle", "mufti.a"}, {"public_name", "A"}},
                {{"user_id", "8"}, {"handle", "shaykh.b"}, {"public_name", "B"}}})));
    for (const char* handle : {"mufti.a", "shaykh.b"}) {
        run.fake.on("GET", QStringLiteral("/api/v1/social/people/") + QLatin1String(handle),
            FakeReply::json(200, {{"viewer_follow_state", "none"}}));
    }
}

// The side cards as the window holds them: in a scroll area of the rail's width.
FeedContextCards* placeInRail(SignedIn& run, int width)
{
    QScrollArea* rail = plainScrollArea();
    auto* inset = new QWidget(rail->viewport());
    auto* column = new QVBoxLayout(inset);
    auto* cards = new FeedContextCards(run.controller, {}, {}, inset);
    column->addWidget(cards);
    rail->setWidget(inset);
    rail->setFixedWidth(width);
    run.place(rail);
    return cards;
}

} // namespace

class FollowControlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a follow in force answers a follow: a request left waiting for approval, a refusal
    // or a state outside the five fail the attempt and keep the state the button had.
    void answers_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("button");
        const QString unfinished
            = QStringLiteral("This action did not finish. Please try it again.");
        QTest::newRow("accepted") << "none"
                                  << "accepted"
                                  << "accepted" << QString() << "Following";
        QTest::newRow("requested") << "none"
                                   << "requested"
                                   << "none" << unfinished << "Follow";
        QTest::newRow("requested again") << "requested"
                                         << "requested"
                                         << "requested" << unfinished << "Follow";
        QTest::newRow("declined") << "declined"
                                  << "declined"
                                  << "declined" << unfinished << "Follow";
        QTest::newRow("unknown") << "none"
                                 << "pending"
                                 << "none" << unfinished << "Follow";
    }

    void answers()
    {
        QFETCH(QString, from);
        QFETCH(QString, answer);
        QFETCH(QString, state);
        QFETCH(QString, failure);
        QFETCH(QString, button);
        SignedIn run;
        int refreshed = 0;
        run.fake.on("POST", "/api/v1/social/follows/a%2Fb",
            FakeReply::json(200, {{"state", utf8(answer)}}));
        auto* control = run.place(new FollowControl(
            run.controller, "a/b", utf8(from),
            [&]() -> QCoro::Task<void> {
                ++refreshed;
                co_return;
            },
            false));
        QVERIFY(settle(control->change()).ok());
        const FakeRequest sent = run.fake.requests("POST", "/api/v1/social/follows/a%2Fb").value(0);
        QCOMPARE(sent.body, QByteArray("{}"));
        QCOMPARE(qstr(control->state()), state);
        QCOMPARE(refreshed, failure.isEmpty() ? 1 : 0);
        auto* line = control->findChild<QLabel*>("follow-failure");
        QCOMPARE(line->isVisible(), !failure.isEmpty());
        if (!failure.isEmpty())
            QCOMPARE(line->text(), failure);
        QCOMPARE(control->findChild<QPushButton*>("follow-button")->text(), button);
    }

    // A request still waiting for approval offers the follow again, in every language, and
    // nothing is said about the waiting request.
    void aPendingRequestOffersFollow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << "en"
                            << "Follow";
        QTest::newRow("bn") << "bn" << QString::fromUtf8("ফলো করুন");
        QTest::newRow("ar") << "ar" << QString::fromUtf8("متابعة");
    }

    void aPendingRequestOffersFollow()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        SignedIn run;
        auto* control = run.place(new FollowControl(run.controller, "7", "requested", {}, true));
        auto* button = control->findChild<QPushButton*>("follow-button");
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), text);
        QVERIFY(button->isEnabled());
    }

    void nothingForOwnIdUnknownStateOrBlockedSends()
    {
        SignedIn run;
        auto* own = run.place(new FollowControl(run.controller, "42", "none", {}, true));
        QVERIFY(!own->drawn());
        FollowControl unknown(run.controller, "7", "", {}, true);
        QVERIFY(!unknown.drawn());
        FollowControl blocked(run.controller, "7", "blocked", {}, true);
        QVERIFY(blocked.drawn());
        QVERIFY(!blocked.findChild<QPushButton*>("follow-button")->isEnabled());
        QVERIFY(settle(blocked.change()).ok());
        QVERIFY(run.fake.requests().isEmpty());
    }

    void signingOutDropsTheLateReply()
    {
        SignedIn run;
        FakeHold late;
        run.fake.on("POST", "/api/v1/social/follows/7",
            FakeReply::json(200, {{"state", "accepted"}}).heldBy(late));
        run.fake.on("POST", "/api/v1/auth/logout", FakeReply::json(200, Json::object()));
        auto* control = run.place(new FollowControl(run.controller, "7", "none", {}, true));
        auto changing = control->change();
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(settle(run.controller.logout()).ok());
        late.release();
        QVERIFY(!control->drawn());
        QVERIFY(control->isHidden());
        QVERIFY(settle(std::move(changing)).ok());
        QCOMPARE(control->state(), std::string("none"));
    }

    // What the view reads while a follow runs is kept as its last reading: when the follow is
    // undone elsewhere later and the view reads "none" again, the button offers the follow, and
    // a press sends no DELETE for a follow that no longer stands.
    void aReadingWhileAFollowRunsCountsForTheNext()
    {
        SignedIn run;
        FakeHold answer;
        const QString path = QStringLiteral("/api/v1/social/follows/7");
        run.fake.on("POST", path, FakeReply::json(200, {{"state", "accepted"}}).heldBy(answer));
        run.fake.on("DELETE", path, FakeReply::json(200, Json::object()));
        int refreshed = 0;
        const FollowControl::Refresh refresh = [&]() -> QCoro::Task<void> {
            ++refreshed;
            co_return;
        };
        auto* control = run.place(new FollowControl(run.controller, "7", "none", refresh, true));
        auto* button = control->findChild<QPushButton*>("follow-button");
        button->click();
        QVERIFY(control->busy());
        QTRY_COMPARE(answer.waiting(), 1);
        // The feed's refresh reads the follow in force before the answer comes.
        control->update(run.controller, "7", "accepted", refresh);
        QCOMPARE(button->text(), ft("common.saving"));
        answer.release();
        QTRY_VERIFY(!control->busy());
        QCOMPARE(refreshed, 1);
        QCOMPARE(button->text(), ft("people.followingAction"));
        // Undone elsewhere; the next refresh reads it.
        control->update(run.controller, "7", "none", refresh);
        QCOMPARE(control->state(), std::string("none"));
        QCOMPARE(button->text(), ft("people.follow"));
        button->click();
        QTRY_VERIFY(!control->busy());
        QVERIFY(run.fake.requests("DELETE", path).isEmpty());
        QCOMPARE(run.fake.requests("POST", path).size(), 2);
        QCOMPARE(control->state(), std::string("accepted"));
    }

    void titlesSkipBlankLines()
    {
        ProfileTitles titles({{"headline", "   "}, {"mind_title", "Seeking knowledge"}});
        QVERIFY(!titles.findChild<QLabel*>("profile-titles-headline"));
        QCOMPARE(titles.findChild<QLabel*>("profile-titles-mind_title")->text(),
            QStringLiteral("Seeking knowledge"));
    }

    // A Latin title in an Arabic page reads left to right but stands at the page's start edge,
    // the right; an Arabic title in an English page stands at the left.
    void titlesStandAtTheStartEdgeInTheirOwnDirection()
    {
        for (const auto& [direction, text] :
            {std::pair{Qt::RightToLeft, QStringLiteral("Teacher · Leicester")},
                std::pair{Qt::LeftToRight, QStringLiteral("معلمة في لندن")}}) {
            QWidget page;
            page.setLayoutDirection(direction);
            auto* titles = new ProfileTitles({{"headline", utf8(text)}}, &page);
            titles->setGeometry(0, 0, 500, 60);
            page.show();
            auto* line = titles->findChild<QLabel*>("profile-titles-headline");
            QTRY_VERIFY(line->width() > 0);
            QCOMPARE(line->isRightToLeft(), direction == Qt::LeftToRight);
            if (direction == Qt::RightToLeft)
                QCOMPARE(line->geometry().right(), titles->width() - 1);
            else
                QCOMPARE(line->x(), 0);
            QVERIFY(line->width() < titles->width());
        }
    }

    void sideCardsShowTheThreeEarliestEventsAndRefuseForeignLinks()
    {
        SignedIn run;
        Json pages = Json::array();
        for (int page = 0; page < 5; ++page) {
            const std::string id = "pg" + std::to_string(page);
            pages.push_back({{"id", id}, {"handle", "m/" + id}, {"display_name", "Masjid"}});
            run.fake.on("GET", qstr("/api/v1/pages/" + id + "/events"),
                FakeReply::json(200, Json::array({
                    {{"starts_at", "2099-0" + std::to_string(page + 1) + "-01T10:00:00Z"},
                        {"title", {{"en", "Event " + std::to_string(page)}}}},
                    {{"starts_at", "2099-0" + std::to_string(page + 1) + "-02T10:00:00Z"},
                        {"title", {{"en", "Second " + std::to_string(page)}}}},
                })));
        }
        run.fake.on("GET", "/api/v1/pages/following", FakeReply::json(200, pages));
        run.fake.on("GET", "/api/v1/prayer/calendar/upcoming",
            FakeReply::json(200, Json::array({{{"date", "2099-01-01"}, {"name_message_key", "x"}}})));
        run.fake.on("GET", "/api/v1/social/sponsored",
            FakeReply::json(200, {{"headline", "H"}, {"link_url", "https://elsewhere.example/x"},
                                     {"sponsor_name", "S"}}));
        run.fake.on("GET", "/api/v1/prayer/hijri",
            FakeReply::json(200, {{"hijri_day", 23}, {"hijri_year", 1448}, {"month_key", "jumada_al_akhirah"}}));
        QStringList opened;
        auto* cards = run.place(new FeedContextCards(
            run.controller, {}, [&](const QString& path) { opened.append(path); }));
        QTRY_VERIFY(!cards->loading() && run.shown("upcoming-2"));
        // A year is a number without grouping.
        QVERIFY(run.shown("hijri-date")->property("text").toString().contains(" 1448 "));
        QStringList titles;
        for (int index = 0; index < 4; ++index) {
            if (QWidget* row = run.shown(QStringLiteral("upcoming-%1").arg(index)))
                titles.append(row->findChild<QLabel*>("upcoming-title")->text());
        }
        QCOMPARE(titles, (QStringList{"Event 0", "Second 0", "Event 1"}));
        QCOMPARE(run.shown("upcoming-0")->property("route").toString(), QStringLiteral("/mosques/m%2Fpg0"));
        run.click("sponsor-link");
        QVERIFY(opened.isEmpty());
        cards->openSponsorLink(QStringLiteral("/zezud/events?x=1"));
        QCOMPARE(opened, QStringList{"/zezud/events"});
    }

    // An event's title and description are its host's words: on an Arabic page Latin ones read
    // left to right, their full stops at their ends.
    void anEventsOwnWordsReadTheirOwnWay()
    {
        SignedIn run;
        run.window.setLayoutDirection(Qt::RightToLeft);
        const std::string title = "Quran circle (juz 30).";
        const std::string description = "Bring a mushaf, all are welcome.";
        run.fake.on("GET", "/api/v1/pages/following",
            FakeReply::json(200, Json::array({{{"id", "pg"}, {"handle", "m"}, {"display_name", "M"}}})));
        run.fake.on("GET", "/api/v1/pages/pg/events",
            FakeReply::json(200, Json::array({{{"starts_at", "2099-01-01T10:00:00Z"},
                                     {"title", {{"en", title}}},
                                     {"description", {{"en", description}}}}})));
        run.fake.on("GET", "/api/v1/prayer/calendar/upcoming", FakeReply::json(200, Json::array()));
        auto* cards = run.place(new FeedContextCards(run.controller, {}, [](const QString&) {}));
        QTRY_VERIFY(!cards->loading() && run.shown("upcoming-0"));
        QWidget* row = run.shown("upcoming-0");
        auto* shownTitle = row->findChild<QLabel*>("upcoming-title");
        auto* shownDetail = row->findChild<QLabel*>("upcoming-detail");
        QCOMPARE(shownTitle->text(), qstr(title));
        QCOMPARE(paintedReading(shownTitle, qstr(title)), QStringLiteral("left to right"));
        QCOMPARE(shownDetail->text(), qstr(description));
        QCOMPARE(paintedReading(shownDetail, qstr(description)), QStringLiteral("left to right"));
    }

    // A sponsor link opens in the application when it leads to our own web host, whatever its
    // scheme or port; only its path is used. Anything else offers the "not available" sheet.
    void aSponsorLinkOpensInTheAppByItsHost_data()
    {
        const QString host = QUrl(publicWebOrigin()).host();
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://" + host + "/zezud/events?x=1#top"
                               << "/zezud/events";
        QTest::newRow("http") << "http://" + host + "/zezud/events"
                              << "/zezud/events";
        QTest::newRow("scheme-relative") << "//" + host + "/zezud/events"
                                         << "/zezud/events";
        QTest::newRow("explicit port") << "https://" + host + ":443/zezud/events"
                                       << "/zezud/events";
        QTest::newRow("path only") << "/zezud/events"
                                   << "/zezud/events";
        QTest::newRow("another host") << "https://elsewhere.example/zezud" << QString();
        QTest::newRow("a longer host")
            << "https://" + host + ".elsewhere.example/zezud" << QString();
        QTest::newRow("no leading slash") << "zezud/events" << QString();
        QTest::newRow("mail") << "mailto:team@" + host << QString();
    }

    void aSponsorLinkOpensInTheAppByItsHost()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        SignedIn run;
        QStringList paths;
        auto* cards = run.place(new FeedContextCards(
            run.controller, {}, [&](const QString& path) { paths.append(path); }));
        cards->openSponsorLink(link);
        QCOMPARE(paths, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // The sponsor's picture has its 16:9 room above the words at the card's width from the
    // start, while it loads.
    void theSponsorsPictureHasItsRoom()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/media/lantern.jpg",
            FakeReply::raw(
                200, encoded(solid(1600, 900), "JPEG"), {{"content-type", "image/jpeg"}}));
        run.fake.on("GET", "/api/v1/social/sponsored",
            FakeReply::json(200,
                {{"image_url", "/api/v1/media/lantern.jpg"}, {"headline", "Coats"},
                    {"sponsor_name", "Baitul Aman"}}));
        auto* cards = run.place(new FeedContextCards(run.controller, {}, {}));
        cards->setFixedWidth(340);
        QTRY_VERIFY(!cards->loading() && run.shown("sponsor-headline"));
        QWidget* picture = nullptr;
        QTRY_VERIFY((picture = run.shown("sponsor-image")));
        QCoreApplication::processEvents();
        QVERIFY(picture->width() > 200);
        QVERIFY(std::abs(picture->height() - picture->width() * 9 / 16) <= 1);
        QCOMPARE(picture->findChild<NetworkImage*>()->size(), picture->size());
        QWidget* headline = run.shown("sponsor-headline");
        QVERIFY(picture->mapTo(cards, QPoint(0, picture->height())).y()
            <= headline->mapTo(cards, QPoint()).y());
    }

    // A row of the side cards is as tall as its texts wrapped at the rail's width, at the user's
    // text size and in a face of the language: the observance's name keeps the tops of its
    // letters and the line under it all of its lines.
    void sideCardRowsHoldTheirWrappedTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("en, 1, narrow rail") << "en" << 1.0 << 272;
        QTest::newRow("bn, 1, narrow rail") << "bn" << 1.0 << 272;
        QTest::newRow("bn, 1.5, wide rail") << "bn" << 1.5 << 368;
        QTest::newRow("bn, 2, wide rail") << "bn" << 2.0 << 368;
        QTest::newRow("ar, 2, narrow rail") << "ar" << 2.0 << 272;
    }
    void sideCardRowsHoldTheirWrappedTexts()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        // The faces of the language first, as the window gives them to its views.
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        const ScopedTextScale text(scale, true);
        SignedIn run;
        run.controller.chooseLocale(language);
        run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        run.fake.on("GET", "/api/v1/prayer/calendar/upcoming",
            FakeReply::json(200,
                Json::array({{{"date", "2099-01-01"},
                                 {"name_message_key", "calendar.event.mawlid_window"}},
                    {{"date", "2099-02-11"}, {"name_message_key", "calendar.event.mawlid_window"},
                        {"determination", "authority_announced"},
                        {"authority_name", "Islamic Foundation"}}})));
        run.fake.on("GET", "/api/v1/prayer/hijri",
            FakeReply::json(200,
                {{"hijri_day", 23}, {"hijri_year", 1448}, {"month_key", "jumada_al_akhirah"}}));
        FeedContextCards* cards = placeInRail(run, width);
        QTRY_VERIFY(!cards->loading() && run.shown("upcoming-1"));
        for (const QString& name : {QStringLiteral("hijri-row"), QStringLiteral("upcoming-0"),
                 QStringLiteral("upcoming-1")}) {
            QWidget* row = run.shown(name);
            QVERIFY(row);
            // The scroll area lays its widget out again after the cards came.
            QTRY_VERIFY2(row->height() >= row->heightForWidth(row->width()),
                qPrintable(QStringLiteral("%1: %2 px for %3 px")
                               .arg(name)
                               .arg(row->height())
                               .arg(row->heightForWidth(row->width()))));
            const QStringList cut = cutTexts(row);
            QVERIFY2(cut.isEmpty(),
                qPrintable(name + QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
        }
    }

    // An entry's date block holds its month and its day each whole on one line at every text
    // size, also one chosen while the cards are shown: December is never broken inside its
    // name, nor 17 between its digits.
    void theDateBlockFitsItsMonthAndDay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const double scale : {1.0, 1.5, 2.0})
                QTest::addRow("%s, %.1f", language, scale)
                    << QString::fromLatin1(language) << scale;
        }
    }
    void theDateBlockFitsItsMonthAndDay()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        SignedIn run;
        run.controller.chooseLocale(language);
        run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        run.fake.on("GET", "/api/v1/prayer/calendar/upcoming",
            FakeReply::json(200,
                Json::array({{{"date", "2099-12-17"},
                    {"name_message_key", "calendar.event.mawlid_window"}}})));
        FeedContextCards* cards = placeInRail(run, 368);
        QTRY_VERIFY(!cards->loading() && run.shown("upcoming-0"));
        const ScopedTextScale text(scale, true);
        QWidget* row = run.shown("upcoming-0");
        for (const char* key : {"upcoming-month", "upcoming-day"}) {
            auto* label = row->findChild<QLabel*>(QLatin1String(key));
            QVERIFY2(label && label->isVisible(), key);
            QTRY_VERIFY2(label->fontMetrics().horizontalAdvance(label->text())
                    <= label->contentsRect().width(),
                qPrintable(QStringLiteral("%1 in %2 px")
                               .arg(label->text())
                               .arg(label->contentsRect().width())));
            QCOMPARE(label->height() < 2 * label->fontMetrics().lineSpacing(), true);
        }
        // The block keeps its own 48 pixels where its month and day fit in them.
        if (scale == 1.0 && language == u"en")
            QCOMPARE(row->findChild<QLabel*>("upcoming-month")->parentWidget()->width(), 48);
    }

    // Nothing of the side cards is cut in the narrow rail at double text: the Salah-today card's
    // way to the dashboard breaks between its words.
    void noSideCardTextIsCutInTheNarrowRail_data()
    {
        addLanguageRows();
    }
    void noSideCardTextIsCutInTheNarrowRail()
    {
        QFETCH(QString, language);
        const LargestText largest(language);
        SignedIn run;
        run.controller.chooseLocale(language);
        run.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        FeedContextCards* cards = placeInRail(run, 272);
        QTRY_VERIFY(!cards->loading() && run.shown("context-open-salah"));
        QCoreApplication::processEvents();
        QTRY_VERIFY2(cutTexts(cards).isEmpty(), qPrintable(cutTexts(cards).join(u", ")));
    }

    void aCardsTitleNeverWrapsBesideViewAll_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("under");
        QTest::newRow("en, 1, narrow rail") << "en" << 1.0 << 272 << false;
        QTest::newRow("en, 1.5, narrow rail") << "en" << 1.5 << 272 << true;
        QTest::newRow("en, 2, narrow rail") << "en" << 2.0 << 272 << true;
        QTest::newRow("bn, 1.5, narrow rail") << "bn" << 1.5 << 272 << true;
        QTest::newRow("bn, 2, narrow rail") << "bn" << 2.0 << 272 << true;
        QTest::newRow("ar, 2, narrow rail") << "ar" << 2.0 << 272 << true;
        QTest::newRow("en, 1.5, wide rail") << "en" << 1.5 << 368 << false;
    }
    // A card's title and its "View all" share a line while the whole title fits beside the
    // button; else the button stands under the title, at the end edge, and the title has the
    // header's width: it never breaks word by word in a column beside the button. `under` tells
    // whether some header is too narrow for both. The three headers with a button: the calendar,
    // the upcoming events and the scholars.
    void aCardsTitleNeverWrapsBesideViewAll()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(int, width);
        QFETCH(bool, under);
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        const ScopedTextScale text(scale, true);
        SignedIn run;
        run.controller.chooseLocale(language);
        const bool rightToLeft = language == u"ar";
        run.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        answerTwoScholars(run);
        FeedContextCards* cards = placeInRail(run, width);
        QTRY_VERIFY(!cards->loading() && run.shown("follow:7"));
        QCoreApplication::processEvents();
        int headers = 0;
        int stacked = 0;
        for (QPushButton* all : cards->findChildren<QPushButton*>("context-card-view-all")) {
            if (!all->isVisible())
                continue;
            ++headers;
            auto* title = all->parentWidget()->findChild<QLabel*>("context-card-title");
            QVERIFY(title);
            const QString name = title->text();
            const QRect button = all->geometry();
            const QRect heading = title->geometry();
            if (button.top() < heading.bottom()) {
                // Beside: the title in one line.
                QVERIFY2(title->heightForWidth(title->width()) <= title->heightForWidth(100000),
                    qPrintable(name));
                QVERIFY2(!button.intersects(heading), qPrintable(name));
            } else {
                // Under: the title across the header, the button at its end edge.
                ++stacked;
                QVERIFY2(heading.left() <= button.left() && heading.right() >= button.right(),
                    qPrintable(name));
                QCOMPARE(rightToLeft ? button.left() : button.right(),
                    rightToLeft ? heading.left() : heading.right());
            }
            QVERIFY2(title->height() >= title->heightForWidth(title->width()), qPrintable(name));
            const QStringList cut = cutTexts(all->parentWidget());
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        }
        QCOMPARE(headers, 3);
        QCOMPARE(stacked > 0, under);
    }

    // A re-render of the side cards while a follow runs keeps the scholar's control, busy, and
    // the answer lands on it.
    void theSideCardsKeepAFollowThatRuns()
    {
        SignedIn run;
        answerTwoScholars(run);
        FakeHold answer;
        run.fake.on("POST", "/api/v1/social/follows/7",
            FakeReply::json(200, {{"state", "accepted"}}).heldBy(answer));
        auto* cards = run.place(new FeedContextCards(run.controller, {}, {}));
        QTRY_VERIFY(!cards->loading() && run.shown("follow:7") && run.shown("follow:8"));
        const QPointer<FollowControl> control = run.shown<FollowControl>("follow:7");
        const QPointer<FollowControl> other = run.shown<FollowControl>("follow:8");

        control->findChild<QPushButton*>("follow-button")->click();
        QVERIFY(control->busy());
        cards->render();
        QTRY_COMPARE(answer.waiting(), 1);
        cards->render();
        QCoreApplication::processEvents();
        QVERIFY(control && other);
        QCOMPARE(run.shown<FollowControl>("follow:7"), control.data());
        QCOMPARE(run.shown<FollowControl>("follow:8"), other.data());
        QVERIFY(control->busy());
        QCOMPARE(control->findChild<QPushButton*>("follow-button")->text(), ft("common.saving"));

        // The answer, then the reload of the cards that it asks for, land on the same control.
        answer.release();
        QTRY_VERIFY(!control->busy());
        QTRY_VERIFY(!cards->loading());
        QTRY_COMPARE(run.shown<FollowControl>("follow:7"), control.data());
        QCOMPARE(control->state(), std::string("accepted"));
        QVERIFY(!control->findChild<QLabel*>("follow-failure")->isVisible());
        QCOMPARE(cards->findChildren<FollowControl*>().size(), 2);
    }
    // A follow from the side column, and the reload of the cards it asks for, leave the column
    // scrolled where the reader had it.
    void aFollowKeepsTheSideColumnWhereItWasScrolled()
    {
        SignedIn run;
        answerTwoScholars(run);
        FakeHold answer;
        run.fake.on("POST", "/api/v1/social/follows/8",
            FakeReply::json(200, {{"state", "accepted"}}).heldBy(answer));
        QScrollArea* scroll = run.place(plainScrollArea());
        auto* cards = new FeedContextCards(run.controller, {}, {});
        scroll->setWidget(cards);
        scroll->setFixedHeight(240);
        QTRY_VERIFY(!cards->loading() && run.shown("follow:8"));
        QScrollBar* bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        const QPointer<FollowControl> control = run.shown<FollowControl>("follow:8");
        // The clicked button holds the focus, as it would on a desktop.
        run.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        const int scrolled = bar->maximum() / 2;
        bar->setValue(scrolled);

        QTest::mouseClick(control->findChild<QPushButton*>("follow-button"), Qt::LeftButton);
        QVERIFY(control->busy());
        QTRY_COMPARE(answer.waiting(), 1);
        QVERIFY(control->busy());
        answer.release();
        QTRY_VERIFY(!control->busy());
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/scholars").size(), 2);
        QTRY_VERIFY(!cards->loading());
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(control->state(), std::string("accepted"));
        QCOMPARE(bar->value(), scrolled);
        QVERIFY(control->findChild<QPushButton*>("follow-button")->hasFocus());
    }

    // A follow from the side column reaches the feed's kept copies of the person's posts: a card
    // drawn again from them later (here in a new language) shows the new state, and nothing of
    // the feed is read again for it.
    void aFollowFromTheSideColumnOutlivesARedrawOfTheFeed()
    {
        const std::string state = "accepted";
        SignedIn run;
        answerTwoScholars(run);
        // Posts 0 and 2 are by scholar 7, post 1 by scholar 8; the reader follows neither.
        Json posts = Json::array();
        for (const char* author : {"7", "8", "7"}) {
            posts.push_back({{"id", "p" + std::to_string(posts.size())}, {"body", "text"},
                {"author", {{"user_id", author}, {"display_name", "Scholar"}}},
                {"viewer_follow_state", "none"}});
        }
        run.fake.on("GET", "/api/v1/social/feed", FakeReply::json(200, posts));
        run.fake.on("GET", "/api/v1/social/stories", FakeReply::json(200, Json::array()));
        run.fake.on("GET", "/api/v1/social/categories", FakeReply::json(200, Json::array()));
        run.fake.on("GET", "/api/v1/social/audience-options", FakeReply::json(200, Json::object()));
        run.fake.on("GET", "/api/v1/account/settings", FakeReply::json(200, Json::object()));
        run.fake.on("POST", "/api/v1/social/follows/7", FakeReply::json(200, {{"state", state}}));
        auto* feed = run.place(new FeedPage(run.controller));
        const auto card = [feed](const char* id) {
            return feed->findChild<PostCard*>(QStringLiteral("post-card-") + id);
        };
        const auto control = [&card](const char* id, const char* user) {
            PostCard* view = card(id);
            return view ? view->findChild<FollowControl*>(user) : nullptr;
        };
        QTRY_VERIFY(control("p0", "follow:7") && control("p1", "follow:8") && control("p2", "follow:7"));
        FeedContextCards side(run.controller, {}, {});
        side.show();
        QTRY_VERIFY(!side.loading() && side.findChild<FollowControl*>("follow:7"));
        run.fake.clearRequests();

        FollowControl* column = side.findChild<FollowControl*>("follow:7");
        QVERIFY(settle(column->change()).ok());
        QCOMPARE(column->state(), state);
        QCOMPARE(control("p0", "follow:7")->state(), state);

        setInterfaceLanguage(QStringLiteral("bn"));
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        run.controller.chooseLocale(QStringLiteral("bn"));
        const QString expected = ft("people.followingAction");
        QVERIFY(expected != QStringLiteral("Following"));
        const auto shown = [&control](const char* id, const char* user) {
            FollowControl* view = control(id, user);
            return view ? view->findChild<QPushButton*>("follow-button")->text() : QString();
        };
        // Drawn again in Bengali, from the kept copies.
        QTRY_COMPARE(shown("p1", "follow:8"), ft("people.follow"));
        QCOMPARE(shown("p0", "follow:7"), expected);
        QCOMPARE(shown("p2", "follow:7"), expected);
        QCOMPARE(control("p0", "follow:7")->state(), state);
        QCOMPARE(control("p1", "follow:8")->state(), std::string("none"));
        QVERIFY(run.fake.requests("GET", "/api/v1/social/feed").isEmpty());
        for (const char* id : {"p0", "p1", "p2"})
            QVERIFY(run.fake.requests("GET", QStringLiteral("/api/v1/social/posts/") + id).isEmpty());
        run.controller.chooseLocale(QStringLiteral("en"));
    }
};

QTEST_MAIN(FollowControlTest)
#include "follow_control_test.moc"
