// The password form and the sessions panel: the checks before sending, what is sent, and how the
// sessions list shows, revokes and reloads.

#include "screens/profile.h"
#include "screens/profile_form.h"
#include "widgets/common.h"

#include "support/account_service.h"
#include "support/settle.h"
#include "support/signed_in.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

// Compares JSON by its dumped text, so that a failed QCOMPARE prints both values and a number
// never passes for a string of the same digits.
QString show(const Json& value)
{
    return qstr(dumpJson(value));
}

const QString passwordPath = QStringLiteral("/api/v1/account/password");
const QString sessionsPath = QStringLiteral("/api/v1/account/sessions");

struct Panels
{
    // `account` is handed out by reference from inside the lambda, so the service gets the member
    // as it stands at each call. The lambda holds `this`: a Panels must stay where it was built,
    // neither copied nor moved.
    Panels()
        : service(run.fake, [this]() -> Json& { return account; })
    { }

    // Sets the field's text in one go, without key events. QVERIFY2 returns from this helper
    // alone: for a missing field it records the failure and the calling test runs on.
    void type(const QString& name, const QString& text)
    {
        auto* edit = run.shown<QLineEdit>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->setText(text);
    }
    // An absent label and a hidden one both give an empty string, so "" in an expected list reads
    // as "no error shown".
    QString error(const QString& name) const
    {
        auto* label = run.window.findChild<QLabel*>(name + QStringLiteral("-error"));
        return label && label->isVisible() ? label->text() : QString();
    }
    // Opens the panel the way the profile page does, in a sheet.
    template <typename T> T* open()
    {
        auto* panel = new T(run.controller);
        opened = sheet(run.navigator->rootPage(), panel);
        return panel;
    }

    // Members are built in the order they stand: `run` is made from `account`, and `service` uses
    // both, so this order must be kept.
    Json account = {{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}};
    SignedIn run{account};
    AccountService service;
    QCoro::Task<Json> opened;
};

} // namespace

