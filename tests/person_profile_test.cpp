// A person's page and the saved posts page against the fake service: what the projection keeps,
// the people copy and profile titles, the follow state handed on, one's own profile, reads that
// outlive their session or are overtaken, saved items gone or failed.

#include "screens/public_profile.h"
#include "screens/saved_posts.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/public_profile.h"
#include "core/strings.h"
#include "screens/people_copy.h"
#include "widgets/app_root.h"
#include "widgets/follow_control.h"

#include "support/settle.h"
#include "support/signed_in.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// A page test builds a signed-in window of its own, scripts the fake service's reply for one path,
// opens the page, waits for its loading flag to fall and then reads widgets by object name.
// Replacing the scripted reply between two loads stages a refresh, a failure or a changed count,
// and a held reply lets a test decide which of two overlapping reads ends last. The functions
// behind the pages are called directly, without a window. Rows come from the slot with the _data
// suffix, and the declaration here is what lets a Json value be one of their columns.
Q_DECLARE_METATYPE(Json)

namespace {

// Comparing dumped text makes a failed check print both documents, and it tells a null member from
// an absent one.
QString jsonText(const Json& value)
{
    return qstr(dumpJson(value));
}

// Education has a value here although visible_sections names only work and address, so it can
// prove that a hidden section stays hidden. "astronomy" has no translated label, and the slash in
// page_handle has to be escaped in a route. The extra braces around the volunteering entry make it
// a list of one object. Tests that need a variation change a copy.
const Json fullPerson = {{"user_id", "u7"}, {"handle", "yusuf"}, {"display_name", "Yusuf Ali"},
    {"full", true}, {"followers_count", 12}, {"following_count", 3},
    {"visible_sections", {"work", "address"}}, {"occupation", "Teacher"}, {"education", "Al-Azhar"},
    {"location_label", "Dhaka"}, {"joined_month", "2024-03"}, {"headline", "Imam"},
    {"scholar",
        {{"public_name", "Shaykh Yusuf"}, {"verified", true}, {"verified_countries", {"BD", "EG"}},
            {"expertise_labels", {"hadith", "astronomy"}}}},
    {"volunteering",
        {{{"page_name", "Baitul Aman"}, {"role_label", "Teacher"},
            {"page_handle", "baitul/aman"}}}},
    {"posts", Json::array()}};

// Adds to the signed-in fixture what the profile tests repeat: opening a page up to the end of its
// first read, and reading a shown widget's words whatever its kind.
struct Person : SignedIn
{
    QString text(const QString& name) const
    {
        auto* label = shown<QLabel>(name);
        if (label)
            return label->text();
        auto* button = shown<QAbstractButton>(name);
        return button ? button->text() : QStringLiteral("<none>");
    }

    // With a list given, the page sits in a route scope whose handler records the paths instead of
    // showing anything. The handler keeps the bare pointer, so the list has to live for as long as
    // the page can open a route. A read still running after testWait is only logged and the test
    // goes on.
    PersonProfilePage* open(const QString& identifier, QStringList* routes = nullptr)
    {
        auto* page = new PersonProfilePage(controller, identifier);
        if (routes) {
            place(new AppRouteScope(
                [routes](QWidget*, QString path) -> QCoro::Task<void> {
                    *routes << path;
                    // Makes the lambda a coroutine and ends it at once: to a page that awaits the
                    // route, what it opened has already closed.
                    co_return;
                },
                page));
        } else {
            place(page);
        }
        if (!QTest::qWaitFor([page] { return !page->loading(); }, testWait))
            qWarning("the profile is still loading");
        // Lets events queued by the finished read, such as layout, run before a test looks at the
        // widgets.
        QCoreApplication::processEvents();
        return page;
    }
};

// Unwraps a stored exception to its service code. No error and an error of another type both give
// an empty string, so a comparison with a real code fails for either.
QString codeOf(const std::exception_ptr& error)
{
    try {
        // Rethrowing needs a pointer that holds an exception, so the null one is left out first.
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        return QString::fromStdString(failure.code());
    } catch (...) { }
    return QString();
}

} // namespace

