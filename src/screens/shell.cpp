/*
 * Runs the signed-in home window: which tab or Salah page is shown, which chrome surrounds it and
 * which desktop side panel is open. Operations such as select, openSalah and togglePanel change
 * the state fields and then call render, which brings the widgets in line with them, so new state
 * belongs in a field that render reads. Render picks phone or desktop chrome first, then builds
 * visited tabs, sets the content shape and updates the chrome and side panel. Controller changes
 * and resizes end in render too. Work that must follow a drawn frame waits a turn of the event
 * loop and checks through QPointer that the shell still exists.
 */
#include "screens/shell.h"

#include "core/controller.h"
#include "core/feed_salah_context.h"
#include "core/layout.h"
#include "core/preferences.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/account_settings.h"
#include "screens/apps.h"
#include "screens/feed.h"
#include "screens/inbox.h"
#include "screens/profile.h"
#include "screens/salah.h"
#include "screens/search.h"
#include "widgets/common.h"
#include "widgets/desktop_workspace.h"
#include "widgets/feed_context_cards.h"
#include "widgets/theme_follow.h"
#include "widgets/start_margins.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <climits>
#include <utility>

namespace {

const QColor brandGreen(0x07, 0x2E, 0x27);
// Written by toggleRail and read by restoreRail; under another key a stored choice would no longer
// be found and the rail would start wide.
const std::string railPreference = "tq.rail.mini";

// The next turn of the event loop, by which the frame under way has been drawn.
QCoro::Task<void> nextFrame()
{
    // Even a zero wait suspends the coroutine until the event loop fires its timer, so the caller
    // may resume after widgets, or the shell itself, have been deleted.
    const std::chrono::milliseconds none(0);
    QCoro::Task<> turn = QCoro::sleepFor(none);
    co_await std::move(turn);
}

// Counts a surrogate pair as one character: "a" followed by one emoji has size 3 but gives 2. An
// unpaired surrogate counts as one, and empty text gives 0.
int codePoints(const QString& text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips a low surrogate only when a high one stands directly before it; the pair was
        // already counted at its first half.
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    return count;
}

} // namespace

// Places the content area and, on the Zezud tab of a wide window, the feed workspace's context
// rail beside it: centred, at most as wide as the shown destination wants.
class ContentFrame : public QWidget
{
public:
    struct Shape
    {
        // INT_MAX means no limit: the content then takes the full width of the frame.
        int maxWidth = INT_MAX;
        // The feed workspace's context rail; 0 without one.
        int contextRail = 0;
    };

    ContentFrame(QWidget* content, QWidget* parent)
        : QWidget(parent)
        , m_content(content)
    {
        setObjectName(QStringLiteral("home-content"));
        content->setParent(this);
    }

    // Adopts the rail without placing it, so a setShape call must follow; that call decides
    // whether the rail is visible and where it goes.
    void setContextRail(QWidget* rail)
    {
        m_contextRail = rail;
        rail->setParent(this);
    }

