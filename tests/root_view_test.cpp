// Start-up and the root view, offscreen against the fake service: which screen shows after each
// kind of start, the way back to sign-in, the navigator replaced with the identity, the phone
// theme, the route scope and the protection steps.

#include "main.h"

#include "core/assets.h"
#include "core/controller.h"
#include "core/preferences.h"
#include "core/protection/protection_controller.h"
#include "core/strings.h"
#include "widgets/common.h"
#include "widgets/navigator.h"

#include "support/app_run.h"
#include "support/fake_service.h"
#include "support/largest_text.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QMenu>
#include <QTest>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Starts the whole application offscreen against a fake service and checks what the root view
// shows. A test usually builds a Run, fills its store, preferences or scripted replies, and then
// calls start(), because what start-up finds there decides the first screen. From then on it acts
// through the controller or by clicking widgets found by name. Results that arrive in later turns
// of the event loop are awaited with QTRY checks, settle() or flush() before the widget tree is
// read. The last test builds the Application directly, since there start-up itself has to fail.
const QString mePath = QStringLiteral("/api/v1/account/me");

// Called after a sign-out, after the session ends and after the notice's button, so that the
// checks that follow see the tree once pending work has run.
void flush()
{
    AppRun::flush();
}

using Run = AppRun;

} // namespace

