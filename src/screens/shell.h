#pragma once
// The signed-in home screen: five tabs (Apps, Reels, Zezud, Messages, Profile) and, above them,
// the Salah view. On a phone-sized window it draws a compact header and a bottom navigation bar;
// on the desktop the header, the app rail, the feed workspace and one side panel at a time. It
// serves the account controller's navigation requests and, while a start-up failure is held,
// carries the offline banner with a retry.

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/controller.h"
#include "screens/feed.h"
#include "screens/salah.h"
#include "widgets/navigator.h"

#include <QCoroTask>

#include <array>
#include <optional>
#include <set>

class ContentFrame;
class FeedSalahContext;
class DesktopAppRail;
class DesktopHeader;
class DesktopSidePanel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

class HomeShell : public QWidget, public RootBackHandler
{
    Q_OBJECT

public:
    enum Tab { appsTab = 0, reelsTab = 1, zezudTab = 2, messagesTab = 3, profileTab = 4 };

    explicit HomeShell(AppController& controller, QWidget* parent = nullptr);
    ~HomeShell() override;

    // Brings every view in line with the state and the window's width.
    void render();

    // Closes the open panel and shows the tab, building it the first time.
    void select(int tab);
    // Shows a fresh Salah page over the tabs (the Apps tab beneath it).
    void openSalah(
        std::optional<QDate> day = std::nullopt, std::optional<QString> prayer = std::nullopt);
    // A tab or the Salah view for the paths the shell knows; the route handler for the rest.
    void openApp(const QString& path);
    // The composer of a new post, on the Zezud tab.
    QCoro::Task<void> create();
    // Serves the controller's pending destination, once, after the current frame.
    void navigateRequest();
    // Serves one destination now: closes everything above the shell, then opens the Salah view
    // (0, on the reminder's day and prayer when one came) or selects the tab; 2 also refreshes the
    // feed after a frame. A reminder of another account or an older session changes nothing.
    QCoro::Task<void> serve(int destination, std::optional<AppController::PendingAlarmRoute> route);

    // The desktop's side panels: "Apps", "Messages", "Notifications" or "Profile".
    void togglePanel(const QString& name);
    // Closes the open panel and gives the keyboard focus back to its header button.
    void closePanel();
    // Where the account panel's links lead.
    void accountOpen(const QString& path);
    void toggleRail();
    // Takes the rail's form from the preferences, unless the user toggled it first.
    void restoreRail();
    void submitSearch(const QString& text);

    bool handleBack() override;

    int tab() const { return m_tab; }
    bool salahShown() const { return m_salahShown; }
    int salahOpenings() const { return m_salahOpenings; }
    const std::optional<QString>& openPanel() const { return m_openPanel; }
    bool narrowRail() const { return m_narrowRail; }
    const std::set<int>& visitedTabs() const { return m_visited; }
    // The view of a tab; none until the tab has been visited.
    QWidget* tabView(int tab) const;
    SalahPage* salahPage() const { return m_salahPage; }
    FeedPageState* feed() const { return m_feed; }
    // The day's worship summary that the header's next-prayer chip reads; none until the chip is
    // first built.
    FeedSalahContext* salahContext() const { return m_salahContext; }
    // The path of what is shown, as the rail highlights it; none on the Apps tab.
    std::optional<QString> activePath() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTab(int tab);
    void buildChrome(bool phone);
    void renderPhoneChrome();
    void renderSidePanel(bool languageChanged);
    void placeSidePanel();
    QWidget* makePanelContent(const QString& name);
    void openNotificationsSheet();
    void fitPhoneBrand();

    AppController& m_controller;

    int m_tab = zezudTab;
    std::set<int> m_visited{zezudTab};
    bool m_salahShown = false;
    int m_salahOpenings = 0;
    std::optional<QDate> m_salahDay;
    std::optional<QString> m_salahPrayer;
    std::optional<QString> m_openPanel;
    bool m_narrowRail = false;
    bool m_railTouched = false;
    QString m_searchText;
    QPointer<FeedPageState> m_feed;
    FeedSalahContext* m_salahContext = nullptr;

    std::optional<bool> m_phone;
    QString m_language;
    QWidget* m_headerSlot;
    DesktopHeader* m_desktopHeader = nullptr;
    QWidget* m_phoneHeader = nullptr;
    QToolButton* m_phoneBack = nullptr;
    QWidget* m_phoneWordmark = nullptr;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_retry;
    QWidget* m_middle;
    DesktopAppRail* m_rail = nullptr;
    ContentFrame* m_frame;
    QStackedWidget* m_stack;
    std::array<QWidget*, 5> m_tabs{};
    QPointer<SalahPage> m_salahPage;
    QWidget* m_navigationBar = nullptr;
    std::array<QToolButton*, 5> m_places{};
    QPointer<DesktopSidePanel> m_sidePanel;
    QString m_sidePanelName;
};
