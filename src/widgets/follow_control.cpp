/*
 * Shows one person's follow state as a button, sends a change of it to the service and tells other
 * controls about it. A press runs change(), which writes, takes over the new state, announces it
 * and then runs the view's refresh, with render() redrawing from the fields along the way. An
 * answer may arrive when the control is gone, shows another person or has lost its session, so
 * each wait is followed by a check that the run still counts. States for the same person also come
 * in through update() and the news signal, and both leave the shown state alone while a change
 * runs.
 */
#include "widgets/follow_control.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Failures whose own wording helps the reader; anything else reads as "did not finish".
QString followFailureText(const std::exception_ptr& failure)
{
    // `failure` must not be null, which render() sees to. Rethrowing is how its type is learned: a
    // 429 keeps its own wording whatever its code, while the 502 "invalid_response" thrown by
    // change(), or anything that is no ApiFailure, falls through to the general text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& error) {
        static constexpr std::array<std::string_view, 5> worded{"capability_disabled",
            "jurisdiction_blocked", "offline", "blocked", "session_renewed_retry"};
        if (error.status() == 401 || error.status() == 429
            || std::find(worded.begin(), worded.end(), error.code()) != worded.end())
            return failureText(failure);
    } catch (...) {
    }
    return ft("common.requestFailed");
}

// A button at least 44 pixels square, and never narrower than its label: a fixed minimum would
// let a crowded row squeeze the label away.
class TargetButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return QPushButton::sizeHint().expandedTo({44, 44}); }
    // A label asking for 90 by 30 gets 90 by 44, and the same size as the minimum keeps a layout
    // from going below it.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