    void setShape(Shape shape)
    {
        m_shape = shape;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Both children are positioned by hand here, as the frame has no layout of its own. It must
    // therefore run after a change of shape as well as after a resize.
    void place()
    {
        const int available = width();
        // A destination without a context rail hides it rather than deleting it, so its contents
        // survive until the Zezud tab is wide enough again.
        if (m_contextRail)
            m_contextRail->setVisible(m_shape.contextRail > 0);
        if (m_shape.contextRail > 0 && m_contextRail) {
            // 628 is a 608 pixel feed column plus the 20 pixel gap, and the 40 keeps 20 pixels
            // free on each side. With 1100 available and a 368 rail, the workspace is 996, left is
            // 52 and the column 608. With 800 and a 272 rail they are 760, 20 and 468. The lower
            // bound of 0 keeps a very narrow frame from yielding a negative width.
            const int workspace = std::max(0, std::min(628 + m_shape.contextRail, available - 40));
            const int left = (available - workspace) / 2;
            const int column = std::max(0, workspace - 20 - m_shape.contextRail);
            // Positions are worked out for left to right and mirrored by visualRect. In the 1100
            // pixel example the column starts at 52 and the rail at 680; right to left puts the
            // column at 440 and the rail at 52.
            m_content->setGeometry(
                QStyle::visualRect(layoutDirection(), rect(), QRect(left, 0, column, height())));
            m_contextRail->setGeometry(QStyle::visualRect(layoutDirection(), rect(),
                QRect(left + column + 20, 0, m_shape.contextRail, height())));
            return;
        }
        // Without a rail the content is centred: 1500 available and a limit of 1100 leave 200 on
        // each side. A frame narrower than the limit is filled completely.
        const int shown = std::min(m_shape.maxWidth, available);
        m_content->setGeometry((available - shown) / 2, 0, shown, height());
    }

    QWidget* m_content;
    QPointer<QWidget> m_contextRail;
    Shape m_shape;
};

// Builds the parts both layouts share; the header slot and middle row are filled by buildChrome.
// The stack and frame must exist before the first buildTab and render, since both use them without
// a check.
HomeShell::HomeShell(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("home-shell"));
    // Until its holder's layout places it, the shell takes its window's size: the chrome it
    // starts with (phone or desktop) is then the one it is shown with.
    if (parent)
        resize(window()->size());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // An empty holder that stays at the top of the column, so either header can be swapped in
    // without disturbing the order of the rows.
    m_headerSlot = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(m_headerSlot);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    column->addWidget(m_headerSlot);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("home-offline-banner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    // The colours are computed in a callback from the theme it is given, so the same rule can
    // serve a different theme.
    themedStyleSheet(m_banner, [](const AppTheme& theme) {
        QColor fill = cautionColour(theme);
        fill.setAlphaF(0.16f);
        return QStringLiteral("#home-offline-banner { background: %1; } "
                              "#home-offline-banner QLabel { color: %2; }")
            .arg(cssColour(fill), cssColour(theme.ink));
    });
    auto* bannerRow = new QHBoxLayout(m_banner);
    setStartEndMargins(bannerRow, m_banner, 20, 6, 12, 6);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("home-offline-text"));
    m_bannerText->setWordWrap(true);
    bannerRow->addWidget(m_bannerText, 1);
    m_retry = new QPushButton(m_banner);
    m_retry->setObjectName(QStringLiteral("home-offline-retry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller.retryStartup(); });
    bannerRow->addWidget(m_retry);
    column->addWidget(m_banner);

    m_middle = new QWidget(this);
    auto* middleRow = new QHBoxLayout(m_middle);
    middleRow->setContentsMargins(0, 0, 0, 0);
    middleRow->setSpacing(0);
    // Created without a parent because the frame's constructor, two lines on, adopts it.
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("home-tabs"));
    m_frame = new ContentFrame(m_stack, m_middle);
    middleRow->addWidget(m_frame, 1);
    column->addWidget(m_middle, 1);

    buildTab(zezudTab);

    // Render comes first so the shell matches the new account state before a request in the same
    // change is queued.
    connect(&controller, &AppController::changed, this, [this] {
        render();
        navigateRequest();
    });
    render();
    // Picks up a request that was already pending when the shell was made, for which no change
    // signal would arrive here.
    navigateRequest();
    // The stored rail form arrives after the first frame; a toggle before then wins.
    QTimer::singleShot(0, this, &HomeShell::restoreRail);
}

// The worship summary is a child of the shell and goes with it; being destroyed, it can notify no
// one and its connections end.
HomeShell::~HomeShell() = default;

// ---------------------------------------------------------------------------------------------
// Operations

void HomeShell::select(int tab)
{
    // Clears the panel directly instead of through closePanel, so keyboard focus is not sent back
    // to a header button when the user is moving to another tab.
    m_openPanel.reset();
    // Must precede render, which builds the tabs listed in this set; a tab missing from it would
    // have no view to show.
    m_visited.insert(tab);
    m_tab = tab;
    m_salahShown = false;
    // The Salah view is made fresh at every opening, so a page left behind has nothing more to
    // show: it goes with its timers and whatever its loads would still open.
    if (m_salahPage) {
        // removeWidget takes the page out of the stack without deleting it. Hiding it takes it off
        // screen at once, while deleteLater keeps it alive for a call that may have started inside
        // it.
        m_stack->removeWidget(m_salahPage);
        m_salahPage->hide();
        m_salahPage->deleteLater();
        m_salahPage = nullptr;
    }
    render();
}

void HomeShell::openSalah(std::optional<QDate> day, std::optional<QString> prayer)
{
    // The Apps tab is selected underneath, so leaving the Salah view lands there and the tab's
    // view is built if this is the first visit.
    m_openPanel.reset();
    m_visited.insert(appsTab);
    m_tab = appsTab;
    m_salahShown = true;
    m_salahDay = day;
    m_salahPrayer = prayer;
    ++m_salahOpenings;

    // Every opening starts a fresh page, also over one that is shown.
    if (m_salahPage) {
        m_stack->removeWidget(m_salahPage);
        m_salahPage->hide();
        m_salahPage->deleteLater();
    }
    m_salahPage = new SalahPage(m_controller, m_salahDay, m_salahPrayer);
    // The counter makes each page's name distinct, which matters because the page being replaced
    // exists until its deferred deletion runs.
    m_salahPage->setObjectName(QStringLiteral("salah-page-") + QString::number(m_salahOpenings));
    m_stack->addWidget(m_salahPage);
    render();
}

// Known paths change the shell's own state or push the settings page, and the rest go to the route
// handler. Matching is exact, so a path with a trailing slash or a query is treated as unknown.
void HomeShell::openApp(const QString& path)
{
    if (path == QLatin1String("/deen/salah"))
        return openSalah();
    if (path == QLatin1String("/zezud"))
        return select(zezudTab);
    if (path == QLatin1String("/zezud/messages"))
        return select(messagesTab);
    if (path == QLatin1String("/zezud/reels"))
        return select(reelsTab);
    if (path == QLatin1String("/more/profile"))
        return select(profileTab);
    // The Apps grid's "Settings": the only way there (and on to Protection) in the phone layout,
    // which has no account panel.
    if (path == QLatin1String("/more/settings") || path == QLatin1String("/more/account")) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->push(new NativeAccountSettings(m_controller));
        return;
    }
    // The route handler strips the language again.
    openAppRoute(this, QStringLiteral("/") + m_controller.languageCode() + path);
}