// The object has no members and each test builds its own window, so what can leak from one test
// into the next is state outside them, such as the interface language.
class PersonProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, failed ones included. Without it a row that ends in Arabic would leave
    // the English comparisons after it to fail.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void projection()
    {
        QFETCH(Json, reply);
        QFETCH(Json, expected);
        // A copy taken before the call shows that the projection leaves the reply it was given
        // unchanged.
        const Json before = reply;
        QCOMPARE(jsonText(publicProfileProjection(reply)), jsonText(expected));
        QCOMPARE(jsonText(reply), jsonText(before));
    }
    void projection_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<Json>("expected");
        // These members are expected whatever the reply holds: a missing one comes out as null,
        // not absent. The rows add full themselves, since its value differs between them.
        const Json base = {{"user_id", "u"}, {"handle", nullptr}, {"display_name", nullptr},
            {"avatar_url", nullptr}, {"is_self", nullptr}, {"viewer_follows", nullptr},
            {"visibility", nullptr}};
        // Works on a copy of base, so the rows do not affect each other, and a member in extra
        // replaces one of the same name.
        const auto with = [&base](Json extra) {
            Json out = base;
            for (auto& [key, value] : extra.items())
                out[key] = value;
            return out;
        };
        // Further members expected once full is true, null because these replies lack them.
        // Counts, occupation and education are not among them: when invalid or not allowed they
        // are absent instead of null.
        const Json fullRest = {{"headline", nullptr}, {"mind_title", nullptr},
            {"cover_url", nullptr}, {"joined_month", nullptr}, {"scholar", nullptr},
            {"volunteering", nullptr}, {"posts", nullptr}};
        // With full false, five followers and an occupation go in and neither comes out, even
        // though the work section is listed as visible.
        QTest::newRow("limited drops counts") << Json{{"user_id", "u"}, {"full", false},
            {"followers_count", 5}, {"occupation", "x"}, {"visible_sections", {"work"}}}
                                              << with({{"full", false}});
        // The negative follower count is dropped while zero following is a valid count and stays.
        Json full = with({{"full", true}, {"following_count", 0}});
        for (auto& [key, value] : fullRest.items())
            full[key] = value;
        QTest::newRow("bad counts dropped") << Json{{"user_id", "u"}, {"full", true},
            {"followers_count", -1}, {"following_count", 0}}
                                            << full;
        // 2.5 is no count either, so the result expected is the same as for -1.
        Json fractional = full;
        QTest::newRow("fractional count dropped") << Json{{"user_id", "u"}, {"full", true},
            {"followers_count", 2.5}, {"following_count", 0}}
                                                  << fractional;
        // Both texts are in the reply, but naming the work section lets through the occupation
        // alone.
        Json work = with({{"full", true}});
        for (auto& [key, value] : fullRest.items())
            work[key] = value;
        work["occupation"] = "Teacher";
        QTest::newRow("only the work section") << Json{{"user_id", "u"}, {"full", true},
            {"visible_sections", {"work"}}, {"occupation", "Teacher"}, {"education", "Al-Azhar"}}
                                               << work;
        // A text is not taken for a list: "work" opens no section although it spells the name of
        // one.
        Json none = with({{"full", true}});
        for (auto& [key, value] : fullRest.items())
            none[key] = value;
        QTest::newRow("sections as text") << Json{{"user_id", "u"}, {"full", true},
            {"visible_sections", "work"}, {"occupation", "Teacher"}, {"education", "Al-Azhar"}}
                                          << none;
        // A state outside the known ones becomes an explicit null. A reply without the member gets
        // none at all, as the rows above show, so the two cases can still be told apart.
        QTest::newRow("unknown follow state")
            << Json{{"user_id", "u"}, {"viewer_follow_state", "pending"}}
            << with({{"full", nullptr}, {"viewer_follow_state", nullptr}});
        QTest::newRow("known follow state")
            << Json{{"user_id", "u"}, {"viewer_follow_state", "requested"}}
            << with({{"full", nullptr}, {"viewer_follow_state", "requested"}});
        // A bare string is read like an empty object: the members are there, null, and nothing is
        // thrown.
        QTest::newRow("not a map")
            << Json("x")
            << Json{{"user_id", nullptr}, {"handle", nullptr}, {"display_name", nullptr},
                   {"avatar_url", nullptr}, {"is_self", nullptr}, {"viewer_follows", nullptr},
                   {"visibility", nullptr}, {"full", nullptr}};
    }

    void profileTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, valid);
        QCOMPARE(validProfileTitle(title), valid);
    }
    void profileTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("valid");
        // U+1F319 takes two UTF-16 units, so 160 of them make a QString of length 320. Accepting
        // 160 and refusing 161 shows that characters are counted, not units.
        const QString astral = QString::fromUcs4(U"\U0001F319");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("160 astral") << astral.repeated(160) << true;
        QTest::newRow("161 astral") << astral.repeated(161) << false;
        QTest::newRow("line feed") << "a\nb" << false;
        QTest::newRow("angle") << "a<b" << false;
        // U+0085 and U+007F lie outside the control range below U+0020, and U+2028 breaks a line
        // without being a control character, so a test for low controls alone would let these
        // three pass.
        QTest::newRow("c1 control") << QString(QChar(0x85)) << false;
        QTest::newRow("delete") << QString(QChar(0x7F)) << false;
        QTest::newRow("line separator") << QString(QChar(0x2028)) << false;
        // Outer spaces do not make a title invalid. The check answers yes or no and hands no
        // trimmed text back.
        QTest::newRow("untrimmed") << "  Imam  " << true;
    }

    void copyTable()
    {
        QStringList keys;
        for (const char* language : {"en", "bn", "ar"}) {
            QVERIFY(peopleCopy(QLatin1String(language), "noFriendships"));
            QVERIFY(peopleCopy(QLatin1String(language), "personOptions"));
        }
        QCOMPARE(*peopleCopy(QStringLiteral("bn"), "scholarNotVerified"),
            QStringLiteral("আলেমের প্রোফাইল — যাচাই করা হয়নি"));
        // peopleCopy gives the stored pattern with its plural syntax still in it; filling in
        // values is left to functions such as profileText.
        QCOMPARE(*peopleCopy(QStringLiteral("en"), "circleMemberCount"),
            QStringLiteral("{count, plural, one {# person} other {# people}}"));
        QCOMPARE(profileText("profileRestricted", {{QStringLiteral("name"), "Yusuf"}}),
            QStringLiteral(
                "\u2068Yusuf\u2069’s profile details are limited by their privacy settings."));
        // An unknown key comes back as itself, so a missing text shows up by name instead of as a
        // blank.
        QCOMPARE(profileText("noSuchKey"), QStringLiteral("noSuchKey"));
        QCOMPARE(expertiseLabel(QStringLiteral("ar"), "hadith"), QStringLiteral("الحديث"));
        // A label the table does not know is shown as the service sent it.
        QCOMPARE(expertiseLabel(QStringLiteral("en"), "astronomy"), QStringLiteral("astronomy"));
    }

    void identifierIsOneEncodedSegment()
    {
        Person run;
        // The reply is scripted for the escaped path. An identifier put in raw, as id:42, would
        // ask for another path and leave the count below at zero.
        run.fake.on("GET", "/api/v1/social/people/id%3A42", FakeReply::json(200, fullPerson));
        PersonProfilePage* page = run.open(QStringLiteral("id:42"));
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/people/id%3A42").size(), 1);
        QCOMPARE(page->title(), QStringLiteral("Yusuf Ali"));
    }

    void emptyIdentifierOpensNothing()
    {
        Person run;
        openPerson(run.navigator->rootPage(), run.controller, QString());
        QVERIFY(run.navigator->pages().isEmpty());
        // The same setup does open a page for a real identifier, so the empty stack above is due
        // to the empty identifier and not to a missing navigator.
        openPerson(run.navigator->rootPage(), run.controller, QStringLiteral("yusuf"));
        QCOMPARE(run.navigator->pages().size(), 1);
    }

    void fullProfileShowsFactsScholarAndPlaces()
    {
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        QStringList routes;
        run.open(QStringLiteral("yusuf"), &routes);
        QCOMPARE(run.text("person-name"), QStringLiteral("Yusuf Ali"));
        QCOMPARE(run.text("person-handle"), QStringLiteral("@yusuf"));
        QCOMPARE(run.text("person-count-followers"), QStringLiteral("12 Followers"));
        QCOMPARE(run.text("person-count-following"), QStringLiteral("3 Following"));
        // Counts of someone else are plain text.
        QVERIFY(!run.shown<QPushButton>("person-count-followers"));
        QCOMPARE(run.text("person-fact-occupation"), QStringLiteral("Teacher"));
        QCOMPARE(run.text("person-fact-occupation-label"), QStringLiteral("Work"));
        QCOMPARE(run.text("person-fact-location_label"), QStringLiteral("Dhaka"));
        QVERIFY(!run.shown("person-fact-education"));
        QCOMPARE(run.text("person-scholar-verification"),
            QStringLiteral("Verified in \u2068BD, EG\u2069"));
        // The chips share one object name, so they are gathered together. The known label is
        // translated and the unknown one kept, in the reply's order.
        QStringList chips;
        for (QLabel* chip : run.window.findChildren<QLabel*>("person-expertise"))
            chips << chip->text();
        QCOMPARE(chips, (QStringList{"Hadith", "astronomy"}));
        QTRY_VERIFY(run.shown("person-no-posts"));
        // The card takes the height its width asks for, cover band included, before its buttons
        // are pressed.
        QWidget* card = run.shown("person-card");
        QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
        run.click("person-volunteering");
        run.click("person-scholar-open");
        // The slash in baitul/aman is escaped so that the handle stays one path segment, and the
        // scholar's route ends in yusuf, not in the public name.
        QCOMPARE(routes, (QStringList{"/en/mosques/baitul%2Faman", "/en/scholars/yusuf"}));
        QTRY_VERIFY(run.shown("person-save"));
    }

    void countsInTheLanguagesDigitsAndGrammar()
    {
        QFETCH(QString, language);
        QFETCH(QString, followers);
        QFETCH(QString, following);
        Person run;
        // Both the interface language and the controller's locale are switched before the page is
        // built, so its first texts are already in the language under test.
        setInterfaceLanguage(language);
        run.controller.chooseLocale(language);
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        run.open(QStringLiteral("yusuf"));
        QCOMPARE(run.text("person-count-followers"), followers);
        QCOMPARE(run.text("person-count-following"), following);
    }
    void countsInTheLanguagesDigitsAndGrammar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("followers");
        QTest::addColumn<QString>("following");
        // In the language's digits and grammar: Arabic counts three to ten in the plural and
        // eleven on in the singular.
        QTest::newRow("en") << "en" << "12 Followers" << "3 Following";
        QTest::newRow("bn") << "bn" << QStringLiteral("১২ জন ফলোয়ার")
                            << QStringLiteral("৩ জনকে ফলো করছেন");
        QTest::newRow("ar") << "ar" << QStringLiteral("١٢ متابِعًا")
                            << QStringLiteral("٣ حسابات متابَعة");
    }

    void scholarWithoutCountriesIsNotVerified()
    {
        Person run;
        Json person = fullPerson;
        // The verified flag stays true in this reply. Without a country to name, the line still
        // says not verified, so the flag alone is not enough.
        person["scholar"]["verified_countries"] = Json::array();
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, person));
        run.open(QStringLiteral("yusuf"));
        QCOMPARE(run.text("person-scholar-verification"),
            QStringLiteral("Scholar profile — not verified"));
    }

    void followStateHandedToTheControl()
    {
        QFETCH(Json, reply);
        QFETCH(QString, state);
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, reply));
        run.open(QStringLiteral("yusuf"));
        // The control is named after the user id in the reply, u7, not after the handle in the
        // path.
        auto* control = run.window.findChild<FollowControl*>("follow:u7");
        QVERIFY(control);
        QCOMPARE(control->property("followState").toString(), state);
    }
    void followStateHandedToTheControl_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("state");
        // viewer_follows counts as accepted only when no state is given. A known state wins over
        // it, an unknown one gives an empty text without falling back on the flag, and with
        // neither the state is none.
        QTest::newRow("follows") << Json{{"user_id", "u7"}, {"viewer_follows", true},
            {"full", false}} << "accepted";
        QTest::newRow("state wins") << Json{{"user_id", "u7"}, {"viewer_follows", true},
            {"viewer_follow_state", "requested"}}
                                    << "requested";
        QTest::newRow("unknown state")
            << Json{{"user_id", "u7"}, {"viewer_follows", true}, {"viewer_follow_state", "weird"}}
            << "";
        QTest::newRow("nothing") << Json{{"user_id", "u7"}} << "none";
    }

    void restrictedProfileNamesThePerson()
    {
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf",
            FakeReply::json(200,
                {{"user_id", "u7"}, {"display_name", "Yusuf"}, {"full", false},
                    {"followers_count", 5}}));
        run.open(QStringLiteral("yusuf"));
        QCOMPARE(run.text("person-restricted"),
            QStringLiteral(
                "\u2068Yusuf\u2069’s profile details are limited by their privacy settings."));
        // The five followers in the reply must not appear: the projection drops counts when full
        // is false.
        QVERIFY(!run.shown("person-counts"));
        QVERIFY(!run.shown("person-posts-heading"));
    }

    void coverBandHasTheCoversShape()
    {
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        run.open(QStringLiteral("yusuf"));
        QWidget* cover = run.shown("person-cover");
        QVERIFY(cover);
        // Waits for a real width first, because with a width and height of 0 the ratio below would
        // hold as well.
        QTRY_VERIFY(cover->width() > 100);
        // Multiplies before dividing, as these are integers: 800 * 592 / 1600 is 296, while 592 /
        // 1600 taken first would be 0.
        QTRY_COMPARE(cover->height(), cover->width() * 592 / 1600);
        // Without a picture the plain band fills it.
        QWidget* band = run.shown("person-cover-plain");
        QVERIFY(band);
        QTRY_COMPARE(band->size(), cover->size());
    }

    void ownProfileOpensTheFollowLists()
    {
        Person run;
        Json self = fullPerson;
        // The one member of the reply that differs from someone else's. It turns the counts into
        // buttons and takes away the follow and save controls.
        self["is_self"] = true;
        run.fake.on("GET", "/api/v1/social/people/amina", FakeReply::json(200, self));
        QStringList routes;
        run.open(QStringLiteral("amina"), &routes);
        // Searched by type without a name, so a control for another user id would be found too.
        QVERIFY(!run.window.findChild<FollowControl*>());
        QVERIFY(!run.shown("person-save"));
        run.click("person-count-followers");
        // The closed list's page reads the person again before its counts come back.
        QTRY_VERIFY(run.shown("person-count-following"));
        run.click("person-count-following");
        QCOMPARE(routes, (QStringList{"/en/zezud/people/followers", "/en/zezud/people/following"}));
    }

    void ownCountsAreReadAgainWhenTheFollowListCloses()
    {
        Person run;
        Json self = fullPerson;
        self["is_self"] = true;
        run.fake.on("GET", "/api/v1/social/people/amina", FakeReply::json(200, self));
        QStringList routes;
        run.open(QStringLiteral("amina"), &routes);
        QCOMPARE(run.text("person-count-following"), QStringLiteral("3 Following"));
        // Someone was unfollowed from the list, which closes at once here.
        self["following_count"] = 2;
        // The new reply has to be in place before the click, because the page's next read follows
        // the closing of the list without waiting for the test.
        run.fake.on("GET", "/api/v1/social/people/amina", FakeReply::json(200, self));
        run.click("person-count-following");
        QTRY_COMPARE(run.text("person-count-following"), QStringLiteral("2 Following"));
        QCOMPARE(routes, QStringList{"/en/zezud/people/following"});
    }

    void failureShowsRetryAndKeepsThePerson()
    {
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        PersonProfilePage* page = run.open(QStringLiteral("yusuf"));
        run.fake.on(
            "GET", "/api/v1/social/people/yusuf", FakeReply::json(403, {{"code", "blocked"}}));
        // The load ends normally although the service answers 403: the failure is kept by the page
        // and shown there, not thrown to the caller.
        QVERIFY(settle(page->load()).ok());
        QTRY_VERIFY(run.shown("person-error"));
        QCOMPARE(run.shown("person-error")->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("This profile is not available."));
        // The name from the earlier read is not shown beside the error, and comes back once a
        // retry succeeds.
        QVERIFY(!run.shown("person-name"));
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        run.click("person-error-retry");
        QTRY_VERIFY(run.shown("person-name"));
    }

    void replyAfterAnotherSignInShowsNothingOfIt()
    {
        Person run;
        run.fake.on("GET", "/api/v1/social/people/yusuf", FakeReply::json(200, fullPerson));
        PersonProfilePage* page = run.open(QStringLiteral("yusuf"));
        FakeHold late;
        // The held reply describes a different person, so anything of it that reached the page
        // would be noticed.
        run.fake.on("GET", "/api/v1/social/people/yusuf",
            FakeReply::json(200, {{"user_id", "u9"}, {"display_name", "Later"}}).heldBy(late));
        // The task is kept instead of settled: its request is under way but cannot end before the
        // release below.
        QCoro::Task<void> pending = page->load();
        // The session changes while the read hangs. The checks that follow come before the
        // release, so the old person has to go with the session and not with the end of the read.
        QVERIFY(run.signIn(Json{{"id", 43}, {"display_name", "Other"}}));
        QVERIFY(!page->person());
        QCOMPARE(codeOf(page->error()), QStringLiteral("session_changed"));
        QTRY_VERIFY(run.shown("person-error"));
        // Under another session the page waits for the user to retry.
        QVERIFY(!page->loading());
        // The old read ends later and applies nothing.
        late.release();
        // Awaited to its end before the checks are repeated, otherwise they would see the page as
        // it was before the late reply.
        QVERIFY(settle(std::move(pending)).ok());
        QVERIFY(!page->person());
        QCOMPARE(codeOf(page->error()), QStringLiteral("session_changed"));
        QVERIFY(!run.shown("person-name"));
    }

    // -----------------------------------------------------------------------------------------
    // Saved posts

    void savedItems()
    {
        SignedIn run;
        // Three entries: a null post, no post member at all, and a real post. The first two both
        // count as gone.
        run.fake.on("GET", "/api/v1/social/saved",
            FakeReply::json(200,
                Json::array({{{"post", nullptr}}, {{"id", "s2"}},
                    {{"post",
                        {{"id", "p1"}, {"body", "Saved words"},
                            {"author", {{"user_id", "u7"}, {"display_name", "Yusuf"}}}}}}})));
        auto* page = run.place(new SavedPostsPage(run.controller));
        QTRY_VERIFY(!page->loading());
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/saved").first().query,
            QStringLiteral("target_type=post"));
        QCoreApplication::processEvents();
        int gone = 0;
        for (QWidget* notice : run.window.findChildren<QWidget*>("saved-gone")) {
            // findChildren returns hidden widgets too, so visible ones are counted, each bool
            // adding 0 or 1.
            gone += notice->isVisible();
            QCOMPARE(notice->findChild<QLabel*>("state-message-text")->text(),
                QStringLiteral("This saved post is no longer available."));
        }
        QCOMPARE(gone, 2);
        // Entries whose post is gone are still entries, so the page does not call itself empty.
        QVERIFY(!run.shown("saved-empty"));
        QCOMPARE(page->title(), QStringLiteral("Saved"));
    }

    void noSavedPosts()
    {
        SignedIn run;
        // An object where a list is expected is read as no entries, not as a failure.
        run.fake.on("GET", "/api/v1/social/saved", FakeReply::json(200, Json::object()));
        auto* page = run.place(new SavedPostsPage(run.controller));
        QTRY_VERIFY(!page->loading());
        QTRY_VERIFY(run.shown("saved-empty"));
        QCOMPARE(run.shown("saved-empty")->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("No saved posts yet."));
    }

    void failedRefreshShowsRetryAbovePosts()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/social/saved",
            FakeReply::json(200, Json::array({{{"post", nullptr}}})));
        auto* page = run.place(new SavedPostsPage(run.controller));
        QTRY_VERIFY(!page->loading());
        // The failed refresh keeps the entry of the first read, and the error joins it instead of
        // replacing it.
        run.fake.on("GET", "/api/v1/social/saved", FakeReply::json(503, {{"code", "down"}}));
        QVERIFY(settle(page->load()).ok());
        QTRY_VERIFY(run.shown("saved-gone"));
        QWidget* error = run.shown("saved-error");
        QWidget* retry = run.shown("saved-error-retry");
        QWidget* gone = run.shown("saved-gone");
        QVERIFY(error && retry && gone);
        // y() is relative to a widget's own parent, so both positions are mapped to the window
        // before they are compared.
        QVERIFY(error->mapTo(&run.window, QPoint()).y() < gone->mapTo(&run.window, QPoint()).y());
        QVERIFY(retry->mapTo(&run.window, QPoint()).y() < gone->mapTo(&run.window, QPoint()).y());
    }

    void olderSavedReadEndingLastIsDropped()
    {
        SignedIn run;
        run.fake.on("GET", "/api/v1/social/saved", FakeReply::json(200, Json::array()));
        auto* page = run.place(new SavedPostsPage(run.controller));
        QTRY_VERIFY(!page->loading());
        FakeHold late;
        // Serves one request only: the first load takes the held entry, and the second gets the
        // empty list scripted before.
        run.fake.once("GET", "/api/v1/social/saved",
            FakeReply::json(200, Json::array({{{"post", nullptr}}})).heldBy(late));
        // QCoro tasks start running when called, so the order of these two lines decides which
        // load takes the held reply.
        QCoro::Task<void> older = page->load();
        QCoro::Task<void> newer = page->load();
        QVERIFY(settle(std::move(newer)).ok());
        late.release();
        QVERIFY(settle(std::move(older)).ok());
        // Had the late reply been applied, its one entry would be here in place of the newer empty
        // list.
        QCOMPARE(jsonText(page->items()), QStringLiteral("[]"));
        QVERIFY(!page->loading());
    }
};

QTEST_MAIN(PersonProfileTest)
#include "person_profile_test.moc"
