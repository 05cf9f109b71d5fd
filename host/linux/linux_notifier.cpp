#include "linux/linux_notifier.h"

#include "core/errors.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <memory>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

LinuxDesktopNotifier::LinuxDesktopNotifier(QDBusConnection bus, QObject* parent)
    : DesktopNotifier(parent)
    , m_bus(std::move(bus))
{
    // Subscribed from any sender; the sender is checked against the notification's own.
    m_bus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
        SLOT(onClosed(QDBusMessage)));
}

bool LinuxDesktopNotifier::available() const
{
    const QDBusConnectionInterface* names = m_bus.interface();
    return m_bus.isConnected() && names && names->isServiceRegistered(service).value();
}

QCoro::Task<quint32> LinuxDesktopNotifier::show(Notice notice)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
        QStringLiteral("Notify"));
    QVariantMap hints;
    if (notice.suppressSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tavrin"));
    call << QStringLiteral("Tavrin") << quint32(0) << QString() << notice.title << QString()
         << notice.actions << hints << qint32(-1);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(call));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    const QDBusPendingReply<quint32> id = *watcher;
    if (id.isError() || reply.service().isEmpty())
        throw PlatformFailure("notify_failed", id.error().message().toStdString());
    m_shown.insert_or_assign(id.value(), reply.service());
    co_return id.value();
}

void LinuxDesktopNotifier::onActionInvoked(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 2)
        return;
    const quint32 id = arguments.at(0).toUInt();
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end() || shown->second != message.service())
        return;
    Q_EMIT actionInvoked(id, arguments.at(1).toString());
}

void LinuxDesktopNotifier::onClosed(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.isEmpty())
        return;
    const quint32 id = arguments.at(0).toUInt();
    const auto shown = m_shown.find(id);
    if (shown == m_shown.end() || shown->second != message.service())
        return;
    m_shown.erase(shown);
    Q_EMIT closed(id);
}