QCoro::Task<void> HomeShell::create()
{
    // The shell can be destroyed while the coroutine waits, so this pointer must be tested before
    // any member is touched again.
    QPointer<HomeShell> self(this);
    // The wait is needed only after a switch: it lets the feed be drawn before the composer opens
    // over it. When the feed is already in view, composing starts straight away.
    if (m_tab != zezudTab || m_salahShown) {
        select(zezudTab);
        co_await nextFrame();
        if (!self)
            co_return;
    }
    // Empty if the feed's state has been destroyed, in which case there is nothing to compose in
    // and the call ends quietly.
    QPointer<FeedPageState> feed = m_feed;
    if (!feed)
        co_return;
    QCoro::Task<void> composing = feed->compose();
    co_await std::move(composing);
}

void HomeShell::navigateRequest()
{
    if (!m_controller.requestedDestination())
        return;
    // Taken out of the controller at once, so each request is served once.
    const AppController::NavigationRequest request = m_controller.takeNavigationRequest();
    // Copied into locals and then into the callback, because the request itself is gone when the
    // timer fires. The timer has the shell as its context, so it is dropped if the shell is
    // destroyed first.
    const int destination = *request.destination;
    const std::optional<AppController::PendingAlarmRoute> route = request.alarmRoute;
    QTimer::singleShot(0, this, [this, destination, route] { serve(destination, route); });
}

QCoro::Task<void> HomeShell::serve(
    int destination, std::optional<AppController::PendingAlarmRoute> route)
{
    std::optional<QDate> day;
    std::optional<QString> prayer;
    // Checked here rather than when the request was queued, as the account or session can change
    // in between. A mismatch returns before closeAll, so pages open above the shell stay too.
    if (route) {
        // A reminder opens only for the account and the session it was set under.
        if (!m_controller.account() || m_controller.requiresProfileCompletion()
            || m_controller.accountId() != route->accountId
            || m_controller.api().sessionEpoch() != route->epoch) {
            co_return;
        }
        const std::chrono::year_month_day& date = route->route.day;
        const QDate parsed(int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())));
        // An impossible date, such as 30 February, leaves the day empty, and the Salah view still
        // opens with the reminder's prayer.
        if (parsed.isValid())
            day = parsed;
        prayer = qstr(route->route.prayer);
    }

    QPointer<HomeShell> self(this);
    // Pages above the shell are closed first; otherwise the destination would change out of sight
    // beneath them.
    if (Navigator* navigator = Navigator::of(this))
        navigator->closeAll();
    // 0 equals appsTab but stands for the Salah view in a request, so a request cannot select the
    // Apps tab itself.
    if (destination == 0)
        openSalah(day, prayer);
    else
        select(destination);
    if (destination != zezudTab)
        co_return;
    // Lets the newly selected feed be drawn before its refresh starts. Both the shell and the feed
    // may be gone afterwards, hence the test that follows.
    co_await nextFrame();
    if (!self || !m_feed)
        co_return;
    QPointer<FeedPageState> feed = m_feed;
    QCoro::Task<void> refreshing = feed->refresh();
    co_await std::move(refreshing);
}

