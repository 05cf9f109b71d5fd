#include "support/page_walk.h"

#include "core/clock.h"
#include "core/controller.h"
#include "core/json.h"
#include "core/prayer_timing.h"

#include "support/app_run.h"
#include "support/settle.h"
#include "support/shown.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <chrono>

void walkEveryPage(AppRun& run, const PageWalk& walk)
{
    const auto& look = walk.look;
    const bool turning = bool(walk.choosePalette);
    // Whether the next stage of the walk is this part's.
    int stage = 0;
    const auto ours = [&] { return stage++ % std::max(1, walk.parts) == walk.part; };
    const bool first = ours();
    // The palette last chosen, for turning to the other one.
    QString shown;
    const auto choosePalette = [&](const QString& key) {
        walk.choosePalette(key);
        shown = key;
    };

    if (first)
        look(QStringLiteral("sign-in"));
    QVERIFY(settle(run.app->controller().login(
                       QStringLiteral("amina@example.org"), QStringLiteral("pw"), QString()))
                .ok());
    // Beside the demo's ended not-required period, an ongoing one with a reason sealed on another
    // device: the history then offers all three of a period's actions. It covers fasting only,
    // so that the Salah page shows its day as the demo has it. It began two days before the
    // application's today, in any zone: the pictures' fixed moment dates it the same each run.
    const std::chrono::year_month_day begun(
        std::chrono::floor<std::chrono::days>(systemClock().now()) - std::chrono::days(2));
    QVERIFY(settle(run.app->controller().write("POST", "/worship/exemptions",
                       Json{{"start_date", prayerDate(begun)},
                           {"end_date", nullptr}, {"covers_salah", false},
                           {"covers_fasting", true}, {"kind", "unspecified"},
                           {"reason_ciphertext", "c2VhbGVk"}, {"vault_envelope", "{}"}}))
                .ok());

    // The feed with its cards, then what a post opens.
    QTRY_VERIFY(!visibleNames(run.window, QStringLiteral("post-card-")).isEmpty());
    if (first)
        look(QStringLiteral("feed"));
    if (turning) {
        choosePalette(walk.palette);
        if (first)
            look(QStringLiteral("feed"));
    }
    // Every post, not only those of the first screen: the feed scrolled half a screen at a
    // time to its end, in each palette the walk turns to.
    const auto scrollThrough = [&](const QString& where) {
        auto* area = run.shown<QScrollArea>(QStringLiteral("feed-scroll"));
        QVERIFY(area);
        QScrollBar* bar = area->verticalScrollBar();
        for (int step = 0; step < 80 && bar->value() < bar->maximum(); ++step) {
            bar->setValue(bar->value() + area->viewport()->height() / 2);
            AppRun::turns();
            look(where);
        }
        bar->setValue(0);
        AppRun::turns();
    };
    if (first) {
        scrollThrough(QStringLiteral("feed, scrolled"));
        if (turning) {
            choosePalette(walk.other);
            scrollThrough(QStringLiteral("feed, scrolled"));
            choosePalette(walk.palette);
        }
        for (const QString& opener :
            {QStringLiteral("post-replies"), QStringLiteral("post-reaction-label"),
                QStringLiteral("post-share"), QStringLiteral("post-menu"),
                QStringLiteral("post-name"), QStringLiteral("hijri-row"),
                QStringLiteral("feed-salah-today-jumuah")}) {
            if (run.clickFirst(opener)) {
                look(opener);
                run.closeOverlays();
            }
        }
    }

    // Every panel of the header and destination of the rail, and what each of their buttons
    // opens: forms, sheets, panels, dialogs. Buttons that sign out, delete, send or switch
    // something on or off are left alone.
    static const QRegularExpression leftAlone(QStringLiteral(
        "^(rail-item-|phone-nav-|header-|desktop-panel-|palette-chip|auth-)|sign-?out|delete|remove"
        "|language|send|submit|publish|save|report|block|follow|start|stop|lock|pause|resume"
        "|filter|extend|turn-off|logout|leave|discard|cancel|close|back|play|react"
        // A trial of the prayer lock covers the window and plays the adhan through the host.
        "|rehearse"
        // Pickers of files from the device: a file dialog is no page of ours.
        "|choose-(photo|video|file|audio)|pick|upload|attach"));
    const auto buttonsShown = [&] {
        QStringList buttons;
        for (const QAbstractButton* button : run.window.findChildren<QAbstractButton*>()) {
            const QString name = button->objectName();
            if (button->isVisible() && button->isEnabled() && !name.isEmpty()
                && !leftAlone.match(name).hasMatch() && !buttons.contains(name))
                buttons << name;
        }
        return buttons;
    };
    // Clicks the shown button `name`, and waits for what it brings to load.
    const auto press = [&](const QString& name) {
        auto* button = run.shown<QAbstractButton>(name);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        AppRun::turns();
        if (!QTest::qWaitFor([&] { return nothingLoading(run.window); }, 2000))
            qWarning("a view is still loading");
        if (walk.settle)
            walk.settle();
        return true;
    };
    // Opens a view by clicking `path` in turn, then opens what each of its buttons opens, coming
    // back to the view by the same path after each.
    const auto open = [&](const QStringList& path) {
        run.closeOverlays();
        return std::all_of(path.cbegin(), path.cend(), press);
    };
    const auto explore = [&](const QStringList& path) {
        // Only the buttons that the view's last step brought: what stood there before has its
        // own walk.
        if (!open(path.mid(0, path.size() - 1)))
            return;
        const QStringList before = buttonsShown();
        if (!open(path))
            return;
        const QString where = path.join(QStringLiteral(" > "));
        if (ours())
            look(where);
        QStringList brought = walk.buttons ? buttonsShown() : QStringList();
        brought.removeIf([&](const QString& name) { return before.contains(name); });
        for (const QString& name : brought) {
            // Each button is a stage of its own: some views bring many.
            if (!ours())
                continue;
            run.closeOverlays();
            if (walk.settle)
                walk.settle();
            if (!run.shown(name) && !open(path))
                break;
            auto* button = run.shown<QAbstractButton>(name);
            // A button with a drop-down menu runs the menu's own loop until it is answered.
            const auto* push = qobject_cast<QPushButton*>(button);
            const auto* tool = qobject_cast<QToolButton*>(button);
            if (!button || !button->isEnabled() || (push && push->menu()) || (tool && tool->menu()))
                continue;
            button->click();
            AppRun::turns();
            look(where + QStringLiteral(" > ") + name);
        }
        run.closeEverything();
    };
    // The focus page's start dialog and its running timer, which the clicks above leave alone
    // as they start and stop: a duration chosen for Fajr, its timer asked for and started, then
    // stopped.
    const auto focus = [&](const QString& destination) {
        const QStringList path = {destination, QStringLiteral("salah-settings"),
            QStringLiteral("prayer-focus-settings")};
        QVERIFY(open(path));
        auto* duration = run.shown<QComboBox>(QStringLiteral("duration-fajr"));
        QVERIFY(duration);
        const int index = duration->findData(5);
        duration->setCurrentIndex(index);
        Q_EMIT duration->activated(index);
        AppRun::turns();
        const QString where = path.join(QStringLiteral(" > "));
        QVERIFY(press(QStringLiteral("try-fajr")));
        look(where + QStringLiteral(" > try-fajr"));
        QVERIFY(press(QStringLiteral("consent-start")));
        look(where + QStringLiteral(" > consent-start"));
        QVERIFY(press(QStringLiteral("stop")));
        run.closeEverything();
    };
    const QStringList railItems = destinations(run.window);
    // Forms, sheets and panels one step further in, where a page has them: what their own
    // buttons open (the time picker of the record form, the composer's parts, …).
    const QStringList deeper = {QStringLiteral("prayer-status-fajr"),
        QStringLiteral("salah-settings"), QStringLiteral("salah-reminders"),
        QStringLiteral("salah-history"), QStringLiteral("salah-share"),
        QStringLiteral("prayer-extras-add"), QStringLiteral("prayer-extras-add-plan"),
        QStringLiteral("post-composer"), QStringLiteral("post-reply"), QStringLiteral("story-add"),
        QStringLiteral("profile-photo-avatar")};
    for (const QString& destination : railItems) {
        explore({destination});
        // The destination again, once the palette has changed under it. The walk goes on in that
        // palette, and the next destination turns it back, so each change is seen in place.
        // Every part turns it where the whole walk does, so that each view a part looks at is
        // in the palette the whole walk shows it in.
        if (turning) {
            const bool mine = ours();
            if (open({destination})) {
                choosePalette(shown == walk.palette ? walk.other : walk.palette);
                if (mine)
                    look(destination);
            }
        }
        for (const QString& step : deeper) {
            if (open({destination}) && run.shown(step))
                explore({destination, step});
        }
        if (open({destination}) && run.shown(QStringLiteral("salah-settings")) && ours())
            focus(destination);
    }
    // The header's panels over the feed, and the pages the account panel leads to.
    const QString feed = railItems.isEmpty() ? QString() : railItems.front();
    for (const QString& header :
        {QStringLiteral("header-notifications"), QStringLiteral("header-messages"),
            QStringLiteral("header-account"), QStringLiteral("header-apps")})
        explore({feed, header});
    const QStringList settings
        = {feed, QStringLiteral("header-account"), QStringLiteral("account-link-/more/settings")};
    explore(settings);
    for (const QString& row :
        {QStringLiteral("settings-protection"), QStringLiteral("settings-edit-profile"),
            QStringLiteral("settings-password"), QStringLiteral("settings-sessions")})
        explore(settings + QStringList{row});
    if (auto* search = ours() ? run.shown<QLineEdit>(QStringLiteral("header-search")) : nullptr) {
        search->setText(QStringLiteral("a"));
        QTest::keyClick(search, Qt::Key_Return);
        AppRun::turns();
        look(QStringLiteral("search"));
        run.closeOverlays();
    }
}
