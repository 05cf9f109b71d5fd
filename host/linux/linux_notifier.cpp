/*
 * Sends notifications over D-Bus and passes on what the user does with them. show records each
 * notification's id with the bus name that answered, and the two signal handlers look that record
 * up before they emit anything. An entry lives from the reply to show until the matching closed
 * signal, so one notification can report several actions. available only asks the bus about the
 * service and sends no notification.
 */
#include "linux/linux_notifier.h"

#include "core/errors.h"

#include <QCoroSignal>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <QDBusArgument>
#include <QDBusMetaType>

#include <memory>
#include <optional>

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

namespace {

// The reply of one call to the bus itself; none when it failed.
QCoro::Task<std::optional<QDBusMessage>> askTheBus(
    QDBusConnection bus, QString method, QVariantList arguments)
{
    // The parameters are taken by value because the coroutine can outlive the caller's own
    // variables while it waits.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    // An error reply and an empty one both become none, so callers may take the first argument
    // without a check of their own.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return reply;
}

} // namespace

QCoro::Task<bool> LinuxDesktopNotifier::available()
{
    // A local copy of the connection: nothing after a wait reads a member of this object.
    const QDBusConnection bus = m_bus;
    if (!bus.isConnected())
        co_return false;
    QCoro::Task<std::optional<QDBusMessage>> owning
        = askTheBus(bus, QStringLiteral("NameHasOwner"), {service});
    const std::optional<QDBusMessage> owned = co_await std::move(owning);
    // A running service settles it with one call. A false answer or a failed call leads on to the
    // names the bus could start.
    if (owned && owned->arguments().first().toBool())
        co_return true;
    QCoro::Task<std::optional<QDBusMessage>> listing
        = askTheBus(bus, QStringLiteral("ListActivatableNames"), {});
    const std::optional<QDBusMessage> activatable = co_await std::move(listing);
    co_return activatable&& qdbus_cast<QStringList>(activatable->arguments().first())
        .contains(service);
}

QCoro::Task<quint32> LinuxDesktopNotifier::show(Notice notice)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface,
        QStringLiteral("Notify"));
    QVariantMap hints;
    if (notice.suppressSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tavrin"));
    // The integer types matter, since D-Bus derives the call's signature from them: a plain 0
    // would go out as a signed number where the service expects an unsigned one. The 0 asks for a
    // new notification rather than a replacement, and -1 leaves the display time to the desktop.
    call << QStringLiteral("Tavrin") << quint32(0) << QString() << notice.title << QString()
         << notice.actions << hints << qint32(-1);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(call));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    const QDBusPendingReply<quint32> id = *watcher;
    // A reply without a sender's name also counts as a failure, because later signals could not be
    // matched to it.
    if (id.isError() || reply.service().isEmpty())
        throw PlatformFailure("notify_failed", id.error().message().toStdString());
    // A restarted service may hand out an id again; the newest sender then replaces the old one.
    // This runs after the wait, so the notifier must outlive a pending show.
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
    // Ids of other programs' notifications are not in the map and end here too.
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
    // Erased before the signal goes out, so a receiver already finds the id forgotten and later
    // actions for it are ignored. A missing reason is passed on as 0.
    m_shown.erase(shown);
    Q_EMIT closed(id, arguments.size() > 1 ? arguments.at(1).toUInt() : 0);
}
