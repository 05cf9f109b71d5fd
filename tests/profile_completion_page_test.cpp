// The profile completion page in the whole application: what it asks for, how it marks what is
// missing, the country list and picker, and the view it shows after each outcome of a submission.

#include "screens/profile_completion.h"

#include "core/controller.h"
#include "main.h"

#include "support/account_service.h"
#include "support/app_run.h"
#include "support/settle.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using profile_completion_detail::CountryPicker;

namespace {

// Values are compared as their dumped text, so a failing QCOMPARE prints both sides in readable
// form.
QString show(const Json& value)
{
    return qstr(dumpJson(value));
}

// As many open countries as the service lists, "AA" onwards.
Json manyCountries(int count)
{
    // The code counts in base 26 from "AA": 25 gives "AZ", 26 gives "BA" and 248 gives "JO". The
    // first letter stays within A to Z only up to a count of 676.
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string code{char('A' + i / 26), char('A' + i % 26)};
        list.push_back({{"code", code}, {"display_name", "Country " + code}, {"is_open", true}});
    }
    return list;
}

// Both the scripted replies and the count of sends use this path, so they speak of the same
// request.
const QString completePath = QStringLiteral("/api/v1/account/profile/complete");

// Two entries are fit to be offered, BD and GB. The other four each break one rule: closed, a
// lower-case code, a three-letter code, and a name that is a number. A new rule for the list needs
// its own bad entry here.
Json countries()
{
    return Json::array({{{"code", "BD"}, {"display_name", "Bangladesh"}, {"is_open", true}},
        {{"code", "GB"}, {"display_name", "United Kingdom"}, {"is_open", true}},
        {{"code", "ZZ"}, {"display_name", "Closed"}, {"is_open", false}},
        {{"code", "sa"}, {"display_name", "Lower case"}, {"is_open", true}},
        {{"code", "BGD"}, {"display_name", "Three letters"}, {"is_open", true}},
        {{"code", "XX"}, {"display_name", 12}, {"is_open", true}}});
}

// One run of the application with a signed-in account whose profile is incomplete. The fake
// service answers from the account member by reference, so a test that changes it in mid-run
// changes what the next read of the account returns. The lambda holds this object's address, so
// the object must stay where it was built.
struct Completion
{
    explicit Completion(
        std::vector<std::string> missing = {"date_of_birth", "gender_self_declared", "country"},
        Json countryList = countries(), std::chrono::milliseconds deadline = ApiOptions().deadline,
        QSize size = {1280, 720})
        : run(true, deadline, size)
        , account({{"id", 42}, {"display_name", "Amina Rahman"},
              {"onboarding", {{"complete", false}, {"missing", Json(missing)}}}})
        , service(run.fake, [this]() -> Json& { return account; })
    {
        // The list is scripted and the session stored before the application starts, so the first
        // view already comes from a signed-in account.
        run.fake.on("GET", "/api/v1/policy/countries", FakeReply::json(200, countryList));
        run.storeSession(account);
    }

    // True once one of the three views a signed-in account can land on is there: the form, the
    // recovery view or the home shell. It does not say which, so each test checks for the view it
    // needs. False when the application does not start or none appears in time.
    bool start()
    {
        if (!run.start())
            return false;
        return QTest::qWaitFor(
            [this] {
                return run.shown("completion-form") || run.shown("completion-recovery")
                    || run.shown("home-shell");
            },
            testWait);
    }
    // Null while no such button is shown, which is why tests that wait for one check the pointer
    // before they use it.
    QPushButton* button(const QString& name) const { return run.shown<QPushButton>(name); }
    // Goes the user's way through the picker: open it, click the row, wait until it has closed.
    // The code must be one the picker offers, since the row is found by its name, as in
    // "country-BD".
    void chooseCountry(const QString& code)
    {
        // The list comes from a request, so the button may still be disabled when the form
        // appears.
        QTRY_VERIFY(button("completion-country") && button("completion-country")->isEnabled());
        run.click("completion-country");
        QTRY_VERIFY(run.shown("country-picker"));
        run.click(QStringLiteral("country-") + code);
        QTRY_VERIFY(!run.shown("country-picker"));
        // Any text other than the prompt will do, so the helper needs no knowledge of the
        // country's name.
        QTRY_VERIFY(button("completion-country")->text() != QStringLiteral("Choose your country"));
    }