// One name is held at a time, so naming another panel replaces the open one, and naming the open
// one closes it.
void HomeShell::togglePanel(const QString& name)
{
    if (m_openPanel == name)
        m_openPanel.reset();
    else
        m_openPanel = name;
    render();
}

void HomeShell::closePanel()
{
    // The name is kept aside because the state must be empty when render removes the panel, yet it
    // is still needed to find the button that gets the focus.
    const std::optional<QString> closed = std::exchange(m_openPanel, std::nullopt);
    render();
    // The phone layout has no desktop header, so there the panel state is cleared and focus is
    // left alone.
    if (closed && m_desktopHeader) {
        if (QWidget* point = m_desktopHeader->focusPoint(*closed))
            point->setFocus(Qt::OtherFocusReason);
    }
}

void HomeShell::accountOpen(const QString& path)
{
    // Closing first also clears the panel name, which is why the toggle below is certain to open
    // Notifications rather than close it.
    closePanel();
    if (path == QLatin1String("/more/notifications")) {
        togglePanel(QStringLiteral("Notifications"));
    } else if (path == QLatin1String("/more/settings") || path == QLatin1String("/more/account")) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->push(new NativeAccountSettings(m_controller));
    } else {
        openApp(path);
    }
}

void HomeShell::toggleRail()
{
    // Marks the user's choice so that a later restoreRail does not overwrite it with the stored
    // value. It is set before the write, so it holds even when storing fails.
    m_railTouched = true;
    m_narrowRail = !m_narrowRail;
    try {
        m_controller.preferences().setBoolean(railPreference, m_narrowRail);
    } catch (const std::exception&) {
        // Not reported: the rail keeps its form for this run.
    }
    render();
}

void HomeShell::restoreRail()
{
    // A failed read keeps the current form, while a preference that was never stored gives the
    // wide rail.
    std::optional<bool> stored;
    try {
        stored = m_controller.preferences().boolean(railPreference);
    } catch (const std::exception&) {
        return;
    }
    if (m_railTouched)
        return;
    m_narrowRail = stored.value_or(false);
    render();
}

void HomeShell::submitSearch(const QString& text)
{
    const QString query = text.trimmed();
    // Needs at least two characters after trimming, counted as code points: a single emoji has
    // size 2 in UTF-16 but is still refused.
    if (codePoints(query) <= 1)
        return;
    // Takes the focus out of the field before the results page covers it.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new NativeSearchPage(m_controller, query));
}

