// The desktop account panel and the settings page: the user row and its encoded handle, the
// registry's links, the palettes, signing out (asked first, failures shown) and the settings rows.

#include "screens/account_settings.h"

#include "core/controller.h"
#include "core/protection/prayer_lock.h"
#include "core/protection/protection_controller.h"
#include "screens/native_routes.h"
#include "screens/public_profile.h"
#include "screens/shell.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/settle.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct Account : AppRun
{
    // A failed sign-in ends the whole program: a QVERIFY here would only return from the
    // constructor and leave the test running signed out.
    explicit Account(
        Json account = Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}})
    {
        if (!signIn(std::move(account)))
            qFatal("start-up failed");
        AppRun::turns();
    }

    HomeShell* shell() const { return shown<HomeShell>(QStringLiteral("home-shell")); }
    Navigator* navigator() const { return root()->navigator(); }

    void openPanel()
    {
        click("header-account");
        QVERIFY(shown("desktop-panel-Profile"));
        QVERIFY(shown("desktop-account-panel"));
    }
};

// Which way a chevron is drawn, read from its pixels rather than from the code point it holds:
// an icon font or the shaper may mirror a glyph in right-to-left text, turning a chosen "‹"
// back into "›" on screen. The tip of the chevron is the ink furthest out on its middle line;
// the ends of its arms, at the top, lie on the other side.
QString drawnWay(QLabel* label)
{
    const QImage image = label->grab().toImage();
    // The corner pixel stands for the background, so the glyph must leave it free.
    const QRgb background = image.pixel(0, 0);
    // Ink is what differs from the background by more than 80 grey levels, lighter or darker, so
    // the test works on dark and light palettes alike and passes over faint smoothed edges. On
    // white, 255, a pixel of 174 counts and one of 175 doesn't.
    const auto inked = [&](int x, int y) {
        return std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 80;
    };
    int top = -1;
    for (int y = 0; y < image.height() && top < 0; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y)) {
                top = y;
                break;
            }
    int bottom = -1;
    for (int y = image.height() - 1; y >= 0 && bottom < 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y)) {
                bottom = y;
                break;
            }
    // Fewer than five rows of ink, or none, are too few to tell the arms from the middle.
    if (top < 0 || bottom - top < 4)
        return QStringLiteral("<nothing drawn>");
    const auto firstInk = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (inked(x, y))
                return x;
        return -1;
    };
    // With ink from row 2 to row 12 the middle is row 7: a "‹" whose first ink is at x 8 in row 2
    // and at x 3 in row 7 points left, since 3 < 8. For "›" the two are the other way round.
    const int armEnd = firstInk(top);
    const int middle = firstInk((top + bottom) / 2);
    if (middle == armEnd)
        return QStringLiteral("<no chevron shape>");
    return middle < armEnd ? QStringLiteral("left") : QStringLiteral("right");
}

} // namespace

