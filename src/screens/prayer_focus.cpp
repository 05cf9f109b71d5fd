/*
 * Draws an in-app prayer timer page: choosing a duration per prayer, confirming a start in a
 * dialog, counting down, and showing how the timer ended. The widgets hold no state of their own:
 * clicks go to the PrayerFocus model, its modelChanged signal leads back to render(), and render()
 * rebuilds the panels when the key from shape() differs. The page is bound to the account, session
 * epoch and store it was created with, and once these no longer match, checkSession() locks the
 * model. Leaving the application, losing focus, closing or destroying the page all reach the
 * model, so a countdown does not go on unseen.
 */
#include "screens/prayer_focus.h"

#include "core/api.h"
#include "core/app_lifecycle.h"
#include "core/controller.h"
#include "core/layout.h"
#include "core/number_format.h"
#include "core/prayer_timing.h"
#include "core/session_store.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/arranged_box.h"
#include "widgets/start_margins.h"
#include "widgets/common.h"
#include "widgets/form_views.h"
#include "widgets/navigator.h"
#include "widgets/theme_follow.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used twice: as the widest the content may get, and as the stretch weight that lets the content
// win over the empty space beside it.
constexpr int contentWidth = 1000;
// Compared with the content width after the margins are taken off, not with the window. With 16 on
// each side, a viewport of 792 gives 760 and two columns, while 791 gives 759 and one.
constexpr int sideBySide = 760;
constexpr char16_t meditationGlyph = 0xEA78;
constexpr char16_t timerGlyph = 0xE425;
constexpr char16_t playGlyph = 0xE037;
// Minutes in the order the drop-down lists them; 0 means off. A chosen value missing from this
// list would not be found by findData(), which then gives -1 and leaves the drop-down without a
// selection.
constexpr std::array<int, 4> durations{0, 5, 7, 10};

// Zero gets its own word. The number is put in before focusCopy() sees the text, so the lookup
// receives "5 min" whole and not a pattern with a placeholder.
QString minutesText(int minutes)
{
    return minutes == 0 ? focusCopy(QStringLiteral("Off"))
                        : focusCopy(QStringLiteral("%1 min").arg(minutes));
}

