#pragma once
// The reminder manager's only way to the device's notifications: whether reminders exist on this
// platform at all, the permissions, scheduling, cancelling and listing the pending reminders, and
// the handler that receives an opened reminder's payload.

#include "core/instant.h"
#include "core/json.h"
#include "core/prayer_alarm_plan.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class PlatformChannel;

struct AlarmPermission
{
    bool notificationsAllowed = false;
    bool soundAllowed = false;
    bool exactAllowed = false;
    // The platform offers a separate alarm mode…
    bool alarmKitAvailable = false;
    // …and the user allows it.
    bool alarmKitAllowed = false;

    friend bool operator==(const AlarmPermission&, const AlarmPermission&) = default;
};

// One reminder as the device's notification service takes it.
struct LocalNotification
{
    std::int32_t id = 0;
    Instant at;
    QString title;
    std::string payload;
    // "tq_prayer_" and the kind of sound, so that every distinct sound has a channel of its own.
    std::string channel;
    bool silent = false;
    // The prepared sound's stored name; none for the device's standard sound.
    std::optional<std::string> sound;
    // The label of the action that opens the reminder's prayer.
    QString openLabel;
    // The label of the action that stops the reminder's sound.
    QString stopLabel;
};

// The device's local-notification service.
class LocalNotificationService
{
public:
    using OpenedHandler = std::function<void(std::optional<std::string> payload)>;

    virtual ~LocalNotificationService() = default;

    // Registers the handler of opened notifications (and hands it the one that launched the
    // application, if any).
    virtual QCoro::Task<void> initialize(OpenedHandler opened) = 0;
    virtual QCoro::Task<AlarmPermission> permission(
        bool request, bool requestAlarms, bool requestExact) = 0;
    virtual QCoro::Task<void> schedule(LocalNotification notification) = 0;
    virtual QCoro::Task<void> cancel(std::int32_t id) = 0;
    // Id → payload of every notification still to come.
    virtual QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> pending() = 0;
    // Stops a reminder's sound that plays, where the application plays them itself.
    virtual QCoro::Task<void> stopSounds() { co_return; }
};

class OsPrayerAlarmPort
{
public:
    // Without a service the platform has no device reminders (`supported` false). The alarm
    // channel is "tavrinapp/prayer_alarm", used for alarm-mode reminders only.
    OsPrayerAlarmPort(std::shared_ptr<LocalNotificationService> service,
        std::shared_ptr<PlatformChannel> alarmChannel);

    bool supported() const { return bool(m_service); }

    // Does nothing where reminders are not supported.
    QCoro::Task<void> initialize(std::function<void(std::optional<std::string>)> opened);
    // All false at once where reminders are not supported.
    QCoro::Task<AlarmPermission> permission(
        bool request = false, bool requestAlarms = false, bool requestExact = false);
    // Throws what the device throws; PlatformFailure "alarm_limit" when it holds no more.
    QCoro::Task<void> schedule(PrayerAlarmEvent event, bool alarmKit, bool exact, QString locale,
        std::optional<std::string> soundName, QString title);
    QCoro::Task<void> cancel(std::int32_t id);
    QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> pending();
    // Stops a reminder's sound that plays; nothing where reminders are not supported.
    QCoro::Task<void> stopSounds();

private:
    std::shared_ptr<LocalNotificationService> m_service;
    std::shared_ptr<PlatformChannel> m_alarmChannel;
    using OpenedHandler = std::function<void(std::optional<std::string>)>;
    std::shared_ptr<OpenedHandler> m_opened;
};

// `english` from the first translation table in `language`, English when it has none.
QString firstTableText(const QString& english, const QString& language);
// `english` from the second translation table.
QString secondTableText(const QString& english, const QString& language);