// The tests that need the application sign in through an Account of their own, then go by the
// header's panel or straight to /more/settings. Those with a _data slot run once for each of its
// rows.
class AccountSettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handlesAreOneEncodedSegment_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "amina"
                               << "/u/amina";
        // The slash is part of the handle, so it becomes %2F; a bare one would make a third path
        // segment.
        QTest::newRow("space and slash") << "a b/c"
                                         << "/u/a%20b%2Fc";
        // These marks stay as they are, the same ones that JavaScript's encodeURIComponent leaves
        // alone.
        QTest::newRow("marks kept") << "a.b_c-d~e!f*g'h(i)"
                                    << "/u/a.b_c-d~e!f*g'h(i)";
        QTest::newRow("query and fragment") << "a?b#c"
                                            << "/u/a%3Fb%23c";
        // The escapes are of UTF-8 bytes: five code points of three bytes each give fifteen, the
        // first letter, U+0986, being %E0%A6%86.
        QTest::newRow("Bengali") << "আমিনা"
                                 << "/u/%E0%A6%86%E0%A6%AE%E0%A6%BF%E0%A6%A8%E0%A6%BE";
    }
    void handlesAreOneEncodedSegment()
    {
        QFETCH(QString, handle);
        QFETCH(QString, path);
        QCOMPARE(personPath(handle), path);
        // The route handler takes it back to the same handle.
        QCOMPARE(appPathSegments(path), std::optional<QStringList>({QStringLiteral("u"), handle}));
    }

    void theUserRowOpensThePersonByHandle()
    {
        Account run(Json{{"id", 42}, {"handle", "a b/c"}, {"display_name", "Amina Rahman"}});
        run.openPanel();
        QCOMPARE(run.text("account-user-row-title"), QStringLiteral("Amina Rahman"));
        QCOMPARE(run.text("account-user-row-subtitle"), QStringLiteral("@a b/c"));
        run.click("account-user-row");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Profile"));
        // value(0) gives null when no page was opened, and qobject_cast gives null for a page of
        // another type, so the next check catches both.
        auto* person = qobject_cast<PersonProfilePage*>(run.navigator()->pages().value(0));
        QVERIFY(person);
        QCOMPARE(person->identifier(), QStringLiteral("a b/c"));
    }

    void withoutAHandleTheUserRowSelectsProfile()
    {
        Account run(Json{{"id", 42}});
        run.openPanel();
        QCOMPARE(run.text("account-user-row-title"), QString());
        QVERIFY(!run.shown("account-user-row-subtitle"));
        run.click("account-user-row");
        // With no handle there is no address for a person page: the row selects tab 4 of the
        // shell, and nothing is put on the navigator.
        QTRY_COMPARE(run.shell()->tab(), 4);
        QVERIFY(run.navigator()->pages().isEmpty());
    }

    void notificationsReplaceTheAccountPanel()
    {
        Account run;
        run.openPanel();
        run.click("account-link-/more/notifications");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Profile"));
        QVERIFY(run.shown("desktop-panel-Notifications"));
        QVERIFY(run.shown("notifications-panel"));
    }

    void choosingAPaletteStoresIt()
    {
        Account run;
        run.openPanel();
        QVERIFY(run.shown<QAbstractButton>("palette-chip-green")->isChecked());
        run.click("palette-chip-dark");
        QCOMPARE(run.app->controller().paletteKey(), QStringLiteral("dark"));
        QCOMPARE(run.preferences->string("tq.theme"), std::optional<std::string>("dark"));
        // The chosen one again stores it again and changes nothing.
        run.preferences->remove("tq.theme");
        AppRun::turns();
        run.click("palette-chip-dark");
        // The key was removed just before, so only this second press can have written it.
        QCOMPARE(run.preferences->string("tq.theme"), std::optional<std::string>("dark"));
        // A checkable button pressed again would by default turn itself off; the chosen chip must
        // stay checked.
        QVERIFY(run.shown<QAbstractButton>("palette-chip-dark")->isChecked());
    }

    void cancellingTheQuestionSendsNothing()
    {
        Account run;
        run.openPanel();
        run.click("account-sign-out");
        QCOMPARE(run.text("confirm-dialog-title"), QStringLiteral("Sign out"));
        QCOMPARE(run.text("confirm-dialog-text"), QStringLiteral("Are you sure?"));
        run.click("confirm-dialog-cancel");
        AppRun::turns();
        QVERIFY(!run.shown("confirm-dialog"));
        QVERIFY(run.fake.requests("POST", "/api/v1/auth/logout").isEmpty());

        // Dismissing the dialog (the back action) is a no as well.
        run.click("account-sign-out");
        QVERIFY(run.shown("confirm-dialog"));
        QVERIFY(run.navigator()->back());
        AppRun::turns();
        QVERIFY(run.fake.requests("POST", "/api/v1/auth/logout").isEmpty());
        QVERIFY(run.app->controller().account());
    }

    void aFailedSignOutIsShownAndKeepsTheSession()
    {
        Account run;
        // The refusal is in place before the question is confirmed, and the session must outlive
        // it: the account and the home shell are still there at the end.
        run.fake.on(
            "POST", "/api/v1/auth/logout", FakeReply::json(503, {{"code", "service_unavailable"}}));
        run.openPanel();
        run.click("account-sign-out");
        run.click("confirm-dialog-confirm");
        QTRY_VERIFY(run.shown("snack-bar"));
        QCOMPARE(run.fake.requests("POST", "/api/v1/auth/logout").size(), 1);
        // The expected words come from failureText with the same code and status, so the test
        // follows a change of wording.
        QCOMPARE(run.text("snack-bar"),
            failureText(std::make_exception_ptr(ApiFailure("service_unavailable", 503))));
        QVERIFY(run.app->controller().account());
        QVERIFY(run.shown("home-shell"));
    }

    void signingOutReturnsToSignIn()
    {
        Account run;
        run.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        run.openPanel();
        run.click("account-sign-out");
        run.click("confirm-dialog-confirm");
        QTRY_VERIFY(run.shown("auth-page"));
        QVERIFY(!run.app->controller().account());
    }

    void settingsRowsOpenTheirForms()
    {
        Account run;
        run.shell()->accountOpen(QStringLiteral("/more/settings"));
        auto* settings = qobject_cast<NativeAccountSettings*>(run.navigator()->pages().value(0));
        QVERIFY(settings);
        QCOMPARE(settings->title(), QStringLiteral("Settings"));

        run.click("settings-password");
        QVERIFY(run.shown("password-form"));
        // Each form is closed before the next row is pressed, so that the settings page is on top
        // again.
        run.navigator()->back();
        AppRun::turns();
        run.click("settings-sessions");
        QVERIFY(run.shown("sessions-panel"));
        run.navigator()->back();
        AppRun::turns();
        run.click("settings-edit-profile");
        QVERIFY(run.shown("profile-form"));
        run.navigator()->back();
        AppRun::turns();

        // The application holds a protection controller, so the row is there.
        run.click("settings-protection");
        // The settings page is at 0 and the protection page above it at 1. The forms opened
        // earlier must leave nothing behind, or the count would be higher.
        QCOMPARE(run.navigator()->pages().size(), 2);
        QVERIFY(run.shown("protection-page"));
        run.click("page-back");
        AppRun::turns();

        run.click("settings-about");
        auto* notice = qobject_cast<NativeNoticePage*>(run.navigator()->pages().value(1));
        QVERIFY(notice);
        QCOMPARE(notice->document(), QStringLiteral("about"));
    }

    // The application run by a test has no host program behind it, so nothing answers the
    // window-protection calls: the trial lock still runs, silent, and covers the view unless
    // the lock is browsing alone.
    void theTrialLockRunsWithoutAHostProgram_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("adhan");
        QTest::addColumn<bool>("covered");
        QTest::newRow("cover with the adhan") << int(LockMode::overlay) << true << true;
        QTest::newRow("cover, silent") << int(LockMode::overlay) << false << true;
        QTest::newRow("workstation lock with the adhan") << int(LockMode::windowsLock) << true << true;
        QTest::newRow("browsing alone with the adhan") << int(LockMode::browsing) << true << false;
    }

    void theTrialLockRunsWithoutAHostProgram()
    {
        QFETCH(int, mode);
        QFETCH(bool, adhan);
        QFETCH(bool, covered);
        Account run;
        ProtectionController& protection = run.app->protection();
        // apply is given a function from the present state to the next one, and must settle here
        // to an empty optional. Rows with the adhan name a sound; silent rows leave it unset and
        // set clearAdhan instead.
        QVERIFY(settle(protection.apply([&](const ProtectionState& state, Instant) {
            PrayerLockSettings::Changes changes{.mode = LockMode(mode), .clearAdhan = !adhan};
            if (adhan)
                changes.adhan = "owner_adhan_1";
            return state.updatePrayer(state.prayer().copyWith(changes), std::nullopt);
        })).value() == std::nullopt);
        QCOMPARE(protection.state().prayer().adhan().has_value(), adhan);

        run.shell()->accountOpen(QStringLiteral("/more/settings"));
        run.click("settings-protection");
        QVERIFY(run.shown("protection-page"));
        auto* rehearse = run.shown<QPushButton>(QStringLiteral("protection-rehearse"));
        QVERIFY(rehearse);
        QVERIFY(rehearse->isEnabled());
        rehearse->click();

        // The window opens some time after the click. Its length of 120 s is 120,000,000
        // microseconds, the unit it is compared in.
        QTRY_VERIFY(protection.currentWindow());
        QCOMPARE(protection.currentWindow()->prayer(), std::string("rehearsal"));
        QCOMPARE(protection.currentWindow()->length(), std::chrono::microseconds(120s));
        // No player answered, so the window goes on silent.
        QVERIFY(!protection.adhanPlaying());
        QTRY_VERIFY(!rehearse->isEnabled());
        if (covered) {
            QTRY_VERIFY(run.shown("prayer-lock-cover"));
            QCOMPARE(run.text("prayer-lock-title"), QStringLiteral("Trial lock"));
            QVERIFY(!run.shown("prayer-lock-stop-adhan"));
        } else {
            // An absence can't be waited for: the turns give a cover the chance to appear before
            // the check that there is none.
            AppRun::turns();
            QVERIFY(!run.shown("prayer-lock-cover"));
            QVERIFY(run.shown("protection-page"));
        }
    }

    void theProfileFormScrollsOnceInItsSheet()
    {
        Account run;
        run.shell()->accountOpen(QStringLiteral("/more/settings"));
        run.click("settings-edit-profile");
        QWidget* sheet = run.shown("navigator-sheet");
        QVERIFY(sheet);
        QVERIFY(run.shown("profile-form"));
        // Worked from the left, 720 * 9 is 6480 and 6480 / 16 is 405, the most the sheet may be
        // high. Taking 9 / 16 first would give 0 in whole numbers.
        QVERIFY(sheet->height() <= 720 * 9 / 16);

        // From the form's last field up to the sheet: the frame's body is the only scroll area,
        // and it scrolls what the sheet cannot hold.
        QWidget* field = run.shown("profile-visibility");
        QVERIFY(field);
        QList<QScrollArea*> scrolling;
        // Goes up from the field's parent and stops at the sheet, so neither the field's own parts
        // nor a scroll area around the sheet are counted.
        for (QWidget* view = field->parentWidget(); view && view != sheet;
             view = view->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(view))
                scrolling.append(area);
        }
        // Two would mean one scroll area inside another, none a form that can't scroll. The check
        // also keeps front() off an empty list.
        QCOMPARE(scrolling.size(), 1);
        QCOMPARE(scrolling.front()->objectName(), QStringLiteral("salah-form-body"));
        QTRY_VERIFY(scrolling.front()->verticalScrollBar()->isVisible());
        // The save button stays in view under the scrolling body.
        QWidget* save = run.shown("profile-save");
        QVERIFY(save);
        QVERIFY(sheet->rect().contains(QRect(save->mapTo(sheet, QPoint(0, 0)), save->size())));
    }

    void theAccountPanelsLinksComeFromTheRegistry()
    {
        Account run;
        run.openPanel();
        QVERIFY(run.shown("account-link-/more/profile"));
        run.click("account-link-/more/settings");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Profile"));
        QVERIFY(qobject_cast<NativeAccountSettings*>(run.navigator()->pages().value(0)));
    }

    void rowChevronsPointTheWayOfReading_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("en") << QStringLiteral("en") << int(Icons::chevronRight)
                            << QStringLiteral("right");
        QTest::newRow("bn") << QStringLiteral("bn") << int(Icons::chevronRight)
                            << QStringLiteral("right");
        QTest::newRow("ar") << QStringLiteral("ar") << int(Icons::chevronLeft)
                            << QStringLiteral("left");
    }

    void rowChevronsPointTheWayOfReading()
    {
        QFETCH(QString, language);
        QFETCH(int, glyph);
        QFETCH(QString, drawn);
        Account run;
        run.app->controller().chooseLocale(language);
        AppRun::turns();
        const auto chevronIn = [&run](const char* row) -> QLabel* {
            QWidget* view = run.shown(row);
            if (!view)
                return nullptr;
            // A row may hold other labels, so the chevron is known by its text. Either direction
            // is accepted here, so that a wrong one is reported as wrong and not as missing.
            for (QLabel* label : view->findChildren<QLabel*>())
                if (label->text() == QString(QChar(Icons::chevronLeft))
                    || label->text() == QString(QChar(Icons::chevronRight)))
                    return label;
            return nullptr;
        };
        // The code point is compared first, then the pixels, since the right character can still
        // be drawn mirrored. A failed check returns from the lambda alone, so the other rows are
        // still looked at and English is set again at the end.
        const auto check = [&](const char* row) {
            QLabel* chevron = chevronIn(row);
            QVERIFY2(chevron, row);
            QCOMPARE(chevron->text(), QString(QChar(char16_t(glyph))));
            QCOMPARE(drawnWay(chevron), drawn);
        };
        run.openPanel();
        for (const char* row : {"account-link-/more/profile", "account-link-/more/settings"})
            check(row);
        run.click("account-link-/more/settings");
        AppRun::turns();
        for (const char* row : {"settings-protection", "settings-privacy", "settings-about"})
            check(row);
        run.app->controller().chooseLocale(QStringLiteral("en"));
    }

    // The settings rows' chevrons turn with the page when the language changes while it is shown.
    void rowChevronsFollowALanguageChangeWhileShown()
    {
        Account run;
        run.openPanel();
        run.click("account-link-/more/settings");
        AppRun::turns();
        // Gives one number for each row, in order; -1 stands for a row that isn't shown or has no
        // label with a glyph property, so a missing chevron fails the comparison in its own place.
        const auto glyphs = [&run] {
            QList<int> shown;
            for (const char* row : {"settings-protection", "settings-privacy", "settings-terms",
                     "settings-about"}) {
                QWidget* view = run.shown(row);
                int glyph = -1;
                for (QLabel* label : view ? view->findChildren<QLabel*>() : QList<QLabel*>())
                    if (label->property("glyph").isValid())
                        glyph = label->text().front().unicode();
                shown << glyph;
            }
            return shown;
        };
        const int right = Icons::chevronRight;
        const int left = Icons::chevronLeft;
        QCOMPARE(glyphs(), QList<int>({right, right, right, right}));
        // The page stays open across the change and back, so the rows have to turn by themselves,
        // in both directions.
        run.app->controller().chooseLocale(QStringLiteral("ar"));
        AppRun::turns();
        QCOMPARE(glyphs(), QList<int>({left, left, left, left}));
        run.app->controller().chooseLocale(QStringLiteral("en"));
        AppRun::turns();
        QCOMPARE(glyphs(), QList<int>({right, right, right, right}));
    }

    void aFailedRegistryReadShowsWithoutRetry()
    {
        Account run;
        // An empty store makes the registry read fail. It and `opened` are declared before the
        // panel, so they outlive it.
        MemoryAssets none;
        QStringList opened;
        DesktopAccountPanel panel(
            run.app->controller(), [&](const QString& path) { opened.append(path); }, none);
        // The panel is never shown, so it is searched with findChild, which finds hidden widgets
        // too. A failed read leaves a message with no retry, and no sign-out button.
        QVERIFY(panel.findChild<QWidget*>(QStringLiteral("state-message")));
        QVERIFY(!panel.findChild<QWidget*>(QStringLiteral("state-message-retry")));
        QVERIFY(!panel.findChild<QWidget*>(QStringLiteral("account-sign-out")));
    }
};

// QTEST_MAIN supplies main and the application object. The moc file is included after the class
// because a Q_OBJECT class declared in a source file needs its generated code in the same unit.
QTEST_MAIN(AccountSettingsTest)
#include "account_settings_test.moc"