// Returns true when the shell used up the step itself. From the Salah view, the first back shows
// Apps, the second shows Zezud, and the third returns false because Zezud is the root.
bool HomeShell::handleBack()
{
    if (m_tab == zezudTab && !m_salahShown)
        return false;
    select(m_salahShown ? appsTab : zezudTab);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget* HomeShell::tabView(int tab) const
{
    // Gives null both for an index out of range and for a tab not built yet, so callers must test
    // the result.
    return tab >= 0 && tab < int(m_tabs.size()) ? m_tabs[size_t(tab)] : nullptr;
}

std::optional<QString> HomeShell::activePath() const
{
    // Tested before the tab, because m_tab holds appsTab while the Salah view is shown and would
    // give no path.
    if (m_salahShown)
        return QStringLiteral("/deen/salah");
    switch (m_tab) {
    case reelsTab:
        return QStringLiteral("/zezud/reels");
    case zezudTab:
        return QStringLiteral("/zezud");
    case messagesTab:
        return QStringLiteral("/zezud/messages");
    case profileTab:
        return QStringLiteral("/more/profile");
    default:
        return std::nullopt;
    }
}

void HomeShell::buildTab(int tab)
{
    // A tab already built is left as it is, which lets render call this for each visited tab every
    // time without losing a view's state.
    if (tab < 0 || tab >= int(m_tabs.size()) || m_tabs[size_t(tab)])
        return;
    // Made inside the stack that holds it: moved in from outside, every widget of the tab would
    // be polished again under the theme's style sheet.
    QWidget* view = nullptr;
    switch (tab) {
    case appsTab:
        view = new AppsPage(
            true, [this](const QString& href) { openApp(href); }, bundledAssets(), m_stack);
        break;
    case reelsTab: {
        auto* reels = new DestinationPlaceholder(
            Icons::playCircle, QStringLiteral("reels-page"), m_stack);
        reels->render(::tr(QStringLiteral("Reels")));
        view = reels;
        break;
    }
    case zezudTab: {
        auto* feed = new FeedPage(m_controller, m_stack);
        // Kept separately because create and serve talk to the feed's state, not to the page
        // widget; the QPointer empties itself if that state is destroyed.
        m_feed = feed->state();
        view = feed;
        break;
    }
    case messagesTab:
        view = new MessagesPage(m_controller, m_stack);
        break;
    case profileTab:
        view = new ProfilePage(m_controller, [this] { openSalah(); }, ProfilePage::Picker(), m_stack);
        break;
    default:
        return;
    }
    // The slot must match the Tab value, since tabView looks views up by it. The position inside
    // the stack does not matter: it follows the order of visits.
    m_tabs[size_t(tab)] = view;
    m_stack->addWidget(view);
}

// Replaces the header and navigation when the layout kind changes. On the first call m_phone is
// empty, which equals neither true nor false, so the chrome is built whichever layout applies.
void HomeShell::buildChrome(bool phone)
{
    if (m_phone == phone)
        return;
    m_phone = phone;
    // The other layout's chrome goes; the tabs and the Salah page stay.
    for (QWidget* old : {static_cast<QWidget*>(m_desktopHeader), m_phoneHeader,
             static_cast<QWidget*>(m_rail), m_navigationBar}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    // Cleared at once, since deletion comes later and other methods take a non-null pointer to
    // mean that this layout's chrome is in use. Left set, they would reach widgets on their way
    // out.
    m_desktopHeader = nullptr;
    m_phoneHeader = nullptr;
    m_phoneBack = nullptr;
    m_phoneWordmark = nullptr;
    m_rail = nullptr;
    m_navigationBar = nullptr;
    m_places = {};

    if (!phone) {
        DesktopHeader::Actions actions;
        actions.toggleRail = [this] { toggleRail(); };
        actions.back = [this] { select(appsTab); };
        actions.submitSearch = [this](const QString& text) { submitSearch(text); };
        actions.togglePanel = [this](const QString& name) { togglePanel(name); };
        actions.openSalah
            = [this](std::optional<QDate> day, const QString& prayer) { openSalah(day, prayer); };
        m_desktopHeader = new DesktopHeader(m_controller, actions, m_headerSlot);
        // The typed text is put back after a layout switch. It is set before the connection is
        // made, so restoring it does not trigger the handler.
        m_desktopHeader->searchField()->setText(m_searchText);
        connect(m_desktopHeader->searchField(), &QLineEdit::textChanged, this,
            [this](const QString& text) { m_searchText = text; });
        m_headerSlot->layout()->addWidget(m_desktopHeader);

        m_rail = new DesktopAppRail([this](const QString& path) { openApp(path); }, activePath(),
            m_narrowRail, bundledAssets(), m_middle);
        // Index 0 puts the rail before the content frame, which the constructor added to this row.
        static_cast<QHBoxLayout*>(m_middle->layout())->insertWidget(0, m_rail);
        return;
    }

    m_phoneHeader = new QWidget(m_headerSlot);
    m_phoneHeader->setObjectName(QStringLiteral("phone-header"));
    m_phoneHeader->setAutoFillBackground(true);
    QPalette band = m_phoneHeader->palette();
    band.setColor(QPalette::Window, brandGreen);
    band.setColor(QPalette::ButtonText, Qt::white);
    band.setColor(QPalette::WindowText, Qt::white);
    m_phoneHeader->setPalette(band);
    auto* row = new QHBoxLayout(m_phoneHeader);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(2);
    m_phoneBack = iconButton(Icons::arrowBack, QStringLiteral("header-back"), m_phoneHeader);
    followDirection(m_phoneBack, Icons::arrowBack);
    connect(m_phoneBack, &QToolButton::clicked, this, [this] { select(appsTab); });
    row->addWidget(m_phoneBack);
    BrandOptions light;
    light.light = true;
    light.size = 26;
    light.wordmarkSize = 17;
    auto* brandSlot = new QWidget(m_phoneHeader);
    brandSlot->setObjectName(QStringLiteral("header-brand"));
    brandSlot->setToolTip(QStringLiteral("Tavrin"));
    auto* brandRow = new QHBoxLayout(brandSlot);
    setStartEndMargins(brandRow, brandSlot, 6, 0, 0, 0);
    QWidget* mark = brand(light, brandSlot);
    brandRow->addWidget(mark, 0, Qt::AlignVCenter);
    brandRow->addStretch();
    // fitPhoneBrand and eventFilter climb two parents from the wordmark to reach brandSlot. That
    // holds as long as the wordmark is a direct child of the brand widget; an extra wrapper would
    // make them measure the wrong widget.
    m_phoneWordmark = mark->findChild<QWidget*>(QStringLiteral("brand-wordmark"));
    // The slot gets its real width when the layout runs, after this method; watching its resize
    // lets the wordmark be shown or hidden then.
    brandSlot->installEventFilter(this);
    row->addWidget(brandSlot, 1);
    auto* create = iconButton(Icons::add, QStringLiteral("header-create"), m_phoneHeader);
    connect(create, &QToolButton::clicked, this, [this] { this->create(); });
    row->addWidget(create);
    auto* messages = iconButton(Icons::chat, QStringLiteral("header-messages"), m_phoneHeader);
    connect(messages, &QToolButton::clicked, this, [this] { select(messagesTab); });
    row->addWidget(messages);
    auto* bell
        = iconButton(Icons::notifications, QStringLiteral("header-notifications"), m_phoneHeader);
    connect(bell, &QToolButton::clicked, this, &HomeShell::openNotificationsSheet);
    row->addWidget(bell);
    m_phoneHeader->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; border: none; border-radius: 20px; } "
        "QToolButton:hover, QToolButton:focus { background: rgba(255,255,255,0.14); }"));
    m_headerSlot->layout()->addWidget(m_phoneHeader);

    m_navigationBar = new QWidget(this);
    m_navigationBar->setObjectName(QStringLiteral("phone-navigation-bar"));
    m_navigationBar->setProperty("variant", QStringLiteral("navigation-bar"));
    m_navigationBar->setAttribute(Qt::WA_StyledBackground);
    auto* places = new QHBoxLayout(m_navigationBar);
    places->setContentsMargins(8, 4, 8, 4);
    places->setSpacing(4);
    // The order here must match the labels in renderPhoneChrome and the click handler below, as
    // all three are indexed by place.
    const char16_t glyphs[5]
        = {Icons::gridView, Icons::playCircle, Icons::home, Icons::mosque, Icons::person};
    for (int place = 0; place < 5; ++place) {
        auto* button = new QToolButton(m_navigationBar);
        button->setObjectName(QStringLiteral("phone-nav-") + QString::number(place));
        button->setProperty("variant", QStringLiteral("navigation-item"));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(21, 21));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Stored on the button so renderPhoneChrome can draw the same glyph again in the selected
        // or the plain colour.
        button->setProperty("glyph", int(glyphs[place]));
        connect(button, &QToolButton::clicked, this, [this, place] {
            // Places equal Tab values except here: 3 is the Salah button, although messagesTab is
            // also 3. Messages is reached from the header instead.
            if (place == 3)
                openSalah();
            else
                select(place);
        });
        places->addWidget(button);
        m_places[size_t(place)] = button;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_navigationBar);
}