// Each test but the last makes its own Run, so stored sessions, preferences and scripted replies
// do not pass from one test to the next. A slot ending in _data fills the rows for the test of the
// same name, which then runs once per row.
class RootViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSplashShowsUntilStartUpEnds()
    {
        Run run;
        QCOMPARE(run.window.windowTitle(), QStringLiteral("Tavrin"));
        QVERIFY(!run.window.windowIcon().isNull());
        // Checked before start(): the splash has to stand as soon as the window exists, not once
        // loading has begun.
        QCOMPARE(run.root()->screen(), TavrinApp::Screen::splash);
        QVERIFY(run.shown("splash-page"));
        QCOMPARE(run.text("splash-heading"), QStringLiteral("A place to belong."));
        QCOMPARE(run.text("splash-loading"), QStringLiteral("Loading…"));
        QVERIFY(run.start());
        QVERIFY(!run.shown("splash-page"));
        QVERIFY(run.shown("auth-page"));
        // The key names the identity the screens belong to. With no account its second part reads
        // signed-out; with account 42 it reads 42, as the next test shows.
        QCOMPARE(run.root()->identityKey(), QStringLiteral("live:signed-out:0:false:null"));
    }

    void offlineWithTheCachedAccountOpensHome()
    {
        // Passing false makes the run offline, so the account can come from the stored session
        // alone.
        Run run(false);
        run.storeSession(Json{{"id", 42}});
        QVERIFY(run.start());
        QVERIFY(run.shown("home-shell"));
        QVERIFY(run.shown("home-offline-banner"));
        QCOMPARE(run.text("home-offline-text"), QStringLiteral("Offline · your session is saved"));
        QCOMPARE(run.root()->identityKey(), QStringLiteral("live:42:0:false:null"));
        // The protection steps ran and saw the restored account.
        QVERIFY(run.app->protection().loaded());
        QVERIFY(run.app->protection().ticking());
        // The owner is the account's id as text: the stored number 42 becomes "42".
        QCOMPARE(run.app->protection().ownerId(), std::optional<std::string>("42"));
        QVERIFY(run.shown("prayer-lock-host"));
    }

    void offlineWithoutAnAccountShowsTheStartUpError()
    {
        Run run(false);
        // A session without a cached account: there is something to restore, but offline nobody
        // can tell whose it is, so neither home nor sign-in is shown.
        run.storeSession(std::nullopt);
        QVERIFY(run.start());
        QVERIFY(run.shown("startup-error"));
        QCOMPARE(run.text("state-message-text"),
            QStringLiteral("You are offline. Check your connection and try again."));
        QVERIFY(run.shown("state-message-retry"));

        run.click("startup-back-to-sign-in");
        // The way back has to finish first, so the page is awaited. By then the stored session
        // must be gone, or the next start would meet the same error again, and the controller must
        // have dropped the failure.
        QTRY_VERIFY(run.shown("auth-page"));
        QVERIFY(!run.backend->entries.contains("tq.mobile.session"));
        QVERIFY(!run.app->controller().startupFailure());
    }

    // The brand, the failure and "Back to sign in" stand together in the middle of the page, the
    // failure only as tall as its lines.
    void theStartUpErrorStandsTogetherInTheMiddle()
    {
        Run run(false);
        run.storeSession(std::nullopt);
        QVERIFY(run.start());
        QWidget* page = run.shown("startup-error");
        QVERIFY(page);
        // Found by type, and the column by way of its parent, so the test measures the box that
        // holds the brand, the failure and the button together.
        auto* message = page->findChild<StateMessage*>();
        QWidget* column = message->parentWidget();
        // The height must equal what the wrapped text needs at the present width. A message that
        // stretched over the page would push the button away from it.
        QTRY_COMPARE(message->height(), message->heightForWidth(message->width()));
        // The column is 480 wide at most and keeps 48 free in all on a narrower page. A page 1280
        // wide gives 480; one 500 wide would give 452.
        QCOMPARE(column->width(), std::min(480, page->width() - 48));
        QCOMPARE(column->height(), column->heightForWidth(column->width()));
        const int above = column->y();
        const int below = page->height() - above - column->height();
        // A difference of 2 allows for rounding when the free height is halved. On a page 720
        // tall, a column 300 tall has 210 above and 210 below. The bound of 100 rejects a column
        // that fills the page, which would also count as centred.
        QVERIFY2(above > 100 && std::abs(above - below) <= 2,
            qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

    void aBrokenStoreIsWorded()
    {
        Run run;
        run.storeSession(Json{{"id", 42}});
        // Switched on after the session is stored and before start(), so the first read of the
        // store during start-up is what fails.
        run.backend->failReads = true;
        QVERIFY(run.start());
        QVERIFY(run.shown("startup-error"));
        QCOMPARE(run.text("state-message-text"),
            QStringLiteral("Secure device storage is unavailable."));
    }

    void retryFromTheBannerStartsAgain()
    {
        Run run;
        run.storeSession(Json{{"id", 42}});
        // Every try of the first start loses its connection.
        run.fake.on("GET", mePath, FakeReply::hangUp());
        QVERIFY(run.start());
        QVERIFY(run.shown("home-offline-banner"));

        // Takes the place of the reply that hangs up, and must do so before the click, because the
        // retry asks for the account again.
        run.fake.on("GET", mePath, FakeReply::json(200, {{"id", 42}, {"handle", "amina"}}));
        run.click("home-offline-retry");
        // Compared without waiting: the click itself has to bring back the splash, before the new
        // start can get its answer.
        QCOMPARE(run.root()->screen(), TavrinApp::Screen::splash);
        QTRY_VERIFY(run.shown("home-shell"));
        QVERIFY(!run.shown("home-offline-banner"));
    }

    void signingOutDiscardsEverythingOpen()
    {
        Run run;
        run.storeSession(Json{{"id", 42}});
        run.fake.on("GET", mePath, FakeReply::json(200, {{"id", 42}}));
        run.fake.on("POST", "/api/v1/auth/logout", FakeReply::empty(204));
        QVERIFY(run.start());
        QVERIFY(run.shown("home-shell"));

        // A QPointer turns null when its object is deleted, so the checks below tell a deleted
        // widget from one that is merely hidden. The navigator is watched as well, because a new
        // identity must get a new one.
        QPointer<Navigator> navigator = run.root()->navigator();
        QPointer<QLabel> panel = new QLabel(QStringLiteral("panel"));
        QPointer<QLabel> page = new QLabel(QStringLiteral("page"));
        auto panelOpen = navigator->openPanel(panel, 400);
        auto pageOpen = navigator->push(page);
        // The panel's holder stands against the right edge of the 1280 by 720 window: x is 1280 -
        // 400 = 880, and it takes the full height.
        QCOMPARE(panel->parentWidget()->geometry(), QRect(1280 - 400, 0, 400, 720));

        QVERIFY(settle(run.app->controller().logout()).ok());
        flush();
        QVERIFY(!navigator);
        QVERIFY(!panel);
        QVERIFY(!page);
        QVERIFY(run.shown("auth-page"));
        // Whoever waited for the panel hears that it closed without a result.
        QVERIFY(settle(std::move(panelOpen)).value().is_null());
    }

    void theSessionEndingDuringCompletionShowsTheNotice()
    {
        Run run;
        run.storeSession(Json{{"id", 42}});
        // An account whose onboarding is incomplete leads to the completion page instead of home.
        run.fake.on("GET", mePath,
            FakeReply::json(200,
                {{"id", 42}, {"onboarding", {{"complete", false}, {"missing", {"country"}}}}}));
        QVERIFY(run.start());
        QVERIFY(run.shown("profile-completion-page"));
        QVERIFY(run.root()->identityKey().startsWith(QStringLiteral("live:42:")));
        // The fourth part of the key is true while the profile is incomplete. The third part is
        // left out of the comparison by checking the two ends alone.
        QVERIFY(run.root()->identityKey().endsWith(QStringLiteral(":true:null")));

        run.fake.on(
            "GET", "/api/v1/prayer/profile", FakeReply::json(401, {{"code", "token_invalid"}}));
        // An ordinary request is enough to end the session: its 401 reaches the root view through
        // the controller. The path is given without /api/v1, which is in front of it by the time
        // it reaches the fake service.
        QVERIFY(!settle(run.app->controller().get("/prayer/profile")).ok());
        flush();
        // The reader is told first and reaches sign-in by the button, rather than being dropped on
        // the sign-in page without a word.
        QVERIFY(run.shown("profile-completion-notice"));
        QCOMPARE(run.text("profile-notice-heading"), QStringLiteral("Your session ended."));
        run.click("profile-notice-sign-in-again");
        flush();
        QVERIFY(run.shown("auth-page"));
    }

    void phoneTheme_data()
    {
        // The rows stand on both sides of the limit: at 639 the green palette takes the phone
        // theme, at 640 it does not, and the dark palette does not take it even at 639.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("phone");
        // clang-format off
        QTest::newRow("639 green") << 639 << "green" << true;
        QTest::newRow("640 green") << 640 << "green" << false;
        QTest::newRow("639 dark") << 639 << "dark" << false;
        // clang-format on
    }
    void phoneTheme()
    {
        QFETCH(int, width);
        QFETCH(QString, palette);
        QFETCH(bool, phone);
        Run run;
        // Stored before start(), as the choice saved by an earlier run would be.
        run.preferences->setString("tq.theme", palette.toStdString());
        QVERIFY(run.start());
        // Resized after start-up, so the theme has to follow the window while it is open and not
        // just its width at the beginning.
        run.window.resize(width, 720);
        QCOMPARE(run.root()->phoneThemed(), phone);
        QCOMPARE(run.root()->theme().dark, palette == QLatin1String("dark"));
        // The palette may reach the widgets in a later turn of the event loop, so the colours are
        // awaited, first on the root and then on a page inside it.
        QTRY_COMPARE(run.root()->palette().color(QPalette::Window), run.root()->theme().canvas);
        QTRY_COMPARE(
            run.shown("auth-page")->palette().color(QPalette::Window), run.root()->theme().canvas);
        // On the phone theme the filled buttons turn the deep green of the splash.
        QCOMPARE(run.window.findChild<QWidget*>("screen-frame")
                     ->styleSheet()
                     .contains(QStringLiteral("#072e27")),
            phone);
    }

    void scrollBarsAreThinWithoutArrows()
    {
        Run run;
        QVERIFY(run.start());
        for (const QString& palette : {QStringLiteral("green"), QStringLiteral("dark")}) {
            run.app->controller().choosePalette(palette);
            // Made a child of a page in the window, because a widget takes the style sheets of its
            // ancestors; an area with no parent would show the platform's own scroll bar.
            auto* area = new QScrollArea(run.shown("auth-page"));
            auto* tall = new QWidget;
            // Ten times the height of the area, so a vertical bar has to appear.
            tall->setFixedHeight(3000);
            area->setWidget(tall);
            area->resize(300, 300);
            area->show();
            QScrollBar* bar = area->verticalScrollBar();
            QTRY_VERIFY(bar->isVisible());
            QCOMPARE(bar->width(), 8);
            // No arrow buttons: the groove is the whole bar.
            QStyleOptionSlider option;
            // The option describes the bar to the style. initFrom() copies what any widget has,
            // such as its rectangle, but not the slider's values, so the orientation and the
            // maximum are set by hand; without them a horizontal bar with no range would be
            // measured.
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.maximum = bar->maximum();
            const QRect up = bar->style()->subControlRect(
                QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar);
            // An empty rectangle has height 0, so a style that gives no place to the arrow passes.
            QVERIFY2(up.height() <= 0, qPrintable(palette));
            // Deletes the tall widget too, which the area took over in setWidget(), so the next
            // palette starts with a fresh area.
            delete area;
        }
    }

    void startingAndSigningInPrintNoFontWarning_data()
    {
        addLanguageRows();
    }
    void startingAndSigningInPrintNoFontWarning()
    {
        QFETCH(QString, language);
        // Each text takes a face that covers its script; none is tried in vain first.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("OpenType support missing")));
        Run run;
        run.preferences->setString("tq.locale", language.toStdString());
        run.fake.on("POST", "/api/v1/auth/login",
            FakeReply::json(200,
                {{"access_token", "a2"}, {"refresh_token", "r2"},
                    {"expires_at", "2999-01-01T00:00:00Z"}}));
        // The name is Bengali in every row, so the home screen also has to draw a script that may
        // differ from that of the interface.
        run.fake.on("GET", mePath,
            FakeReply::json(200, {{"id", 42}, {"display_name", "আমিনা রহমান"}}));
        QVERIFY(run.start());
        QVERIFY(run.shown("auth-page"));
        QVERIFY(settle(run.app->controller().login(
                           QStringLiteral("amina@example.org"), QStringLiteral("secret"), QString()))
                    .ok());
        AppRun::turns();
        QVERIFY(run.shown("home-shell"));
        // Changing the language with home open makes the shown texts take new faces, which is
        // another chance for the warning.
        for (const QString& other : {QStringLiteral("en"), QStringLiteral("bn"), QStringLiteral("ar")})
            run.app->controller().chooseLocale(other);
        AppRun::turns();
    }

    void theLanguageFollowsTheController()
    {
        Run run;
        run.preferences->setString("tq.locale", "ar");
        QVERIFY(run.start());
        QCOMPARE(interfaceLanguage(), QStringLiteral("ar"));
        QCOMPARE(run.root()->layoutDirection(), Qt::RightToLeft);
        // The second change is made while the window is open: both the language and the direction
        // have to turn without a restart.
        run.app->controller().chooseLocale(QStringLiteral("en"));
        QCOMPARE(interfaceLanguage(), QStringLiteral("en"));
        QCOMPARE(run.root()->layoutDirection(), Qt::LeftToRight);
    }

    void menusTakeTheInterfaceFaces()
    {
        // Read before the Run exists, so it is the size menus had before the interface faces were
        // applied.
        const qreal defaultSize = QApplication::font("QMenu").pointSizeF();
        Run run;
        run.preferences->setString("tq.locale", "bn");
        QVERIFY(run.start());
        // A menu is a window of its own: it must find the Bengali and emoji faces, not a single
        // system one, and keep its own size.
        // (A view takes its class's font when it is polished, as a menu is when it opens.)
        const auto menuFont = [] {
            QMenu menu;
            menu.ensurePolished();
            return menu.font();
        };
        const QStringList faces = menuFont().families();
        // The order of the families matters: the face of the interface language comes first, and
        // the emoji face is a fallback later in the list.
        QCOMPARE(faces.first(), QStringLiteral("Noto Sans Bengali"));
        QVERIFY(faces.contains(QStringLiteral("Noto Color Emoji")));
        QCOMPARE(menuFont().pointSizeF(), defaultSize);
        run.app->controller().chooseLocale(QStringLiteral("ar"));
        QCOMPARE(menuFont().families().first(), QStringLiteral("Noto Sans Arabic"));
    }

    void routesGoThroughTheScope()
    {
        Run run;
        QVERIFY(run.start());
        QWidget* page = run.shown("auth-page");
        // The scope is found from a widget inside the window, so a page needs no pointer to the
        // root view to open a route.
        AppRouteScope* scope = AppRouteScope::of(page);
        QVERIFY(scope);
        // A route the application does not know opens a sheet saying so. The task is kept while
        // the sheet is up and settled after the close button has been clicked.
        auto opened = scope->open(page, QStringLiteral("/en/zezud/unknown"));
        QWidget* sheet = run.shown("native-unavailable");
        QVERIFY(sheet);
        QCOMPARE(run.root()->navigator()->overlays().size(), 1);
        run.click("native-unavailable-close");
        QVERIFY(settle(std::move(opened)).ok());
        QVERIFY(run.root()->navigator()->overlays().isEmpty());
        // A null widget has no scope and gives null, so a caller has to check the result.
        QVERIFY(!AppRouteScope::of(nullptr));
    }

    void routesAreIgnoredWhileTheProfileIsIncomplete()
    {
        Run run;
        run.storeSession(Json{{"id", 42}});
        run.fake.on("GET", mePath,
            FakeReply::json(200,
                {{"id", 42}, {"onboarding", {{"complete", false}, {"missing", {"country"}}}}}));
        QVERIFY(run.start());
        QWidget* page = run.shown("profile-completion-page");
        // The task finishes without a click and nothing has opened: until the profile is complete
        // a route is dropped, not kept for later.
        QVERIFY(settle(AppRouteScope::of(page)->open(page, QStringLiteral("/privacy"))).ok());
        QVERIFY(run.root()->navigator()->overlays().isEmpty());
    }

    void missingThemeTokensStopStartUp()
    {
        // Handed over by address below and declared before the services, so it outlives them.
        MemoryAssets empty;
        AppServices services;
        services.assets = &empty;
        services.store = std::make_shared<TestStore>();
        services.preferences = std::make_shared<MemoryPreferences>();
        QVERIFY_THROWS_EXCEPTION(FormatError, Application{services});
        // The services point at the same assets, so the second Application sees this file. Absent
        // tokens and tokens that cannot be parsed must both throw from the constructor.
        empty.add(QStringLiteral("assets/data/web-theme-tokens.json"), "{not json");
        QVERIFY_THROWS_EXCEPTION(FormatError, Application{services});
    }
};

// Makes the QApplication and runs the private slots in order. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_MAIN(RootViewTest)
#include "root_view_test.moc"
