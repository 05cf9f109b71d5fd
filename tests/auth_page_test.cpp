// The signed-out pages offscreen against the fake service: what signing in, signing up and
// recovering a password send, how their failures read, the language chosen before signing in,
// the two layouts, and results that arrive after a page went away.

#include "main.h"

#include "core/controller.h"
#include "core/number_format.h"
#include "core/preferences.h"
#include "core/strings.h"
#include "screens/auth/auth_page.h"
#include "screens/auth/recovery_form.h"
#include "widgets/navigator.h"

#include "support/fake_service.h"
#include "support/app_run.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/shown.h"
#include "support/test_store.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

using namespace std::chrono_literals;

// QTest's data tables keep their cells by meta-type, so the two types used as columns here are
// declared to it. addColumn registers the column under that type and QFETCH reads the cell back as
// the same one.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Json)

namespace {

// These are the full paths as the service sees them. Requests made through the client are written
// without the "/api/v1" in front, as the probe shows: it asks for "/probe" and is answered under
// probePath.
const QString loginPath = QStringLiteral("/api/v1/auth/login");
const QString mePath = QStringLiteral("/api/v1/account/me");
const QString countriesPath = QStringLiteral("/api/v1/policy/countries");
const QString registerPath = QStringLiteral("/api/v1/auth/register");
const QString resetPath = QStringLiteral("/api/v1/auth/password-reset");
const QString completePath = QStringLiteral("/api/v1/auth/password-reset/complete");
const QString probePath = QStringLiteral("/api/v1/probe");

// A login answer whose expiry lies centuries ahead, so that a session made from it does not run
// out while a test is using it.
Json tokens()
{
    return {
        {"access_token", "a1"}, {"refresh_token", "r1"}, {"expires_at", "2999-01-01T00:00:00Z"}};
}

// Five entries of which two may be offered, BD and SA. XX is closed, QQ has the text "true"
// instead of the JSON value, and the fourth has a number for a code. SA stays in although its name
// is a number. The counts of 2 that the fixture and the sign-up tests wait for come from here, so
// a change to the list has to change them too.
Json countries()
{
    return Json::array({{{"code", "BD"}, {"display_name", "Bangladesh"}, {"is_open", true}},
        {{"code", "XX"}, {"display_name", "Closed"}, {"is_open", false}},
        {{"code", "QQ"}, {"display_name", "Text true"}, {"is_open", "true"}},
        {{"code", 7}, {"display_name", "Numeric code"}, {"is_open", true}},
        {{"code", "SA"}, {"display_name", 966}, {"is_open", true}}});
}

// Carries out the deletions posted with deleteLater at once instead of leaving them to a later
// turn of the event loop. A test that goes on to look for a leftover widget would otherwise find
// one that is merely waiting to be deleted.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One signed-out application in a window of its own, talking to a fake service. The constructor
// returns once the page has dealt with its first country request, and with an empty request log,
// so a test counts only what its own steps cause. The helpers find widgets by object name, which
// keeps them independent of the chosen language.
struct Run
{
    // `language`, when given, is the one the page starts in, as the preferences kept it.
    explicit Run(std::chrono::milliseconds deadline = ApiOptions().deadline,
        bool countriesListed = true, std::optional<QString> language = std::nullopt)
    {
        // Written before the application is made, so that it starts in this language. Calling
        // choose() afterwards takes the other way, a change on a page that is already shown, and
        // some tests compare the two.
        if (language)
            preferences->setString("tq.locale", language->toStdString());
        // Registered before the start, because the page asks for the list while it opens. The 500
        // stands for a list that cannot be loaded.
        fake.on("GET", countriesPath,
            countriesListed ? FakeReply::json(200, countries())
                            : FakeReply::json(500, {{"code", "unavailable"}}));
        // The store and the preferences are shared with the fixture, so a test can read what the
        // application wrote to them.
        AppServices services;
        services.store = backend;
        services.preferences = preferences;
        // The fake's options replace the whole set, so the deadline has to be put in after them;
        // the other way round it would be lost.
        services.api = fake.apiOptions();
        services.api.deadline = deadline;
        app = std::make_unique<Application>(services);
        // At 1280 the page starts in its wide arrangement, which begins at 800. Tests of the
        // narrow one resize the window themselves.
        window.resize(1280, 720);
        app->show(&window);
        window.show();
        settle(app->start());
        flush();
        // The page asks for the country list as it opens.
        const bool asked = QTest::qWaitFor(
            [this, countriesListed] {
                // A list that arrives is awaited until the page has filtered it down to its two
                // open entries. A refused one leaves nothing to see on the page, so there the
                // request itself is what is waited for.
                return countriesListed ? page() && page()->countries().size() == 2
                                       : fake.requests("GET", countriesPath).size() == 1;
            },
            testWait);
        // This warns without ending the test, which then runs on against a page that is not ready.
        // When a test fails oddly, this line in the log is the first thing to look for.
        if (!asked)
            qWarning("the sign-in page has not asked for the country list");
        // Forgets the request made at the opening. Without this, the single country request that
        // step two is expected to send would be counted as two.
        fake.clearRequests();
    }

    AppController& controller() const { return app->controller(); }

    AuthPage* page() const { return shown<AuthPage>(QStringLiteral("auth-page")); }

    // Gives null when no widget of that name and type is on show, so tests use it for absence as
    // well: !shown("auth-code") holds while the field is hidden. Where a hidden widget must be
    // found too, they use findChild instead.
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        return firstShown<T>(window, name);
    }

    QString text(const QString& name) const
    {
        if (const auto* label = shown<QLabel>(name))
            return label->text();
        if (const auto* button = shown<QPushButton>(name))
            return button->text();
        return QStringLiteral("<none>");
    }

    QLineEdit* edit(const QString& name) const { return shown<QLineEdit>(name); }

    // Replaces the field's whole text without key events and without moving the focus, which the
    // focus test depends on. A failed QVERIFY2 in a helper such as this one returns from the
    // helper alone: the test is marked as failed, but its next lines still run.
    void type(const QString& name, const QString& text)
    {
        QLineEdit* field = edit(name);
        QVERIFY2(field, qPrintable(name));
        field->setText(text);
    }