void HomeShell::openNotificationsSheet()
{
    sheet(this, new NotificationsPanel(m_controller));
}

// ---------------------------------------------------------------------------------------------
// Rendering

void HomeShell::render()
{
    // Before the shell has a width of its own the window's is used, so the first layout choice
    // does not rest on 0.
    const int width = this->width() > 0 ? this->width() : window()->width();
    const bool phone = phoneLayout(QSize(width, window()->height()));
    // Must come before the rest: the later steps use the header, rail or navigation buttons of the
    // chosen layout without checking them.
    buildChrome(phone);
    if (m_navigationBar) {
        // Taller as the text grows: 56 at normal size, 80 at double.
        m_navigationBar->setFixedHeight(
            56 + int(24 * std::clamp(textScaleFactor() - 1.0, 0.0, 2.0)));
    }
    fitPhoneBrand();

    // Compared before m_language is overwritten on the next line. The result drives the views that
    // need an explicit call, or a rebuild, to show the new language.
    const bool languageChanged = m_language != m_controller.languageCode();
    m_language = m_controller.languageCode();

    m_banner->setVisible(m_controller.startupFailure().has_value());
    m_bannerText->setText(::tr(QStringLiteral("Offline · your session is saved")));
    m_retry->setText(::tr(QStringLiteral("Try again")));

    // The content: the selected tab, or the Salah page over all of them.
    for (int tab : m_visited)
        buildTab(tab);
    if (m_salahShown && m_salahPage)
        m_stack->setCurrentWidget(m_salahPage);
    else if (QWidget* view = tabView(m_tab))
        m_stack->setCurrentWidget(view);
    if (languageChanged) {
        if (auto* apps = qobject_cast<AppsPage*>(tabView(appsTab)))
            apps->render();
        if (auto* reels = qobject_cast<DestinationPlaceholder*>(tabView(reelsTab)))
            reels->render(::tr(QStringLiteral("Reels")));
    }

    // The order of the cases matters: the Salah view must be tested before the tabs, because m_tab
    // is appsTab beneath it and would limit it to 1100.
    ContentFrame::Shape shape;
    if (phone) {
        shape.maxWidth = 1100;
    } else if (m_salahShown) {
        shape.maxWidth = INT_MAX;
    } else if (m_tab == zezudTab && width >= 1024) {
        // A window 1280 wide gets a 368 rail and one 1100 wide gets 272. Below 1024 the next Zezud
        // case applies, with a single column of at most 648.
        shape.contextRail = width >= 1280 ? 368 : 272;
        // The lookup by name keeps this to one rail, however often render runs; renaming the
        // scroll area in only one of the two places would add another each time.
        if (!m_frame->findChild<QWidget*>(QStringLiteral("desktop-feed-context"))) {
            // Made where it is held, so that its cards are polished under the theme once.
            QScrollArea* scroll = plainScrollArea(m_frame);
            scroll->setObjectName(QStringLiteral("desktop-feed-context"));
            // Kept while the shell lives, so the scroll position is kept with it.
            scroll->setProperty("scrollKey", QStringLiteral("feed-context-scroll"));
            auto* inset = new QWidget(scroll->viewport());
            inset->setAutoFillBackground(false);
            auto* insetLayout = new QVBoxLayout(inset);
            insetLayout->setContentsMargins(0, 20, 0, 20);
            insetLayout->addWidget(new FeedContextCards(
                m_controller,
                [this](std::optional<QDate> day, std::optional<QString> prayer) {
                    openSalah(day, prayer);
                },
                [this](const QString& path) { openApp(path); }, inset));
            scroll->setWidget(inset);
            m_frame->setContextRail(scroll);
        }
    } else if (m_tab == zezudTab) {
        shape.maxWidth = 648;
    } else if (m_tab == profileTab) {
        shape.maxWidth = 896;
    } else {
        shape.maxWidth = 1100;
    }
    // Comes after setContextRail, so that a rail made just above is placed and shown in this same
    // pass.
    m_frame->setShape(shape);

    if (phone) {
        renderPhoneChrome();
    } else {
        if (!m_salahContext && DesktopHeader::roomForChip(width)) {
            // Made and loaded when the chip is first built; it reloads itself after a change of
            // account or session.
            m_salahContext = new FeedSalahContext(m_controller, this);
            connect(m_salahContext, &FeedSalahContext::changed, this, &HomeShell::render);
            m_salahContext->refresh();
        }
        m_desktopHeader->render(m_salahShown, m_openPanel, width, m_salahContext);
        m_rail->setNarrow(m_narrowRail);
        m_rail->setActivePath(activePath());
        if (languageChanged)
            m_rail->render();
    }
    renderSidePanel(languageChanged);
}