// Each test builds its own Panels, so no request count, session list or typed text passes from one
// to the next. passwordChecks runs once for each row of passwordChecks_data.
class AccountPanelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passwordChecks_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        // The expected errors stand in the order of the fields: current, new, confirm.
        QTest::addColumn<QStringList>("errors");
        const QString ten = QStringLiteral("abcdefghij");
        // clang-format off
        QTest::newRow("all empty") << "" << "" << ""
            << QStringList{"This field is required", "This field is required", "This field is required"};
        QTest::newRow("nine characters") << "old" << "abcdefghi" << "abcdefghi"
            << QStringList{"", "Use at least 10 characters", ""};
        QTest::newRow("case differs") << "old" << ten << "ABCDEFGHIJ"
            << QStringList{"", "", "Passwords do not match"};
        // A check on trimmed text would refuse this row: the single space would be empty and the
        // ten spaces would count as none.
        QTest::newRow("spaces count as typed") << " " << "          " << "          "
            << QStringList{"", "", ""};
        // clang-format on
    }
    void passwordChecks()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(QStringList, errors);
        Panels p;
        // The one row that gets past the checks types a single space as its current password, so
        // the service is given the same one.
        p.service.password = " ";
        p.open<PasswordForm>();
        p.type("password-current", current);
        p.type("password-new", fresh);
        p.type("password-confirm", confirm);
        p.run.click("password-save");
        QCOMPARE(p.error("password-current"), errors[0]);
        QCOMPARE(p.error("password-new"), errors[1]);
        QCOMPARE(p.error("password-confirm"), errors[2]);
        // A row is valid when its three expected errors join to an empty string. Such a row waits
        // for its one POST; the others expect a count of 0.
        const bool valid = errors.join(QString()).isEmpty();
        QTRY_COMPARE(p.run.fake.requests("POST", passwordPath).size(), valid ? 1 : 0);
        if (valid)
            QCOMPARE(show(p.run.fake.requests("POST", passwordPath)[0].json()["new_password"]),
                show(utf8(fresh)));
    }

    void aChangeSendsTheChoiceAndCloses()
    {
        Panels p;
        p.open<PasswordForm>();
        // The box starts checked, so the one click below turns it off and the body must carry
        // false for revoke_other_sessions.
        QVERIFY(p.run.shown<QCheckBox>("password-revoke-others")->isChecked());
        p.type("password-current", "current-password");
        p.type("password-new", "a new secret");
        p.type("password-confirm", "a new secret");
        p.run.shown<QCheckBox>("password-revoke-others")->click();
        p.run.click("password-save");
        QTRY_VERIFY(!p.run.shown("password-form"));
        QCOMPARE(show(p.run.fake.requests("POST", passwordPath).value(0).json()),
            show(Json({{"current_password", "current-password"}, {"new_password", "a new secret"},
                {"revoke_other_sessions", false}})));
        QTRY_VERIFY(p.run.shown<QLabel>("snack-bar"));
        QCOMPARE(p.run.shown<QLabel>("snack-bar")->text(), QStringLiteral("Password updated"));
        // A successful save settles the sheet's task with true. The task is moved out here, so
        // `opened` is not to be used after this line.
        QCOMPARE(show(settle(std::move(p.opened)).value()), show(Json(true)));
    }

    void aRefusedChangeKeepsTheFields()
    {
        Panels p;
        p.open<PasswordForm>();
        p.type("password-current", "wrong password");
        p.type("password-new", "a new secret");
        p.type("password-confirm", "a new secret");
        p.run.click("password-save");
        QTRY_VERIFY(p.run.shown("password-failure"));
        QVERIFY(p.run.shown("password-form"));
        QCOMPARE(p.run.shown<QLineEdit>("password-new")->text(), QStringLiteral("a new secret"));
        QVERIFY(p.run.shown<QPushButton>("password-save")->isEnabled());
        // The failure stays until a new one replaces it.
        p.run.click("password-save");
        // The first failure is still on screen, so its presence can't tell when the second attempt
        // ends. The second request and then the enabled button do.
        QTRY_COMPARE(p.run.fake.requests("POST", passwordPath).size(), 2);
        QTRY_VERIFY(p.run.shown<QPushButton>("password-save")->isEnabled());
        QVERIFY(p.run.shown("password-failure"));
    }

    // A save that never left this device: the offline failure at the end of the long form is
    // brought into the sheet's view, what was typed stays, and Save can be pressed again.
    void anOfflineProfileSaveIsInSight()
    {
        Panels p;
        p.run.window.resize(600, 420);
        auto* form = new ProfileForm(p.run.controller, false);
        p.opened = sheet(p.run.navigator->rootPage(), form);
        QTRY_VERIFY(p.run.shown("profile-form"));
        p.type("profile-field-display_name", "Amina R.");
        p.run.shown<QLineEdit>("profile-field-display_name")->setFocus();
        // The service goes away only after the form has been shown and filled, so it is the save
        // that fails and not the opening.
        p.run.fake.goAway();
        p.run.click("profile-save");
        QTRY_VERIFY(p.run.shown("profile-form-failure"));
        auto* scroll = p.run.shown<QScrollArea>("salah-form-body");
        // If everything fitted, the failure would be in view without any scrolling and the next
        // check would prove nothing.
        QVERIFY(scroll && scroll->widget()->height() > scroll->viewport()->height());
        QTRY_VERIFY(inSight(p.run.shown("profile-form-failure")));
        QCOMPARE(
            p.run.shown("profile-form-failure")->findChild<QLabel*>("state-message-text")->text(),
            QStringLiteral("You are offline. Check your connection and try again."));
        QCOMPARE(p.run.shown<QLineEdit>("profile-field-display_name")->text(),
            QStringLiteral("Amina R."));
        QTRY_VERIFY(p.run.shown<QPushButton>("profile-save")->isEnabled());
        QVERIFY(p.run.shown("profile-form"));
    }

    void aRefusedChangeIsInSight()
    {
        Panels p;
        p.run.window.resize(1280, 420);
        PasswordForm* form = p.open<PasswordForm>();
        p.type("password-current", "wrong password");
        p.type("password-new", "a new secret");
        p.type("password-confirm", "a new secret");
        // Saved while the focus stays in a field above, which scrolls nothing by itself.
        p.run.shown<QLineEdit>("password-current")->setFocus();
        form->save();
        QTRY_VERIFY(p.run.shown("password-failure"));
        auto* scroll = p.run.shown<QScrollArea>("sheet-scroll");
        QVERIFY(scroll);
        auto* text = p.run.shown("password-failure")->findChild<QLabel*>("state-message-text");
        QVERIFY(text);
        // The sheet is shorter than the form: its words are scrolled into view, not left below.
        QVERIFY(scroll->widget()->height() > scroll->viewport()->height());
        // Maps the label's corner into the viewport's coordinates and asks for the whole label
        // inside. In a viewport 300 high, a label 20 high passes at y 280 and fails at y 281,
        // where its last row falls outside.
        const auto inSight = [&] {
            const QRect shown(text->mapTo(scroll->viewport(), QPoint()), text->size());
            return scroll->viewport()->rect().contains(shown);
        };
        QTRY_VERIFY(inSight());
    }

    void sessionsShowTheirDevices()
    {
        Panels p;
        // The title is the device label, else the platform, else "Device": the empty label of p
        // falls back to android, while the number 2024 of n is shown as text. The numeric id 7
        // becomes plain text in its widgets' names. The last entry is no object, and the rows
        // beside it must still appear.
        p.service.sessions = Json::array({
            {{"id", "here"}, {"device_label", "Laptop"}, {"is_current", true}},
            {{"id", 7}, {"last_seen_at", "2026-01-02T03:04:05Z"}},
            {{"id", "p"}, {"platform", "android"}, {"device_label", ""}},
            {{"id", "n"}, {"platform", "android"}, {"device_label", 2024}},
            "not a map",
        });
        p.open<SessionsPanel>();
        QTRY_VERIFY(p.run.shown("session-here"));
        QCOMPARE(p.run.shown<QLabel>("session-here-title")->text(), QStringLiteral("Laptop"));
        QCOMPARE(
            p.run.shown<QLabel>("session-here-subtitle")->text(), QStringLiteral("This device"));
        QVERIFY(!p.run.shown("session-revoke-here"));
        QCOMPARE(p.run.shown<QLabel>("session-7-title")->text(), QStringLiteral("Device"));
        QCOMPARE(p.run.shown<QLabel>("session-7-subtitle")->text(),
            QStringLiteral("2026-01-02T03:04:05Z"));
        QVERIFY(p.run.shown("session-revoke-7"));
        QCOMPARE(p.run.shown<QLabel>("session-p-title")->text(), QStringLiteral("android"));
        QCOMPARE(p.run.shown<QLabel>("session-n-title")->text(), QStringLiteral("2024"));
    }

    void revokingEncodesTheIdAndReloads()
    {
        Panels p;
        p.service.sessions = Json::array(
            {{{"id", "here"}, {"is_current", true}}, {{"id", "a/b"}, {"device_label", "Phone"}}});
        p.open<SessionsPanel>();
        QTRY_VERIFY(p.run.shown("session-revoke-a/b"));
        p.run.click("session-revoke-a/b");
        // The first GET comes from opening the panel, so a count of 2 means the list was read
        // again after the revoke.
        QTRY_COMPARE(p.run.fake.requests("GET", sessionsPath).size(), 2);
        // The slash in the id must travel as %2F; left bare, it would split the id into two path
        // segments. Widget names keep the raw a/b.
        const auto deletes = p.run.fake.requests("DELETE", sessionsPath + QStringLiteral("/a%2Fb"));
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(show(deletes[0].json()), show(Json::object()));
        QTRY_VERIFY(p.run.shown("session-here"));
        QVERIFY(!p.run.shown("session-a/b"));
        QVERIFY(!p.run.shown("sessions-failure"));
    }

    void aFailedRevokeShowsBelowWithoutReloading()
    {
        Panels p;
        p.service.sessions = Json::array({{{"id", "x"}, {"device_label", "Old phone"}}});
        p.run.fake.once("DELETE", sessionsPath + QStringLiteral("/x"),
            FakeReply::json(503, {{"code", "unavailable"}}));
        p.open<SessionsPanel>();
        QTRY_VERIFY(p.run.shown("session-revoke-x"));
        p.run.click("session-revoke-x");
        QTRY_VERIFY(p.run.shown("sessions-failure"));
        // The button coming back marks the end of the attempt. Only then does a GET count of 1,
        // the one from opening, show that the failure caused no reload.
        QTRY_VERIFY(p.run.shown<QPushButton>("session-revoke-x")->isEnabled());
        QCOMPARE(p.run.fake.requests("GET", sessionsPath).size(), 1);
        QVERIFY(p.run.shown("session-x"));
    }

    void aFailedListOffersTryAgain()
    {
        Panels p;
        // Only the first read of the list fails; the retry gets the session set below.
        p.run.fake.once("GET", sessionsPath, FakeReply::json(500, {{"code", "broken"}}));
        p.service.sessions = Json::array({{{"id", "here"}, {"is_current", true}}});
        p.open<SessionsPanel>();
        QTRY_VERIFY(p.run.shown("state-message-retry"));
        p.run.click("state-message-retry");
        QTRY_VERIFY(p.run.shown("session-here"));
    }
};

QTEST_MAIN(AccountPanelsTest)
#include "account_panels_test.moc"
