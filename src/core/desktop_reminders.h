#pragma once
// Device reminders on a desktop whose notification service shows notifications only now: the
// application keeps the schedule itself while it runs, waking at least once a minute against the
// UTC clock (a long timer would drift, overflow or sleep through a suspend), shows each reminder
// when it is due, plays its prepared sound, and hands the payload of a reminder the user opens to
// the opened-notification handler.
//
// A reminder's sound has a player of its own, apart from the preview of the reminders panel: a
// refresh, a change of settings or the window coming forward never cuts it off. It ends by
// itself, when the user stops it (the notification's "Stop", dismissing the notification, the
// panel's "Stop"), when a later reminder sounds, or when the stored sounds are cleared.

#include "core/clock.h"
#include "core/prayer_alarm_port.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QTimer;

// The desktop's notification service: shows a notification at once and reports what the user did
// with the notifications it showed.
class DesktopNotifier : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        QString title;
        // Action keys and labels in pairs; "default" is the notification's body.
        QStringList actions;
        // The service plays no sound of its own.
        bool suppressSound = false;
    };

    using QObject::QObject;

    // Whether a notification service is there to show anything, running now or started by the
    // bus when first called. Asks without blocking.
    virtual QCoro::Task<bool> available() = 0;
    // Shows the notice; answers the service's id of it.
    virtual QCoro::Task<quint32> show(Notice notice) = 0;

Q_SIGNALS:
    // Only for notifications this notifier showed, from the service itself.
    void actionInvoked(quint32 id, const QString& action);
    // `reason` as the service gives it: 1 expired, 2 dismissed by the user, 3 closed by a call.
    void closed(quint32 id, uint reason);
};

class DesktopReminderService final : public QObject, public LocalNotificationService
{
    Q_OBJECT

public:
    // The reminders' own player: plays a stored sound (replacing the one that plays), or stops.
    using SoundPlayer = std::function<void(std::string name)>;
    using SoundStopper = std::function<void()>;

    // The action of a notice with a sound that stops it.
    static constexpr char stopAction[] = "stop";

    // Reminders found more than `lateLimit` overdue (after a suspend, say) are dropped unseen.
    DesktopReminderService(std::shared_ptr<DesktopNotifier> notifier, SoundPlayer playSound,
        SoundStopper stopSound, const Clock& clock = systemClock(),
        std::chrono::minutes lateLimit = std::chrono::minutes(10), QObject* parent = nullptr);
    ~DesktopReminderService() override;

    QCoro::Task<void> initialize(OpenedHandler opened) override;
    QCoro::Task<AlarmPermission> permission(
        bool request, bool requestAlarms, bool requestExact) override;
    QCoro::Task<void> schedule(LocalNotification notification) override;
    QCoro::Task<void> cancel(std::int32_t id) override;
    QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> pending() override;
    QCoro::Task<void> stopSounds() override;

    // Shows what is due now and arms the timer for the next look; the timer calls it too.
    void poll();
    // The timer's next look, in milliseconds; none when nothing is pending.
    std::optional<int> nextLookIn() const;

private:
    QCoro::Task<void> present(LocalNotification notification);
    void rearm();
    void actionInvoked(quint32 id, const QString& action);
    void closed(quint32 id, uint reason);
    void stopSound();

    std::shared_ptr<DesktopNotifier> m_notifier;
    SoundPlayer m_playSound;
    SoundStopper m_stopSound;
    const Clock& m_clock;
    std::chrono::minutes m_lateLimit;
    QTimer* m_timer;
    std::map<std::int32_t, LocalNotification> m_pending;
    // The service's id of each notification shown in this run → its payload.
    std::map<quint32, std::string> m_shown;
    // The notification whose sound plays, if any, and whether the user opened it.
    std::optional<quint32> m_sounding;
    bool m_soundingOpened = false;
    OpenedHandler m_opened;
};