void HomeShell::renderPhoneChrome()
{
    // The back button belongs to the Salah view, where it returns to the Apps tab.
    m_phoneBack->setVisible(m_salahShown);
    fitPhoneBrand();
    m_phoneBack->setToolTip(::tr(QStringLiteral("Back")));
    // The keys must equal the object names given in buildChrome; a button that is not found is
    // skipped silently and gets no tooltip or accessible name.
    const std::pair<const char*, const char*> tips[] = {
        {"header-create", "Create post"},
        {"header-messages", "Messages"},
        {"header-notifications", "Notifications"},
    };
    for (const auto& [key, english] : tips) {
        if (auto* button = m_phoneHeader->findChild<QToolButton*>(QString::fromLatin1(key))) {
            button->setToolTip(::tr(QString::fromLatin1(english)));
            button->setAccessibleName(::tr(QString::fromLatin1(english)));
        }
    }

    const char* labels[5] = {"Apps", "Reels", "Zezud", "Salah", "Profile"};
    // Messages has no place in the bar, and its value 3 would light up Salah, so Zezud (2) is
    // highlighted instead.
    const int highlighted = m_salahShown ? 3 : (m_tab == messagesTab ? zezudTab : m_tab);
    const AppTheme theme = currentTheme(this);
    for (int place = 0; place < 5; ++place) {
        QToolButton* button = m_places[size_t(place)];
        button->setText(::tr(QString::fromLatin1(labels[place])));
        button->setChecked(place == highlighted);
        button->setIcon(glyphIcon(char16_t(button->property("glyph").toInt()),
            place == highlighted ? theme.scheme.primary : theme.scheme.onSurfaceVariant, 21));
    }
}

