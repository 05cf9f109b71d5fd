// The follow lists and the search page against the fake service: following switched off, replies
// of the wrong shape, rows and their links, another sign-in, the search query, sections that are
// not lists, tag labels by language and an older read that ends last.

#include "screens/follow_list.h"
#include "screens/public_profile.h"
#include "screens/search.h"

#include "core/controller.h"
#include "core/strings.h"
#include "screens/people_views.h"
#include "widgets/app_root.h"
#include "widgets/follow_control.h"
#include "widgets/profile_image.h"

#include "support/settle.h"
#include "support/signed_in.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Lets Json be the type of a test data column; it has to stand before the first addColumn<Json>()
// and QFETCH(Json).
Q_DECLARE_METATYPE(Json)

namespace {

// Comparing JSON as text makes a failed QCOMPARE print both values.
QString jsonText(const Json& value)
{
    return qstr(dumpJson(value));
}

// The type behind an exception_ptr can be seen only by throwing it again. No error, and an error
// other than ApiFailure, both give an empty string, so a comparison with a real code fails in
// either case.
QString codeOf(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return QString::fromStdString(failure.code());
    } catch (...) { }
    return QString();
}

// Works like codeOf(), but reads "reason" from the failure's details; without an ApiFailure the
// result is a null Json.
Json reasonOf(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return valueAt(failure.details(), "reason");
    } catch (...) { }
    return Json();
}

struct Lists : SignedIn
{
    // The three rows cover the cases the tests tell apart: an accepted relation with a handle, a
    // requested one with an empty handle, and an entry that is not a map. A test may register
    // another reply before open().
    Lists()
    {
        bootstrap({{"enabled", true}});
        fake.on("GET", "/api/v1/social/follows",
            FakeReply::json(200,
                Json::array({{{"user_id", "u1"}, {"handle", "yusuf"}, {"display_name", "Yusuf"},
                                 {"state", "accepted"}, {"basis", "approved"}},
                    {{"user_id", "u2"}, {"handle", ""}, {"display_name", "Maryam"},
                        {"state", "requested"}},
                    "not a map"})));
    }

    // Puts follow under capabilities as "social.follow", the entry that decides whether the list
    // may be read.
    void bootstrap(const Json& follow)
    {
        fake.on("GET", "/api/v1/policy/bootstrap",
            FakeReply::json(200, {{"capabilities", {{"social.follow", follow}}}}));
    }

    FollowListPage* open(bool following)
    {
        // Placing the page in the window comes first; the wait then lasts until its read has
        // ended, in success or failure.
        auto* page = place(new FollowListPage(controller, following));
        // A timeout only warns: QVERIFY returns without a value and so cannot be used in a
        // function that returns a page. The caller's own checks then fail.
        if (!QTest::qWaitFor([page] { return !page->loading(); }, testWait))
            qWarning("the follow list is still loading");
        // Gives the widgets for the loaded state a pass through the event loop before a test looks
        // for them.
        QCoreApplication::processEvents();
        return page;
    }

    // Searches the whole window for labels named after the row with "-title" added, so the rows'
    // titles can be compared as one list.
    QStringList titles(const QString& name) const
    {
        QStringList out;
        for (QLabel* label : window.findChildren<QLabel*>(name + QStringLiteral("-title")))
            out << label->text();
        return out;
    }
};

} // namespace

class PeopleListsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after failed tests too, so the Arabic of rowsAndTheirLinks() does not reach the next
    // test.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    // A name that wraps makes its row taller: no line of it is cut at top or bottom.
    void aRowGrowsWithItsWrappedTexts_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 360;
        QTest::newRow("narrow") << 180;
    }
    void aRowGrowsWithItsWrappedTexts()
    {
        QFETCH(int, width);
        QWidget list;
        // Room enough below: what the row is given is its own height for the width, as in a list.
        list.setFixedSize(width, 600);
        auto* column = new QVBoxLayout(&list);
        column->setContentsMargins(0, 0, 0, 0);
        // 13 characters six times over make 78, long enough to wrap in the narrow row.
        const QString name = QStringLiteral("Maryam Idris ").repeated(6);
        auto* row = new PeopleRow(QStringLiteral("person"), nullptr, name, QStringLiteral("Open"));
        column->addWidget(row);
        // The stretch takes the spare height. Without it the row could be given all 600 pixels,
        // and a row that asks for too little would go unnoticed.
        column->addStretch();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        for (const QString& key :
            {QStringLiteral("person-title"), QStringLiteral("person-subtitle")}) {
            auto* label = list.findChild<QLabel*>(key);
            QVERIFY(label);
            // heightForWidth() is the height the wrapped text needs at the width the label was
            // given; anything less would cut a line.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                qPrintable(QStringLiteral("%1: %2 for %3")
                               .arg(key)
                               .arg(label->height())
                               .arg(label->heightForWidth(label->width()))));
        }
        // Each line of the name is whole within the row.
        QVERIFY(row->findChild<QLabel*>(QStringLiteral("person-title"))->geometry().bottom()
            < row->height());
    }

    void followingRows()
    {
        Lists run;
        FollowListPage* page = run.open(true);
        // The direction is chosen by the service through the query, not by sorting rows on the
        // page.
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/follows").first().query,
            QStringLiteral("direction=following"));
        QCOMPARE(page->title(), QStringLiteral("People you follow"));
        // The entry that is not a map still gets a row, with a general name, and does not spoil
        // the others.
        QCOMPARE(run.titles("follow-person"), (QStringList{"Yusuf", "Maryam", "Someone"}));
        QTRY_VERIFY(run.shown("follow-approved"));
        // Only the accepted relation of the following list has a control.
        QVERIFY(run.window.findChild<FollowControl*>("follow:u1"));
        // u2 is only requested, so it has no control even in the following list.
        QVERIFY(!run.window.findChild<FollowControl*>("follow:u2"));
        QVERIFY(!run.shown("follow-list-intro"));
    }

    // The service sends the same rows as before, the accepted u1 among them, so the missing
    // controls come from the direction alone.
    void followersHaveIntroAndNoControls()
    {
        Lists run;
        FollowListPage* page = run.open(false);
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/follows").first().query,
            QStringLiteral("direction=followers"));
        QCOMPARE(page->title(), QStringLiteral("People who follow you"));
        QTRY_VERIFY(run.shown("follow-list-intro"));
        QVERIFY(!run.window.findChild<FollowControl*>());
    }

    void rowsOpenPeople()
    {
        Lists run;
        run.open(true);
        const QList<PeopleRow*> rows = run.window.findChildren<PeopleRow*>("follow-person");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->findChild<QLabel*>("follow-person-subtitle")->text(),
            QStringLiteral("@yusuf"));
        // An empty handle leaves the subtitle label out altogether instead of showing a bare "@".
        QVERIFY(!rows[1]->findChild<QLabel*>("follow-person-subtitle"));
        rows[1]->click();
        // The last row names no person, so clicking it opens nothing; the single page counted
        // below belongs to rows[1].
        rows[2]->click();
        QCOMPARE(run.navigator->pages().size(), 1);
        auto* person = qobject_cast<PersonProfilePage*>(run.navigator->pages().front());
        QVERIFY(person);
        // u2 has an empty handle, so the profile is addressed by user id, marked with "id:". A
        // person with a handle is addressed by the handle itself, as rowsAndTheirLinks() shows.
        QCOMPARE(person->identifier(), QStringLiteral("id:u2"));
    }

    void followSwitchedOff()
    {
        QFETCH(Json, bootstrap);
        QFETCH(Json, reason);
        Lists run;
        // Replaces the enabled reply registered by the constructor; it has to be in place before
        // open() starts the read.
        run.fake.on("GET", "/api/v1/policy/bootstrap", FakeReply::json(200, bootstrap));
        FollowListPage* page = run.open(true);
        QCOMPARE(codeOf(page->error()), QStringLiteral("capability_disabled"));
        QCOMPARE(jsonText(reasonOf(page->error())), jsonText(reason));
        // The capability is checked before the list is asked for, so no follow request may leave
        // the page.
        QVERIFY(run.fake.requests("GET", "/api/v1/social/follows").isEmpty());
        QTRY_VERIFY(run.shown("follow-list-error"));
    }
    // Qt Test finds the data function by its name, so it may stand after the test that uses it.
    void followSwitchedOff_data()
    {
        QTest::addColumn<Json>("bootstrap");
        QTest::addColumn<Json>("reason");
        // The text "true" is not the boolean true: such an entry is treated like a missing one and
        // gives the same reason.
        QTest::newRow("enabled as text")
            << Json{{"capabilities", {{"social.follow", {{"enabled", "true"}}}}}}
            << Json("not_in_manifest");
        QTest::newRow("no capabilities") << Json::object() << Json("not_in_manifest");
        // When the service names a reason, it is passed on unchanged.
        QTest::newRow("reason given") << Json{{"capabilities",
            {{"social.follow", {{"enabled", false}, {"reason_code", "jurisdiction"}}}}}}
                                      << Json("jurisdiction");
    }

    // A reply that is not a list fails as a whole, unlike a single bad entry inside a list, which
    // only costs that row its details.
    void mapReplyIsInvalid()
    {
        Lists run;
        run.fake.on("GET", "/api/v1/social/follows", FakeReply::json(200, Json::object()));
        FollowListPage* page = run.open(true);
        QCOMPARE(codeOf(page->error()), QStringLiteral("invalid_response"));
    }

    // An empty list is a success with its own message for each direction, separate from the error
    // state.
    void emptyLists()
    {
        QFETCH(bool, following);
        QFETCH(QString, message);
        Lists run;
        run.fake.on("GET", "/api/v1/social/follows", FakeReply::json(200, Json::array()));
        run.open(following);
        QCOMPARE(run.shown("follow-list-empty")->findChild<QLabel*>("state-message-text")->text(),
            message);
    }
    void emptyLists_data()
    {
        QTest::addColumn<bool>("following");
        QTest::addColumn<QString>("message");
        QTest::newRow("following") << true << "You are not following anyone yet.";
        QTest::newRow("followers") << false << "Nobody follows you yet.";
    }

    void anotherSignInLeavesNoRetry()
    {
        Lists run;
        FollowListPage* page = run.open(true);
        // The page was loaded under the earlier session. The new sign-in makes it drop the rows it
        // holds, so one account's list is not shown to another.
        QVERIFY(run.signIn(Json{{"id", 43}}));
        QCOMPARE(codeOf(page->error()), QStringLiteral("session_changed"));
        QCOMPARE(jsonText(page->rows()), QStringLiteral("[]"));
        QTRY_VERIFY(run.shown("follow-list-error"));
        // Trying again would not belong to the session the page was opened under, so the error has
        // no button at all.
        QVERIFY(!run.shown("follow-list-error")->findChild<QPushButton*>());
    }

    void failureOffersRetryUnderTheSameSession()
    {
        Lists run;
        // A failed read leaves the session as it was, so here, in contrast to the test above, the
        // error has its button.
        run.fake.on("GET", "/api/v1/social/follows", FakeReply::json(500, {{"code", "boom"}}));
        run.open(true);
        auto* retry = run.shown("follow-list-error")->findChild<QPushButton*>();
        QVERIFY(retry);
    }

    // -----------------------------------------------------------------------------------------
    // Search

    void searchQuery()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/search", FakeReply::json(200, Json::object()));
        auto* page
            = run.place(new NativeSearchPage(run.controller, QStringLiteral("salah & du'a")));
        QTRY_VERIFY(page->result());
        // The space, & and ' are percent-encoded as %20, %26 and %27. A bare & would end the q
        // parameter after "salah ".
        QCOMPARE(run.fake.requests("GET", "/api/v1/search").first().query,
            QStringLiteral("q=salah%20%26%20du%27a&kind=all&scope=country&limit=20"));
        // The title keeps the text as typed; only the request is encoded.
        QCOMPARE(page->title(), QStringLiteral("salah & du'a"));
    }

    void nothingMatched()
    {
        QFETCH(Json, reply);
        SignedIn run;
        run.fake.on("GET", "/api/v1/search", FakeReply::json(200, reply));
        auto* page = run.place(new NativeSearchPage(run.controller, QStringLiteral("x")));
        // A reply of the wrong shape still counts as a result here, not as an error, and leads to
        // the empty message.
        QTRY_VERIFY(page->result());
        QCoreApplication::processEvents();
        QCOMPARE(run.shown("search-empty")->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("Nothing matched."));
    }
    void nothingMatched_data()
    {
        QTest::addColumn<Json>("reply");
        // A section that is text instead of a list has no rows, so with the other lists empty
        // nothing has matched.
        QTest::newRow("people as text")
            << Json{{"people", "Yusuf"}, {"posts", Json::array()}, {"tags", Json::array()}};
        QTest::newRow("not a map") << Json::array({1, 2});
    }

    void rowsAndTheirLinks()
    {
        SignedIn run;
        setInterfaceLanguage(QStringLiteral("ar"));
        // Set besides the interface language: the test expects Arabic in the tag labels and also
        // as the "/ar" prefix of the routes.
        run.controller.chooseLocale(QStringLiteral("ar"));
        run.fake.on("GET", "/api/v1/search",
            FakeReply::json(200,
                {{"people",
                     {{{"display_name", "Yusuf Ali"}, {"headline", "Imam"}, {"handle", "yusuf"}},
                         {{"display_name", "Nobody"}}}},
                    {"pages",
                        {{{"display_name", "Baitul Aman"}, {"city", "Dhaka"},
                            {"handle", "baitul aman"}}}},
                    {"scholars", {{{"public_name", "Shaykh"}}}},
                    {"tags",
                        {{{"key", "k1"}, {"label", {{"en", "Fasting"}}}},
                            {{"key", "k2"}, {"label", {{"en", "Prayer"}, {"ar", "الصلاة"}}}},
                            {{"key", "k3"}, {"label", "Charity"}}}}}));
        QStringList routes;
        auto* page = new NativeSearchPage(run.controller, QStringLiteral("x"));
        // The scope stands around the page and records each path instead of opening it, so the
        // test can compare the routes the rows ask for.
        run.place(new AppRouteScope(
            [&routes](QWidget*, QString path) -> QCoro::Task<void> {
                routes << path;
                co_return;
            },
            page));
        QTRY_VERIFY(page->result());
        QCoreApplication::processEvents();
        QStringList tags;
        for (QLabel* label : run.window.findChildren<QLabel*>("search-tag-title"))
            tags << label->text();
        // k1 has no Arabic label and falls back to English, k2 uses its Arabic one, and k3, whose
        // label is not a map, shows its key.
        QCOMPARE(tags, (QStringList{"Fasting", "الصلاة", "k3"}));
        const QList<PeopleRow*> people = run.window.findChildren<PeopleRow*>("search-person");
        QCOMPARE(people.size(), 2);
        // Initials only, never a picture.
        QVERIFY(!people[0]->findChild<NetworkImage*>());
        QVERIFY(!people[0]->findChild<ProfileImage*>());
        // This person has neither a handle nor an id, so there is no profile to open and the click
        // does nothing.
        people[1]->click();
        QVERIFY(run.navigator->pages().isEmpty());
        run.click("search-page-row");
        run.click("search-scholar");
        // The space in the handle is encoded as %20 within the path.
        QCOMPARE(routes, (QStringList{"/ar/mosques/baitul%20aman", "/ar/scholars/"}));
        // People open as a page on the navigator, not through the route scope, which is why routes
        // was compared before this click.
        people[0]->click();
        QCOMPARE(run.navigator->pages().size(), 1);
        QCOMPARE(qobject_cast<PersonProfilePage*>(run.navigator->pages().front())->identifier(),
            QStringLiteral("yusuf"));
    }

    void olderReadEndingLastIsDropped()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/search", FakeReply::json(200, Json::object()));
        auto* page = run.place(new NativeSearchPage(run.controller, QStringLiteral("x")));
        // The page's own first read has to end before the held reply is registered, or it would
        // take that reply itself.
        QTRY_VERIFY(page->result());
        FakeHold late;
        // once() serves a single request, so the first load() below gets the held reply and the
        // second gets the standing empty map.
        run.fake.once("GET", "/api/v1/search",
            FakeReply::json(200, {{"people", {{{"display_name", "Old"}}}}}).heldBy(late));
        // A QCoro task starts running when it is called, so the order of these two lines decides
        // which read is the older.
        QCoro::Task<void> older = page->load();
        QCoro::Task<void> newer = page->load();
        QVERIFY(settle(std::move(newer)).ok());
        late.release();
        // The older read ends without an error even though its reply is discarded.
        QVERIFY(settle(std::move(older)).ok());
        // "Old" arrived last but did not replace the newer result, which is still the empty map.
        QCOMPARE(jsonText(*page->result()), QStringLiteral("{}"));
    }

    void failureOffersTryAgain()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/search", FakeReply::json(500, {{"code", "boom"}}));
        auto* page = run.place(new NativeSearchPage(run.controller, QStringLiteral("x")));
        QTRY_VERIFY(page->error());
        QCoreApplication::processEvents();
        // The good reply is registered before the click, because the click starts the new read.
        run.fake.on("GET", "/api/v1/search", FakeReply::json(200, Json::object()));
        auto* retry = run.shown("search-error")->findChild<QPushButton*>();
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(page->result());
        // A successful read also clears the earlier error, so the page does not hold both.
        QVERIFY(!page->error());
    }
};

// As the class with Q_OBJECT is declared in this .cpp file, its moc output is included below.
QTEST_MAIN(PeopleListsTest)
#include "people_lists_test.moc"