    // The next send completes the account; the store breaks while it is with the service.
    void breakTheStoreOnSending()
    {
        // Writes fail only from within the reply, so whatever was stored before the send went
        // through. The service already counts the account as complete, while the new tokens in the
        // reply cannot be saved. The text "rotated" is what a test can later look for in the
        // store.
        run.fake.once("POST", completePath, [this](const FakeRequest&) {
            account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
            run.backend->failWrites = true;
            return FakeReply::json(200,
                {{"onboarding", account["onboarding"]},
                    {"tokens", {{"access_token", "rotated"}, {"refresh_token", "r"}}}});
        });
    }
    // Counts the completion requests that reached the service, including those it refused or left
    // unanswered.
    qsizetype sends() const { return run.fake.requests("POST", completePath).size(); }

    // The order of these members matters: the service is built on run.fake and answers from
    // account, so it comes last and is destroyed first.
    AppRun run;
    Json account;
    AccountService service;
};

} // namespace

// Each test builds its own Completion, scripts the replies that differ from the usual ones, and
// then clicks through the real widgets by object name. Results are read from the shown views, the
// requests the fake service received and the stored entries. Most waits are QTRY checks because
// replies arrive through the event loop; a plain QVERIFY marks something that must hold already.
class ProfileCompletionPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Marks appear only after an attempt to submit, one for each missing detail, and the form
    // itself holds the request back.
    void nothingChosenMarksEveryMissingSection()
    {
        Completion c;
        QVERIFY(c.start());
        // The button becomes usable with nothing chosen, so that a click can show what is missing.
        QTRY_VERIFY(c.button("completion-submit")->isEnabled());
        for (const char* key : {"date_of_birth", "gender_self_declared", "country"})
            QVERIFY(!c.run.shown(QStringLiteral("completion-required-") + key));
        c.run.click("completion-submit");
        for (const char* key : {"date_of_birth", "gender_self_declared", "country"}) {
            QCOMPARE(c.run.text(QStringLiteral("completion-required-") + key),
                QStringLiteral("This field is required"));
        }
        QCOMPARE(c.sends(), 0);
        // Choosing a detail takes its mark away.
        c.run.click("completion-gender-female");
        // Checked without waiting: the mark must be gone by the time the click is done, and the
        // country's mark must stay.
        QVERIFY(!c.run.shown("completion-required-gender_self_declared"));
        QVERIFY(c.run.shown("completion-required-country"));
    }

    // The account lacks two of the three details, so the date of birth is neither asked for nor
    // present in the body sent.
    void onlyTheMissingDetailsAreAskedAndSent()
    {
        Completion c({"gender_self_declared", "country"});
        QVERIFY(c.start());
        QVERIFY(!c.run.shown("completion-dob"));
        c.run.click("completion-gender-male");
        QVERIFY(c.button("completion-gender-male")->isChecked());
        c.chooseCountry("BD");
        QCOMPARE(c.button("completion-country")->text(), QStringLiteral("Bangladesh"));
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("home-shell"));
        // The whole body is compared, so a surplus key fails as well as a missing one. With
        // value(0), an absent request gives a default one instead of an access out of range.
        QCOMPARE(show(c.run.fake.requests("POST", completePath).value(0).json()),
            show(Json({{"gender_self_declared", "male"}, {"country", "BD"}})));
        QVERIFY(!c.run.app->controller().requiresProfileCompletion());
    }

    // The country is the one missing detail and there is none to choose, so the form says why and
    // disables both the choice and the submission.
    void anEmptyCountryListBlocksSaving()
    {
        Completion c({"country"}, Json::array());
        QVERIFY(c.start());
        QTRY_VERIFY(c.run.shown("completion-countries-message"));
        QVERIFY(c.run.shown("completion-countries-message")
                    ->findChild<QLabel*>("state-message-text")
                    ->text()
                    .contains(QStringLiteral("No countries available right now.")));
        QVERIFY(!c.button("completion-submit")->isEnabled());
        QVERIFY(!c.button("completion-country")->isEnabled());
    }

    void onlyOpenWellFormedCountriesAreOffered()
    {
        Completion c({"country"});
        QVERIFY(c.start());
        QTRY_VERIFY(c.button("completion-country")->isEnabled());
        c.run.click("completion-country");
        QTRY_VERIFY(c.run.shown("country-picker"));
        QVERIFY(c.run.shown("country-BD"));
        QVERIFY(c.run.shown("country-GB"));
        // One code for each rule broken in countries(); the code is the failure message, so the
        // log names the row that slipped through.
        for (const char* code : {"country-ZZ", "country-sa", "country-BGD", "country-XX"})
            QVERIFY2(!c.run.shown(code), code);
        // Spaces around the term and its case do not count: "  KINGDOM " still finds "United
        // Kingdom".
        c.run.shown<QLineEdit>("country-picker-search")->setText(QStringLiteral("  KINGDOM "));
        QTRY_VERIFY(!c.run.shown("country-BD"));
        QVERIFY(c.run.shown("country-GB"));
        // No name or code contains "qq", so the picker shows its empty view in place of rows.
        c.run.shown<QLineEdit>("country-picker-search")->setText(QStringLiteral("qq"));
        QTRY_VERIFY(c.run.shown("country-picker-empty"));
    }

    void aLongListScrollsRowByRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1280, 720);
        QTest::newRow("narrow") << QSize(600, 800);
    }

    void aLongListScrollsRowByRow()
    {
        // With 249 rows of at least 56 pixels, the list needs 13944 pixels or more, far above
        // either window height, so it has to scroll.
        QFETCH(QSize, size);
        const int count = 249;
        Completion c({"country"}, manyCountries(count), ApiOptions().deadline, size);
        QVERIFY(c.start());
        QTRY_VERIFY(c.button("completion-country") && c.button("completion-country")->isEnabled());
        c.run.click("completion-country");
        QTRY_VERIFY(c.run.shown("country-picker"));
        QWidget* picker = c.run.shown("country-picker");
        QTRY_VERIFY(c.run.shown("country-AA"));

        // Every row keeps its own height, one below the other.
        std::vector<QPushButton*> rows;
        // The same list is generated again to get the expected names, from "country-AA" to
        // "country-JO".
        for (const Json& country : manyCountries(count)) {
            const QString name = QStringLiteral("country-") + qstr(country["code"].get<std::string>());
            auto* row = c.run.shown<QPushButton>(name);
            QVERIFY2(row, qPrintable(name));
            // A layout short of room could squeeze the rows to fit; the minimum height shows that
            // it scrolls instead.
            QVERIFY2(row->height() >= 56, qPrintable(name));
            rows.push_back(row);
        }
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Both edges are taken in the picker's coordinates. A row that starts at 100 and is 56
            // high ends at 156, so the next may start at 156 or lower, but not overlap.
            const int above = rows[i - 1]->mapTo(picker, QPoint(0, rows[i - 1]->height())).y();
            QVERIFY2(rows[i]->mapTo(picker, QPoint()).y() >= above,
                qPrintable(rows[i]->objectName()));
        }

        // The sheet stays inside the window, so the list scrolls there.
        const QRect sheet(picker->mapTo(&c.run.window, QPoint()), picker->size());
        QVERIFY(c.run.window.rect().contains(sheet));
        auto* scroll = picker->findChild<QScrollArea*>(QStringLiteral("country-picker-scroll"));
        QVERIFY(scroll && scroll->isVisible());
        // A maximum above zero means the content is taller than the viewport. The last row's
        // centre must then lie outside the viewport while the list stands at its top.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(!scroll->viewport()->rect().contains(
            rows.back()->mapTo(scroll->viewport(), rows.back()->rect().center())));

        // A country far down is reached by scrolling and chosen by a click on its row.
        QPushButton* far = rows[200];
        // Index 200 is "HS", since 200 is 7 times 26 plus 18. Its centre is worked out after the
        // scrolling, because scrolling moves the row within the viewport.
        scroll->ensureWidgetVisible(far);
        const QPoint centre = far->mapTo(scroll->viewport(), far->rect().center());
        QVERIFY(scroll->viewport()->rect().contains(centre));
        // The widget under the point may be the row or something inside it; both count. Anything
        // else there would take the user's click, which the simulated click below would not
        // notice, as it goes straight to the row.
        QCOMPARE(scroll->viewport()->childAt(centre) == far
                || far->isAncestorOf(scroll->viewport()->childAt(centre)),
            true);
        // The code is cut from the object name, "country-HS" to "HS", and gives the expected label
        // "Country HS".
        const QString code = far->objectName().mid(QStringLiteral("country-").size());
        QTest::mouseClick(far, Qt::LeftButton, {}, far->rect().center());
        QTRY_VERIFY(!c.run.shown("country-picker"));
        QTRY_COMPARE(c.button("completion-country")->text(), QStringLiteral("Country ") + code);
    }

    // In a button's text Qt takes a single "&" as the mark of a shortcut letter and shows "&&" as
    // one "&", so the names must reach the rows with it doubled.
    void aNameWithAnAmpersandIsShownAsWritten()
    {
        const Json list = Json::array(
            {{{"code", "EA"}, {"display_name", "Ceuta & Melilla"}, {"is_open", true}},
                {{"code", "TT"}, {"display_name", "Trinidad & Tobago"}, {"is_open", true}}});
        Completion c({"country"}, list);
        QVERIFY(c.start());
        QTRY_VERIFY(c.button("completion-country") && c.button("completion-country")->isEnabled());
        c.run.click("completion-country");
        QTRY_VERIFY(c.run.shown("country-picker"));
        for (const auto& [code, name] : {std::pair{"EA", "Ceuta & Melilla"}, {"TT", "Trinidad & Tobago"}}) {
            auto* row = c.run.shown<QPushButton>(QStringLiteral("country-") + QLatin1String(code));
            QVERIFY2(row, code);
            // No letter became a shortcut, and the name reads as the service wrote it.
            QVERIFY2(row->shortcut().isEmpty(), code);
            // With the doubled ones taken out, no "&" may remain; a remaining one would be a
            // shortcut mark. Both checks work on copies of the text.
            QVERIFY2(!QString(row->text()).remove(QStringLiteral("&&")).contains(u'&'), code);
            // Folding "&&" back to "&" gives what the user reads: the name, a line break and the
            // code, such as "Ceuta & Melilla" above "EA".
            QCOMPARE(QString(row->text()).replace(QStringLiteral("&&"), QStringLiteral("&")),
                QString::fromUtf8(name) + QLatin1Char('\n') + QLatin1String(code));
        }
    }

    void searchMatchesNamesAndCodes()
    {
        // The entries have no "is_open", and matching still returns them: it looks at the search
        // term only, so closed countries must be dropped elsewhere.
        const Json list = Json::array({{{"code", "BD"}, {"display_name", "Bangladesh"}},
            {{"code", "AB"}, {"display_name", "Abdera"}},
            {{"code", "GB"}, {"display_name", "UK"}}});
        // "bd" is the code of the first entry and lies within the name "Abdera" of the second;
        // "UK" with "GB" has neither. An empty term, below, keeps all three.
        QCOMPARE(CountryPicker::matching(list, QStringLiteral("bd")).size(), 2u);
        QCOMPARE(show(CountryPicker::matching(list, QStringLiteral("bd"))[0]["code"]), show("BD"));
        QCOMPARE(show(CountryPicker::matching(list, QStringLiteral("bd"))[1]["code"]), show("AB"));
        QCOMPARE(CountryPicker::matching(list, QString()).size(), 3u);
        // A space joins name and code.
        QCOMPARE(CountryPicker::matching(list, QStringLiteral("uk gb")).size(), 1u);
    }

    void theDatePickerOffersOnlyPossibleBirthDates()
    {
        Completion c({"date_of_birth"});
        QVERIFY(c.start());
        QCOMPARE(c.button("completion-dob")->text(), QStringLiteral("Choose your date of birth"));
        c.run.click("completion-dob");
        auto* calendar = c.run.shown<QCalendarWidget>("completion-dob-calendar");
        QVERIFY(calendar);
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->maximumDate(), today);
        // The range starts on the first of January 120 years back, whatever today's day and month:
        // in 2030 it would start on 1 January 1910.
        QCOMPARE(calendar->minimumDate(), QDate(today.year() - 120, 1, 1));
        // The signal is sent directly, so the test does not depend on where the calendar draws
        // that day.
        Q_EMIT calendar->clicked(QDate(2000, 1, 5));
        QTRY_VERIFY(!c.run.shown("completion-dob-picker"));
        QTRY_COMPARE(c.button("completion-dob")->text(), QStringLiteral("Jan 5, 2000"));
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("home-shell"));
        // The button shows the date in words, "Jan 5, 2000", while the service gets it as
        // "2000-01-05".
        QCOMPARE(show(c.run.fake.requests("POST", completePath).value(0).json()),
            show(Json({{"date_of_birth", "2000-01-05"}})));
    }

    // The countries are shown and found as the service names them, in every interface language:
    // the button and the rows read "display_name", and a search looks in it and in the code only.
    void countriesReadAsTheServiceNamesThem_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("otherName"); // what the language itself calls Bangladesh
        QTest::newRow("bn") << QStringLiteral("bn") << QStringLiteral("বাংলাদেশ");
        QTest::newRow("ar") << QStringLiteral("ar") << QStringLiteral("بنغلاديش");
    }
    void countriesReadAsTheServiceNamesThem()
    {
        QFETCH(QString, language);
        QFETCH(QString, otherName);
        Completion c({"country"});
        // The language is set before start(), and the check after it confirms that the application
        // really runs in that language.
        c.run.preferences->setString("tq.locale", language.toStdString());
        QVERIFY(c.start());
        QCOMPARE(c.run.app->controller().languageCode(), language);
        QTRY_VERIFY(c.button("completion-country") && c.button("completion-country")->isEnabled());
        c.run.click("completion-country");
        QTRY_VERIFY(c.run.shown("country-picker"));
        // A row carries name and code on two lines; the form's button, at the end, shows the name
        // alone.
        QCOMPARE(c.button("country-BD")->text(), QStringLiteral("Bangladesh\nBD"));
        QCOMPARE(c.button("country-GB")->text(), QStringLiteral("United Kingdom\nGB"));
        auto* search = c.run.shown<QLineEdit>("country-picker-search");
        // The name in the interface language must find nothing, because the search knows only the
        // service's name and the code.
        search->setText(otherName);
        QTRY_VERIFY(c.run.shown("country-picker-empty"));
        search->setText(QStringLiteral("BANGLA"));
        QTRY_VERIFY(c.run.shown("country-BD"));
        QVERIFY(!c.run.shown("country-GB"));
        // Found by code alone: "United Kingdom" has no "gb", and neither has "Bangladesh" or "BD".
        search->setText(QStringLiteral("gb"));
        QTRY_VERIFY(c.run.shown("country-GB"));
        QVERIFY(!c.run.shown("country-BD"));
        search->clear();
        QTRY_VERIFY(c.run.shown("country-BD"));
        c.run.click("country-BD");
        QTRY_VERIFY(!c.run.shown("country-picker"));
        QTRY_COMPARE(c.button("completion-country")->text(), QStringLiteral("Bangladesh"));
    }

    // The notice's column takes its whole width, up to 448, whatever its heading asks, and its
    // button is as wide as the column: after a session that ended and for a minor, wide and
    // narrow.
    void theNoticeTakesItsColumnsWidth_data()
    {
        QTest::addColumn<bool>("minor");
        QTest::addColumn<int>("width");
        // One width leaves room for the full 448 pixels and the other does not, so both branches
        // of the column's width are measured.
        for (const int width : {1280, 420}) {
            QTest::addRow("session ended, %d", width) << false << width;
            QTest::addRow("minor, %d", width) << true << width;
        }
    }
    void theNoticeTakesItsColumnsWidth()
    {
        QFETCH(bool, minor);
        QFETCH(int, width);
        Completion c({"gender_self_declared"}, countries(), ApiOptions().deadline, {width, 720});
        QVERIFY(c.start());
        if (minor) {
            // The refusal is scripted for one send; the two clicks below bring it about.
            c.run.fake.once("POST", completePath,
                FakeReply::json(403, {{"code", "minor_self_registration_blocked"}}));
            c.run.click("completion-gender-female");
            c.run.click("completion-submit");
        } else {
            // Any authorised request can end the session, so a plain read through the controller
            // is enough. The 401 stays scripted for every such read, not just the first.
            c.run.fake.on(
                "GET", "/api/v1/prayer/profile", FakeReply::json(401, {{"code", "token_invalid"}}));
            QVERIFY(!settle(c.run.app->controller().get("/prayer/profile")).ok());
        }
        QTRY_VERIFY(c.run.shown("profile-completion-notice"));
        AppRun::turns();
        QCOMPARE(c.run.text("profile-notice-heading"),
            minor ? QStringLiteral("This account cannot finish self-registration.")
                  : QStringLiteral("Your session ended."));
        const QWidget* notice = c.run.shown("profile-completion-notice");
        // There are 24 pixels of margin on each side. If the notice fills the window, 1280 leaves
        // 1232 and the limit of 448 holds, while 420 leaves 372.
        const int column = std::min(448, notice->width() - 2 * 24);
        const QPushButton* button = c.button("profile-notice-sign-in-again");
        QVERIFY(button);
        QCOMPARE(button->width(), column);
        QCOMPARE(c.run.shown("profile-notice-heading")->width(), column);
        // In the middle of the page.
        const int left = button->mapTo(notice, QPoint(0, 0)).x();
        // Half of the free width should lie to the left: (1280 - 448) / 2 is 416, and (420 - 372)
        // / 2 is 24. One pixel of difference is allowed for rounding.
        QVERIFY2(
            qAbs(left - (notice->width() - column) / 2) <= 1, qPrintable(QString::number(left)));
    }

    void aMinorIsSignedOutWithTheNotice()
    {
        Completion c({"gender_self_declared"});
        c.run.fake.once("POST", completePath,
            FakeReply::json(403, {{"code", "minor_self_registration_blocked"}}));
        QVERIFY(c.start());
        c.run.click("completion-gender-female");
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("profile-completion-notice"));
        QCOMPARE(c.run.text("profile-notice-heading"),
            QStringLiteral("This account cannot finish self-registration."));
        // The account is already gone while the notice shows, so the button only leads on to the
        // sign-in page.
        QVERIFY(!c.run.app->controller().account());
        c.run.click("profile-notice-sign-in-again");
        QTRY_VERIFY(c.run.shown("auth-page"));
    }

    void anUncertainResultIsNeverSentAgain()
    {
        Completion c({"gender_self_declared"});
        // The service receives the request but never answers, so the application cannot know
        // whether the details were saved.
        c.run.fake.once("POST", completePath, FakeReply::silence());
        QVERIFY(c.start());
        c.run.click("completion-gender-female");
        // The send reads the account first, in the full deadline; the send itself is then left
        // without an answer past a short one, however long that read took.
        c.run.fake.once("GET", "/api/v1/account/me", [&c](const FakeRequest&) {
            // This reply is scripted only after start(), so no read made while starting can use it
            // up.
            c.run.app->controller().api().setDeadline(std::chrono::milliseconds(400));
            return FakeReply::json(200, c.account);
        });
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("completion-recovery"));
        QCOMPARE(c.run.text("completion-recovery-heading"),
            QStringLiteral("We could not confirm the result."));
        // Without the submit button there is no way to send the details a second time from this
        // view.
        QVERIFY(!c.run.shown("completion-submit"));
        // An "offline" failure is not one the recovery view shows.
        QVERIFY(!c.run.shown("completion-recovery-failure"));
        // The usual deadline is put back so that the 400 milliseconds do not also cut short what
        // the recovery action does.
        c.run.app->controller().api().setDeadline(ApiOptions().deadline);
        c.run.click("completion-recovery-action");
        QTRY_VERIFY(c.run.shown("auth-page"));
        // Counted at the very end, so a repeat by the recovery action would show up too.
        QCOMPARE(c.sends(), 1);
    }

    void aRejectedValueLeavesTheFormUsable()
    {
        Completion c({"gender_self_declared", "country"});
        // Of the three fields named, only "country" is one the form knows; the unknown name and
        // the number must be passed over without harm. The country gets its mark although a value
        // was chosen, because the service refused it.
        c.run.fake.once("POST", completePath,
            FakeReply::json(422,
                {{"code", "completion_details_required"},
                    {"meta", {{"fields", {"country", "bogus", 3}}}}}));
        QVERIFY(c.start());
        c.run.click("completion-gender-female");
        c.chooseCountry("GB");
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("completion-failure"));
        QVERIFY(c.run.shown("completion-required-country"));
        QVERIFY(!c.run.shown("completion-required-gender_self_declared"));
        QTRY_VERIFY(c.button("completion-submit")->isEnabled());
        // The choices are still in place and the refusal was scripted once, so the same form goes
        // through on the second send.
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("home-shell"));
        QCOMPARE(c.sends(), 2);
    }

    void aFailedStoreIsFinishedFromTheRecoveryView()
    {
        Completion c({"gender_self_declared"});
        QVERIFY(c.start());
        c.run.click("completion-gender-unspecified");
        // Set up after start(), just before the send, so that only the saving of the new tokens
        // fails.
        c.breakTheStoreOnSending();
        c.run.click("completion-submit");
        QTRY_VERIFY(c.run.shown("completion-recovery"));
        QCOMPARE(c.run.text("completion-recovery-heading"),
            QStringLiteral("Finish saving your sign-in"));
        QVERIFY(c.run.shown("completion-recovery-failure"));
        // The store must work again before the action is clicked, since the action retries the
        // saving and not the request; the count of one send below proves that.
        c.run.backend->failWrites = false;
        c.run.click("completion-recovery-action");
        QTRY_VERIFY(c.run.shown("home-shell"));
        QCOMPARE(c.sends(), 1);
        // The token from the service's single reply must have been kept through the failure, as it
        // was never issued again.
        QVERIFY(
            c.run.backend->entries.at("tq.mobile.session").find("rotated") != std::string::npos);
    }

    void anUnreadableRecordOffersTryAgain()
    {
        Completion c;
        // "complete" is a text where a boolean belongs and "missing" is absent, so the record
        // cannot be read either way. It is stored again because the constructor stored a readable
        // one.
        c.account["onboarding"] = {{"complete", "no"}};
        c.run.storeSession(c.account);
        QVERIFY(c.start());
        QTRY_VERIFY(c.run.shown("completion-failure"));
        QVERIFY(c.run.shown("completion-failure")
                    ->findChild<QLabel*>("state-message-text")
                    ->text()
                    .contains(QStringLiteral("Could not check your profile.")));
        // The service now answers with a sound record, which the retry reads; a complete profile
        // goes straight to the home shell.
        c.account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
        c.run.click("state-message-retry");
        QTRY_VERIFY(c.run.shown("home-shell"));
    }

    void aCompleteProfileUnderTheServicesGateMustSignInAgain()
    {
        Completion c(std::vector<std::string>{});
        // The constructor always writes "complete" as false, so the record is replaced and stored
        // again before the start.
        c.account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
        c.run.storeSession(c.account);
        QVERIFY(c.start());
        QTRY_VERIFY(c.run.shown("home-shell"));
        // The account's record says complete while the service refuses as incomplete. The form
        // would have nothing to ask for, so the way out is a new sign-in.
        c.run.fake.on("GET", "/api/v1/prayer/profile",
            FakeReply::json(403, {{"code", "profile_incomplete"}}));
        QVERIFY(!settle(c.run.app->controller().get("/prayer/profile")).ok());
        AppRun::flush();
        QTRY_VERIFY(c.run.shown("completion-recovery"));
        QCOMPARE(c.run.text("completion-recovery-heading"), QStringLiteral("Sign in again"));
        c.run.click("completion-recovery-action");
        QTRY_VERIFY(c.run.shown("auth-page"));
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates when Qt Widgets is used; the guiless
// variant would not do here.
QTEST_MAIN(ProfileCompletionPageTest)
#include "profile_completion_page_test.moc"
