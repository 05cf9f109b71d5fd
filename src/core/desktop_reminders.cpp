/*
 * Keeps reminders in memory and shows them as desktop notifications when their time comes.
 * Scheduling and cancelling change the pending list and re-arm a single timer; when it fires, the
 * due entries are taken off the list, shown in time order, and the timer is armed again. Once
 * shown, a notice is known by the id the notifier gave it, which links later clicks and closings
 * to its payload and to the one sound that may be playing.
 */
#include "core/desktop_reminders.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace std::chrono;

namespace {

// The longest single wait: a wall clock moved, or a suspend, is noticed within it.
constexpr milliseconds longestWait = minutes(1);

} // namespace

DesktopReminderService::DesktopReminderService(std::shared_ptr<DesktopNotifier> notifier,
    SoundPlayer playSound, SoundStopper stopSound, const Clock& clock, minutes lateLimit,
    QObject* parent)
    : QObject(parent)
    , m_notifier(std::move(notifier))
    , m_playSound(std::move(playSound))
    , m_stopSound(std::move(stopSound))
    , m_clock(clock)
    , m_lateLimit(lateLimit)
    , m_timer(new QTimer(this))
{
    // One shot per wait: poll() arms the next one through rearm().
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &DesktopReminderService::poll);
    connect(m_notifier.get(), &DesktopNotifier::actionInvoked, this,
        &DesktopReminderService::actionInvoked);
    connect(m_notifier.get(), &DesktopNotifier::closed, this, &DesktopReminderService::closed);
}

DesktopReminderService::~DesktopReminderService() = default;

QCoro::Task<void> DesktopReminderService::initialize(OpenedHandler opened)
{
    // A desktop application is never launched by one of its notifications: nothing to hand on.
    m_opened = std::move(opened);
    co_return;
}

QCoro::Task<AlarmPermission> DesktopReminderService::permission(
    bool request, bool requestAlarms, bool requestExact)
{
    Q_UNUSED(request);
    Q_UNUSED(requestAlarms);
    Q_UNUSED(requestExact);
    // Held for the wait: the service may go while the bus answers.
    std::shared_ptr<DesktopNotifier> notifier = m_notifier;
    QCoro::Task<bool> asking = notifier->available();
    const bool available = co_await std::move(asking);
    AlarmPermission permission;
    permission.notificationsAllowed = available;
    permission.soundAllowed = permission.notificationsAllowed;
    // The application keeps the time itself, to the second.
    permission.exactAllowed = true;
    co_return permission;
}

QCoro::Task<void> DesktopReminderService::schedule(LocalNotification notification)
{
    // An id already pending is replaced, so rescheduling moves the reminder and never doubles it.
    m_pending.insert_or_assign(notification.id, std::move(notification));
    rearm();
    co_return;
}

QCoro::Task<void> DesktopReminderService::cancel(std::int32_t id)
{
    // Only a waiting reminder is withdrawn; a notice already on screen stays. An unknown id
    // changes nothing.
    m_pending.erase(id);
    rearm();
    co_return;
}

QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> DesktopReminderService::pending()
{
    std::map<std::int32_t, std::optional<std::string>> listed;
    for (const auto& [id, notification] : m_pending)
        listed.emplace(id, notification.payload);
    co_return listed;
}

void DesktopReminderService::poll()
{
    const Instant now = m_clock.now();
    std::vector<LocalNotification> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->second.at > now) {
            ++it;
            continue;
        }
        // With a limit of 5 minutes, a 12:00 reminder found at 12:04 is shown and one found at
        // 12:06 is dropped unseen. Both leave the list.
        if (now - it->second.at <= m_lateLimit)
            due.push_back(std::move(it->second));
        it = m_pending.erase(it);
    }
    // The list is keyed by id, so due entries are put in time order here.
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    for (LocalNotification& notification : due)
        present(std::move(notification));
    rearm();
}

std::optional<int> DesktopReminderService::nextLookIn() const
{
    if (!m_timer->isActive())
        return std::nullopt;
    // The full length of the current wait, not the time left of it.
    return m_timer->interval();
}

QCoro::Task<void> DesktopReminderService::present(LocalNotification notification)
{
    DesktopNotifier::Notice notice;
    notice.title = notification.title;
    notice.actions = {QStringLiteral("default"), notification.openLabel};
    const bool sounding = !notification.silent && notification.sound && m_playSound;
    if (sounding)
        notice.actions << QString::fromLatin1(stopAction) << notification.stopLabel;
    // Our own sound replaces the service's.
    notice.suppressSound = notification.silent || notification.sound.has_value();
    // The service may be destroyed while the notifier answers, so no member may be touched after
    // the wait until this pointer is checked.
    QPointer<DesktopReminderService> self(this);
    quint32 shown = 0;
    try {
        QCoro::Task<quint32> showing = m_notifier->show(notice);
        shown = co_await std::move(showing);
    } catch (...) {
        // The reminder has already left the pending list, so a failed showing is not tried again.
        co_return;
    }
    if (!self)
        co_return;
    m_shown.insert_or_assign(shown, notification.payload);
    if (sounding) {
        // The newest sounding notice takes over the sound; stopping or dismissing an older one no
        // longer silences it.
        m_sounding = shown;
        m_soundingOpened = false;
        m_playSound(*notification.sound);
    }
}

QCoro::Task<void> DesktopReminderService::stopSounds()
{
    stopSound();
    co_return;
}

void DesktopReminderService::stopSound()
{
    // Once cleared, no notice id matches, so a later close or stop action does not stop the sound
    // a second time.
    m_sounding.reset();
    if (m_stopSound)
        m_stopSound();
}

void DesktopReminderService::closed(quint32 id, uint reason)
{
    m_shown.erase(id);
    // Servers close a notification after its action too; only a dismissal of one the user did not
    // open is a wish to silence it.
    constexpr uint dismissed = 2;
    if (reason == dismissed && m_sounding == id && !m_soundingOpened)
        stopSound();
}

void DesktopReminderService::rearm()
{
    if (m_pending.empty()) {
        m_timer->stop();
        return;
    }
    Instant next = m_pending.begin()->second.at;
    for (const auto& [id, notification] : m_pending)
        next = std::min(next, notification.at);
    const auto wait = duration_cast<milliseconds>(next - m_clock.now());
    // A reminder 3 hours away waits 60,000 ms and is then looked at again, one 20 seconds away
    // waits 20,000 ms, and an overdue one fires as soon as the event loop runs.
    m_timer->start(std::clamp(wait, milliseconds(0), longestWait));
}

void DesktopReminderService::actionInvoked(quint32 id, const QString& action)
{
    const auto shown = m_shown.find(id);
    // Ids that this service did not show, or whose notice has closed, are ignored.
    if (shown == m_shown.end())
        return;
    if (action == QLatin1String(stopAction)) {
        if (m_sounding == id)
            stopSound();
        return;
    }
    // Marked before the handler runs, so the close that follows an opening leaves the sound
    // playing.
    if (m_sounding == id)
        m_soundingOpened = true;
    if (!m_opened)
        return;
    // A copy, since the handler could lead to closed(), which erases this entry.
    const std::string payload = shown->second;
    m_opened(payload);
}