void HomeShell::renderSidePanel(bool languageChanged)
{
    // On a phone the panel is removed but m_openPanel keeps its name, so it is made again when the
    // window becomes wide enough for the desktop layout.
    const bool shown = m_openPanel && !m_phone.value_or(true);
    // An open panel and its title are made in one language; another one makes them again.
    if (!shown || (m_sidePanel && (m_sidePanelName != *m_openPanel || languageChanged))) {
        if (m_sidePanel) {
            // The pointer is cleared along with the deferred deletion, so the test further down
            // sees no panel and builds the new one in the same pass.
            m_sidePanel->hide();
            m_sidePanel->deleteLater();
            m_sidePanel = nullptr;
        }
        m_sidePanelName.clear();
    }
    if (!shown)
        return;
    if (!m_sidePanel) {
        const QString name = *m_openPanel;
        const QString title
            = name == QLatin1String("Profile") ? ::tr(QStringLiteral("Account")) : ::tr(name);
        m_sidePanel = new DesktopSidePanel(
            title, [this] { closePanel(); }, makePanelContent(name), this);
        m_sidePanel->setObjectName(QStringLiteral("desktop-panel-") + name);
        m_sidePanelName = name;
        placeSidePanel();
        m_sidePanel->show();
        m_sidePanel->raise();
    } else {
        // The same panel stays open across renders, keeping what it shows; only its geometry is
        // updated.
        placeSidePanel();
    }
}

// Makes the content without a parent, for the DesktopSidePanel constructor to receive. A name that
// matches none of the three cases gets the account panel, which is how "Profile" is served.
QWidget* HomeShell::makePanelContent(const QString& name)
{
    if (name == QLatin1String("Apps")) {
        return new AppsPage(false, [this](const QString& href) {
            // Closes before opening, so the destination is not left under the panel. The panel is
            // let go with deleteLater, so the page that runs this callback is still there when
            // openApp reads href.
            closePanel();
            openApp(href);
        });
    }
    if (name == QLatin1String("Messages"))
        return new MessagesPage(m_controller);
    if (name == QLatin1String("Notifications")) {
        QScrollArea* scroll = plainScrollArea();
        auto* inset = new QWidget;
        auto* insetLayout = new QVBoxLayout(inset);
        insetLayout->setContentsMargins(16, 16, 16, 16);
        insetLayout->addWidget(new NotificationsPanel(m_controller));
        scroll->setWidget(inset);
        return scroll;
    }
    return new DesktopAccountPanel(
        m_controller, [this](const QString& path) { accountOpen(path); });
}

void HomeShell::placeSidePanel()
{
    if (!m_sidePanel)
        return;
    // The panel floats over the shell outside its layout, starting where the middle row does. With
    // that row at 100 in a shell 800 high, the area offered is 700 high, leaving header and banner
    // uncovered.
    const int top = m_middle->geometry().top();
    const int wanted = m_sidePanelName == QLatin1String("Messages") ? 400 : 336;
    m_sidePanel->setGeometry(
        endEdgePanel(QRect(0, top, width(), height() - top), wanted, layoutDirection()));
}

bool HomeShell::eventFilter(QObject* watched, QEvent* event)
{
    // The null test comes first because the desktop layout has no wordmark whose parents could be
    // climbed. The event is only observed and still goes on to the base class.
    if (event->type() == QEvent::Resize && m_phoneWordmark
        && watched == m_phoneWordmark->parentWidget()->parentWidget()) {
        fitPhoneBrand();
    }
    return QWidget::eventFilter(watched, event);
}

void HomeShell::fitPhoneBrand()
{
    // The wordmark shows only where the free width of the band leaves it room.
    if (!m_phoneWordmark)
        return;
    const QWidget* slot = m_phoneWordmark->parentWidget()->parentWidget();
    // At normal text size the slot must be 180 pixels wide, and at a scale of 1.5 it must be 270,
    // since the wordmark's room is measured against the text size.
    m_phoneWordmark->setVisible(slot->width() >= 180 * textScaleFactor());
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Crossing the phone limit swaps the chrome here, and the width also decides the context rail
    // and the content limit.
    render();
    // The layout has placed the header and banner by the next turn.
    QTimer::singleShot(0, this, &HomeShell::placeSidePanel);
}
