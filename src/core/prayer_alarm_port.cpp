/*
 * Hands reminders to the device's notification service or, for alarm-mode reminders that are not
 * silent, to the alarm channel. Without a service, initialize, permission, pending and stopSounds
 * return at once with nothing done or an empty result, while schedule and cancel throw
 * NotImplementedFailure. The labels of a reminder's actions are looked up in the first translation
 * table, in the locale passed with that reminder. The port owns the handler for opened payloads
 * and lends it weakly to the service, so the handler ends with the port.
 */
#include "core/prayer_alarm_port.h"

#include "core/errors.h"
#include "core/platform_channel.h"
#include "core/strings_tables.h"

namespace {

// The one-element subspan confines the lookup to the table at that index, so the same English text
// in another table cannot answer. The index must lie within the tables, because subspan does not
// check it.
QString tableText(size_t table, const QString& english, const QString& language)
{
    const std::string key = utf8(english);
    const std::string code = utf8(language);
    return qstr(translateIn(translationTables().subspan(table, 1), key, code));
}

} // namespace

QString firstTableText(const QString& english, const QString& language)
{
    return tableText(0, english, language);
}

QString secondTableText(const QString& english, const QString& language)
{
    return tableText(1, english, language);
}

OsPrayerAlarmPort::OsPrayerAlarmPort(std::shared_ptr<LocalNotificationService> service,
    std::shared_ptr<PlatformChannel> alarmChannel)
    : m_service(std::move(service))
    , m_alarmChannel(std::move(alarmChannel))
{
}

QCoro::Task<void> OsPrayerAlarmPort::initialize(
    std::function<void(std::optional<std::string>)> opened)
{
    if (!m_service)
        co_return;
    // The service may outlive the port; a handler of a port that is gone does nothing.
    m_opened = std::make_shared<OpenedHandler>(std::move(opened));
    std::weak_ptr<OpenedHandler> weak = m_opened;
    auto handler = [weak](std::optional<std::string> payload) {
        // lock() holds the handler for the length of the call, so it is not destroyed while it
        // runs.
        if (const std::shared_ptr<OpenedHandler> opened = weak.lock())
            (*opened)(std::move(payload));
    };
    QCoro::Task<void> initializing = m_service->initialize(handler);
    co_await std::move(initializing);
}

QCoro::Task<AlarmPermission> OsPrayerAlarmPort::permission(
    bool request, bool requestAlarms, bool requestExact)
{
    if (!m_service)
        co_return AlarmPermission();
    QCoro::Task<AlarmPermission> asked
        = m_service->permission(request, requestAlarms, requestExact);
    co_return co_await std::move(asked);
}

QCoro::Task<void> OsPrayerAlarmPort::schedule(PrayerAlarmEvent event, bool alarmKit, bool exact,
    QString locale, std::optional<std::string> soundName, QString title)
{
    Q_UNUSED(exact);
    if (!m_service)
        throw NotImplementedFailure("schedule");
    // A silent reminder takes the notification path even in alarm mode, so the alarm channel has
    // to exist for sounding ones alone.
    if (alarmKit && !event.silent) {
        if (!m_alarmChannel)
            throw NotImplementedFailure("schedule");
        // The instant travels as seconds with a fraction: 1500 ms become 1.5.
        Json arguments = {{"id", event.id}, {"at", double(millisecondsOf(event.at)) / 1000.0},
            {"title", utf8(title)}, {"payload", event.payload()},
            {"sound", soundName ? Json(*soundName) : Json(nullptr)},
            {"stop", utf8(firstTableText(QStringLiteral("Stop"), locale))},
            {"open", utf8(firstTableText(QStringLiteral("Open Salah"), locale))}};
        QCoro::Task<Json> scheduled = m_alarmChannel->invokeMethod("schedule", std::move(arguments));
        co_await std::move(scheduled);
        co_return;
    }
    LocalNotification notification;
    notification.id = event.id;
    notification.at = event.at;
    notification.title = title;
    notification.payload = event.payload();
    // Silence is tested first, so a silent reminder gets "tq_prayer_silent" even with a prepared
    // sound. Otherwise a stored sound name is reduced to its numeric alarmId, and without one the
    // event's sound is used, as in "tq_prayer_browser".
    notification.channel = "tq_prayer_"
        + (event.silent  ? std::string("silent")
                : soundName ? std::to_string(alarmId(*soundName))
                            : event.sound);
    notification.silent = event.silent;
    notification.sound = event.silent ? std::nullopt : soundName;
    notification.openLabel = firstTableText(QStringLiteral("Open Salah"), locale);
    notification.stopLabel = firstTableText(QStringLiteral("Stop"), locale);
    QCoro::Task<void> scheduled = m_service->schedule(std::move(notification));
    co_await std::move(scheduled);
}

QCoro::Task<void> OsPrayerAlarmPort::cancel(std::int32_t id)
{
    if (!m_service)
        throw NotImplementedFailure("cancel");
    QCoro::Task<void> cancelled = m_service->cancel(id);
    co_await std::move(cancelled);
}

QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> OsPrayerAlarmPort::pending()
{
    if (!m_service)
        co_return std::map<std::int32_t, std::optional<std::string>>();
    QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> listed = m_service->pending();
    co_return co_await std::move(listed);
}

QCoro::Task<void> OsPrayerAlarmPort::stopSounds()
{
    if (!m_service)
        co_return;
    QCoro::Task<void> stopping = m_service->stopSounds();
    co_await std::move(stopping);
}