// The frame always comes with a vertical layout, which columnOf() relies on. Callers fill it
// through that function.
QFrame* card(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("variant", QStringLiteral("card"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    return frame;
}

// The cast is unchecked, so pass only widgets whose layout is a QVBoxLayout: the frames from
// card() and the dialog's m_body.
QVBoxLayout* columnOf(QWidget* view)
{
    return static_cast<QVBoxLayout*>(view->layout());
}

// The remaining time as m:ss in ASCII digits, rounded up to whole seconds.
QString countdownText(std::chrono::microseconds remaining)
{
    // Adding one microsecond less than a second before the division rounds up. 299,000,001 µs
    // becomes 300 s and shows 5:00, and a single microsecond still shows 0:01, so 0:00 appears
    // only when nothing remains.
    const std::int64_t seconds = (remaining.count() + 999'999) / 1'000'000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The start confirmation, drawn again whenever the model changes: a model that locked while it
// was open offers only closing.
class FocusConsent : public QWidget
{
public:
    // Builds the fixed parts with empty texts; render() at the end fills them. The model is kept
    // by reference and must outlive the dialog, while the ticket is the dialog's own copy.
    FocusConsent(PrayerFocus& model, FocusTicket ticket)
        : m_model(model)
        , m_ticket(std::move(ticket))
    {
        setObjectName(QStringLiteral("focus-consent"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(12);
        m_title = plainLine(QString(), this, false, 22);
        m_title->setObjectName(QStringLiteral("consent-title"));
        column->addWidget(m_title);
        m_body = new QWidget(this);
        auto* body = new QVBoxLayout(m_body);
        body->setContentsMargins(0, 0, 0, 0);
        auto* scroll = plainScrollArea(this);
        scroll->setWidget(m_body);
        // The paragraphs stand on the dialog's own surface, not in a box of the window's colour
        // that a scroll area gives what it holds.
        m_body->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        auto* row = new QHBoxLayout;
        row->addStretch();
        m_close
            = keyedButton(QString(), QStringLiteral("consent-close"), QStringLiteral("text"), this);
        m_cancel = keyedButton(
            QString(), QStringLiteral("consent-cancel"), QStringLiteral("text"), this);
        m_start = keyedButton(
            QString(), QStringLiteral("consent-start"), QStringLiteral("filled"), this);
        for (QPushButton* view : {m_close, m_cancel, m_start})
            row->addWidget(view);
        column->addLayout(row);
        // Three different answers leave the dialog: null for Close, false for Cancel and true for
        // Start. PrayerFocusPage::confirm() starts the timer on true alone.
        connect(m_close, &QPushButton::clicked, this, [this] { answer(Json()); });
        connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
        connect(m_start, &QPushButton::clicked, this, [this] { answer(true); });
        // The dialog is the context of the connection, so Qt drops it when the dialog is destroyed
        // and the model cannot call into a dead view.
        connect(&m_model, &PrayerFocus::modelChanged, this, [this] { render(); });
        render();
    }

private:
    // The navigator is looked up at the moment of the click. Without one the click has no effect
    // and the dialog stays as it is.
    void answer(Json value)
    {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, std::move(value));
    }

    // Runs once from the constructor and again on each model change, so it must be repeatable: the
    // title and buttons are reused, the paragraphs are replaced.
    void render()
    {
        const bool locked = m_model.phase() == FocusPhase::locked;
        // Old paragraphs are deleted at once, which also takes them out of the layout; otherwise
        // each redraw would add another set below. Deleting directly works here because the labels
        // send no clicks, and the buttons that do are kept.
        qDeleteAll(m_body->findChildren<QLabel*>(Qt::FindDirectChildrenOnly));
        QStringList paragraphs;
        if (locked) {
            m_title->setText(focusCopy(QStringLiteral("Account changed")));
            paragraphs << focusCopy(QStringLiteral("Previous account choices are hidden."));
        } else {
            m_title->setText(focusCopy(QStringLiteral("Start this timer?")));
            // The plus signs bind tighter than the stream operator, so prayer, separator and
            // duration form one paragraph, with a name such as "Fajr" first and "5 min" last.
            paragraphs << PrayerFocusPage::prayerText(m_ticket.prayer) + partSeparator()
                    + minutesText(m_ticket.minutes)
                       << focusCopy(QStringLiteral(
                              "Only an in-app timer. Your phone and other apps stay usable."))
                       << focusCopy(QStringLiteral("Stop or leave anytime. Calls and emergencies "
                                                   "follow device settings."))
                       << focusCopy(QStringLiteral("Timer actions never record a prayer."));
        }
        for (const QString& text : paragraphs)
            columnOf(m_body)->addWidget(plainLine(text, m_body));
        m_close->setText(focusCopy(QStringLiteral("Close")));
        m_cancel->setText(focusCopy(QStringLiteral("Cancel")));
        m_start->setText(focusCopy(QStringLiteral("Start timer")));
        // Close and the Cancel and Start pair exclude each other. Once the model is locked no
        // button can answer true any more.
        m_close->setVisible(locked);
        m_cancel->setVisible(!locked);
        m_start->setVisible(!locked);
    }

    PrayerFocus& m_model;
    // Serves only the text of the dialog. The timer is started by confirm() with the ticket it
    // holds itself.
    FocusTicket m_ticket;
    QLabel* m_title;
    QWidget* m_body;
    QPushButton* m_close;
    QPushButton* m_cancel;
    QPushButton* m_start;
};

} // namespace

// Takes a snapshot of account, session epoch and store address; scopeCurrent() compares against it
// for the rest of the page's life. When the caller passes no lifecycle, the page creates one as
// its own child.
PrayerFocusPage::PrayerFocusPage(
    AppController& controller, AppLifecycle* lifecycle, const Clock* clock, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_owner(controller.accountId())
    , m_epoch(controller.api().sessionEpoch())
    , m_store(&controller.api().store())
    , m_lifecycle(lifecycle ? lifecycle : new AppLifecycle(this))
{
    setObjectName(QStringLiteral("prayer-focus-page"));
    setAutoFillBackground(true);
    // The model gets scopeCurrent() as a callback, so it can ask for itself whether the session
    // still matches. The "signed-out" name merely fills the argument: without an account
    // scopeCurrent() is false and checkSession() below locks the model.
    m_model = new PrayerFocus(
        m_owner.value_or("signed-out"), [this] { return scopeCurrent(); }, *m_store,
        controller.api().origin(), clock, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    setStartEndMargins(row, bar, 16, 8, 8, 8);
    m_title = plainLine(QString(), bar, false, 20);
    m_title->setObjectName(QStringLiteral("page-title"));
    row->addWidget(m_title, 1);
    m_close = iconButton(Icons::close, QStringLiteral("close"), bar);
    connect(m_close, &QToolButton::clicked, this, &PrayerFocusPage::close);
    row->addWidget(m_close);
    column->addWidget(bar);
    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);

    m_scroll = plainScrollArea(this);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(16, 16, 16, 24);
    auto* slot = new QWidget(holder);
    slot->setMaximumWidth(contentWidth);
    m_slot = new QVBoxLayout(slot);
    m_slot->setContentsMargins(0, 0, 0, 0);
    m_slot->setAlignment(Qt::AlignTop);
    // The content grows with the page up to its widest, then stays centred.
    centred->addStretch(1);
    // The weight of 1000 against 1 on either side gives the content nearly all the width until its
    // maximum stops it. With 1400 to share, the content takes 1000 and the two stretches about 200
    // each.
    centred->addWidget(slot, contentWidth);
    centred->addStretch(1);
    m_scroll->setWidget(holder);
    column->addWidget(m_scroll, 1);
    // The content area narrows and widens without the page: a vertical scroll bar comes or goes,
    // and a page shown for the first time gets its width after the page itself was laid out.
    m_scroll->viewport()->installEventFilter(this);

    // Connected only after the title, close button, scroll area and slot exist, because render()
    // uses all of them as soon as a signal arrives.
    connect(m_model, &PrayerFocus::modelChanged, this, &PrayerFocusPage::render);
    connect(&controller, &AppController::changed, this, &PrayerFocusPage::checkSession);
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, &PrayerFocusPage::lifecycleChanged);
    // Unlike the rest of the application, a timer the user should be watching counts another
    // program taking the focus as leaving. The start dialog stands inside this window, so opening
    // it loses nothing.
    connect(m_lifecycle, &AppLifecycle::focusLost, this, &PrayerFocusPage::left);
    // The session is checked before loading, so a page opened for a session that does not count is
    // locked and reads no saved choices.
    checkSession();
    if (scopeCurrent() && !m_model->loaded())
        m_model->load();
    // Draws the first content whether or not the calls above made the model emit a change.
    render();
}

// The order matters: first cut the signals, then stop the timer, then dispose of the model. With
// the signals still connected, stop() could lead to render() building new panels in a page that is
// going away.
PrayerFocusPage::~PrayerFocusPage()
{
    // Nothing the model or the controller says now may rebuild a page being taken down.
    disconnect(m_model, nullptr, this, nullptr);
    // The controller is tested here as in scopeCurrent(), since it may already be gone when the
    // page is taken down.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    // A lifecycle passed in by the caller can outlive the page, and its signals would otherwise
    // still reach left() during the steps below.
    disconnect(m_lifecycle, nullptr, this, nullptr);
    // However the page leaves the navigator, a running timer ends with it.
    m_model->stop();
    m_model->inactive();
    m_model->dispose();
}

// True only while the page still belongs to the session it was opened in. The same account with a
// new session epoch counts as a different session, and the store is compared by address, so a
// replaced store object fails too. A page opened without an account is never current.
bool PrayerFocusPage::scopeCurrent() const
{
    if (!m_owner || !m_controller)
        return false;
    const Api& api = m_controller->api();
    return m_controller->accountId() == m_owner && api.sessionEpoch() == m_epoch
        && &api.store() == m_store && !m_controller->requiresProfileCompletion();
}

// Called at construction, on each controller change, on resuming and after leaving. A session that
// no longer matches locks the model, which makes both the page and an open start dialog hide the
// choices.
void PrayerFocusPage::checkSession()
{
    if (scopeCurrent())
        m_model->checkOwner();
    else
        m_model->lock();
}

// Turns a key such as "fajr" into "Fajr" and looks that up as interface text. The empty key
// returns early because name[0] needs at least one character.
QString PrayerFocusPage::prayerText(const std::string& prayer)
{
    if (prayer.empty())
        return QString();
    QString name = QString::fromStdString(prayer);
    name[0] = name[0].toUpper();
    return focusCopy(name);
}

// Coming back only checks the session again; it does not restart a timer that leaving has ended.
void PrayerFocusPage::lifecycleChanged()
{
    if (!m_lifecycle->resumed())
        left();
    else
        checkSession();
}

// Reached from a lost focus as well as from a lifecycle state that is not resumed, so one
// departure may call it twice. The model hears of the departure first and is then checked for its
// owner, which may lock it.
void PrayerFocusPage::left()
{
    m_model->inactive();
    checkSession();
}

// The prayer is taken by value because the coroutine is suspended while the dialog is open, and a
// reference to the caller's string could be dead by then.
QCoro::Task<void> PrayerFocusPage::confirm(std::string prayer)
{
    // The model decides whether a start may be asked for at all; without a ticket no dialog opens.
    const std::optional<FocusTicket> ticket = m_model->request(prayer);
    Navigator* navigator = Navigator::of(this);
    if (!ticket || !navigator)
        co_return;
    // The page can be destroyed while the dialog waits. After the await nothing of the page may be
    // touched until this pointer has been tested.
    QPointer self = this;
    QCoro::Task<Json> asking = navigator->openDialog(new FocusConsent(*m_model, *ticket));
    const Json answer = co_await std::move(asking);
    if (!self)
        co_return;
    // Only an exact true starts the timer. Null from Close, false from Cancel and whatever else
    // comes back withdraw the request.
    if (answer == Json(true)) {
        m_model->start(*ticket);
        // The button that led here may lie far down the list of prayers, while the timer that
        // replaces the list begins at the top.
        top();
    } else {
        m_model->cancelConfirmation();
    }
}

// Stops the timer before asking the navigator to remove the page, so the timer ends even if no
// navigator is found.
void PrayerFocusPage::close()
{
    m_model->stop();
    if (Navigator* navigator = Navigator::of(this))
        navigator->close(this);
}

void PrayerFocusPage::top()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

// Sets m_wide from the current viewport. It must run before shape(), which includes the result.
// Widening takes effect at once, while narrowing is held back when only the scroll bar causes it.
void PrayerFocusPage::chooseColumns()
{
    // The content area: the list's width inside its side margins, at most the widest content.
    const QMargins margins = m_scroll->widget()->layout()->contentsMargins();
    const auto area = [&](int viewport) {
        return std::min(viewport - margins.left() - margins.right(), contentWidth);
    };
    if (area(m_scroll->viewport()->width()) >= sideBySide) {
        m_wide = true;
        return;
    }
    // Narrower than two columns need. When only a scroll bar that follows the content makes it
    // so, the current layout stays: side by side the timer phases are taller, and a bar that
    // came with two columns and went with one would switch them back and forth for good.
    const bool barDecides = m_scroll->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
        && m_scroll->verticalScrollBar()->isVisible()
        && area(m_scroll->maximumViewportSize().width()) >= sideBySide;
    // For example, a viewport of 780 leaves 748, too little for two columns. If the bar takes 17,
    // the viewport without it would be 797 and leave 765, so the bar decides and m_wide keeps its
    // value. At 760 without the bar only 728 would be left, and the page goes to one column.
    if (!barDecides)
        m_wide = false;
}

bool PrayerFocusPage::eventFilter(QObject* watched, QEvent* event)
{
    // The columns follow the viewport's width, which changes with the page's and also when a
    // scroll bar comes or goes.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        render();
    // The event is only observed; the viewport still gets its own resize handling.
    return QWidget::eventFilter(watched, event);
}

// A key of what the panels are built from. The remaining time is left out on purpose, so a tick
// does not rebuild the page. A panel that starts to read another model value needs that value
// here, or it will keep showing the old one.
QString PrayerFocusPage::shape() const
{
    const PrayerFocus& model = *m_model;
    const QStringList parts{interfaceLanguage(), QString::number(int(model.phase())),
        QString::number(model.loaded()), QString::number(model.busy()),
        QString::number(model.blocked()), QString::number(model.canEdit()),
        QString::number(model.changed()), QString::fromStdString(model.error()),
        QString::fromStdString(model.notice()), QString::fromStdString(model.edited().encoded()),
        QString::fromStdString(model.prayer()), QString::number(m_wide),
        QString::number(textScaleFactor())};
    return parts.join(QLatin1Char('|'));
}

// Safe to call often, on each tick or resize step: the title, tooltip and countdown are updated in
// place, and the panels are rebuilt only when the key differs.
void PrayerFocusPage::render()
{
    chooseColumns();
    m_title->setText(focusCopy(QStringLiteral("Prayer focus")));
    m_close->setToolTip(focusCopy(QStringLiteral("Close")));
    m_close->setAccessibleName(m_close->toolTip());
    // Must come before the early return below, since a tick that changes only the time leaves the
    // key the same.
    if (m_countdown)
        m_countdown->setText(countdownText(m_model->remaining()));
    const QString now = shape();
    if (now == m_shape && m_content)
        return;
    m_shape = now;
    // The label belongs to the content about to be deleted. It is cleared here, and timerPanel()
    // sets it again only while a timer runs.
    m_countdown = nullptr;
    if (m_content) {
        // The button being clicked may be one of the old views: drop them once it is done.
        m_content->hide();
        // Hiding the old content first takes it out of the layout's space, so it does not stand
        // above the new one until the event loop deletes it.
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLine(focusCopy(QStringLiteral("On this device only")), m_content));

    const PrayerFocus& model = *m_model;
    // Stacks the two views or puts them in a row sharing the width 3 to 2. A missing second view
    // is allowed only when stacking; the timer call below keeps to this because the same m_wide
    // decides both.
    const auto pair = [&](QWidget* first, QWidget* second, bool sideways) {
        if (!sideways) {
            column->addWidget(first);
            if (second)
                column->addWidget(second);
            return;
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(first, 3, Qt::AlignTop);
        row->addWidget(second, 2, Qt::AlignTop);
        column->addLayout(row);
    };
    // Locked is tested first, so neither choices nor a retry button can show for a session that
    // has ended, whatever the loading state.
    if (model.phase() == FocusPhase::locked) {
        column->addWidget(lockedPanel());
    } else if (!model.loaded()) {
        column->addWidget(loadingPanel());
    } else if (model.phase() == FocusPhase::choices) {
        column->addWidget(
            plainLine(focusCopy(QStringLiteral("Optional · off by default")), m_content));
        // In two columns the choices come first and get the larger share; in one column the
        // explanation is read before the choices.
        if (m_wide)
            pair(choicesPanel(), explanationPanel(), true);
        else
            pair(explanationPanel(), choicesPanel(), false);
    } else {
        // The remaining phases share one panel. In a single column the explanation is dropped so
        // that the timer stands alone.
        pair(timerPanel(), m_wide ? explanationPanel() : nullptr, m_wide);
    }
    column->addStretch();
    m_slot->addWidget(m_content);
    // Shown at once, not when the layout gets round to it, so what follows sees the new views.
    m_content->show();
}

// Reads nothing from the model, so no prayer or duration of the earlier account can appear. The
// only way on is to close the page.
QWidget* PrayerFocusPage::lockedPanel()
{
    QFrame* panel = card(m_content);
    panel->setObjectName(QStringLiteral("focus-locked"));
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Account changed")), panel, true));
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Previous account choices are hidden.")), panel));
    QPushButton* closeButton = keyedButton(focusCopy(QStringLiteral("Close")),
        QStringLiteral("locked-close"), QStringLiteral("filled"), panel);
    connect(closeButton, &QPushButton::clicked, this, &PrayerFocusPage::close);
    columnOf(panel)->addWidget(closeButton, 0, Qt::AlignLeading);
    return panel;
}

// Has two faces for choices that are not loaded: a progress bar while the model is busy, otherwise
// a message and a retry button.
QWidget* PrayerFocusPage::loadingPanel()
{
    QFrame* panel = card(m_content);
    if (m_model->busy()) {
        columnOf(panel)->addWidget(
            plainLine(focusCopy(QStringLiteral("Loading saved choices…")), panel));
        auto* progress = thinProgressBar(QStringLiteral("load-progress"), panel);
        // An equal minimum and maximum of zero makes Qt show a moving busy bar instead of a
        // percentage.
        progress->setRange(0, 0);
        columnOf(panel)->addWidget(progress);
        return panel;
    }
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Saved choices unavailable")), panel, true));
    QPushButton* retry = keyedButton(focusCopy(QStringLiteral("Try again")),
        QStringLiteral("load-retry"), QStringLiteral("outlined"), panel);
    connect(retry, &QPushButton::clicked, this, [this] { m_model->load(); });
    columnOf(panel)->addWidget(retry, 0, Qt::AlignLeading);
    return panel;
}

// Shows the edited choices, not necessarily the saved ones. Each control hands its change to the
// model, and the next render() builds this panel anew from the result.
QWidget* PrayerFocusPage::choicesPanel()
{
    const PrayerFocus& model = *m_model;
    QFrame* panel = card(m_content);
    panel->setObjectName(QStringLiteral("focus-choices"));
    QVBoxLayout* column = columnOf(panel);
    column->addWidget(
        plainLine(focusCopy(QStringLiteral("Timer duration for each prayer")), panel, true, 18));
    for (const std::string_view key : prayerKeys) {
        const std::string prayer(key);
        const QString name = prayerText(prayer);
        // The drop-down goes under the name once 14 points of text grow past 20.
        const bool stacked = 14 * textScaleFactor() > 20;
        // At a scale of 1.4 the text is 19.6 points and name and drop-down share a line; at 1.5 it
        // is 21 and they are stacked. The scale is part of shape(), so a change of it rebuilds the
        // rows.
        auto* row = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->addWidget(plainLine(name, panel, true), 1);
        auto* choice = new DropDown(std::nullopt, panel);
        choice->setObjectName(QStringLiteral("duration-") + QString::fromStdString(prayer));
        choice->setAccessibleName(name);
        for (const int minutes : durations)
            choice->addItem(minutesText(minutes), minutes);
        choice->setCurrentIndex(choice->findData(model.edited().minutes(prayer)));
        choice->setEnabled(model.canEdit());
        // The activated signal comes from the user's choice only. Setting the index from code, as
        // above, does not call choose() and so cannot start a loop of rebuilding.
        connect(choice, &QComboBox::activated, this, [this, choice, prayer](int index) {
            m_model->choose(prayer, choice->itemData(index).toInt());
        });
        row->addWidget(choice, 0, stacked ? Qt::AlignLeading : Qt::Alignment());
        column->addLayout(row);
        // A prayer set to off has no duration to start with. Changing it from off to 5 alters the
        // edited choices and so the key, and the rebuilt row then has the button.
        if (model.edited().minutes(prayer) != 0) {
            QPushButton* start = keyedButton(focusCopy(QStringLiteral("Start a timer")),
                QStringLiteral("try-") + QString::fromStdString(prayer), QStringLiteral("text"),
                panel);
            themedGlyphIcon(start, playGlyph, &ColorScheme::primary);
            start->setEnabled(model.canEdit());
            // The returned task is dropped: a QCoro coroutine starts at once and runs on without
            // its task object. The prayer is copied, so the coroutine does not depend on this
            // button, which a rebuild may delete meanwhile.
            connect(start, &QPushButton::clicked, this, [this, prayer] { confirm(prayer); });
            column->addWidget(start, 0, Qt::AlignLeading);
        }
        if (key != prayerKeys.back()) {
            auto* divider = new QFrame(panel);
            divider->setProperty("variant", QStringLiteral("divider"));
            column->addWidget(divider);
        }
    }
    // A blocked model shows this part even without an error text. Blocked alone, like any error
    // other than "uncertain" and "changed", gets the message about reading.
    if (!model.error().empty() || model.blocked()) {
        const QString text = model.error() == "uncertain"
            ? QStringLiteral("Save not confirmed. Check saved choices.")
            : model.error() == "changed"
            ? QStringLiteral("Saved choices changed. Review before saving.")
            : QStringLiteral("Could not read saved choices. Try again.");
        QLabel* error = plainLine(focusCopy(text), panel);
        error->setObjectName(QStringLiteral("focus-error"));
        themedForeground(error, &ColorScheme::error);
        column->addWidget(error);
        QPushButton* review = keyedButton(focusCopy(QStringLiteral("Review saved choices")),
            QStringLiteral("review"), QStringLiteral("outlined"), panel);
        // Depends on busy alone and not on canEdit(), so the way back to the saved choices stays
        // open when editing is off.
        review->setEnabled(!model.busy());
        // Passes true, unlike the retry button of loadingPanel(), which calls load() with its
        // default.
        connect(review, &QPushButton::clicked, this, [this] { m_model->load(true); });
        column->addWidget(review, 0, Qt::AlignLeading);
    }
    // Only these two notices have a text; another value shows nothing.
    if (model.notice() == "reviewed" || model.notice() == "saved") {
        QLabel* notice
            = plainLine(focusCopy(model.notice() == "saved"
                                ? QStringLiteral("Saved on this device")
                                : QStringLiteral("Saved choices loaded. Review your edits.")),
                panel);
        notice->setObjectName(QStringLiteral("focus-notice"));
        column->addWidget(notice);
    }
    // Side by side while they fit, else one under the other: at a large text size the row
    // squeezed the first one's label.
    auto* buttons = new ChipRow(panel);
    QPushButton* keep = keyedButton(focusCopy(model.busy() ? QStringLiteral("Please wait…")
                                                           : QStringLiteral("Save on this device")),
        QStringLiteral("keep"), QStringLiteral("filled"), panel);
    // Saving needs both permission to edit and a difference to save, so unchanged choices leave
    // the button disabled.
    keep->setEnabled(model.canEdit() && model.changed());
    connect(keep, &QPushButton::clicked, this, [this] { m_model->save(); });
    QPushButton* cancel = keyedButton(focusCopy(QStringLiteral("Cancel changes")),
        QStringLiteral("cancel-choices"), QStringLiteral("text"), panel);
    cancel->setEnabled(model.canEdit());
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->cancelChanges(); });
    buttons->add(keep);
    buttons->add(cancel);
    column->addWidget(buttons);
    return panel;
}

QWidget* PrayerFocusPage::explanationPanel()
{
    QFrame* panel = card(m_content);
    panel->setObjectName(QStringLiteral("focus-explanation"));
    columnOf(panel)->addWidget(themedIconLabel(Icons::lock, 32, &ColorScheme::primary, panel));
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Automatic screen lock")), panel));
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Unavailable on this build")), panel, true));
    columnOf(panel)->addWidget(
        plainLine(focusCopy(QStringLiteral("Timer only. No automatic lock.")), panel));
    return panel;
}

// Serves the running timer and the phases after it. The running part returns early, so everything
// below that return concerns a timer that has ended.
QWidget* PrayerFocusPage::timerPanel()
{
    const PrayerFocus& model = *m_model;
    QFrame* panel = card(m_content);
    panel->setObjectName(QStringLiteral("focus-timer"));
    QVBoxLayout* column = columnOf(panel);
    const bool running = model.phase() == FocusPhase::running;
    column->addWidget(
        themedIconLabel(running ? meditationGlyph : timerGlyph, 40, &ColorScheme::primary, panel));
    // The default covers the phase that none of the tests below names.
    QString title = QStringLiteral("Timer stopped");
    if (running)
        title = QStringLiteral("Focus timer");
    else if (model.phase() == FocusPhase::finished)
        title = QStringLiteral("Timer finished");
    else if (model.phase() == FocusPhase::interrupted)
        title = QStringLiteral("Timer interrupted");
    QLabel* heading = plainLine(focusCopy(title), panel, true, 20);
    heading->setObjectName(QStringLiteral("timer-title"));
    column->addWidget(heading);
    column->addWidget(plainLine(prayerText(model.prayer()), panel));
    if (running) {
        // Keeping the label in m_countdown lets render() rewrite the time on each tick without
        // building the panel again.
        m_countdown = plainLine(countdownText(model.remaining()), panel, true, 48);
        m_countdown->setObjectName(QStringLiteral("countdown"));
        // The clock keeps its left-to-right direction even when the interface runs from right to
        // left.
        m_countdown->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(m_countdown);
        column->addWidget(plainLine(focusCopy(QStringLiteral("In this app only")), panel));
        QPushButton* stop = keyedButton(focusCopy(QStringLiteral("Stop timer")),
            QStringLiteral("stop"), QStringLiteral("filled"), panel);
        // Stopping ends the timer but keeps the page open on the ended panel, while the leave
        // button goes through close() and removes the page as well.
        connect(stop, &QPushButton::clicked, this, [this] { m_model->stop(); });
        QPushButton* leave = keyedButton(focusCopy(QStringLiteral("Leave and stop")),
            QStringLiteral("leave"), QStringLiteral("text"), panel);
        connect(leave, &QPushButton::clicked, this, &PrayerFocusPage::close);
        auto* row = new QHBoxLayout;
        row->addWidget(stop);
        row->addWidget(leave);
        row->addStretch();
        column->addLayout(row);
        column->addWidget(
            plainLine(focusCopy(QStringLiteral("Timer actions never record a prayer.")), panel));
        return panel;
    }
    column->addWidget(plainLine(focusCopy(QStringLiteral("No prayer was recorded.")), panel));
    if (model.phase() == FocusPhase::interrupted)
        column->addWidget(plainLine(
            focusCopy(QStringLiteral("Start again when ready. Nothing resumes automatically.")),
            panel));
    QPushButton* back = keyedButton(focusCopy(QStringLiteral("Back to choices")),
        QStringLiteral("back-choices"), QStringLiteral("filled"), panel);
    // The timer is already over here. Calling stop() with the choices phase is what takes the
    // model back to the list, which is then shown from its top.
    connect(back, &QPushButton::clicked, this, [this] {
        m_model->stop(FocusPhase::choices);
        top();
    });
    column->addWidget(back, 0, Qt::AlignLeading);
    return panel;
}