FollowControl::FollowControl(AppController& controller, std::string userId, std::string state,
    Refresh refresh, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_controller(&controller)
    , m_session(controller)
    , m_userId(std::move(userId))
    , m_given(state)
    , m_state(std::move(state))
    , m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("follow:") + qstr(m_userId));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_button = new TargetButton(this);
    m_button->setObjectName(QStringLiteral("follow-button"));
    m_button->setProperty("variant", QStringLiteral("text"));
    const int inner = compact ? 6 : 12;
    m_button->setStyleSheet(
        QStringLiteral("padding-left: %1px; padding-right: %1px;").arg(inner));
    // The returned task is dropped: a QCoro task starts at once and runs on by itself, so change()
    // has to catch its own failures and watch for the control's end.
    connect(m_button, &QPushButton::clicked, this, [this] { change(); });
    column->addWidget(m_button, 0, Qt::AlignLeading);
    m_failureLine = new QWidget(this);
    m_failureLine->setObjectName(QStringLiteral("follow-failure-line"));
    auto* failureColumn = new QVBoxLayout(m_failureLine);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(2);
    m_failureText = new QLabel(m_failureLine);
    m_failureText->setObjectName(QStringLiteral("follow-failure"));
    m_failureText->setWordWrap(true);
    failureColumn->addWidget(m_failureText);
    m_retry = new QPushButton(m_failureLine);
    m_retry->setObjectName(QStringLiteral("follow-retry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    // The flag is read at the click. If a follow went through and only the refresh failed, a plain
    // change() would see "accepted" and send an unfollow.
    connect(m_retry, &QPushButton::clicked, this, [this] { change(m_refreshOnly); });
    failureColumn->addWidget(m_retry, 0, Qt::AlignLeading);
    column->addWidget(m_failureLine);
    connect(m_controller, &AppController::changed, this, [this] {
        if (!m_session.current())
            ++m_generation;
        render();
    });
    listen();
    render();
}

void FollowControl::listen()
{
    connect(FollowNews::of(*m_controller), &FollowNews::written, this,
        [this](const QString& userId, const QString& state, QObject* writer) {
            // Past this test only m_state takes the news; m_given keeps the view's last reading.
            // If that was "none" and another control follows, a repeated "none" from the view
            // doesn't undo it.
            if (writer == this || m_busy || userId != qstr(m_userId) || !m_session.current())
                return;
            m_state = utf8(state);
            m_failure = nullptr;
            render();
        });
}

FollowControl::~FollowControl()
{
    ++m_generation;
    // Handed out, the line is still the control's: it goes with it.
    if (m_failureLine && m_failureLine->parent() != this)
        delete m_failureLine;
}

QWidget* FollowControl::takeFailureLine(QWidget* holder)
{
    // The line must still exist here. Changing its parent hides it, so render() follows to show it
    // again if a failure is held.
    layout()->removeWidget(m_failureLine);
    m_failureLine->setParent(holder);
    render();
    return m_failureLine;
}

bool FollowControl::drawn() const
{
    const std::optional<std::string> signedIn = m_controller->accountId();
    return m_session.current() && &m_session.controller() == m_controller && !m_userId.empty()
        && (!signedIn || *signedIn != m_userId) && followState(Json(m_state));
}

void FollowControl::update(
    AppController& controller, std::string userId, std::string state, Refresh refresh)
{
    m_refresh = std::move(refresh);
    if (&controller == m_controller && userId == m_userId) {
        // Every reading that differs from the view's last one is taken note of; while a change
        // runs only what is shown waits for its answer. A reading dropped here would make the
        // next one, back to the old value, look like no change at all.
        if (state != m_given) {
            if (!m_busy)
                m_state = state;
            m_given = std::move(state);
        }
        render();
        return;
    }
    ++m_generation;
    if (&controller != m_controller) {
        // Both disconnects need the old m_controller, so they come before it is replaced;
        // otherwise its signals would go on reaching this control.
        disconnect(m_controller, nullptr, this, nullptr);
        disconnect(FollowNews::of(*m_controller), nullptr, this, nullptr);
        m_controller = &controller;
        m_session = FeedSession(controller);
        connect(m_controller, &AppController::changed, this, [this] {
            if (!m_session.current())
                ++m_generation;
            render();
        });
        listen();
    }
    m_userId = std::move(userId);
    setObjectName(QStringLiteral("follow:") + qstr(m_userId));
    m_given = state;
    m_state = std::move(state);
    // Cleared by hand, because a change made out of date by the new generation returns without
    // touching the fields.
    m_busy = false;
    m_failure = nullptr;
    m_refreshOnly = false;
    render();
}

bool FollowControl::stillCurrent(int generation) const
{
    return m_session.current() && &m_session.controller() == m_controller
        && generation == m_generation;
}

QCoro::Task<void> FollowControl::change(bool refreshOnly)
{
    if (m_busy || !m_session.current() || &m_session.controller() != m_controller
        || !followState(Json(m_state)))
        co_return;
    // A later step of the counter puts this run out of date: started as 5, it stops at its next
    // check if update() has made it 6. The pointer below covers deletion, when the counter can't
    // be read at all.
    const int generation = ++m_generation;
    QPointer<FollowControl> self(this);
    const FeedSession session = m_session;
    m_busy = true;
    m_failure = nullptr;
    m_refreshOnly = false;
    render();
    bool outcomeRefreshOnly = refreshOnly;
    std::exception_ptr failure;
    // A blocked state sends nothing, yet runs on to the end so that m_busy is cleared again.
    bool skipped = m_state == "blocked" && !refreshOnly;
    if (!skipped) {
        try {
            if (!refreshOnly) {
                const bool unfollow = m_state == "accepted";
                QCoro::Task<Json> sent = session.write(unfollow ? "DELETE" : "POST",
                    apiPath({"social", "follows", m_userId}), Json::object());
                const Json reply = object(co_await std::move(sent));
                if (!self || !stillCurrent(generation))
                    co_return;
                std::string next = "none";
                if (!unfollow) {
                    // A follow is in force once answered; a request left waiting is not what
                    // the button asked for, and the state stays as it was.
                    if (followState(valueAt(reply, "state")) != "accepted")
                        throw ApiFailure("invalid_response", 502);
                    next = "accepted";
                }
                // Set before the refresh, so that a failure from here on makes the retry leave the
                // write alone.
                outcomeRefreshOnly = true;
                m_state = next;
                render();
                Q_EMIT FollowNews::of(*m_controller)->written(qstr(m_userId), qstr(next), this);
                // Slots run inside the emit and could delete this control or give it another
                // person.
                if (!self || !stillCurrent(generation))
                    co_return;
            }
            if (m_refresh) {
                QCoro::Task<void> refreshing = m_refresh();
                co_await std::move(refreshing);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reached from the catch as well, where nothing has yet checked that the control still exists.
    if (!self || !stillCurrent(generation))
        co_return;
    if (failure) {
        m_failure = failure;
        m_refreshOnly = outcomeRefreshOnly;
    }
    m_busy = false;
    render();
}

void FollowControl::render()
{
    const bool shown = drawn();
    setVisible(shown);
    // The holder may have dropped a line it was handed, with its own views.
    if (!m_failureLine)
        return;
    if (!shown) {
        m_failureLine->hide();
        return;
    }
    // The control holds the focus itself while its buttons are disabled or hidden: handing it
    // on would make the scrolling list around it scroll to the next widget.
    QWidget* focused = QApplication::focusWidget();
    if (isAncestorOf(focused) || m_failureLine->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    if (m_busy)
        m_button->setText(ft("common.saving"));
    else if (m_state == "accepted")
        m_button->setText(ft("people.followingAction"));
    else if (m_state == "blocked")
        m_button->setText(ft("people.requestUnavailable"));
    else
        m_button->setText(ft("people.follow"));
    m_button->setEnabled(!m_busy && m_state != "blocked");
    const QString hint = m_state == "accepted" ? ft("people.unfollow") : ft("people.follow");
    m_button->setToolTip(hint);
    m_button->setAccessibleName(hint);

    const bool failed = bool(m_failure);
    const QString text = failed ? followFailureText(m_failure) : QString();
    // Worked out before the text and visibility change below. A redraw with the same failure stays
    // silent, while a retry hides the line first, so the same wording is announced anew.
    const bool announce = failed && (m_failureLine->isHidden() || m_failureText->text() != text);
    m_failureText->setText(text);
    paintAsError(m_failureText);
    m_failureLine->setVisible(failed);
    if (announce) {
        QAccessibleEvent event(m_failureText, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    m_retry->setText(ft("common.retry"));
    m_retry->setEnabled(!m_busy);
    // Passes on the focus taken above: to the retry after a failure, else to the button. While a
    // change runs both are disabled, and the control keeps it until a later redraw.
    if (hasFocus()) {
        QPushButton* next = failed && m_retry->isEnabled() ? m_retry : m_button;
        if (next->isEnabled())
            next->setFocus(Qt::OtherFocusReason);
    }
}

