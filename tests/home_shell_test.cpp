// The home shell offscreen against the fake service: tabs built once, fresh Salah pages, the back
// rule, navigation requests and reminder routes, the desktop widths, header, panels, search and
// rail, the phone header and bar, and what of them follows the user's text size.

#include "screens/shell.h"

#include "core/controller.h"
#include "core/prayer_alarms.h"
#include "core/theme.h"
#include "screens/feed.h"
#include "screens/protection.h"
#include "screens/salah.h"
#include "screens/search.h"
#include "widgets/app_root.h"
#include "widgets/common.h"
#include "widgets/desktop_workspace.h"
#include "widgets/icons.h"
#include "widgets/navigator.h"
#include "widgets/scaled_style.h"

#include "support/account_service.h"
#include "support/app_run.h"
#include "support/painted_order.h"
#include "support/salah_service.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace {

// Every run here keeps the application's own call deadline: on a slow, busy machine a call that
// is answered may take seconds, and a shorter deadline fails it, leaving a test to wait for pages
// that never load.
struct Shell : AppRun
{
    explicit Shell(QSize size = {1280, 720})
        : AppRun(true, ApiOptions().deadline, size)
    {
        if (!signIn())
            qFatal("start-up failed");
        AppRun::turns();
    }

    HomeShell* shell() const { return shown<HomeShell>(QStringLiteral("home-shell")); }
    AppController& controller() const { return app->controller(); }
    Navigator* navigator() const { return root()->navigator(); }
    QRect tabsBox() const { return window.findChild<QStackedWidget*>("home-tabs")->geometry(); }

    void resize(int width)
    {
        window.resize(width, 720);
        AppRun::turns();
    }
};

// Which way the chevron drawn in `box` of `image` points: the ink of its middle rows (its tip)
// stands further left or right than the ink of its top and bottom rows (the ends of its arms).
// Ink is what stands out from the colour at the box's corner; with `greyOnly`, only grey ink, so
// that a coloured label beside the chevron does not count.
QString chevronPointing(const QImage& image, const QRect& box, bool greyOnly)
{
    const QColor background = image.pixelColor(box.topLeft() + QPoint(1, 1));
    QList<QPoint> ink;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            const int spread = std::max({color.red(), color.green(), color.blue()})
                - std::min({color.red(), color.green(), color.blue()});
            const int apart = std::abs(color.red() - background.red())
                + std::abs(color.green() - background.green())
                + std::abs(color.blue() - background.blue());
            if (apart > 120 && (!greyOnly || spread <= 6))
                ink << QPoint(x, y);
        }
    }
    if (ink.size() < 10)
        return QStringLiteral("nothing drawn");
    int top = box.bottom();
    int bottom = box.top();
    for (const QPoint& point : ink) {
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    const double height = bottom - top + 1;
    double middle = 0;
    double ends = 0;
    int inMiddle = 0;
    int atEnds = 0;
    for (const QPoint& point : ink) {
        const double place = (point.y() - top + 0.5) / height;
        if (place > 0.35 && place < 0.65) {
            middle += point.x();
            ++inMiddle;
        } else if (place < 0.25 || place > 0.75) {
            ends += point.x();
            ++atEnds;
        }
    }
    if (!inMiddle || !atEnds)
        return QStringLiteral("no chevron");
    const double tip = middle / inMiddle - ends / atEnds;
    return tip < -1 ? QStringLiteral("left")
        : tip > 1   ? QStringLiteral("right")
                    : QStringLiteral("no chevron");
}

// A view that arranges itself at each resize by the size of its label's text, as the rows that
// fit their parts to the width do: it notes the size it saw.
class ArrangedByItsText : public QWidget
{
public:
    explicit ArrangedByItsText(QWidget* parent)
        : QWidget(parent)
        , label(new QLabel(QStringLiteral("Dhuhr"), this))
    {
        setScaledPixelSize(label, 10);
    }

    QLabel* label;
    int arrangedAt = 0;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrangedAt = label->font().pixelSize();
    }
};

} // namespace

class HomeShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsOnZezudWithOnlyThatTabBuilt()
    {
        Shell run;
        HomeShell* shell = run.shell();
        QVERIFY(shell);
        QCOMPARE(shell->tab(), 2);
        QCOMPARE(shell->visitedTabs(), std::set<int>{2});
        QVERIFY(!shell->tabView(0));
        QVERIFY(run.shown("feed-page"));
        QVERIFY(!run.shown("home-offline-banner"));

        // Tabs are built when first selected and kept alive afterwards.
        shell->select(3);
        QWidget* messages = shell->tabView(3);
        QVERIFY(messages && messages->isVisible());
        shell->select(2);
        QCOMPARE(shell->tabView(3), messages);
        QVERIFY(!messages->isVisible());
    }

    void everySalahOpeningIsAFreshPage()
    {
        Shell run;
        HomeShell* shell = run.shell();
        shell->select(3);
        shell->openSalah(QDate(2026, 12, 14), QStringLiteral("asr"));
        QVERIFY(run.shown("salah-page-1"));
        // The Apps tab lies beneath the Salah view, built but hidden.
        QVERIFY(shell->tabView(0) && !shell->tabView(0)->isVisible());
        QPointer<QWidget> first = run.shown("salah-page-1");

        shell->openSalah(QDate(2026, 12, 14), QStringLiteral("asr"));
        AppRun::turns();
        QVERIFY(!first);
        QVERIFY(run.shown("salah-page-2"));
        QCOMPARE(shell->salahPage()->prayer(), std::optional<QString>(QStringLiteral("asr")));
        QCOMPARE(shell->activePath(), std::optional<QString>(QStringLiteral("/deen/salah")));

        // Back from the Salah view lands on Apps, whatever was shown before it.
        QVERIFY(run.navigator()->back());
        QVERIFY(!shell->salahShown());
        QCOMPARE(shell->tab(), 0);
        QVERIFY(run.shown("apps-page"));
        QCOMPARE(shell->activePath(), std::nullopt);
        // Back from another tab goes to Zezud; from Zezud it leaves the shell alone.
        QVERIFY(run.navigator()->back());
        QCOMPARE(shell->tab(), 2);
        QVERIFY(!run.navigator()->back());
        QCOMPARE(shell->tab(), 2);
    }

    void theHeaderBackArrowShowsOnlyOverSalah()
    {
        Shell run;
        QVERIFY(!run.shown("header-back"));
        run.shell()->openSalah();
        run.click("header-back");
        QCOMPARE(run.shell()->tab(), 0);
        QVERIFY(!run.shell()->salahShown());
    }

    void destinationTwoRefreshesTheFeedOnceAfterAFrame()
    {
        Shell run;
        HomeShell* shell = run.shell();
        FeedPageState* feed = shell->feed();
        QVERIFY(feed);
        shell->select(4);
        QPointer<QLabel> page = new QLabel(QStringLiteral("above"));
        auto pushed = run.navigator()->push(page);

        run.controller().requestDestination(2);
        // Served after the frame, not within the notification.
        QCOMPARE(shell->tab(), 4);
        QVERIFY(!run.controller().requestedDestination());
        QTRY_COMPARE(shell->tab(), 2);
        QVERIFY(!page);
        QTRY_COMPARE(feed->refreshes(), 1);

        run.controller().requestDestination(3);
        QTRY_COMPARE(shell->tab(), 3);
        AppRun::turns();
        QCOMPARE(feed->refreshes(), 1);
    }

    void destinationZeroOpensTheSalahView()
    {
        Shell run;
        run.controller().requestDestination(0);
        QTRY_VERIFY(run.shell()->salahShown());
        QCOMPARE(run.shell()->salahPage()->day(), std::nullopt);
        QCOMPARE(run.shell()->salahPage()->prayer(), std::nullopt);
    }

    void aReminderOpensItsDayAndPrayer()
    {
        Shell run;
        // The payload a reminder of this account's route carries back when the user opens it.
        const PrayerAlarmRoute route{*run.controller().alarms().routeId(), "maghrib", false,
            std::chrono::year_month_day(std::chrono::year(2026), std::chrono::March,
                std::chrono::day(1))};
        run.controller().alarms().notificationOpened(route.payload());
        QTRY_VERIFY(run.shell()->salahShown());
        QCOMPARE(run.shell()->salahPage()->day(), std::optional<QDate>(QDate(2026, 3, 1)));
        QCOMPARE(
            run.shell()->salahPage()->prayer(), std::optional<QString>(QStringLiteral("maghrib")));
    }

    void aReminderOfAnotherOwnerChangesNothing_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("epochDelta");
        QTest::newRow("another account") << "7" << 0;
        QTest::newRow("an older session") << "42" << -1;
    }
    void aReminderOfAnotherOwnerChangesNothing()
    {
        QFETCH(QString, account);
        QFETCH(int, epochDelta);
        Shell run;
        HomeShell* shell = run.shell();
        QPointer<QLabel> page = new QLabel(QStringLiteral("above"));
        auto pushed = run.navigator()->push(page);

        AppController::PendingAlarmRoute route;
        route.epoch = run.controller().api().sessionEpoch() + epochDelta;
        route.accountId = account.toStdString();
        route.route = {"r1", "fajr", false,
            std::chrono::year_month_day(std::chrono::year(2026), std::chrono::March,
                std::chrono::day(1))};
        QVERIFY(settle(shell->serve(0, route)).ok());
        AppRun::turns();
        QVERIFY(page);
        QVERIFY(!shell->salahShown());
        QCOMPARE(shell->tab(), 2);
    }

    void pathsTheShellKnowsSelectTabs()
    {
        Shell run;
        HomeShell* shell = run.shell();
        shell->openApp(QStringLiteral("/zezud/reels"));
        QCOMPARE(shell->tab(), 1);
        QVERIFY(run.shown("reels-page"));
        QCOMPARE(run.text("reels-page-text"),
            QStringLiteral("This destination is not available in the mobile app yet."));
        shell->openApp(QStringLiteral("/more/profile"));
        QCOMPARE(shell->tab(), 4);
        shell->openApp(QStringLiteral("/deen/salah"));
        QVERIFY(shell->salahShown());

        // Any other path goes to the route handler behind the language, which has no page for it.
        shell->openApp(QStringLiteral("/mosques"));
        QVERIFY(run.shown("native-unavailable"));
    }

    // The Apps grid's "Settings" opens the account settings, the phone layout's only way to them.
    void theAppsSettingsOpenTheAccountSettings()
    {
        Shell run;
        HomeShell* shell = run.shell();
        shell->openApp(QStringLiteral("/more/settings"));
        QTRY_VERIFY(run.shown("account-settings"));
        QVERIFY(!run.shown("native-unavailable"));
    }

    // The phone layout has no account panel: from the home, the bar's Apps place, the grid's
    // Settings tile and the settings' Protection row lead to the protection page, in every
    // language.
    void thePhoneReachesProtectionByClicks_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("protection");
        QTest::newRow("English") << "en"
                                 << "Settings"
                                 << "Protection";
        QTest::newRow("Bengali") << "bn"
                                 << "সেটিংস"
                                 << "সুরক্ষা";
        QTest::newRow("Arabic") << "ar"
                                << "الإعدادات"
                                << "الحماية";
    }
    void thePhoneReachesProtectionByClicks()
    {
        QFETCH(QString, language);
        QFETCH(QString, settings);
        QFETCH(QString, protection);
        Shell run(QSize(600, 800));
        run.controller().chooseLocale(language);
        AppRun::turns();
        QVERIFY(run.shown("phone-navigation-bar"));
        QVERIFY(!run.shown("header-account"));

        run.click("phone-nav-0");
        QVERIFY(run.shown("apps-page"));
        QTRY_VERIFY(run.shown("app-/more/settings"));
        auto* tile = run.shown("app-/more/settings");
        QCOMPARE(tile->findChild<QLabel*>(QStringLiteral("app-tile-label"))->text(), settings);
        run.click("app-/more/settings");
        AppRun::turns();
        QVERIFY(!run.shown("native-unavailable"));
        QVERIFY(run.shown("account-settings"));

        QCOMPARE(run.text("settings-protection-title"), protection);
        run.click("settings-protection");
        AppRun::turns();
        QVERIFY(run.shown("protection-page"));
        const QList<QWidget*> pages = run.navigator()->pages();
        QCOMPARE(pages.size(), 2);
        auto* page = qobject_cast<AppPage*>(pages.back());
        QVERIFY(page);
        QCOMPARE(page->title(), protection);
        run.controller().chooseLocale(QStringLiteral("en"));
    }

    void contentWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("search");
        QTest::addColumn<int>("contextRail");
        QTest::addColumn<int>("feedColumn");
        // 1023: the feed alone, at most 648 (the rail takes 296 of the width).
        // 1024: 728 beside the rail, a workspace of 688 = 396 + 20 + 272.
        // 1280: 984 beside the rail, a workspace of 944 = 556 + 20 + 368.
        QTest::newRow("767") << 767 << false << 0 << 471;
        QTest::newRow("768") << 768 << true << 0 << 472;
        QTest::newRow("1023") << 1023 << true << 0 << 648;
        QTest::newRow("1024") << 1024 << true << 272 << 396;
        QTest::newRow("1280") << 1280 << true << 368 << 556;
        QTest::newRow("1600") << 1600 << true << 368 << 608;
    }
    void contentWidths()
    {
        QFETCH(int, width);
        QFETCH(bool, search);
        QFETCH(int, contextRail);
        QFETCH(int, feedColumn);
        Shell run;
        run.resize(width);
        QCOMPARE(bool(run.shown("header-search")), search);
        QWidget* context = run.shown("desktop-feed-context");
        QCOMPARE(context ? context->width() : 0, contextRail);
        QCOMPARE(run.tabsBox().width(), feedColumn);
    }

    void otherTabsHaveTheirOwnWidths()
    {
        Shell run;
        run.resize(1600);
        HomeShell* shell = run.shell();
        const int beside = 1600 - 296;
        shell->select(4);
        QCOMPARE(run.tabsBox().width(), 896);
        shell->select(3);
        QCOMPARE(run.tabsBox().width(), 1100);
        QVERIFY(!run.shown("desktop-feed-context"));
        shell->openSalah();
        QCOMPARE(run.tabsBox().width(), beside);
    }

    void headerButtonsToggleTheirPanels()
    {
        Shell run;
        HomeShell* shell = run.shell();
        run.click("header-messages");
        QWidget* panel = run.shown("desktop-panel-Messages");
        QVERIFY(panel);
        QCOMPARE(panel->width(), 400);
        QCOMPARE(panel->geometry().right(), run.window.width() - 1);
        QVERIFY(run.shown<QToolButton>("header-messages")->isChecked());
        QVERIFY(run.shown("messages-page"));

        run.click("header-apps");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Messages"));
        QCOMPARE(run.shown("desktop-panel-Apps")->width(), 336);
        QCOMPARE(run.text("desktop-panel-title"), QStringLiteral("Apps"));

        run.click("header-apps");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Apps"));
        QCOMPARE(shell->openPanel(), std::nullopt);

        // A tab change closes the open panel.
        run.click("header-notifications");
        QVERIFY(run.shown("desktop-panel-Notifications"));
        shell->select(3);
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Notifications"));
    }

    // The Messages panel is one surface down to its bottom: what its list leaves free below the
    // last conversation takes the panel's colour, in the light palette and in the dark one.
    void theMessagesPanelIsOneShadeBelowItsList_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::newRow("green") << "green";
        QTest::newRow("dark") << "dark";
    }
    void theMessagesPanelIsOneShadeBelowItsList()
    {
        QFETCH(QString, palette);
        Shell run;
        run.fake.on("GET", "/api/v1/social/threads",
            FakeReply::json(200,
                Json::array({{{"id", "t1"}, {"other", {{"display_name", "Yusuf Ali"}}}},
                    {{"id", "t2"}, {"other", {{"display_name", "Maryam Noor"}}}}})));
        run.controller().choosePalette(palette);
        run.click("header-messages");
        QTRY_VERIFY(run.shown("conversation-t2"));
        QWidget* panel = run.shown("desktop-panel-Messages");
        QWidget* last = run.shown("conversation-t2");
        const int below = last->mapTo(panel, QPoint(0, last->height())).y() + 24;
        QVERIFY(below < panel->height() - 24);
        const auto shades = [panel, below] {
            const QImage shot = panel->grab().toImage();
            // The title row's ground, beside the title, is the panel's own.
            return std::make_pair(
                shot.pixelColor(panel->width() / 2, 2), shot.pixelColor(panel->width() / 2, below));
        };
        QTRY_VERIFY(shades().first == shades().second);
        QCOMPARE(shades().second, shades().first);
        QCOMPARE(shades().first, panel->palette().color(QPalette::Base));
    }

    void escapeClosesThePanelAndRefocusesItsButton()
    {
        Shell run;
        QApplication::setActiveWindow(&run.window);
        QVERIFY(QTest::qWaitForWindowActive(&run.window));
        run.click("header-messages");
        QWidget* panel = run.shown("desktop-panel-Messages");
        QVERIFY(panel);
        QTRY_VERIFY(panel->hasFocus());
        QTest::keyClick(panel, Qt::Key_Escape);
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Messages"));
        QCOMPARE(QApplication::focusWidget(), run.shown("header-messages"));
        // The close button does the same.
        run.click("header-notifications");
        run.click("desktop-panel-close");
        AppRun::turns();
        QVERIFY(!run.shown("desktop-panel-Notifications"));
        QCOMPARE(QApplication::focusWidget(), run.shown("header-notifications"));
    }

    void thePanelStandsAtTheLeftInArabic()
    {
        Shell run;
        run.controller().chooseLocale(QStringLiteral("ar"));
        AppRun::turns();
        run.click("header-account");
        QWidget* panel = run.shown("desktop-panel-Profile");
        QVERIFY(panel);
        QCOMPARE(panel->x(), 0);
        QCOMPARE(run.text("desktop-panel-title"), QStringLiteral("الحساب"));
        run.controller().chooseLocale(QStringLiteral("en"));
    }

    // A panel's title keeps its gap from the panel's start edge in Arabic, where that edge is the
    // right one, and its close button its gap from the end edge.
    void aPanelsTitleKeepsItsStartGapInArabic()
    {
        Shell run;
        const auto gaps = [&run]() -> std::pair<int, int> {
            run.click("header-apps");
            AppRun::turns();
            QWidget* panel = run.shown("desktop-panel-Apps");
            QWidget* title = run.shown("desktop-panel-title");
            QWidget* close = run.shown("desktop-panel-close");
            if (!panel || !title || !close)
                return {-1, -1};
            const QRect titleBox(title->mapTo(panel, QPoint(0, 0)), title->size());
            const QRect closeBox(close->mapTo(panel, QPoint(0, 0)), close->size());
            const bool rtl = panel->isRightToLeft();
            const std::pair<int, int> measured{
                rtl ? panel->width() - 1 - titleBox.right() : titleBox.left(),
                rtl ? closeBox.left() : panel->width() - 1 - closeBox.right()};
            run.click("header-apps");
            AppRun::turns();
            return measured;
        };
        const std::pair<int, int> english = gaps();
        QVERIFY(english.first > 0);
        run.controller().chooseLocale(QStringLiteral("ar"));
        AppRun::turns();
        const std::pair<int, int> arabic = gaps();
        run.controller().chooseLocale(QStringLiteral("en"));
        QCOMPARE(arabic, english);
    }

    void searchNeedsTwoCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("one emoji") << QString::fromUtf8(" \xF0\x9F\x98\x80 ") << "";
        QTest::newRow("one letter") << "a"
                                    << "";
        QTest::newRow("two letters, trimmed") << "  ab "
                                              << "ab";
        QTest::newRow("two emoji") << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80")
                                   << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    }
    void searchNeedsTwoCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        Shell run;
        auto* field = run.shown<QLineEdit>("header-search");
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        const QList<QWidget*> pages = run.navigator()->pages();
        if (query.isEmpty()) {
            QVERIFY(pages.isEmpty());
            return;
        }
        QCOMPARE(pages.size(), 1);
        auto* search = qobject_cast<NativeSearchPage*>(pages.front());
        QVERIFY(search);
        QCOMPARE(search->query(), query);
        // The field keeps its text.
        QCOMPARE(field->text(), typed);
    }

    void theRailRemembersItsForm()
    {
        Shell run;
        HomeShell* shell = run.shell();
        QCOMPARE(run.shown("desktop-app-rail")->width(), 296);
        run.click("header-rail-toggle");
        QVERIFY(shell->narrowRail());
        QCOMPARE(run.shown("desktop-app-rail")->width(), 80);
        QCOMPARE(run.preferences->boolean("tq.rail.mini"), std::optional<bool>(true));

        // A new shell restores it shortly after it starts...
        HomeShell restored(run.controller());
        QVERIFY(!restored.narrowRail());
        AppRun::turns();
        QVERIFY(restored.narrowRail());

        // ...unless the user toggled before the stored value arrived.
        HomeShell toggled(run.controller());
        toggled.toggleRail();
        toggled.toggleRail();
        AppRun::turns();
        QVERIFY(!toggled.narrowRail());
        QCOMPARE(run.preferences->boolean("tq.rail.mini"), std::optional<bool>(false));
    }

    // The narrow rail's labels break between words and stay inside their tiles at every text
    // size; a word only is cut, at its own end, and only when it is wider than the tile.
    void theNarrowRailKeepsItsLabelsInTheirTiles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const double scale : {1.0, 1.5, 2.0})
                QTest::addRow("%s, %.1f", language, scale)
                    << QString::fromLatin1(language) << scale;
        }
    }
    void theNarrowRailKeepsItsLabelsInTheirTiles()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const ScopedTextScale sized(scale);
        AppRun run(true, ApiOptions().deadline, {700, 720});
        run.preferences->setString("tq.locale", language.toStdString());
        QVERIFY(run.signIn());
        QTRY_VERIFY(run.shown("rail-item-/deen/calendar"));
        run.click("header-rail-toggle");
        QTRY_COMPARE(run.shown("desktop-app-rail")->width(), 80);
        AppRun::turns();
        int items = 0;
        int cut = 0;
        for (QWidget* item : run.window.findChildren<QWidget*>()) {
            if (!item->isVisible() || !item->objectName().startsWith(QStringLiteral("rail-item-")))
                continue;
            ++items;
            const QString label = item->accessibleName();
            const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QFontMetrics metrics(item->font());
            // Each line in reading order, without the marks that set its direction.
            QMap<int, QString> lines;
            QMap<int, bool> rightToLeft;
            const auto runs = paintedRuns(item);
            for (const auto& run : runs)
                rightToLeft[qRound(run.at.y())] = run.rightToLeft;
            for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
                if (rightToLeft.value(qRound(it->at.y())))
                    lines[qRound(it->at.y())] += it->text;
            }
            for (const auto& run : runs) {
                const QString where = QStringLiteral("%1 \"%2\" at %3 + %4 in %5 by %6")
                                          .arg(item->objectName(), run.text)
                                          .arg(run.at.x())
                                          .arg(run.width)
                                          .arg(item->width())
                                          .arg(item->height());
                QVERIFY2(
                    run.at.x() >= 0 && run.at.x() + run.width <= item->width(), qPrintable(where));
                QVERIFY2(run.at.y() > 0 && run.at.y() < item->height(), qPrintable(where));
                if (!rightToLeft.value(qRound(run.at.y())))
                    lines[qRound(run.at.y())] += run.text;
            }
            for (QString& line : lines) {
                line.removeIf([](QChar c) {
                    const char16_t code = c.unicode();
                    return (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F
                        || (code >= 0x202A && code <= 0x202E);
                });
            }
            QVERIFY2(!lines.isEmpty(), qPrintable(item->objectName()));
            // Whole words in their order, but for a word alone on its line cut at its end.
            QStringList shown;
            for (const QString& line : std::as_const(lines)) {
                // Three full stops in a face without the ellipsis.
                const int ellipsis = line.endsWith(QChar(0x2026)) ? 1
                    : line.endsWith(QStringLiteral("..."))        ? 3
                                                                  : 0;
                if (ellipsis == 0) {
                    shown += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    continue;
                }
                ++cut;
                const QString start = line.chopped(ellipsis);
                const QString word = words.value(int(shown.size()));
                QVERIFY2(
                    !start.isEmpty() && word.startsWith(start), qPrintable(label + " " + line));
                QVERIFY2(metrics.horizontalAdvance(word) > item->width() - 8,
                    qPrintable(word + " is cut, though it fits"));
                shown << word;
            }
            QCOMPARE(shown, words);
        }
        QCOMPARE(items, 13);
        // At normal size every label stands whole.
        if (scale == 1.0)
            QCOMPARE(cut, 0);
    }

    void theRailHighlightsTheActivePath()
    {
        Shell run;
        QTRY_VERIFY(run.shown("rail-item-/zezud"));
        QVERIFY(run.shown("rail-item-/zezud")->property("active").toBool());
        run.click("rail-item-/deen/salah");
        QVERIFY(run.shell()->salahShown());
        QVERIFY(run.shown("rail-item-/deen/salah")->property("active").toBool());
        QVERIFY(!run.shown("rail-item-/zezud")->property("active").toBool());
        run.shell()->select(0);
        for (QWidget* item : run.window.findChildren<QWidget*>()) {
            if (item->isVisible() && item->objectName().startsWith(QStringLiteral("rail-item-")))
                QVERIFY2(!item->property("active").toBool(), qPrintable(item->objectName()));
        }
    }

    // A rail item that opened a sheet is not highlighted once the sheet has closed, even when
    // the keyboard focus comes back to it: only the item of the page shown is, and an item
    // reached with the keyboard shows that it holds the focus.
    void onlyTheShownPageIsHighlightedAfterASheet_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("focus given back") << int(Qt::OtherFocusReason) << false;
        QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("reached with Tab") << int(Qt::TabFocusReason) << true;
    }
    void onlyTheShownPageIsHighlightedAfterASheet()
    {
        QFETCH(int, reason);
        QFETCH(bool, highlighted);
        Shell run;
        QTRY_VERIFY(run.shown("rail-item-/keep"));
        QWidget* keep = run.shown("rail-item-/keep");
        QTest::mouseMove(keep, keep->rect().center());
        QTest::mouseClick(keep, Qt::LeftButton, {}, keep->rect().center());
        QTRY_VERIFY(run.shown("native-unavailable"));
        QWidget* close = run.shown("native-unavailable-close");
        QTest::mouseMove(close, close->rect().center());
        QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        QTRY_VERIFY(!run.shown("native-unavailable"));
        AppRun::turns();
        keep = run.shown("rail-item-/keep");
        QVERIFY(keep && !keep->underMouse());
        keep->setFocus(Qt::FocusReason(reason));
        QTRY_VERIFY(keep->hasFocus());

        QVERIFY(run.shown("rail-item-/zezud")->property("active").toBool());
        QVERIFY(!keep->property("active").toBool());
        // Beside the item's glyph, inside its rounded highlight when it has one.
        auto* rail = run.shown("desktop-app-rail");
        const QColor surface = rail->grab().toImage().pixelColor(rail->width() / 2, 2);
        const QColor shown = keep->grab().toImage().pixelColor(6, keep->height() / 2);
        QCOMPARE(shown != surface, highlighted);
    }

    // What the first tab draws in its theme's colour takes the theme of the screen it opens in,
    // the phone theme's deeper green on a narrow window, from the first frame.
    void theFirstTabOpensInTheScreensTheme_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("phone");
        QTest::newRow("desktop") << 1280 << false;
        QTest::newRow("phone") << 600 << true;
    }
    void theFirstTabOpensInTheScreensTheme()
    {
        QFETCH(int, width);
        QFETCH(bool, phone);
        Shell run(QSize(width, 800));
        auto* add = run.shown<QAbstractButton>("story-add");
        QVERIFY(add);
        const AppRoot* root = AppRoot::of(add);
        QVERIFY(root);
        const QColor primary = root->screenTheme().scheme.primary;
        if (phone)
            QCOMPARE(primary, QColor(0x0B, 0x6C, 0x51));
        // Inside the round button, left of the plus sign.
        QCOMPARE(add->grab().toImage().pixelColor(10, add->height() / 2), primary);
    }

    void thePhoneBarHighlightsItsPlace()
    {
        Shell run(QSize(600, 800));
        HomeShell* shell = run.shell();
        QVERIFY(run.shown("phone-header"));
        QVERIFY(!run.shown("desktop-header"));
        QVERIFY(!run.shown("desktop-app-rail"));
        QVERIFY(run.shown<QToolButton>("phone-nav-2")->isChecked());

        // Messages, reached from the header, shows as Zezud in the bar.
        run.click("header-messages");
        QCOMPARE(shell->tab(), 3);
        QVERIFY(run.shown<QToolButton>("phone-nav-2")->isChecked());
        run.click("phone-nav-3");
        QVERIFY(shell->salahShown());
        QVERIFY(run.shown<QToolButton>("phone-nav-3")->isChecked());
        QVERIFY(!run.shown<QToolButton>("phone-nav-2")->isChecked());
        QVERIFY(run.shown("header-back"));
        run.click("phone-nav-0");
        QCOMPARE(shell->tab(), 0);
        QVERIFY(!shell->salahShown());
        QCOMPARE(run.shown("phone-navigation-bar")->height(), 56);
        // The content is centred, at most 1100 wide, whatever the tab.
        QCOMPARE(run.tabsBox().width(), 600);
    }

    void thePhoneBarGrowsWithTheText_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        QTest::newRow("normal") << 1.0 << 56;
        QTest::newRow("smaller counts as normal") << 0.8 << 56;
        QTest::newRow("one and a half") << 1.5 << 68;
        QTest::newRow("double") << 2.0 << 80;
        QTest::newRow("triple") << 3.0 << 104;
    }
    void thePhoneBarGrowsWithTheText()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        const ScopedTextScale text(scale);
        Shell run(QSize(600, 800));
        QCOMPARE(run.shown("phone-navigation-bar")->height(), height);
        // The wordmark needs 180 times the text scale of the header's free width: at normal size
        // a 600-wide header has room for it, at triple size not.
        auto* mark = run.shell()->findChild<QWidget*>(QStringLiteral("brand-wordmark"));
        const int room = mark->parentWidget()->parentWidget()->width();
        QCOMPARE(mark->isVisible(), room >= 180 * scale);
        if (scale == 1.0)
            QVERIFY(mark->isVisible());
        if (scale == 3.0)
            QVERIFY(!mark->isVisible());
    }

    void aTextSizeChangedWhileRunningReachesTheScreens()
    {
        Shell run(QSize(600, 800));
        QCOMPARE(run.shown("phone-navigation-bar")->height(), 56);
        {
            const ScopedTextScale text(2.0);
            QCOMPARE(run.shown("phone-navigation-bar")->height(), 80);
        }
        QCOMPARE(run.shown("phone-navigation-bar")->height(), 56);
    }

    // At a change of the text size the window lays its views out again; a view with a size of its
    // own has the new one by then.
    void aViewArrangesItselfByItsNewTextSize()
    {
        Shell run;
        auto* view = new ArrangedByItsText(run.shell());
        view->show();
        QCOMPARE(view->label->font().pixelSize(), 10);
        const ScopedTextScale text(2.0);
        QCOMPARE(view->label->font().pixelSize(), 20);
        QCOMPARE(view->arrangedAt, 20);
    }

    // The Salah dashboard's header puts its texts beside the guidance only while it is wide
    // enough, at every width, not only the first; the page's inset goes by the window's width.
    void theSalahHeaderFollowsTheWidth()
    {
        Shell run;
        SalahServiceDay service;
        service.serve(run.fake);
        run.controller().chooseLocale(QStringLiteral("bn"));
        const auto english
            = qScopeGuard([&run] { run.controller().chooseLocale(QStringLiteral("en")); });
        HomeShell* shell = run.shell();
        shell->openSalah(QDate(2026, 3, 14));
        QTRY_VERIFY(shell->salahPage() && !shell->salahPage()->loading());
        AppRun::turns();
        const QPointer<QWidget> page = shell->salahPage();
        const auto check = [&](int width, bool sideBySide, int inset) {
            run.resize(width);
            QCOMPARE(shell->salahPage(), page.data());
            QWidget* header = page->findChild<QWidget*>(QStringLiteral("salah-dashboard-header"));
            QWidget* guidance = header->findChild<QWidget*>(QStringLiteral("salah-guidance"));
            QVERIFY(guidance && guidance->isVisible());
            // Side by side, the guidance starts at the top of the header's content.
            const int top = guidance->mapTo(header, QPoint(0, 0)).y();
            QVERIFY2((top == 24) == sideBySide,
                qPrintable(QStringLiteral("%1 at %2 wide").arg(top).arg(header->width())));
            QCOMPARE(header->width() >= 560, sideBySide);
            QCOMPARE(header->x(), inset);
        };
        check(1280, true, 24);
        check(700, false, 24);
        check(1280, true, 24);
    }

    // At double text beside the open rail, the Salah page and everything on it stay inside the
    // window: what does not fit wraps, or is cut short with an ellipsis. In every language, and
    // whichever way the window came to that state.
    void theSalahPageStaysInsideANarrowWindowAtDoubleText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("path");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const char* path : {"opened", "narrowed", "rail reopened", "language switched"})
                QTest::addRow("%s, %s", language, path)
                    << QString::fromLatin1(language) << QString::fromLatin1(path);
        }
    }
    void theSalahPageStaysInsideANarrowWindowAtDoubleText()
    {
        QFETCH(QString, language);
        QFETCH(QString, path);
        const ScopedTextScale text(2.0);
        Shell run(QSize(path == u"narrowed" ? 1280 : 700, 800));
        SalahServiceDay service;
        service.serve(run.fake);
        run.controller().choosePalette(QStringLiteral("dark"));
        // The page is first drawn in another language when the path is a change of language.
        const QString first = path != u"language switched" ? language
            : language == u"en"                           ? QStringLiteral("bn")
                                                          : QStringLiteral("en");
        run.controller().chooseLocale(first);
        const auto english = qScopeGuard([&run] {
            run.controller().chooseLocale(QStringLiteral("en"));
            run.controller().choosePalette(QStringLiteral("green"));
        });
        HomeShell* shell = run.shell();
        QVERIFY(!shell->narrowRail());
        shell->openSalah(QDate(2026, 3, 14));
        QTRY_VERIFY(shell->salahPage() && !shell->salahPage()->loading());
        AppRun::turns();
        if (path == u"narrowed") {
            run.window.resize(700, 800);
            AppRun::turns();
        } else if (path == u"rail reopened") {
            run.click("header-rail-toggle");
            QTRY_VERIFY(shell->narrowRail());
            AppRun::turns();
            run.click("header-rail-toggle");
            QTRY_VERIFY(!shell->narrowRail());
        } else if (path == u"language switched") {
            run.controller().chooseLocale(language);
        }
        QTRY_VERIFY(shell->salahPage() && !shell->salahPage()->loading());
        AppRun::turns();
        QCOMPARE(run.window.width(), 700);
        QVERIFY(run.shown("desktop-app-rail"));
        QCOMPARE(run.shown("desktop-app-rail")->width(), 296);
        const QRect window = run.window.rect();
        QWidget* page = shell->salahPage();
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("salah-history"))->layoutDirection(),
            language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        const QRect pageBox(page->mapTo(&run.window, QPoint(0, 0)), page->size());
        QVERIFY2(window.contains(pageBox),
            qPrintable(QStringLiteral("%1 + %2 of %3")
                           .arg(pageBox.x())
                           .arg(pageBox.width())
                           .arg(window.width())));
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("salah-dashboard-scroll"));
        QVERIFY(scroll);
        QVERIFY2(scroll->widget()->width() <= scroll->viewport()->width(),
            qPrintable(QStringLiteral("%1 in %2")
                           .arg(scroll->widget()->width())
                           .arg(scroll->viewport()->width())));
        // Across: what lies further down is only scrolled to.
        for (const char* name : {"salah-history", "salah-dashboard-header", "salah-guidance",
                 "salah-day-date", "salah-reminders", "salah-share", "prayer-extras-add-plan"}) {
            QWidget* view = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(view && view->isVisible(), name);
            const QRect box(view->mapTo(scroll->viewport(), QPoint(0, 0)), view->size());
            QVERIFY2(box.left() >= 0 && box.right() < scroll->viewport()->width(),
                qPrintable(QStringLiteral("%1 at %2 + %3 in %4")
                               .arg(QString::fromLatin1(name))
                               .arg(box.left())
                               .arg(box.width())
                               .arg(scroll->viewport()->width())));
        }
    }

    // Whatever page is shown, in every language and at every text size, the window asks for less
    // than the phone line, so that it can be narrowed into the phone layout; there a change of the
    // text size leaves its width alone.
    void theWindowNarrowsIntoThePhoneLayout_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("page");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const double scale : {1.0, 1.5, 2.0}) {
                for (const char* page : {"salah", "protection"})
                    QTest::addRow("%s, %g, %s", language, scale, page)
                        << QString::fromLatin1(language) << scale << QString::fromLatin1(page);
            }
        }
    }
    void theWindowNarrowsIntoThePhoneLayout()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        QFETCH(QString, page);
        const ScopedTextScale text(scale);
        Shell run;
        SalahServiceDay service;
        service.serve(run.fake);
        run.controller().chooseLocale(language);
        const auto english
            = qScopeGuard([&run] { run.controller().chooseLocale(QStringLiteral("en")); });
        if (page == u"salah") {
            run.shell()->openSalah(QDate(2026, 3, 14));
            QTRY_VERIFY(run.shell()->salahPage() && !run.shell()->salahPage()->loading());
        } else {
            run.navigator()->push(new ProtectionPage(run.app->protection()));
        }
        AppRun::turns();
        QVERIFY(!run.root()->phoneThemed());
        const auto narrowEnough = [&run] {
            return run.window.minimumSizeHint().width() < 640 && run.window.minimumWidth() < 640;
        };
        QVERIFY2(narrowEnough(),
            qPrintable(QStringLiteral("asks for %1").arg(run.window.minimumWidth())));

        run.resize(600);
        QCOMPARE(run.window.width(), 600);
        QVERIFY(run.root()->phoneThemed());
        const ScopedTextScale other(scale == 2.0 ? 1.5 : 2.0);
        AppRun::turns();
        QCOMPARE(run.window.width(), 600);
        QVERIFY(run.root()->phoneThemed());
        QVERIFY(narrowEnough());
    }

    void thePhoneBellOpensNotificationsInASheet()
    {
        Shell run(QSize(600, 800));
        run.click("header-notifications");
        QVERIFY(run.shown("notifications-panel"));
        QCOMPARE(run.navigator()->overlays().size(), 1);
        QCOMPARE(
            run.navigator()->kindOf(run.navigator()->overlays().front()), Navigator::Kind::sheet);
    }

    void createSwitchesToZezudAndComposes()
    {
        Shell run(QSize(600, 800));
        HomeShell* shell = run.shell();
        shell->select(4);
        auto composing = shell->create();
        QCOMPARE(shell->tab(), 2);
        QTRY_VERIFY(run.shown("compose-form"));
    }

    void theNextPrayerChip_data()
    {
        QTest::addColumn<QString>("prayer");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("asr") << "asr" << "15:45" << 1280 << 1.0 << "Asr 3:45\u202FPM";
        QTest::newRow("text a little larger")
            << "asr" << "15:45" << 1280 << 1.49 << "Asr 3:45\u202FPM";
        QTest::newRow("text one and a half") << "asr" << "15:45" << 1280 << 1.5 << "";
        QTest::newRow("text double") << "asr" << "15:45" << 1920 << 2.0 << "";
        QTest::newRow("too narrow") << "asr" << "15:45" << 1279 << 1.0 << "";
        QTest::newRow("hour 24") << "isha" << "24:05" << 1280 << 1.0 << "";
        QTest::newRow("one-digit hour") << "fajr" << "5:05" << 1280 << 1.0 << "";
        QTest::newRow("not a prayer") << "sunrise" << "06:10" << 1280 << 1.0 << "";
    }
    void theNextPrayerChip()
    {
        QFETCH(QString, prayer);
        QFETCH(QString, time);
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(QString, shown);
        const ScopedTextScale text(scale);
        AppRun run(true, ApiOptions().deadline, QSize(width, 720));
        run.fake.on("GET", "/api/v1/worship/today",
            FakeReply::json(200,
                {{"date", "2026-12-14"}, {"recorded_today", Json::object()},
                    {"next_prayer", {{"prayer", prayer.toStdString()}, {"time", time.toStdString()}}}}));
        run.fake.on("GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        QVERIFY(run.signIn());
        AppRun::turns();
        auto* shell = run.shown<HomeShell>("home-shell");
        if (shown.isEmpty()) {
            AppRun::turns();
            QVERIFY(!run.shown("header-next-prayer"));
            // The summary is made only when there is room for its chip.
            QCOMPARE(bool(shell->salahContext()), width >= 1280 && scale < 1.5);
            return;
        }
        QTRY_VERIFY(run.shown("header-next-prayer"));
        QCOMPARE(run.shown<QAbstractButton>("header-next-prayer")->text(),
            shown.replace(QStringLiteral("\\u202F"), QString(QChar(0x202F))));
        run.click("header-next-prayer");
        QVERIFY(shell->salahShown());
        QCOMPARE(shell->salahPage()->day(), std::optional<QDate>(QDate(2026, 12, 14)));
        QCOMPARE(shell->salahPage()->prayer(), std::optional<QString>(prayer));
    }

    // The profile page takes the layout of the window's width whenever it shows, also when an
    // edit made while another tab was shown rebuilt it at another width and the window came back
    // to the width the page was last laid out at.
    void theProfilePageFollowsTheWidthAfterAnEdit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("editedAt");
        QTest::newRow("narrowed after an edit") << 600 << 1280;
        QTest::newRow("widened after an edit") << 1280 << 600;
    }
    void theProfilePageFollowsTheWidthAfterAnEdit()
    {
        QFETCH(int, width);
        QFETCH(int, editedAt);
        const bool wide = width >= 640;
        Shell run(QSize(width, 720));
        Json account = {{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}};
        AccountService service(run.fake, [&account]() -> Json& { return account; });
        HomeShell* shell = run.shell();
        shell->select(HomeShell::profileTab);
        QTRY_VERIFY(run.shown(wide ? "profile-wide" : "profile-narrow"));
        shell->select(HomeShell::zezudTab);
        run.resize(editedAt);
        QVERIFY(settle(run.controller().updateProfile({{"occupation", "Imam"}})).ok());
        AppRun::turns();
        run.resize(width);
        shell->select(HomeShell::profileTab);
        QTRY_VERIFY(run.shown(wide ? "profile-wide" : "profile-narrow"));
        QVERIFY(!run.shown(wide ? "profile-narrow" : "profile-wide"));
        // What a phone user needs the page for, or the desktop's inline editor.
        QCOMPARE(bool(run.shown("profile-sign-out")), !wide);
        QCOMPARE(bool(run.shown("profile-language")), !wide);
        QCOMPARE(bool(run.shown("profile-form")), wide);

        // And back across the line with the page shown.
        run.resize(editedAt);
        QTRY_VERIFY(run.shown(wide ? "profile-narrow" : "profile-wide"));
        QVERIFY(!run.shown(wide ? "profile-wide" : "profile-narrow"));
    }

    void chevronsAreDrawnTheWayOfReading_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("opened in Arabic, then English") << QStringList{"ar", "en"};
        QTest::newRow("English, Arabic and English again") << QStringList{"en", "ar", "en"};
    }
    // On the phone Salah page, in the window's own sheet and faces, the closed sections'
    // chevrons and the progress strip's arrows are drawn pointing the way the page reads: what
    // the window shows is read, not only the glyph each view chose.
    void chevronsAreDrawnTheWayOfReading()
    {
        QFETCH(QStringList, languages);
        AppRun run(true, ApiOptions().deadline, QSize(600, 900));
        SalahServiceDay service;
        service.serve(run.fake);
        QVERIFY(run.signIn());
        AppRun::turns();
        auto* shell = run.shown<HomeShell>(QStringLiteral("home-shell"));
        QVERIFY(shell);
        const auto english = qScopeGuard([&run] {
            run.app->controller().chooseLocale(QStringLiteral("en"));
            AppRun::turns();
        });
        run.app->controller().chooseLocale(languages.constFirst());
        AppRun::turns();
        shell->openSalah(QDate(2026, 3, 14));
        QTRY_VERIFY(shell->salahPage() && !shell->salahPage()->loading());
        AppRun::turns();

        // A section's chevron is the grey glyph beside its coloured title; an arrow's button
        // holds nothing but its glyph.
        const QStringList sections{QStringLiteral("mobile-other-salah-section-toggle"),
            QStringLiteral("mobile-salah-plans-section-toggle"),
            QStringLiteral("mobile-salah-guidance-toggle")};
        const auto drawn = [&run](const QString& name, bool greyOnly) {
            QWidget* view = run.shown(name);
            if (!view)
                return QStringLiteral("not shown");
            if (auto* area = run.shown<QScrollArea>(QStringLiteral("salah-mobile-scroll")))
                area->ensureWidgetVisible(view, 0, 0);
            AppRun::turns(2);
            const QImage image = run.window.grab().toImage();
            const QRect box(view->mapTo(&run.window, QPoint(0, 0)), view->size());
            return chevronPointing(image, box, greyOnly);
        };
        for (qsizetype step = 0; step < languages.size(); ++step) {
            const QString& language = languages.at(step);
            if (step > 0) {
                run.app->controller().chooseLocale(language);
                AppRun::turns();
            }
            const bool arabic = language == u"ar";
            QTRY_VERIFY2(shell->salahPage() && shell->salahPage()->isRightToLeft() == arabic,
                qPrintable(language));
            const QString ahead = arabic ? QStringLiteral("left") : QStringLiteral("right");
            const QString back = arabic ? QStringLiteral("right") : QStringLiteral("left");
            for (const QString& name : sections)
                QCOMPARE(language + u' ' + name + u' ' + drawn(name, true),
                    language + u' ' + name + u' ' + ahead);
            const QString next = QStringLiteral("salah-progress-next");
            const QString previous = QStringLiteral("salah-progress-previous");
            QCOMPARE(language + u' ' + next + u' ' + drawn(next, false),
                language + u' ' + next + u' ' + ahead);
            QCOMPARE(language + u' ' + previous + u' ' + drawn(previous, false),
                language + u' ' + previous + u' ' + back);
        }
    }

    void aLanguageRoundTripLeavesTheEnglishFaces_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("salah");
        QTest::newRow("ar, Salah") << "ar" << true;
        QTest::newRow("bn, Salah") << "bn" << true;
        QTest::newRow("ar, feed") << "ar" << false;
        QTest::newRow("bn, feed") << "bn" << false;
    }
    // Back in English after another language, the open Salah page or feed stands as it did in
    // English before: no view keeps the other language's faces, whose lines stand further apart.
    void aLanguageRoundTripLeavesTheEnglishFaces()
    {
        QFETCH(QString, language);
        QFETCH(bool, salah);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("OpenType support missing")));
        AppRun run;
        run.fake.on("GET", "/api/v1/policy/bootstrap",
            FakeReply::json(
                200, {{"capabilities", {{"social.global_feed", {{"enabled", true}}}}}}));
        Json posts = Json::array();
        for (int i = 0; i < 3; ++i)
            posts.push_back({{"id", "p" + std::to_string(i)},
                {"body", "A line of the post " + std::to_string(i)}});
        run.fake.on("GET", "/api/v1/social/feed", FakeReply::json(200, posts));
        SalahServiceDay service;
        service.serve(run.fake);
        QVERIFY(run.signIn());
        AppRun::turns();
        auto* shell = run.shown<HomeShell>(QStringLiteral("home-shell"));
        QVERIFY(shell);
        QPointer<QWidget> shown = shell->tabView(2);
        QTRY_VERIFY(shown && shown->findChild<QLabel*>(QStringLiteral("post-body")));
        if (salah) {
            shell->openSalah(QDate(2026, 3, 14));
            shown = shell->salahPage();
            QTRY_VERIFY(shown && !shell->salahPage()->loading());
        }
        AppRun::turns();

        // Each shown text with its first face, the distance between its lines and its height,
        // and the Salah page's top card.
        const auto measure = [&] {
            QMap<QString, QString> measured;
            if (!shown)
                return measured;
            for (const QLabel* label : shown->findChildren<QLabel*>()) {
                if (label->isVisible())
                    measured[label->objectName() + u'|' + label->text()]
                        = QStringLiteral("%1, %2 apart, %3 high, aligned %4")
                              .arg(label->font().families().value(0))
                              .arg(label->fontMetrics().lineSpacing())
                              .arg(label->height())
                              .arg(int(label->alignment()), 0, 16);
            }
            if (const auto* card = shown->findChild<QWidget*>(QStringLiteral("salah-day-card")))
                measured[QStringLiteral("salah-day-card")]
                    = QStringLiteral("%1 high").arg(card->height());
            return measured;
        };
        const QMap<QString, QString> english = measure();
        QVERIFY(english.size() > 10);
        QCOMPARE(english.contains(QStringLiteral("salah-day-card")), salah);

        run.app->controller().chooseLocale(language);
        AppRun::turns();
        run.app->controller().chooseLocale(QStringLiteral("en"));
        AppRun::turns();
        const auto changed = [&] {
            QStringList found;
            const QMap<QString, QString> now = measure();
            for (auto it = now.begin(); it != now.end(); ++it) {
                if (english.value(it.key()) != it.value())
                    found << it.key() + QStringLiteral(": ") + english.value(it.key())
                            + QStringLiteral(" -> ") + it.value();
            }
            if (now.size() != english.size())
                found << QStringLiteral("%1 texts, %2 before").arg(now.size()).arg(english.size());
            return found;
        };
        QTRY_VERIFY2(changed().isEmpty(), qPrintable(changed().join(u'\n')));
    }

    void aLanguageSwitchGivesEveryViewTheNewFaces_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("en to bn") << "en"
                                  << "bn";
        QTest::newRow("en to ar") << "en"
                                  << "ar";
        QTest::newRow("bn to en") << "bn"
                                  << "en";
        QTest::newRow("bn to ar") << "bn"
                                  << "ar";
        QTest::newRow("ar to en") << "ar"
                                  << "en";
        QTest::newRow("ar to bn") << "ar"
                                  << "bn";
    }
    // After a change of language the shown views that were not built anew (the header with its
    // search field, the feed) draw in the new language's faces, as at a start in that language,
    // and nothing is shaped in faces that cannot shape it on the way.
    void aLanguageSwitchGivesEveryViewTheNewFaces()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("OpenType support missing")));
        // Each shown view by the names of its holders, with the face it draws in first.
        const auto faces = [](const QWidget& window) {
            QMap<QString, QString> found;
            for (const QWidget* view : window.findChildren<QWidget*>()) {
                if (!view->isVisible())
                    continue;
                QStringList path;
                for (const QWidget* at = view; at && at != &window; at = at->parentWidget())
                    path.prepend(at->objectName());
                found.insert(path.join(u'/') + u'|' + view->metaObject()->className(),
                    view->font().families().value(0));
            }
            return found;
        };
        // Started in `from` and switched to `to`, or started in `to`.
        const auto shownIn = [&](bool switched) {
            AppRun run;
            run.preferences->setString("tq.locale", (switched ? from : to).toStdString());
            if (!run.signIn())
                return QMap<QString, QString>();
            AppRun::turns();
            if (switched) {
                run.app->controller().chooseLocale(to);
                AppRun::turns();
            }
            QLineEdit* search = run.shown<QLineEdit>(QStringLiteral("header-search"));
            if (!search)
                return QMap<QString, QString>();
            // The placeholder is drawn, laid out in the field's font.
            search->grab();
            return faces(run.window);
        };
        const QMap<QString, QString> fresh = shownIn(false);
        QVERIFY(fresh.size() > 20);
        const QString lead = familiesForLanguage(to, QStringLiteral("Noto Sans")).constFirst();
        QCOMPARE(fresh.value(QStringLiteral("tavrin-app/app-route-scope/prayer-lock-host/"
                                            "screen-frame/navigator/home-shell//desktop-header//"
                                            "header-search|QLineEdit")),
            lead);
        const QMap<QString, QString> switched = shownIn(true);
        QStringList differing;
        for (auto it = fresh.begin(); it != fresh.end(); ++it) {
            if (switched.contains(it.key()) && switched.value(it.key()) != it.value())
                differing << it.key() + QStringLiteral(": ") + switched.value(it.key())
                        + QStringLiteral(", fresh ") + it.value();
        }
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(u'\n')));
        QVERIFY(switched.size() > 20);
    }

    void switchingLayoutsKeepsTheTabsAndTheSearchText()
    {
        Shell run;
        HomeShell* shell = run.shell();
        QPointer<QWidget> feed = shell->tabView(2);
        run.shown<QLineEdit>("header-search")->setText(QStringLiteral("masjid"));
        run.resize(600);
        QVERIFY(run.shown("phone-header"));
        QCOMPARE(shell->tabView(2), feed.data());
        run.resize(1280);
        QCOMPARE(run.shown<QLineEdit>("header-search")->text(), QStringLiteral("masjid"));
    }
};

QTEST_MAIN(HomeShellTest)
#include "home_shell_test.moc"