    // Insists on an enabled button. A click on a disabled one does nothing, and the test would
    // then fail further on, far from the cause.
    void click(const QString& name)
    {
        QPushButton* button = shown<QPushButton>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Picks an entry by its data, such as "bn" or "BD", and not by the text shown, which changes
    // with the language.
    void choose(const QString& name, const QString& value)
    {
        auto* box = shown<QComboBox>(name);
        QVERIFY2(box, qPrintable(name));
        const int index = box->findData(value);
        QVERIFY2(index >= 0, qPrintable(value));
        box->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which a combo box keeps for a
        // choice made by the user. It is emitted by hand so that the page reacts as it would to
        // that choice.
        Q_EMIT box->activated(index);
    }

    // Waits until no submit is running on the page.
    bool idle() const
    {
        // The submit button is disabled while a request runs, so an enabled one means the page is
        // done. A missing button counts as done too, as when a sign-in has replaced the page. The
        // result is false when the wait runs out.
        return QTest::qWaitFor(
            [this] {
                const QPushButton* submit = shown<QPushButton>(QStringLiteral("auth-submit"));
                return !submit || submit->isEnabled();
            },
            testWait);
    }

    // Whether a call made through the app's client after everything it has sent so far was
    // answered: by then a request that a click should not have sent has reached the service. It
    // carries a body as the forms' requests do, so it goes the same way through the client.
    bool probeAnswered()
    {
        // The probe is recorded like other requests, so a test that counts the whole log
        // afterwards has to expect this one in it.
        fake.on("POST", probePath, FakeReply::empty(204));
        const ApiRequest probe = ApiRequest::json(Json{{"probe", true}}).withoutAuth();
        return settle(controller().api().request("POST", "/probe", probe)).ok();
    }

    // The parsed bodies of the matching requests, first one first. The second-factor test relies
    // on that order to tell the first attempt from the one that carries the code.
    QList<Json> bodies(const QString& method, const QString& path) const
    {
        QList<Json> result;
        for (const FakeRequest& request : fake.requests(method, path))
            result.append(request.json());
        return result;
    }

    // Fills in step one and submits it, which leaves the page on step two. The name and the
    // identifier have spaces around them on purpose: the request must carry them trimmed while the
    // form keeps them as typed. The password has 12 characters, above the minimum of 10.
    void signUpStepOne(const QString& password = QStringLiteral("long enough!"))
    {
        click(QStringLiteral("auth-mode-sign-up"));
        type(QStringLiteral("auth-name"), QStringLiteral("  Amina Rahman "));
        type(QStringLiteral("auth-identifier"), QStringLiteral(" amina@example.org "));
        type(QStringLiteral("auth-password"), password);
        click(QStringLiteral("auth-submit"));
    }

    // Opens the picker, chooses a date and waits until the picker has closed and the page shows
    // the date. The page must already be on step two, since the button is looked up among the
    // widgets on show.
    void pickBirthDate(QDate date)
    {
        click(QStringLiteral("auth-birth-date"));
        auto* calendar = shown<QCalendarWidget>(QStringLiteral("auth-birth-date-calendar"));
        QVERIFY(calendar);
        // The calendar's own signal stands for the click on a day, so the test need not turn to
        // the right month or find the day's cell.
        Q_EMIT calendar->clicked(date);
        QTRY_VERIFY(!shown(QStringLiteral("auth-birth-date-picker")));
        // The date as the page's language writes it: in its digits, kept left to right.
        QTRY_COMPARE(text(QStringLiteral("auth-birth-date-text")),
            leftToRightDigits(date.toString(Qt::ISODate), interfaceLanguage()));
    }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // application goes while the window it is shown in and the service it talks to still exist.
    FakeService fake;
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    QMainWindow window;
    std::unique_ptr<Application> app;
};

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data fills the table for the slot
// named before that ending, which then runs once per row. The tests build their own Run, so no
// session, language or request carries over from one to the next.
class AuthPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix how the typed text becomes a body. An identifier with an @ goes under "email"
    // and the phone numbers under "phone", both without the spaces around them. The password keeps
    // its spaces, and a code adds "totp_code" only when something is left of it after trimming.
    void signInSends_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Json>("body");
        // The login body names the device as well, so these two keys are merged into the expected
        // body of each row.
        const Json device = {{"platform", "windows"}, {"device_label", "Tavrin windows"}};
        Json email = {{"email", "amina@example.org"}, {"password", " pass "}};
        email.update(device);
        Json phone = {{"phone", "+8801711000000"}, {"password", "12345"}, {"totp_code", "123 456"}};
        phone.update(device);
        Json digits = {{"phone", "01711000000"}, {"password", "12345"}};
        digits.update(device);
        QTest::newRow("e-mail trimmed, password as typed") << " amina@example.org "
                                                           << " pass "
                                                           << "" << email;
        QTest::newRow("phone with a code trimmed") << "+8801711000000"
                                                   << "12345"
                                                   << "  123 456 " << phone;
        QTest::newRow("a code of spaces is no code") << "01711000000"
                                                     << "12345"
                                                     << "   " << digits;
    }
    // Signs in with the row's details and compares the one body sent with the expected one.
    void signInSends()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(Json, body);
        Run run;
        run.fake.on("POST", loginPath, FakeReply::json(200, tokens()));
        run.fake.on("GET", mePath, FakeReply::json(200, {{"id", 7}}));
        run.type("auth-identifier", identifier);
        run.type("auth-password", password);
        // The code field is hidden until its section is opened. Rows without a code leave the
        // section closed, which is how most sign-ins look; the row with a code of spaces opens it
        // and must still send none.
        if (!code.isEmpty()) {
            run.click("auth-code-section");
            run.type("auth-code", code);
        }
        run.click("auth-submit");
        // The home shell is the sign that signing in has gone through to its end, so the request
        // log is complete for the checks that follow.
        QTRY_VERIFY(run.shown("home-shell"));
        const QList<Json> sent = run.bodies("POST", loginPath);
        QCOMPARE(sent.size(), 1);
        // The whole body is compared, so a key too many fails as well, for example an empty
        // "totp_code" in the row without a code.
        QCOMPARE(dumpJson(sent.first()), dumpJson(body));
        QVERIFY(!run.fake.requests("POST", loginPath).first().hasHeader("authorization"));
    }

    // Both second-factor codes, 401 and 422, lead to the same words and open the code field; the
    // others leave it closed. The "offline" row gets no answer at all, so its message can come
    // only once the deadline of 400 ms has passed.
    void signInFailuresAreWorded_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("codeOpens");
        // Only the unanswered request has a short deadline (none: the application's own), set
        // once the page has what it asked for as it opened: a reply must not meet it on a loaded
        // machine.
        QTest::addColumn<int>("deadlineMs");
        QTest::newRow("invalid_credentials")
            << FakeReply::json(401, {{"code", "invalid_credentials"}})
            << "Those sign-in details are not correct." << false << 0;
        QTest::newRow("two_factor_required")
            << FakeReply::json(401, {{"code", "two_factor_required"}})
            << "Enter your authenticator or recovery code." << true << 0;
        QTest::newRow("two_factor_invalid")
            << FakeReply::json(422, {{"code", "two_factor_invalid"}})
            << "Enter your authenticator or recovery code." << true << 0;
        QTest::newRow("429") << FakeReply::json(429, {{"code", "slow_down"}})
                             << "Please wait a moment before trying again." << false << 0;
        QTest::newRow("offline") << FakeReply::silence()
                                 << "You are offline. Check your connection and try again."
                                 << false << 400;
    }
    // Checks the page at three moments: before the submit, while it runs and after it has failed.
    void signInFailuresAreWorded()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        QFETCH(bool, codeOpens);
        QFETCH(int, deadlineMs);
        Run run;
        // Set after the Run is built, so the country request at the opening still had the
        // application's own deadline. A 0 in the table leaves that deadline in force.
        if (deadlineMs > 0)
            run.controller().api().setDeadline(std::chrono::milliseconds(deadlineMs));
        run.fake.on("POST", loginPath, reply);
        run.type("auth-identifier", "amina@example.org");
        run.type("auth-password", "secret");
        QVERIFY(!run.shown("auth-code"));
        run.click("auth-submit");
        // Looked at straight after the click, while the login is still under way. The switch to
        // signing up is locked as well, so the mode cannot change under a running request.
        QVERIFY(!run.page()->findChild<QPushButton*>("auth-submit")->isEnabled());
        QVERIFY(!run.page()->findChild<QPushButton*>("auth-mode-sign-up")->isEnabled());
        QVERIFY(run.idle());

        QCOMPARE(run.text("auth-error"), text);
        QCOMPARE(run.text("auth-submit"), QStringLiteral("Sign in"));
        QCOMPARE(bool(run.shown("auth-code")), codeOpens);
        // The form keeps what was typed.
        QCOMPARE(run.edit("auth-identifier")->text(), QStringLiteral("amina@example.org"));
        QCOMPARE(run.edit("auth-password")->text(), QStringLiteral("secret"));
        QVERIFY(run.shown("auth-page"));
    }

    // A disabled widget loses the focus in Qt, and the submit button is disabled while the request
    // runs. The page therefore has to give the focus back afterwards, or someone using the
    // keyboard would have to find the button again.
    void focusStaysWhereTheUserCanGoOn()
    {
        Run run;
        // Only an active window has a focus widget, so without this wait the comparisons below
        // would see null.
        QApplication::setActiveWindow(&run.window);
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        run.fake.on("POST", loginPath, FakeReply::json(401, {{"code", "invalid_credentials"}}));
        run.type("auth-identifier", "amina@example.org");
        run.type("auth-password", "secret");
        // The keyboard's way: "Sign in" pressed with the space bar.
        run.shown("auth-submit")->setFocus();
        QTest::keyClick(run.shown("auth-submit"), Qt::Key_Space);
        QVERIFY(run.idle());
        QVERIFY(run.shown("auth-error"));
        QCOMPARE(QApplication::focusWidget(), run.shown("auth-submit"));

        // A field to correct takes the focus instead.
        run.type("auth-password", "");
        // The line before has just shown that the focus is on the submit button, so this presses
        // it again. Emptying the password did not move the focus, because type() sets the text
        // directly.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(run.idle());
        QCOMPARE(QApplication::focusWidget(), run.edit("auth-password"));
    }

    // Covers the two attempts of an account with a second factor: the first is refused and opens
    // the code field, the second carries the code and signs in.
    void theCodeIsSentOnTheNextAttempt()
    {
        Run run;
        // Answers the first login only; the next one gets the tokens registered below.
        run.fake.once("POST", loginPath, FakeReply::json(401, {{"code", "two_factor_required"}}));
        run.fake.on("POST", loginPath, FakeReply::json(200, tokens()));
        run.fake.on("GET", mePath, FakeReply::json(200, {{"id", 7}}));
        run.type("auth-identifier", "amina@example.org");
        run.type("auth-password", "secret");
        run.click("auth-submit");
        QTRY_VERIFY(run.shown("auth-code"));
        // The field that has just opened takes the focus, so the code can be typed without a
        // click.
        QVERIFY(run.edit("auth-code")->hasFocus());
        run.type("auth-code", " 654321 ");
        run.click("auth-submit");
        QTRY_VERIFY(run.shown("home-shell"));
        const QList<Json> sent = run.bodies("POST", loginPath);
        QCOMPARE(sent.size(), 2);
        QVERIFY(!sent[0].contains("totp_code"));
        // Compared in serialized form, where the quotes tell text from a number: "654321" matches
        // and a bare 654321 would not. The spaces typed around the code are gone.
        QCOMPARE(qstr(dumpJson(sent[1]["totp_code"])), qstr(dumpJson(Json("654321"))));
    }

    // Nine characters are one short of the ten that signing up asks for. Ten spaces are long
    // enough but count as blank, so they get the message for a missing field and not the one about
    // length.
    void formChecksStopTheSubmit_data()
    {
        QTest::addColumn<bool>("signingUp");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank identifier") << false << "   "
                                          << "12345"
                                          << "auth-identifier"
                                          << "This field is required";
        QTest::newRow("blank password") << false << "a@b.c"
                                        << ""
                                        << "auth-password"
                                        << "This field is required";
        QTest::newRow("nine characters to sign up") << true << "a@b.c"
                                                    << "123456789"
                                                    << "auth-password"
                                                    << "Use at least 10 characters";
        QTest::newRow("ten spaces to sign up") << true << "a@b.c"
                                               << "          "
                                               << "auth-password"
                                               << "This field is required";
    }
    // These checks are made in the form itself, so the message is there as soon as the click
    // returns and nothing needs waiting for.
    void formChecksStopTheSubmit()
    {
        QFETCH(bool, signingUp);
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, field);
        QFETCH(QString, message);
        Run run;
        if (signingUp) {
            run.click("auth-mode-sign-up");
            run.type("auth-name", "Amina");
        }
        run.type("auth-identifier", identifier);
        run.type("auth-password", password);
        run.click("auth-submit");
        // A field's message is a label named after the field with "-message" added, as in
        // "auth-password-message".
        QCOMPARE(run.text(field + "-message"), message);
        QCOMPARE(run.page()->stepTwo(), false);
        QVERIFY(run.probeAnswered());
        // The probe was sent after the click and has been answered, so a request caused by the
        // click would be in the log by now. Finding the probe alone shows that neither a login nor
        // a country request went out.
        QCOMPARE(run.fake.requests().size(), 1);
        QCOMPARE(run.fake.requests().first().path, probePath);
    }

    // The minimum length is a rule for new passwords. Five characters must reach the service when
    // signing in, or an account with a shorter password could not get in.
    void aShortPasswordSignsIn()
    {
        Run run;
        run.fake.on("POST", loginPath, FakeReply::json(401, {{"code", "invalid_credentials"}}));
        run.type("auth-identifier", "a@b.c");
        run.type("auth-password", "12345");
        run.click("auth-submit");
        QTRY_COMPARE(run.fake.requests("POST", loginPath).size(), 1);
        QVERIFY(!run.shown("auth-password-message"));
    }

    // Switching clears the error, which belongs to the attempt in the other mode, and keeps the
    // fields, which the two modes share.
    void switchingModesClearsTheErrorAndKeepsTheTyping()
    {
        Run run;
        run.fake.on("POST", loginPath, FakeReply::json(401, {{"code", "invalid_credentials"}}));
        run.type("auth-identifier", "amina@example.org");
        run.type("auth-password", "secret");
        run.click("auth-submit");
        QVERIFY(run.idle());
        QVERIFY(run.shown("auth-error"));
        // The segment already chosen changes nothing.
        run.click("auth-mode-sign-in");
        QVERIFY(run.shown("auth-error"));
        QVERIFY(run.shown<QPushButton>("auth-mode-sign-in")->isChecked());

        run.click("auth-mode-sign-up");
        QCOMPARE(run.page()->mode(), AuthPage::Mode::signUp);
        QCOMPARE(run.text("auth-step"), QStringLiteral("Step 1 of 2"));
        QCOMPARE(run.text("auth-password-label"), QStringLiteral("Create password"));
        QCOMPARE(run.text("auth-submit"), QStringLiteral("Continue"));
        QVERIFY(!run.shown("auth-error"));
        // The links for a forgotten password and for guests belong to signing in and are not shown
        // here.
        QVERIFY(!run.shown("auth-forgot"));
        QVERIFY(!run.shown("auth-guest"));
        QCOMPARE(run.edit("auth-identifier")->text(), QStringLiteral("amina@example.org"));
        QCOMPARE(run.edit("auth-password")->text(), QStringLiteral("secret"));

        run.type("auth-name", "Amina");
        run.type("auth-password", "long enough!");
        run.click("auth-submit");
        QVERIFY(run.page()->stepTwo());
        // Leaving sign-up from step two and coming back starts at step one again, with the name
        // still filled in.
        run.click("auth-mode-sign-in");
        run.click("auth-mode-sign-up");
        QVERIFY(!run.page()->stepTwo());
        QCOMPARE(run.edit("auth-name")->text(), QStringLiteral("Amina"));
    }

    // The eye is an action inside the line edit and not a button of its own, so it is found
    // through the field and triggered directly. The pointers taken here are used again after the
    // mode switch, so both modes must share one password field.
    void theEyeShowsAndHidesTheSecret()
    {
        Run run;
        QLineEdit* password = run.edit("auth-password");
        auto* eye = password->findChild<QAction*>("auth-password-visibility");
        QVERIFY(eye);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("Show password"));
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Hide password"));
        // The choice holds in the other mode as well.
        run.click("auth-mode-sign-up");
        QCOMPARE(run.edit("auth-password")->echoMode(), QLineEdit::Normal);
        eye->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    void choosingALanguageBeforeSigningIn_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("bn") << "bn" << Qt::LeftToRight;
        QTest::newRow("ar") << "ar" << Qt::RightToLeft;
    }
    // Changes the language on a page in use and checks that it is saved, applied to the texts and
    // the direction, and that the page object stays the same. The guarded pointer becomes null if
    // the page is deleted, so a rebuilt page would not match it.
    void choosingALanguageBeforeSigningIn()
    {
        QFETCH(QString, code);
        QFETCH(Qt::LayoutDirection, direction);
        Run run;
        QPointer<AuthPage> page = run.page();
        run.type("auth-identifier", "amina@example.org");
        run.choose("auth-language", code);

        // This is the key from which a kept language is read at the start, so the choice holds the
        // next time as well.
        QCOMPARE(run.preferences->string("tq.locale"), std::optional<std::string>(utf8(code)));
        QCOMPARE(run.controller().languageCode(), code);
        // The same page, re-rendered: what was typed stays.
        QCOMPARE(run.page(), page.data());
        QCOMPARE(run.edit("auth-identifier")->text(), QStringLiteral("amina@example.org"));
        QCOMPARE(page->layoutDirection(), direction);
        const QString signIn = translate(QStringLiteral("Sign in"), code);
        // Makes sure that there is a translation at all. If translate() gave the English text
        // back, the comparisons below would pass on a page that had not changed.
        QVERIFY(signIn != QStringLiteral("Sign in"));
        QCOMPARE(run.text("auth-submit"), signIn);
        QCOMPARE(run.text("auth-art-heading"),
            translate(QStringLiteral("Assalamu alaikum wa rahmatullah"), code));
        QCOMPARE(
            run.text("auth-identifier-label"), translate(QStringLiteral("Email or phone"), code));
        QCOMPARE(run.shown<QComboBox>("auth-language")->currentData().toString(), code);

        // The identifier is filled in and the password is empty, so the password's check is the
        // one to speak, and it must do so in the new language.
        run.click("auth-submit");
        QCOMPARE(run.text("auth-password-message"),
            translate(QStringLiteral("This field is required"), code));
    }

    void aLanguageChosenOnThePageMeasuresAsAtAStartInIt_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("bn") << "bn";
        QTest::newRow("ar") << "ar";
    }
    // The fields take the new language's faces and stand as tall as on a page that started in
    // that language.
    void aLanguageChosenOnThePageMeasuresAsAtAStartInIt()
    {
        QFETCH(QString, code);
        const QStringList fields{
            QStringLiteral("auth-identifier"), QStringLiteral("auth-password")};
        // Gives the heights as texts with the field's name in them, so that a mismatch says which
        // field differs and by how much.
        const auto heights = [&](const Run& run) {
            QStringList found;
            for (const QString& name : fields) {
                const QLineEdit* field = run.edit(name);
                found << (field ? QStringLiteral("%1 %2 high").arg(name).arg(field->height())
                                : name + QStringLiteral(" not shown"));
            }
            return found;
        };
        QStringList fresh;
        {
            // This Run has a block of its own, so its application is gone before the second one
            // starts, and only the measured heights are kept.
            Run started(ApiOptions().deadline, true, code);
            QTRY_VERIFY(started.page());
            fresh = heights(started);
        }
        Run run;
        const QStringList english = heights(run);
        run.choose("auth-language", code);
        QTRY_COMPARE(heights(run), fresh);
        // The faces of the language are taller than the English ones.
        QVERIFY(fresh != english);
    }

    void theChosenSegmentTakesTheThemesPrimary_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("primary");
        // Under 640 with the green palette the phone theme is on, and its primary is deeper.
        QTest::newRow("phone") << 480 << "#0b6c51";
        QTest::newRow("desktop") << 1280 << "#006b00";
    }
    // Reads the colour from the style sheet instead of from drawn pixels. The sheet belongs to the
    // widget that holds the segments, hence the step up to the parent.
    void theChosenSegmentTakesTheThemesPrimary()
    {
        QFETCH(int, width);
        QFETCH(QString, primary);
        Run run;
        run.window.resize(width, 860);
        QTRY_COMPARE(run.page()->width(), width);
        // The colours in the table hold for the green palette, so the test first makes sure that
        // this is the one in use.
        QCOMPARE(run.app->controller().paletteKey(), QStringLiteral("green"));
        QCOMPARE(qobject_cast<TavrinApp*>(run.window.centralWidget())->phoneThemed(), width < 640);
        const QString sheet = run.shown("auth-mode-sign-in")->parentWidget()->styleSheet();
        QVERIFY2(sheet.contains(QStringLiteral("QPushButton:checked { background: ") + primary),
            qPrintable(sheet));
    }

    // In a window of 480 by 860 there may be more height than the form needs. Any such height must
    // not be spread between the rows, so the gaps are measured exactly.
    void spareHeightStaysBelowTheNarrowForm()
    {
        Run run;
        run.window.resize(480, 860);
        run.click("auth-mode-sign-up");
        QTRY_COMPARE(run.page()->width(), 480);
        AppRun::turns();
        QWidget* modes = run.shown("auth-mode");
        QWidget* step = run.shown("auth-step");
        QWidget* name = run.shown("auth-name-label");
        QVERIFY(modes && step && name);
        // Positions are taken in the window's coordinates, because the widgets need not share a
        // parent. A gap is the next top less the previous bottom: with the switch at 100 and 40
        // high, the step line has to start at 164.
        const auto top = [&](QWidget* widget) { return widget->mapTo(&run.window, QPoint()).y(); };
        // 24 after the switch, and the step line's 20 before the first field's label.
        QCOMPARE(top(step) - (top(modes) + modes->height()), 24);
        QCOMPARE(top(name) - (top(step) + step->height()), 20);
    }

    void theLayoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("799") << 799 << false;
        QTest::newRow("800") << 800 << true;
    }
    // Tests both sides of the limit, 799 and 800, and checks that what was typed survives the move
    // into the other arrangement.
    void theLayoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Run run;
        // Starts on the far side of the limit, 700 for the row that ends wide and 1000 for the one
        // that ends narrow. The resize below therefore has to switch the arrangement and not
        // merely keep it.
        run.window.resize(wide ? 700 : 1000, 720);
        run.type("auth-identifier", "amina@example.org");
        run.edit("auth-identifier")->setFocus();
        run.window.resize(width, 720);
        QTRY_COMPARE(run.page()->width(), width);
        QCOMPARE(run.page()->wideLayout(), wide);
        QCOMPARE(bool(run.shown("auth-wide")), wide);
        QCOMPARE(bool(run.shown("auth-card")), !wide);
        QCOMPARE(run.edit("auth-identifier")->text(), QStringLiteral("amina@example.org"));
        QCOMPARE(run.text("auth-art-tagline"),
            wide ? QStringLiteral("A place to belong.")
                 : QStringLiteral("Your community is here."));

        QWidget* art = run.shown("auth-art");
        QWidget* form = run.shown("auth-form");
        if (wide) {
            // The window is 720 high here. The art takes most of that height, while the form stays
            // at 440 or less however much width there is.
            QVERIFY(art->height() >= 600);
            QVERIFY(form->width() <= 440);
        } else {
            // The card is pulled up over the art's lower edge.
            QWidget* card = run.shown("auth-card");
            QCOMPARE(card->mapTo(&run.window, QPoint()).y(),
                art->mapTo(&run.window, QPoint()).y() + art->height() - 24);
            QVERIFY(art->height() >= 220);
        }
    }

    // A page made inside a window starts in the arrangement the window's width calls for, with
    // its art and form already where that arrangement holds them: nothing is laid out twice.
    void thePageStartsInItsWindowsArrangement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("600") << 600 << false;
    }
    // Neither the window nor the page is shown, so the arrangement can come only from the
    // constructor and no later resize can have put it right. For the same reason the widgets are
    // looked up with findChild.
    void thePageStartsInItsWindowsArrangement()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        Run run;
        // Declared after the Run and so destroyed before it, together with the page inside it,
        // which uses the Run's controller.
        QMainWindow window;
        window.resize(width, 720);
        auto* holder = new QWidget(&window);
        auto* page = new AuthPage(run.controller(), holder);
        QCOMPARE(page->wideLayout(), wide);
        QWidget* arrangement = page->findChild<QWidget*>(wide ? "auth-wide" : "auth-narrow");
        QVERIFY(arrangement);
        QVERIFY(arrangement->isAncestorOf(page->findChild<QWidget*>("auth-art")));
        QVERIFY(arrangement->isAncestorOf(page->findChild<QWidget*>("auth-form")));
    }

    void linksOpenTheirRoutes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::newRow("guest") << "auth-guest"
                               << "/bn/explore";
        QTest::newRow("help") << "auth-help"
                              << "/bn/about";
        QTest::newRow("privacy") << "auth-privacy"
                                 << "/bn/privacy";
        QTest::newRow("terms") << "auth-terms"
                               << "/bn/terms";
    }
    // Tests the path that a button asks for and not the page behind it. The language is chosen
    // first, which is why the expected paths start with /bn.
    void linksOpenTheirRoutes()
    {
        QFETCH(QString, button);
        QFETCH(QString, path);
        Run run;
        run.choose("auth-language", "bn");
        // Declared before the scope whose handler writes to it, so it is still there for as long
        // as the handler can be called.
        QStringList opened;
        auto* page = new AuthPage(run.controller());
        // Takes the place of the application's own way of opening a route: it notes the path and
        // opens nothing.
        AppRouteScope scope(
            [&opened](QWidget*, QString path) -> QCoro::Task<void> {
                opened.append(path);
                co_return;
            },
            new Navigator(page));
        scope.resize(1000, 700);
        scope.show();
        QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
        QTRY_COMPARE(opened, QStringList{path});
    }

    // At double text the second-factor row shows its whole title, in as many lines as it needs,
    // and stands clear of the button under it.
    void theCodeRowShowsItsTitleAtDoubleText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("bn") << QStringLiteral("bn");
    }
    void theCodeRowShowsItsTitleAtDoubleText()
    {
        QFETCH(QString, language);
        // Set before the Run, so the page is built at double text from the start. Being declared
        // first, it also outlasts the Run.
        const ScopedTextScale text(2.0);
        Run run;
        run.choose("auth-language", language);
        QTRY_VERIFY(run.shown<QLabel>(QStringLiteral("auth-code-section-title")));
        AppRun::turns();
        const auto* title = run.shown<QLabel>(QStringLiteral("auth-code-section-title"));
        // A label whose wrapped text needs more height than it has would cut off lines. The next
        // check covers a title that does not wrap: that one loses text at the side, so its width
        // has to be enough.
        QVERIFY(title->heightForWidth(title->width()) <= title->height());
        QVERIFY(title->wordWrap() || title->sizeHint().width() <= title->width());
        const auto* row = run.shown<QPushButton>(QStringLiteral("auth-code-section"));
        QVERIFY(title->geometry().bottom() < row->height());
    }

    // At double text, also once the page is shown, the language picker shows the whole name of
    // the chosen language, in each language, wide and narrow: never "الع..." or "...".
    void theLanguagePickerShowsTheWholeNameAtDoubleText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Three languages at two widths make six rows. 1280 gives the wide arrangement and 600 the
        // narrow one.
        for (const char* language : {"en", "bn", "ar"}) {
            QTest::addRow("%s, 1280", language) << QString::fromLatin1(language) << 1280;
            QTest::addRow("%s, 600", language) << QString::fromLatin1(language) << 600;
        }
    }
    void theLanguagePickerShowsTheWholeNameAtDoubleText()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        Run run;
        run.window.resize(width, 720);
        run.choose("auth-language", language);
        // Chosen while the page is shown, as in the settings of a signed-out window.
        const ScopedTextScale text(2.0, true);
        AppRun::turns();
        auto* picker = run.shown<QComboBox>("auth-language");
        QVERIFY(picker);
        // The room the box gives its text holds the whole name, in the face it is drawn in.
        const auto room = [picker] {
            QStyleOptionComboBox option;
            option.initFrom(picker);
            option.editable = false;
            option.frame = picker->hasFrame();
            return picker->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker)
                .width();
        };
        // Leaves 2 px to spare: a name 140 wide needs a room of at least 142. The check is
        // repeated for a while, since the new text scale reaches the layout over several turns of
        // the event loop.
        QTRY_VERIFY2(picker->fontMetrics().horizontalAdvance(picker->currentText()) + 2 <= room(),
            qPrintable(QStringLiteral("%1 in %2 px")
                           .arg(picker->fontMetrics().horizontalAdvance(picker->currentText()))
                           .arg(room())));
    }

    // At double text the sign-in page fits a window of the usual size, 1280 by 720, in every
    // language, chosen on the page or kept from before: neither the welcome panel nor the form
    // scrolls where there is room to spare.
    void theSignInPageFitsAtDoubleText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("kept");
        QTest::newRow("en") << QStringLiteral("en") << false;
        QTest::newRow("bn") << QStringLiteral("bn") << false;
        QTest::newRow("ar") << QStringLiteral("ar") << false;
        QTest::newRow("bn, kept") << QStringLiteral("bn") << true;
        QTest::newRow("ar, kept") << QStringLiteral("ar") << true;
    }
    // A kept language is there when the page is first built, while a chosen one changes a page
    // already laid out. Both ways must end with a page that fits.
    void theSignInPageFitsAtDoubleText()
    {
        QFETCH(QString, language);
        QFETCH(bool, kept);
        const ScopedTextScale text(2.0);
        Run run(
            ApiOptions().deadline, true, kept ? std::optional<QString>(language) : std::nullopt);
        if (!kept)
            run.choose("auth-language", language);
        QTRY_COMPARE(run.controller().languageCode(), language);
        QTRY_VERIFY(run.shown(QStringLiteral("auth-submit")));
        AppRun::turns();
        int areas = 0;
        // Looks at the scroll areas on show, passing over those of the hidden arrangement.
        // maximumViewportSize is the room an area has without its scroll bars, which makes it the
        // right size to compare with.
        for (QScrollArea* area : run.page()->findChildren<QScrollArea*>()) {
            if (!area->isVisible())
                continue;
            ++areas;
            const QSize whole = area->maximumViewportSize();
            const int needed = area->widget()->heightForWidth(whole.width());
            QVERIFY2(!area->verticalScrollBar()->isVisible(),
                qPrintable(QStringLiteral("%1 px in %2 px").arg(needed).arg(whole.height())));
        }
        // The wide page has one area for the welcome panel and one for the form. The count makes
        // sure that the loop above did look at both and did not pass for want of an area.
        QCOMPARE(areas, 2);
        // The room around the form gives way, not the form.
        const QWidget* form = run.shown(QStringLiteral("auth-form"));
        QVERIFY(form);
        // A page could also avoid scrolling by squeezing the form, so the form must still have the
        // height that its width calls for.
        QVERIFY(form->height() >= form->heightForWidth(form->width()));
    }

    // The room above and below the wide form gives way only as far as that spares a scroll bar.
    // In a window too short for the form itself, sign-up's second step scrolls with its margin
    // of 32 whole at both ends: the mode switch clear of the top, the Help row of the bottom.
    void theFormKeepsItsMarginWhenItScrolls_data()
    {
        QTest::addColumn<int>("shortBy"); // of the form's height with both its margins
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("the margins spare a scroll bar") << 24 << false;
        QTest::newRow("the form scrolls anyway") << 200 << true;
    }
    // Measures the form in a tall window and then makes the window shorter by a known amount. Take
    // a form of 600: with margins it needs 664. Short by 24 the area gets 640, so the margins
    // share 40 and nothing scrolls. Short by 200 it gets 464, less than the form alone, so it
    // scrolls with both margins whole.
    void theFormKeepsItsMarginWhenItScrolls()
    {
        QFETCH(int, shortBy);
        QFETCH(bool, scrolls);
        Run run;
        // Far taller than usual, so that the form stands at its full height when it is measured.
        run.window.resize(1280, 2000);
        run.signUpStepOne();
        QVERIFY(run.page()->stepTwo());
        AppRun::turns();
        QWidget* form = run.shown(QStringLiteral("auth-form"));
        QVERIFY(form);
        QScrollArea* area = nullptr;
        // Climbs from the form to the nearest scroll area around it, as the area has no name to
        // find it by.
        for (QWidget* view = form; view && !area; view = view->parentWidget())
            area = qobject_cast<QScrollArea*>(view);
        QVERIFY(area);
        const int needed = form->height() + 2 * 32;
        // The height the window spends outside the scroll area. Adding it to the wanted height
        // gives a window whose area comes out exactly as high as intended.
        const int around = run.window.height() - area->maximumViewportSize().height();
        run.window.resize(1280, needed - shortBy + around);
        AppRun::turns();
        QTRY_COMPARE(area->maximumViewportSize().height(), needed - shortBy);
        QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);

        const QWidget* column = area->widget();
        const QWidget* modes = run.shown(QStringLiteral("auth-mode"));
        const QWidget* help = run.shown(QStringLiteral("auth-help"));
        QVERIFY(modes && help);
        // Both gaps are measured inside the scrolled column and not in the window, so the part
        // that is scrolled out of sight counts too.
        const int above = form->mapTo(column, QPoint(0, 0)).y();
        const int below = column->height() - form->mapTo(column, QPoint(0, form->height())).y();
        const QString gaps = QStringLiteral("%1 above, %2 below").arg(above).arg(below);
        // The numbers above rest on the form's first height. If the shorter window had changed it,
        // the gaps would mean nothing, so that is ruled out first.
        QVERIFY2(form->height() + 2 * 32 == needed, qPrintable(QString::number(form->height())));
        if (scrolls) {
            QVERIFY2(above == 32 && below == 32, qPrintable(gaps));
            QVERIFY(modes->mapTo(column, QPoint(0, 0)).y() >= 32);
            QVERIFY(column->height() - help->mapTo(column, QPoint(0, help->height())).y() >= 32);
        } else {
            // The margins together give up exactly what is missing, here 64 - 24 = 40, and neither
            // end may become negative. How the rest is split between the two ends is left open.
            QVERIFY2(
                above >= 0 && below >= 0 && above + below == 2 * 32 - shortBy, qPrintable(gaps));
        }
    }

    // At double text the wide page's welcome panel fits a window of 1280 by 720 without a scroll
    // bar: the room around the greeting gives way first, and every text stays whole.
    void theWelcomePanelFitsAtDoubleText()
    {
        const ScopedTextScale text(2.0);
        Run run;
        QTRY_VERIFY(run.shown(QStringLiteral("auth-art-heading")));
        AppRun::turns();
        QWidget* art = run.shown(QStringLiteral("auth-art"));
        QVERIFY(art);
        QScrollArea* area = nullptr;
        for (QWidget* up = art; up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea*>(up);
        QVERIFY(area);
        const QSize whole = area->maximumViewportSize();
        const int needed = area->widget()->heightForWidth(whole.width());
        // Checks the height needed as well as the scroll bar, because a bar can also be missing
        // when the content is merely cut off.
        QVERIFY2(needed <= whole.height() && !area->verticalScrollBar()->isVisible(),
            qPrintable(QStringLiteral("%1 px of panel in %2 px").arg(needed).arg(whole.height())));
        for (const char* name : {"auth-art-heading", "auth-art-tagline"}) {
            auto* text = run.shown<QLabel>(QLatin1String(name));
            QVERIFY2(text, name);
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
            // Each of the two texts has to end at least 28 px above the lower edge of the art, so
            // neither is pushed against it or beyond it.
            QVERIFY(text->mapTo(art, QPoint(0, text->height())).y() <= art->height() - 28);
        }
    }

    // Goes through the application's own routing, where the link test stops at the path, and so
    // shows what a guest really gets to see.
    void exploringAsAGuestEndsInTheNotAvailableSheet()
    {
        Run run;
        run.click("auth-guest");
        QTRY_VERIFY(run.shown("native-unavailable"));
    }

    // Follows a whole registration, from step one with an e-mail address to the return to signing
    // in.
    void signingUpRegisters()
    {
        Run run;
        run.fake.on("POST", registerPath, FakeReply::json(201, {{"id", 9}}));
        run.signUpStepOne();
        QVERIFY(run.page()->stepTwo());
        QCOMPARE(run.text("auth-step"), QStringLiteral("Step 2 of 2"));
        QCOMPARE(run.text("auth-submit"), QStringLiteral("Create account"));
        QCOMPARE(run.text("auth-birth-date-text"), QStringLiteral("Date of birth"));
        // Step two loads the list again; only entries open by the JSON value true with a text
        // code are offered.
        QTRY_COMPARE(run.fake.requests("GET", countriesPath).size(), 1);
        QVERIFY(!run.fake.requests("GET", countriesPath).first().hasHeader("authorization"));
        auto* country = run.shown<QComboBox>("auth-country");
        QTRY_COMPARE(country->count(), 2);
        QCOMPARE(country->itemText(0), QStringLiteral("Bangladesh"));
        // The entry for SA has the number 966 for a name. It is offered with that number as its
        // text, since only the code has to be text for an entry to count.
        QCOMPARE(country->itemText(1), QStringLiteral("966"));
        QVERIFY(!run.shown("auth-country-retry"));
        QCOMPARE(run.edit("auth-timezone")->text(), QStringLiteral("UTC"));

        run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "female");
        run.choose("auth-country", "BD");
        run.type("auth-timezone", "  Asia/Dhaka ");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        QVERIFY(run.idle());

        const QList<Json> sent = run.bodies("POST", registerPath);
        QCOMPARE(sent.size(), 1);
        // The country goes out as its code, the date in ISO form, and the name and the zone are
        // trimmed. The ticked box lets the form be sent but adds nothing to the list of consents,
        // which stays empty.
        const Json expected = {{"email", "amina@example.org"}, {"password", "long enough!"},
            {"display_name", "Amina Rahman"}, {"date_of_birth", "1990-03-05"},
            {"gender_self_declared", "female"}, {"country", "BD"}, {"timezone", "Asia/Dhaka"},
            {"locale", "en"}, {"granted_consents", Json::array()}};
        QCOMPARE(dumpJson(sent.first()), dumpJson(expected));
        QVERIFY(!run.fake.requests("POST", registerPath).first().hasHeader("authorization"));

        // Back to signing in, with the identifier kept and the password gone; no sign-in follows.
        QCOMPARE(run.page()->mode(), AuthPage::Mode::signIn);
        QCOMPARE(run.edit("auth-identifier")->text(), QStringLiteral(" amina@example.org "));
        QCOMPARE(run.edit("auth-password")->text(), QString());
        QCOMPARE(run.text("snack-bar"), QStringLiteral("Account created. Please sign in."));
        QVERIFY(run.fake.requests("POST", loginPath).isEmpty());
    }

    // Registers in Arabic with a phone number. The date picker's check then expects the date in
    // the page's own digits, and the body must carry "ar" as its locale.
    void aPhoneRegistersUnderPhone()
    {
        Run run;
        run.fake.on("POST", registerPath, FakeReply::json(201, Json::object()));
        run.choose("auth-language", "ar");
        run.click("auth-mode-sign-up");
        run.type("auth-name", "Amina");
        run.type("auth-identifier", "+8801711000000");
        run.type("auth-password", "long enough!");
        run.click("auth-submit");
        // The countries arrive after step two has opened, and choose() fails on a box without
        // entries, so the list is awaited first.
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        run.pickBirthDate(QDate(2001, 12, 31));
        run.choose("auth-gender", "unspecified");
        run.choose("auth-country", "SA");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        QTRY_COMPARE(run.fake.requests("POST", registerPath).size(), 1);
        const Json sent = run.fake.requests("POST", registerPath).first().json();
        // Reads the first key of the body, which shows that the identifier leads it. Sorted by
        // name, "country" would come first, so the JSON type keeps its keys in the order they were
        // written.
        QCOMPARE(qstr(sent.begin().key()), QStringLiteral("phone"));
        QCOMPARE(qstr(dumpJson(sent["phone"])), qstr(dumpJson(Json("+8801711000000"))));
        QCOMPARE(qstr(dumpJson(sent["gender_self_declared"])), qstr(dumpJson(Json("unspecified"))));
        // The zone was not touched, so what goes out is the field's starting value.
        QCOMPARE(qstr(dumpJson(sent["timezone"])), qstr(dumpJson(Json("UTC"))));
        QCOMPARE(qstr(dumpJson(sent["locale"])), qstr(dumpJson(Json("ar"))));
    }

    // A missing date and an unticked box give one message for the whole form. Mistakes in the zone
    // are shown at its own field: an unknown name and an offset such as "gmt-3" are refused alike,
    // while a blank zone counts as not filled in.
    void stepTwoChecks_data()
    {
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("consent");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        const QString details = QStringLiteral("Please check your details and try again.");
        QTest::newRow("no date") << false << true << "UTC"
                                 << "auth-error" << details;
        QTest::newRow("box not ticked") << true << false << "UTC"
                                        << "auth-error" << details;
        QTest::newRow("unknown zone") << true << true << "Nowhere/Atlantis"
                                      << "auth-timezone-message" << details;
        QTest::newRow("offset") << true << true << "gmt-3"
                                << "auth-timezone-message" << details;
        QTest::newRow("blank zone") << true << true << "  "
                                    << "auth-timezone-message"
                                    << "This field is required";
    }
    // Fills in the rest of step two correctly, so that the row's one mistake is what stops the
    // form.
    void stepTwoChecks()
    {
        QFETCH(bool, date);
        QFETCH(bool, consent);
        QFETCH(QString, zone);
        QFETCH(QString, field);
        QFETCH(QString, text);
        Run run;
        run.signUpStepOne();
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        if (date)
            run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "male");
        run.choose("auth-country", "BD");
        run.type("auth-timezone", zone);
        run.shown<QCheckBox>("auth-consent")->setChecked(consent);
        run.click("auth-submit");
        QCOMPARE(run.text(field), text);
        QVERIFY(run.page()->stepTwo());
        QVERIFY(run.probeAnswered());
        // Looks at registrations alone instead of counting the whole log, because step two has
        // also asked for the country list.
        QVERIFY(run.fake.requests("POST", registerPath).isEmpty());
    }

    // A list that cannot be loaded must not block the step: the page stays on step two and offers
    // to try again. It gives no error for the form either, as the user has done nothing wrong.
    void anUnavailableCountryListOffersARetry()
    {
        Run run(5s, false);
        run.signUpStepOne();
        QTRY_COMPARE(run.fake.requests("GET", countriesPath).size(), 1);
        QTRY_VERIFY(run.shown("auth-country-retry"));
        QVERIFY(run.page()->stepTwo());
        QCOMPARE(run.shown<QComboBox>("auth-country")->count(), 0);
        QVERIFY(!run.shown("auth-error"));

        // Fills in the rest, so that the empty country is the one thing left to complain about.
        run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "male");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        QCOMPARE(run.text("auth-country-message"), QStringLiteral("This field is required"));
        QVERIFY(run.fake.requests("POST", registerPath).isEmpty());

        // Takes the place of the 500 set up by the Run, so the retry gets the list.
        run.fake.on("GET", countriesPath, FakeReply::json(200, countries()));
        run.click("auth-country-retry");
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        QVERIFY(!run.shown("auth-country-retry"));
    }

    // After a refusal the entries must survive, both on step two and, after going back, on step
    // one. The name is still there with its spaces, since trimming is done for the request and not
    // in the field.
    void aRefusedRegistrationStaysOnStepTwo()
    {
        Run run;
        run.fake.on("POST", registerPath, FakeReply::json(429, {{"code", "slow_down"}}));
        run.signUpStepOne();
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "male");
        run.choose("auth-country", "BD");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        QVERIFY(run.idle());
        QCOMPARE(
            run.text("auth-error"), QStringLiteral("Please wait a moment before trying again."));
        QVERIFY(run.page()->stepTwo());
        QCOMPARE(run.text("auth-birth-date-text"), QStringLiteral("1990-03-05"));

        run.click("auth-back");
        QVERIFY(!run.page()->stepTwo());
        QCOMPARE(run.edit("auth-name")->text(), QStringLiteral("  Amina Rahman "));
        QCOMPARE(run.edit("auth-password")->text(), QStringLiteral("long enough!"));
    }

    // Deletes the page while its registration is waiting for an answer. Handling that answer would
    // touch a deleted page or announce a new account, so it must come to nothing.
    void aReplyAfterThePageWentAwayChangesNothing()
    {
        Run run;
        FakeHold late;
        run.fake.on(
            "POST", registerPath, FakeReply::json(201, Json::object()).heldBy(late).closing());
        run.signUpStepOne();
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "male");
        run.choose("auth-country", "BD");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        // Makes sure that the request has reached the service and is being held there. Deleting
        // the page earlier might test a request that had never been sent.
        QTRY_COMPARE(late.waiting(), 1);
        // Deleted directly and not with deleteLater, so that the page is certainly gone when the
        // answer is let go on the next line.
        delete run.page();
        late.release();
        // The client is done with the request, whether it read the late reply or gave it up.
        QTRY_COMPARE(run.fake.closedByClient(), 1);
        flush();
        // A registration that succeeds shows the snack bar, so its absence means the late answer
        // was not acted on. findChild would find a hidden one too.
        QVERIFY(!run.window.findChild<QWidget*>("snack-bar"));
    }

    // Either the bare token or the whole link may be pasted. From a link the token parameter is
    // taken and its escapes decoded, so "abc%2Fdef" becomes "abc/def". A link without that
    // parameter is passed on as it stands.
    void recoveryToken_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("token");
        QTest::newRow("bare") << "  tok-123  "
                              << "tok-123";
        QTest::newRow("link") << " https://tavrin.example/en/reset?lang=en&token=abc%2Fdef "
                              << "abc/def";
        QTest::newRow("link without token") << "https://tavrin.example/reset?code=1"
                                            << "https://tavrin.example/reset?code=1";
    }
    void recoveryToken()
    {
        QFETCH(QString, typed);
        QFETCH(QString, token);
        QCOMPARE(RecoveryForm::recoveryToken(typed), token);
    }

    // Follows recovery by phone. The handle in the first answer is what makes the form ask for an
    // SMS code instead of a link, and it has to come back in the second request.
    void recoveryWithAnSmsCode()
    {
        Run run;
        run.fake.on(
            "POST", resetPath, FakeReply::json(200, {{"state", "requested"}, {"handle", 4711}}));
        run.fake.on("POST", completePath, FakeReply::empty(204));
        run.click("auth-forgot");
        QTRY_VERIFY(run.shown("recovery-form"));
        QCOMPARE(run.text("recovery-heading"), QStringLiteral("Reset password"));
        QCOMPARE(run.text("recovery-switch"), QStringLiteral("I have a recovery link"));
        run.type("recovery-identifier", "   ");
        // Spaces alone do not count as an identifier, so the request cannot be sent yet.
        QVERIFY(!run.shown<QPushButton>("recovery-request")->isEnabled());
        run.type("recovery-identifier", " +8801711000000 ");
        run.click("recovery-request");
        QTRY_VERIFY(run.shown("recovery-notice"));
        QCOMPARE(run.text("recovery-notice"),
            QStringLiteral("If an account matches, recovery instructions will be sent."));
        QCOMPARE(run.text("recovery-switch"), QStringLiteral("Enter SMS code"));
        QCOMPARE(dumpJson(run.bodies("POST", resetPath).first()),
            dumpJson(Json{{"phone", "+8801711000000"}}));
        QVERIFY(!run.fake.requests("POST", resetPath).first().hasHeader("authorization"));

        run.click("recovery-switch");
        QVERIFY(run.shown("recovery-sms-code"));
        QVERIFY(!run.shown("recovery-token"));
        QVERIFY(!run.shown("recovery-request"));
        run.type("recovery-sms-code", " 2468 ");
        // Nine characters, one short of the minimum. The form refuses them itself, which the probe
        // confirms, and the ten typed further down are accepted.
        run.type("recovery-new-password", "123456789");
        run.click("recovery-reset");
        QCOMPARE(
            run.text("recovery-error"), QStringLiteral("Please check your details and try again."));
        QVERIFY(run.probeAnswered());
        QVERIFY(run.fake.requests("POST", completePath).isEmpty());

        run.type("recovery-new-password", "1234567890");
        run.click("recovery-reset");
        QTRY_VERIFY(!run.shown("recovery-form"));
        // The handle arrived as the number 4711 and goes back as the text "4711". The code is sent
        // without the spaces typed around it.
        QCOMPARE(dumpJson(run.bodies("POST", completePath).first()),
            dumpJson(Json{{"new_password", "1234567890"}, {"handle", "4711"}, {"code", "2468"}}));
        QCOMPARE(run.text("snack-bar"), QStringLiteral("Password updated. Please sign in."));
        QVERIFY(run.shown("auth-page"));
    }

    // An answer that comes after the session changed is dropped, and the form is free again.
    void recoveryIsFreeAgainAfterTheSessionChanged_data()
    {
        QTest::addColumn<bool>("completing");
        QTest::newRow("asking for instructions") << false;
        QTest::newRow("setting the password") << true;
    }
    // Runs the same course for both requests of the form. The answer held back is one of success,
    // so if it were not dropped the form would show its notice or close.
    void recoveryIsFreeAgainAfterTheSessionChanged()
    {
        QFETCH(bool, completing);
        Run run;
        FakeHold late;
        run.fake.on("POST", completing ? completePath : resetPath,
            FakeReply::json(200, {{"state", "requested"}}).heldBy(late));
        run.click("auth-forgot");
        QTRY_VERIFY(run.shown("recovery-form"));
        run.type("recovery-identifier", "amina@example.org");
        QString submit = QStringLiteral("recovery-request");
        if (completing) {
            run.click("recovery-switch");
            run.type("recovery-token", "tok-1");
            run.type("recovery-new-password", "1234567890");
            submit = QStringLiteral("recovery-reset");
        }
        run.click(submit);
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(!run.shown<QPushButton>(submit)->isEnabled());
        // Clears the client's session while the request is still held at the service. The answer
        // released afterwards belongs to a session that is over.
        QVERIFY(settle(run.controller().api().clear()).ok());
        late.release();
        QTRY_VERIFY(run.shown<QPushButton>(submit)->isEnabled());
        QVERIFY(run.shown("recovery-form"));
        // Neither outcome is shown, as the answer says nothing about the session there is now.
        // Getting the button back is what lets the user try again.
        QVERIFY(!run.shown("recovery-notice"));
        QVERIFY(!run.shown("recovery-error"));
    }

    // The same rule for registering. The held 201 would normally lead back to signing in, so
    // staying on step two shows that it was dropped.
    void signUpIsFreeAgainAfterTheSessionChanged()
    {
        Run run;
        FakeHold late;
        run.fake.on("POST", registerPath, FakeReply::json(201, Json::object()).heldBy(late));
        run.signUpStepOne();
        QTRY_COMPARE(run.shown<QComboBox>("auth-country")->count(), 2);
        run.pickBirthDate(QDate(1990, 3, 5));
        run.choose("auth-gender", "female");
        run.choose("auth-country", "BD");
        run.shown<QCheckBox>("auth-consent")->setChecked(true);
        run.click("auth-submit");
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(!run.shown<QPushButton>("auth-submit")->isEnabled());
        QVERIFY(settle(run.controller().api().clear()).ok());
        late.release();
        QTRY_VERIFY(run.shown<QPushButton>("auth-submit")->isEnabled());
        QVERIFY(run.page()->stepTwo());
    }

    // No instructions were asked for here, so there is no handle and the switch leads to the field
    // for a link or token. The password goes out with its spaces, and "t%2B1" from the link as
    // "t+1".
    void recoveryWithALink()
    {
        Run run;
        run.fake.on("POST", completePath, FakeReply::json(400, {{"code", "token_spent"}}));
        run.click("auth-forgot");
        QTRY_VERIFY(run.shown("recovery-form"));
        run.click("recovery-switch");
        QVERIFY(run.shown("recovery-token"));
        QVERIFY(!run.shown("recovery-sms-code"));
        run.type("recovery-token", " https://tavrin.example/reset?token=t%2B1 ");
        run.type("recovery-new-password", " new secret ");
        run.click("recovery-reset");
        QTRY_COMPARE(run.text("recovery-error"),
            QStringLiteral("This recovery link or code is invalid or expired."));
        QCOMPARE(dumpJson(run.bodies("POST", completePath).first()),
            dumpJson(Json{{"new_password", " new secret "}, {"token", "t+1"}}));
        QVERIFY(run.shown("recovery-form"));
        QVERIFY(run.shown<QPushButton>("recovery-reset")->isEnabled());
        // The field still holds the link as it was pasted and not the token taken from it, so the
        // user can see and correct their own text.
        QCOMPARE(run.edit("recovery-token")->text(),
            QStringLiteral(" https://tavrin.example/reset?token=t%2B1 "));
    }

    // A status of 200 is not enough: the answer has to be an object whose state is "requested".
    // Another state, or a list that merely contains the word, reads as recovery not being
    // available.
    void recoveryRequestFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("not requested") << FakeReply::json(200, {{"state", "queued"}})
                                       << "Recovery is not available on this channel yet.";
        QTest::newRow("not a map") << FakeReply::json(200, Json::array({"requested"}))
                                   << "Recovery is not available on this channel yet.";
        QTest::newRow("429") << FakeReply::json(429, {{"code", "slow_down"}})
                             << "Please wait a moment before trying again.";
        QTest::newRow("anything else") << FakeReply::json(400, {{"code", "weird"}})
                                       << "Please check your details and try again.";
    }
    // After a failure there is no handle, so the switch still offers the link, and the button is
    // free for another attempt.
    void recoveryRequestFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        Run run;
        run.fake.on("POST", resetPath, reply);
        run.click("auth-forgot");
        QTRY_VERIFY(run.shown("recovery-form"));
        run.type("recovery-identifier", "amina@example.org");
        run.click("recovery-request");
        QTRY_COMPARE(run.text("recovery-error"), text);
        QVERIFY(!run.shown("recovery-notice"));
        QCOMPARE(run.text("recovery-switch"), QStringLiteral("I have a recovery link"));
        QCOMPARE(dumpJson(run.bodies("POST", resetPath).first()),
            dumpJson(Json{{"email", "amina@example.org"}}));
        QVERIFY(run.shown<QPushButton>("recovery-request")->isEnabled());
    }

    // Closes the sheet while its request is running. The page beneath has to stay as it was when
    // the answer comes.
    void aRecoveryReplyAfterTheSheetClosedChangesNothing()
    {
        Run run;
        FakeHold late;
        run.fake.on("POST", resetPath,
            FakeReply::json(200, {{"state", "requested"}}).heldBy(late).closing());
        run.click("auth-forgot");
        QTRY_VERIFY(run.shown("recovery-form"));
        run.type("recovery-identifier", "amina@example.org");
        run.click("recovery-request");
        QVERIFY(run.shown("recovery-progress"));
        QVERIFY(run.window.findChild<Navigator*>()->back());
        // Carries out the sheet's posted deletion, so that the next line can tell a form that is
        // gone from one that is only hidden.
        flush();
        QVERIFY(!run.window.findChild<QWidget*>("recovery-form"));
        QTRY_COMPARE(late.waiting(), 1);
        late.release();
        QTRY_COMPARE(run.fake.closedByClient(), 1);
        flush();
        // Closing the sheet must not have led to the request being sent again.
        QCOMPARE(run.fake.requests("POST", resetPath).size(), 1);
        QVERIFY(run.shown("auth-page"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(AuthPageTest)
#include "auth_page_test.moc"
