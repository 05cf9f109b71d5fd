// The user's own profile page and the profile form: the layout by width, what the about card
// shows, the picture actions, and how the form checks, sends and confirms a save.

#include "screens/profile.h"

#include "core/strings.h"
#include "core/zone_db.h"
#include "widgets/navigator.h"

#include "support/account_service.h"
#include "support/hostile_replies.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

QString show(const Json& value)
{
    return qstr(dumpJson(value));
}

const QString mePath = QStringLiteral("/api/v1/account/me");

// `count` characters of a plain text, as set somewhere with another limit; no space at its
// end, which a save would trim.
std::string longText(const char* start, int count)
{
    std::string text = start;
    while (int(text.size()) < count)
        text += " and more";
    text.resize(count);
    if (text.back() == ' ')
        text.back() = 's';
    return text;
}

// Whether the whole of `widget` stands inside the visible part of the scroll area.
bool inView(QScrollArea* area, QWidget* widget)
{
    const QRect place(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    return area->viewport()->rect().contains(place);
}

Json amina()
{
    return {{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"},
        {"headline", "Learning every day"}, {"mind_title", nullptr}, {"education", "Dhaka College"},
        {"occupation", "Teacher"}, {"location_label", nullptr}, {"profile_visibility", "public"}};
}

struct Page
{
    explicit Page(Json start = amina(), QSize size = {1280, 800})
        : account(std::move(start))
        , run(account, size)
        , service(run.fake, [this]() -> Json& { return account; })
    {
        page = run.place(new ProfilePage(run.controller, [this] { ++salahOpened; }));
    }

    QString text(const QString& name) const
    {
        auto* label = run.shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    void type(const QString& field, const QString& text)
    {
        auto* edit = run.shown<QLineEdit>(QStringLiteral("profile-field-") + field);
        QVERIFY2(edit, qPrintable(field));
        edit->setText(text);
    }
    QString error(const QString& field) const
    {
        // The wide page's editor stays, out of sight, under a narrow window's panel.
        auto* label = run.shown<QLabel>(
            QStringLiteral("profile-field-") + field + QStringLiteral("-error"));
        return label ? label->text() : QString();
    }
    QLineEdit* edit(const QString& field) const
    {
        return run.shown<QLineEdit>(QStringLiteral("profile-field-") + field);
    }
    // Keys go to the focused field only in the active window.
    bool activate()
    {
        run.window.activateWindow();
        return QTest::qWaitForWindowActive(&run.window);
    }
    // Opens the panel form as the narrow page's "Edit profile" does.
    void openPanel()
    {
        run.window.resize(600, 800);
        QTRY_VERIFY(run.shown("profile-narrow"));
        run.click("profile-edit");
        QTRY_VERIFY(run.shown("profile-form"));
    }

    Json account;
    SignedIn run;
    AccountService service;
    ProfilePage* page;
    int salahOpened = 0;
};

} // namespace

class ProfilePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ZoneDb::initialize(); }

    void theWidthChoosesTheLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("640") << 640 << true;
        QTest::newRow("639") << 639 << false;
    }
    void theWidthChoosesTheLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Page p;
        p.run.window.resize(width, 800);
        QTRY_COMPARE(p.page->wide(), wide);
        QTRY_VERIFY(p.run.shown(wide ? "profile-wide" : "profile-narrow"));
        // The inline editor belongs to the wide layout, the about card to the narrow one.
        QCOMPARE(bool(p.run.shown("profile-form")), wide);
        QCOMPARE(bool(p.run.shown("profile-about")), !wide);
    }

    void theAboutCardShowsTheStricterVisibility_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("occupation");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("no visibility") << R"({"occupation":"Teacher"})"
            << "Profile visibility: Followers" << "Followers" << "Teacher";
        QTest::newRow("section more open") << R"({"profile_visibility":"followers","section_visibility":{"work":"public"},"occupation":"Teacher"})"
            << "Profile visibility: Followers" << "Followers" << "Teacher";
        QTest::newRow("section stricter") << R"({"profile_visibility":"followers","section_visibility":{"work":"private"},"occupation":"Teacher"})"
            << "Profile visibility: Followers" << "Only me" << "Teacher";
        QTest::newRow("unknown section value") << R"({"profile_visibility":"public","section_visibility":{"work":"friends"},"occupation":"Teacher"})"
            << "Profile visibility: Public" << "Only me" << "Teacher";
        QTest::newRow("unknown profile value") << R"({"profile_visibility":"everyone","occupation":0})"
            << "Profile visibility: Only me" << "Only me" << "0";
        // clang-format on
    }
    void theAboutCardShowsTheStricterVisibility()
    {
        QFETCH(QString, account);
        QFETCH(QString, line);
        QFETCH(QString, occupation);
        QFETCH(QString, shown);
        Json start = *parseJson(utf8(account));
        start["id"] = 42;
        start["display_name"] = "Amina";
        start["education"] = "";
        Page p(start, {600, 800});
        QCOMPARE(p.text("profile-visibility-line"), line);
        QCOMPARE(p.text("profile-about-work"), shown);
        QCOMPARE(p.text("profile-about-work-visibility"), occupation);
        // An empty education and a missing location are left out.
        QVERIFY(!p.run.shown("profile-about-education"));
        QVERIFY(!p.run.shown("profile-about-address"));
    }

    void theVisibilityHelpers()
    {
        QCOMPARE(visibilityRank("public"), 0);
        QCOMPARE(visibilityRank("followers"), 1);
        QCOMPARE(visibilityRank("private"), 2);
        QCOMPARE(visibilityRank(""), 2);
        QCOMPARE(visibilityLabel("nonsense"), QStringLiteral("Only me"));
        // A section entry that is no text counts by its text form, so as the strictest.
        const Json account
            = {{"profile_visibility", "public"}, {"section_visibility", {{"work", 1}}}};
        QCOMPARE(show(effectiveProfileVisibility(account, "work")), show("1"));
        QCOMPARE(show(effectiveProfileVisibility(account, "education")), show("public"));
        QCOMPARE(show(effectiveProfileVisibility({{"section_visibility", "x"}}, "work")),
            show("followers"));
    }

    void handleAndPostsFollowTheAccount()
    {
        Page withHandle(amina(), {600, 800});
        QCOMPARE(withHandle.text("profile-handle"), QStringLiteral("@amina"));
        QVERIFY(withHandle.run.shown("profile-posts"));

        Page bare(Json{{"display_name", "Nobody"}}, {600, 800});
        QVERIFY(!bare.run.shown("profile-handle"));
        QVERIFY(!bare.run.shown("profile-posts"));
        QVERIFY(bare.run.shown("profile-saved"));
        QVERIFY(bare.run.shown("profile-followers"));
    }

    void aMissingNameIsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("null, wide") << "null" << 1280;
        QTest::newRow("null, narrow") << "null" << 600;
        QTest::newRow("absent, wide") << "" << 1280;
        QTest::newRow("absent, narrow") << "" << 600;
    }
    // Both headers show an account without a name as no name, with a question mark for initials.
    void aMissingNameIsEmpty()
    {
        QFETCH(QString, stored);
        QFETCH(int, width);
        Json start = amina();
        if (stored.isEmpty())
            start.erase("display_name");
        else
            start["display_name"] = *parseJson(stored.toUtf8());
        Page p(start, {width, 800});
        QTRY_VERIFY(p.run.shown(width >= 640 ? "profile-wide" : "profile-narrow"));
        QCOMPARE(p.text("profile-name"), QString());
        auto* photo = p.run.shown("profile-avatar");
        QVERIFY(photo);
        auto* circle = photo->findChild<QWidget*>(QStringLiteral("avatar"));
        QVERIFY(circle);
        QCOMPARE(circle->property("initials").toString(), QStringLiteral("?"));
    }

    // Saved posts and the follow lists are reached from the profile on a wide window too.
    void theWidePageLeadsToSavedPosts()
    {
        Page p;
        QTRY_VERIFY(p.run.shown("profile-wide"));
        p.run.fake.on("GET", "/api/v1/social/saved", FakeReply::json(200, Json::array()));
        QVERIFY(p.run.shown("profile-followers") && p.run.shown("profile-following"));
        p.run.click("profile-saved");
        QTRY_COMPARE(p.run.fake.requests("GET", "/api/v1/social/saved").size(), 1);
    }

    void theWorshipRowRunsThePageAction()
    {
        Page p(amina(), {600, 800});
        p.run.click("profile-worship");
        QCOMPARE(p.salahOpened, 1);
    }

    void aRemovedPictureLosesItsButton()
    {
        Json start = amina();
        start["avatar_url"] = "/api/v1/media/demo/avatar.jpg";
        Page p(start);
        p.run.fake.on("PATCH", "/api/v1/account/profile-media", [&p](const FakeRequest& request) {
            const Json changes = object(request.json());
            for (const auto& [key, value] : changes.items())
                p.account.erase(key);
            return FakeReply::json(200, p.account);
        });
        QVERIFY(p.run.shown("profile-remove-avatar"));
        QVERIFY(!p.run.shown("profile-remove-cover"));
        p.run.click("profile-remove-avatar");
        QTRY_VERIFY(p.run.shown("remove-photo-panel"));
        p.run.click("remove-photo");
        QTRY_VERIFY(!p.run.shown("remove-photo-panel"));
        QCOMPARE(
            show(p.run.fake.requests("PATCH", "/api/v1/account/profile-media").value(0).json()),
            show(Json({{"avatar_url", nullptr}})));
        QTRY_VERIFY(!p.run.shown("profile-remove-avatar"));
        QVERIFY(p.run.shown("profile-photo-avatar"));
    }

    void aFailedRemovalStaysInThePanel()
    {
        Json start = amina();
        start["cover_url"] = "/api/v1/media/demo/cover.jpg";
        Page p(start);
        // The service answers, but the account still shows the picture.
        p.run.fake.on("PATCH", "/api/v1/account/profile-media", FakeReply::json(200, start));
        p.run.click("profile-remove-cover");
        QTRY_VERIFY(p.run.shown("remove-photo-panel"));
        p.run.click("remove-photo");
        QTRY_VERIFY(p.run.shown("remove-photo-failure"));
        QVERIFY(p.run.shown("remove-photo-panel"));
        QTRY_VERIFY(p.run.shown<QPushButton>("remove-photo")->isEnabled());
    }

    void thePanelSavesInTableOrder()
    {
        Page p;
        p.openPanel();
        p.type("handle", "  ");
        p.type("education", "   ");
        p.type("display_name", " Amina R ");
        p.run.click("profile-save");
        QTRY_VERIFY(!p.run.shown("profile-form"));
        const auto patches = p.run.fake.requests("PATCH", mePath);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(show(patches[0].json()),
            QStringLiteral(R"({"display_name":"Amina R","headline":"Learning every day",)"
                           R"("mind_title":"","education":"","occupation":"Teacher",)"
                           R"("location_label":"","profile_visibility":"public",)"
                           R"("section_visibility":{}})"));
        // The cleared education read back as null, and that counts as saved.
        QVERIFY(p.account["education"].is_null());
        QCOMPARE(show(p.account["handle"]), show("amina"));
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        const QString title = QStringLiteral("Use one plain-text line, up to 160 characters.");
        const QString handle
            = QStringLiteral("Use 3–48 lowercase letters, numbers, dots or underscores");
        // clang-format off
        QTest::newRow("name of spaces") << "display_name" << "   " << "This field is required";
        QTest::newRow("short handle") << "handle" << "Ab" << handle;
        QTest::newRow("two-letter handle") << "handle" << "ab" << handle;
        QTest::newRow("handle with a space") << "handle" << "ami na" << handle;
        QTest::newRow("good handle") << "handle" << " amina.r_2 " << "";
        QTest::newRow("line separator") << "headline" << QStringView(u"one\u2028two").toString() << title;
        QTest::newRow("tab") << "mind_title" << "a\tb" << title;
        QTest::newRow("angle bracket") << "headline" << "<b>" << title;
        QTest::newRow("zone") << "timezone" << "Asia/Dhaka" << "";
        QTest::newRow("offset") << "timezone" << "+06:00" << "Choose a valid timezone";
        QTest::newRow("offset after GMT") << "timezone" << "GMT+5" << "Choose a valid timezone";
        QTest::newRow("unknown zone") << "timezone" << "Etc/Unknown" << "Choose a valid timezone";
        // clang-format on
    }
    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        Page p;
        p.openPanel();
        p.type(field, value);
        p.run.click("profile-save");
        QCOMPARE(p.error(field), error);
        if (error.isEmpty()) {
            QTRY_VERIFY(!p.run.shown("profile-form"));
            const Json sent = p.run.fake.requests("PATCH", mePath).value(0).json();
            QCOMPARE(show(sent[utf8(field)]), show(utf8(value.trimmed())));
        } else {
            QVERIFY(p.run.shown("profile-form"));
            QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
        }
    }

    void aTimedOutSaveThatReadsBackCloses()
    {
        Page p;
        // The change is applied, but the answer never comes; the connection then breaks.
        p.run.fake.once("PATCH", mePath, [&p](const FakeRequest& request) {
            const Json changes = object(request.json());
            for (const auto& [key, value] : changes.items())
                p.account[key] = value == "" ? Json() : value;
            return FakeReply::silence();
        });
        p.openPanel();
        p.type("occupation", "Engineer");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        p.run.fake.dropConnections();
        QTRY_VERIFY(!p.run.shown("profile-form"));
        QCOMPARE(show(p.account["occupation"]), show("Engineer"));
    }

    void aMismatchedReadBackIsShown()
    {
        Page p;
        p.run.fake.once("PATCH", mePath, FakeReply::json(200, p.account));
        p.run.fake.once("GET", mePath, FakeReply::json(200, p.account));
        p.openPanel();
        p.type("occupation", "Engineer");
        p.run.click("profile-save");
        QTRY_VERIFY(p.run.shown("profile-form-failure"));
        QVERIFY(p.run.shown("profile-form"));
        QCOMPARE(
            p.run.shown<QLineEdit>("profile-field-occupation")->text(), QStringLiteral("Engineer"));
    }

    void countersUseTheInterfaceDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en") << "en" << "18/160";
        QTest::newRow("bn") << "bn" << QString::fromUtf8("১৮/১৬০");
        QTest::newRow("ar") << "ar" << QString::fromUtf8("١٨/١٦٠");
    }

    void countersUseTheInterfaceDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Page p;
        auto* headline = p.run.shown<QLineEdit>("profile-field-headline");
        QVERIFY(headline);
        headline->setText(QString(18, QLatin1Char('a')));
        QCOMPARE(p.text("profile-field-headline-counter"), shown);
    }

    void titlesCountWhatTheUserSees()
    {
        Page p;
        auto* headline = p.run.shown<QLineEdit>("profile-field-headline");
        QVERIFY(headline);
        QString emoji;
        for (int i = 0; i < 161; ++i)
            emoji += QStringView(u"\U0001F319").toString();
        headline->setText(emoji);
        QCOMPARE(ProfileForm::characters(headline->text()), 160);
        QCOMPARE(p.text("profile-field-headline-counter"), QStringLiteral("160/160"));

        // Ninety flags are ninety characters to the editor but 180 code points to the check.
        QString flags;
        for (int i = 0; i < 90; ++i)
            flags += QStringView(u"\U0001F1E7\U0001F1E9").toString();
        headline->setText(flags);
        QCOMPARE(headline->text(), flags);
        p.run.click("profile-save");
        QCOMPARE(
            p.error("headline"), QStringLiteral("Use one plain-text line, up to 160 characters."));
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
    }

    void theInlineFormSavesAndStays()
    {
        Page p;
        // The inline form shows only the about fields but sends the others as they are.
        QVERIFY(!p.run.shown("profile-field-display_name"));
        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_VERIFY(p.run.shown("snack-bar"));
        QCOMPARE(p.run.shown<QLabel>("snack-bar")->text(), QStringLiteral("Saved"));
        const Json sent = p.run.fake.requests("PATCH", mePath).value(0).json();
        QCOMPARE(show(sent["display_name"]), show("Amina Rahman"));
        QCOMPARE(show(sent["handle"]), show("amina"));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        QVERIFY(p.run.shown("profile-form"));
    }

    // A rename made in the full editor while the wide page stays open: the inline save sends the
    // account's new name, handle and zone, and the account keeps them.
    void anInlineSaveKeepsARenameMadeElsewhere()
    {
        Json start = amina();
        start["timezone"] = "Asia/Dhaka";
        Page p(start);
        QVERIFY(p.run.shown("profile-form"));
        QVERIFY(settle(p.run.controller.updateProfile({{"display_name", "Maryam Idris"},
                           {"handle", "maryam"}, {"timezone", "Europe/London"}}))
                    .ok());
        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 2);
        const Json sent = p.run.fake.requests("PATCH", mePath)[1].json();
        QCOMPARE(show(sent["display_name"]), show("Maryam Idris"));
        QCOMPARE(show(sent["handle"]), show("maryam"));
        QCOMPARE(show(sent["timezone"]), show("Europe/London"));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        QTRY_VERIFY(p.run.shown("snack-bar"));
        QCOMPARE(show(p.account["display_name"]), show("Maryam Idris"));
    }

    // Shown fields and visibilities changed in the full editor while the page is open reach the
    // inline card, unless the user has edited them there: a save from the card then sends both.
    void anInlineSaveKeepsChangesMadeElsewhereAndItsOwnEdits()
    {
        Page p(amina());
        QVERIFY(p.run.shown("profile-form"));
        const auto choose = [&p](const char* box, const char* value) {
            auto* view = p.run.shown<QComboBox>(box);
            QVERIFY2(view, box);
            view->setCurrentIndex(view->findData(QLatin1String(value)));
            Q_EMIT view->activated(view->currentIndex());
        };
        p.type("occupation", "Imam");
        choose("profile-section-address", "private");
        QVERIFY(settle(p.run.controller.updateProfile({{"education", "BSc, University of Dhaka"},
                           {"occupation", "Engineer"}, {"profile_visibility", "followers"},
                           {"section_visibility", {{"work", "followers"}, {"address", "public"}}}}))
                    .ok());
        QCOMPARE(p.run.shown<QLineEdit>("profile-field-education")->text(),
            QStringLiteral("BSc, University of Dhaka"));
        QCOMPARE(p.run.shown<QComboBox>("profile-visibility")->currentData().toString(),
            QStringLiteral("followers"));
        QCOMPARE(p.run.shown<QComboBox>("profile-section-work")->currentData().toString(),
            QStringLiteral("followers"));
        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 2);
        const Json sent = p.run.fake.requests("PATCH", mePath)[1].json();
        QCOMPARE(show(sent["education"]), show("BSc, University of Dhaka"));
        QCOMPARE(show(sent["occupation"]), show("Imam"));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        QCOMPARE(show(sent["profile_visibility"]), show("followers"));
        QCOMPARE(show(sent["section_visibility"]),
            show(Json{{"work", "followers"}, {"address", "private"}}));
        QTRY_VERIFY(p.run.shown("snack-bar"));
        QCOMPARE(show(p.account["education"]), show("BSc, University of Dhaka"));
    }

    // A value saved from the card with a space at its end goes out trimmed, and the card shows
    // what went out: it still counts as untouched there, so a later change from the full editor
    // reaches the card, and the card's next save keeps it.
    void anInlineSaveWithTrailingSpacesKeepsALaterChangeMadeElsewhere()
    {
        Json start = amina();
        start["occupation"] = nullptr;
        Page p(start);
        QVERIFY(p.run.shown("profile-form"));
        p.type("occupation", "Teacher ");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        QTRY_VERIFY(p.run.shown("snack-bar"));
        QCOMPARE(
            show(p.run.fake.requests("PATCH", mePath)[0].json()["occupation"]), show("Teacher"));
        QTRY_COMPARE(
            p.run.shown<QLineEdit>("profile-field-occupation")->text(), QStringLiteral("Teacher"));

        // Saved in Settings → Edit profile, the panel form over the same controller.
        QVERIFY(settle(p.run.controller.updateProfile({{"occupation", "Imam"}})).ok());
        QCOMPARE(show(p.account["occupation"]), show("Imam"));
        QCOMPARE(
            p.run.shown<QLineEdit>("profile-field-occupation")->text(), QStringLiteral("Imam"));

        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 3);
        const Json sent = p.run.fake.requests("PATCH", mePath)[2].json();
        QCOMPARE(show(sent["occupation"]), show("Imam"));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        QTRY_COMPARE(show(p.account["location_label"]), show("Dhaka"));
        QCOMPARE(show(p.account["occupation"]), show("Imam"));
    }

    // Fields the inline editor does not show are not checked there, so a save never stops at
    // a message under a field that cannot be seen; they go back as they came.
    void theInlineFormChecksOnlyWhatItShows()
    {
        Json start = amina();
        start["display_name"] = "";
        start["handle"] = "Amina Rahman";
        start["timezone"] = "GMT+5";
        Page p(start);
        QVERIFY(p.run.shown("profile-form"));
        QVERIFY(!p.run.shown("profile-field-timezone"));
        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        const Json sent = p.run.fake.requests("PATCH", mePath)[0].json();
        QCOMPARE(show(sent["display_name"]), show(""));
        QCOMPARE(show(sent["handle"]), show("Amina Rahman"));
        QCOMPARE(show(sent["timezone"]), show("GMT+5"));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        for (const char* hidden : {"display_name", "handle", "timezone"})
            QCOMPARE(p.error(QLatin1String(hidden)), QString());
    }

    // What is typed in the wide page's card and not saved outlives a narrow window: the card
    // shows it again when the window widens, and a save then sends it.
    void typingOnTheWidePageOutlivesANarrowWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::newRow("English") << "en" << QStringLiteral("Hafiz in training");
        QTest::newRow("Arabic") << "ar" << QStringLiteral("حافظ تحت التدريب");
    }
    void typingOnTheWidePageOutlivesANarrowWindow()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Page p;
        QVERIFY(p.activate());
        QLineEdit* headline = p.edit("headline");
        QVERIFY(headline);
        headline->setFocus();
        headline->selectAll();
        // As typed: Arabic letters do not pass through simulated key presses.
        headline->insert(typed);
        p.type("location_label", "Sylhet");
        p.run.window.resize(600, 800);
        QTRY_VERIFY(p.run.shown("profile-narrow"));
        QVERIFY(!p.edit("headline"));
        p.run.window.resize(1280, 800);
        QTRY_VERIFY(p.run.shown("profile-wide"));
        QVERIFY(p.edit("headline"));
        QCOMPARE(p.edit("headline")->text(), typed);
        QCOMPARE(p.edit("location_label")->text(), QStringLiteral("Sylhet"));
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        const Json sent = p.run.fake.requests("PATCH", mePath)[0].json();
        QCOMPARE(show(sent["headline"]), show(utf8(typed)));
        QCOMPARE(show(sent["location_label"]), show("Sylhet"));
    }

    // Values stored longer than the editor's limits (set elsewhere) are shown whole and go back
    // whole when another field is saved, from the card and from the panel alike.
    void aSaveSendsLongStoredValuesWhole_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::newRow("inline") << false;
        QTest::newRow("panel") << true;
    }
    void aSaveSendsLongStoredValuesWhole()
    {
        QFETCH(bool, panel);
        Json start = amina();
        start["display_name"] = longText("Amina Rahman", 130);
        start["headline"] = longText("Learning every day", 170);
        start["education"] = longText("BSc, University of Dhaka", 170);
        start["occupation"] = longText("Teacher", 161);
        start["handle"] = "amina." + std::string(46, 'r');
        start["timezone"] = "Asia/Dhaka";
        Page p(start);
        if (panel)
            p.openPanel();
        for (const char* key : {"headline", "education", "occupation"})
            QCOMPARE(p.edit(QLatin1String(key))->text(), qstr(start[key].get<std::string>()));
        QCOMPARE(p.text("profile-field-education-counter"), QStringLiteral("170/160"));
        p.type("location_label", "Dhaka");
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        const Json sent = p.run.fake.requests("PATCH", mePath)[0].json();
        for (const char* key :
            {"display_name", "handle", "headline", "education", "occupation", "timezone"})
            QCOMPARE(show(sent[key]), show(start[key]));
        QCOMPARE(show(sent["location_label"]), show("Dhaka"));
        QTRY_COMPARE(show(p.account["location_label"]), show("Dhaka"));
        QCOMPARE(show(p.account["display_name"]), show(start["display_name"]));
    }

    // A stored value over the limit takes no more characters; once edited it must fit before it
    // can be saved, and the message says how much fits.
    void anEditedLongValueMustFit_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::newRow("education inline") << false << "education" << 160;
        QTest::newRow("name in the panel") << true << "display_name" << 120;
    }
    void anEditedLongValueMustFit()
    {
        QFETCH(bool, panel);
        QFETCH(QString, field);
        QFETCH(int, limit);
        Json start = amina();
        const QString stored = qstr(longText("Dhaka College", limit + 10));
        start[utf8(field)] = utf8(stored);
        Page p(start);
        if (panel)
            p.openPanel();
        QVERIFY(p.activate());
        QLineEdit* edit = p.edit(field);
        QVERIFY(edit);
        edit->setFocus();
        edit->setCursorPosition(5);
        QTest::keyClicks(edit, QStringLiteral("xy"));
        QCOMPARE(edit->text(), stored);
        QCOMPARE(edit->cursorPosition(), 5);
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), stored.chopped(1));
        p.run.click("profile-save");
        QCOMPARE(p.error(field), QStringLiteral("Use up to %1 characters.").arg(limit));
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Dhaka College"));
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        QCOMPARE(show(p.run.fake.requests("PATCH", mePath)[0].json()[utf8(field)]),
            show("Dhaka College"));
    }

    // Values stored elsewhere that this editor would refuse if typed (markup in a title, a
    // handle or a zone of another form, spaces at an end) stop no save of another field: they go
    // back exactly as stored, and no message shows under them.
    void anUntouchedStoredValueNeverBlocksASave_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        const QString hostile = hostileText(QStringLiteral("Learning every day"));
        // clang-format off
        QTest::newRow("title with markup, inline") << false << "headline" << hostile;
        QTest::newRow("title with markup, panel") << true << "headline" << hostile;
        QTest::newRow("title with a tab, inline") << false << "headline" << "one\ttwo";
        QTest::newRow("title with spaces at its ends") << false << "headline" << "  Teacher ";
        QTest::newRow("handle with capitals") << true << "handle" << "Amina Rahman";
        QTest::newRow("zone as an offset") << true << "timezone" << "GMT+5";
        // clang-format on
    }
    void anUntouchedStoredValueNeverBlocksASave()
    {
        QFETCH(bool, panel);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        Json start = amina();
        start[utf8(field)] = utf8(stored);
        Page p(start);
        if (panel)
            p.openPanel();
        p.type("mind_title", "Seeking knowledge");
        p.run.click("profile-save");
        // A refusal would show at once.
        QCOMPARE(p.error(field), QString());
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        const Json sent = p.run.fake.requests("PATCH", mePath)[0].json();
        QCOMPARE(show(sent[utf8(field)]), show(utf8(stored)));
        QCOMPARE(show(sent["mind_title"]), show("Seeking knowledge"));
        if (!panel) {
            QTRY_VERIFY(p.run.shown("snack-bar"));
            // The card still shows the value as stored, and still counts it as untouched.
            QCOMPARE(p.edit(field)->text(), stored);
            p.type("location_label", "Dhaka");
            p.run.click("profile-save");
            QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 2);
            QCOMPARE(show(p.run.fake.requests("PATCH", mePath)[1].json()[utf8(field)]),
                show(utf8(stored)));
        }
    }

    // The name is required even untouched: stored empty, as spaces or as nothing, it stops the
    // save under its field before anything goes out, and a name typed there lets it through.
    void anEmptyStoredNameIsRequired_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << R"("")";
        QTest::newRow("spaces") << R"("   ")";
        QTest::newRow("nothing") << "null";
    }
    void anEmptyStoredNameIsRequired()
    {
        QFETCH(QString, stored);
        Json start = amina();
        start["display_name"] = *parseJson(stored.toUtf8());
        Page p(start);
        p.openPanel();
        p.type("mind_title", "Seeking knowledge");
        p.run.click("profile-save");
        QCOMPARE(p.error("display_name"), QStringLiteral("This field is required"));
        QVERIFY(p.run.shown("profile-form"));
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);

        p.type("display_name", "Amina");
        QCOMPARE(p.error("display_name"), QString());
        p.run.click("profile-save");
        QTRY_VERIFY(!p.run.shown("profile-form"));
        const auto patches = p.run.fake.requests("PATCH", mePath);
        QCOMPARE(patches.size(), 1);
        QCOMPARE(show(patches[0].json()["display_name"]), show("Amina"));
        QCOMPARE(show(patches[0].json()["mind_title"]), show("Seeking knowledge"));
    }

    // A message under a refused field goes once the field holds a value that would pass, without
    // waiting for the next save; an edit that would still be refused keeps it. Nothing is sent.
    void aMessageGoesOnceTheFieldHoldsAValidValue_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("stillRefused");
        QTest::addColumn<QString>("valid");
        // clang-format off
        QTest::newRow("title, inline") << false << "headline" << "<b>Teacher</b>" << "<b>Teacher" << "Teacher";
        QTest::newRow("title, panel") << true << "mind_title" << "a\tb" << "a\tbc" << "ab";
        QTest::newRow("handle") << true << "handle" << "Ab" << "Abc" << "abc";
        QTest::newRow("name") << true << "display_name" << " " << "  " << "Amina";
        QTest::newRow("zone") << true << "timezone" << "GMT+5" << "GMT+6" << "Asia/Dhaka";
        // The stored value, untouched again, passes.
        QTest::newRow("back to the stored title") << false << "headline" << "<i>" << "<i>x" << "Learning every day";
        // clang-format on
    }
    void aMessageGoesOnceTheFieldHoldsAValidValue()
    {
        QFETCH(bool, panel);
        QFETCH(QString, field);
        QFETCH(QString, refused);
        QFETCH(QString, stillRefused);
        QFETCH(QString, valid);
        Page p;
        if (panel)
            p.openPanel();
        p.type(field, refused);
        p.run.click("profile-save");
        const QString message = p.error(field);
        QVERIFY(!message.isEmpty());
        p.type(field, stillRefused);
        QCOMPARE(p.error(field), message);
        p.type(field, valid);
        QCOMPARE(p.error(field), QString());
        QVERIFY(!p.run.shown(QStringLiteral("profile-field-") + field + QStringLiteral("-error")));
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
        // A new refusal waits for the next save.
        p.type(field, refused);
        QCOMPARE(p.error(field), QString());
        p.run.click("profile-save");
        QCOMPARE(p.error(field), message);
    }

    // With the card's titles scrolled away above the button, a refused save brings the first
    // failing field into view with the focus in it.
    void aRefusedSaveShowsTheFirstFailingField()
    {
        Page p(amina(), {1280, 480});
        QVERIFY(p.activate());
        p.type("headline", "<b>Teacher</b>");
        p.type("mind_title", "a\tb");
        auto* area = p.page->findChild<QScrollArea*>();
        QVERIFY(area);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTRY_VERIFY(inView(area, p.run.shown("profile-save")));
        QVERIFY(!inView(area, p.edit("headline")));
        p.run.click("profile-save");
        QCOMPARE(
            p.error("headline"), QStringLiteral("Use one plain-text line, up to 160 characters."));
        QTRY_VERIFY(inView(area, p.run.shown("profile-field-headline-error")));
        QVERIFY(inView(area, p.edit("headline")));
        QTRY_VERIFY(p.edit("headline")->hasFocus());
        QCOMPARE(p.run.fake.requests("PATCH", mePath).size(), 0);
    }

    // A change of the account while the user types in the card (a save from elsewhere) leaves
    // the keys going to the same field.
    void theFocusStaysInTheCardWhenTheAccountChanges()
    {
        Page p;
        QVERIFY(p.activate());
        QLineEdit* headline = p.edit("headline");
        QVERIFY(headline);
        headline->setFocus();
        headline->end(false);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", God willing"));
        QVERIFY(settle(p.run.controller.updateProfile({{"occupation", "Imam"}})).ok());
        QTRY_COMPARE(p.edit("occupation")->text(), QStringLiteral("Imam"));
        QCOMPARE(QApplication::focusWidget(), headline);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" and more"));
        QCOMPARE(headline->text(), QStringLiteral("Learning every day, God willing and more"));
    }

    void privateOffersOnlyTheStrictestSection()
    {
        Json start = amina();
        start["section_visibility"] = {{"work", "public"}, {"bogus", "private"}};
        Page p(start);
        auto* profile = p.run.shown<QComboBox>("profile-visibility");
        QVERIFY(profile);
        auto* work = p.run.shown<QComboBox>("profile-section-work");
        QCOMPARE(work->currentText(), QStringLiteral("Public"));
        profile->setCurrentIndex(profile->findData(QStringLiteral("private")));
        Q_EMIT profile->activated(profile->currentIndex());
        work = p.run.shown<QComboBox>("profile-section-work");
        QCOMPARE(work->count(), 2);
        QCOMPARE(work->itemText(0), QStringLiteral("Same as profile"));
        QCOMPARE(work->itemText(1), QStringLiteral("Only me"));
        QCOMPARE(work->currentIndex(), 0);
        // The looser entry is still sent; unknown sections were dropped.
        p.run.click("profile-save");
        QTRY_COMPARE(p.run.fake.requests("PATCH", mePath).size(), 1);
        QCOMPARE(show(p.run.fake.requests("PATCH", mePath)[0].json()["section_visibility"]),
            show(Json({{"work", "public"}})));
        QCOMPARE(show(p.run.fake.requests("PATCH", mePath)[0].json()["profile_visibility"]),
            show("private"));
    }
};

QTEST_MAIN(ProfilePageTest)
#include "profile_page_test.moc"
