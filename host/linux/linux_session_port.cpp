/*
 * Asks the screensaver service to lock the session and reports whether the call succeeded. Each
 * request waits in m_pending until its reply, its time-out or the destructor takes it out and
 * answers it, so that it is answered once.
 */
#include "linux/linux_session_port.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <algorithm>

LinuxSessionPort::LinuxSessionPort(std::chrono::milliseconds replyLimit, QString busName)
    : m_replyLimit(replyLimit)
    , m_busName(std::move(busName))
{ }

LinuxSessionPort::~LinuxSessionPort()
{
    for (const auto& pending : std::exchange(m_pending, {}))
        (*pending)(false);
}

void LinuxSessionPort::lock(PortAnswer accepted)
{
    // A bus name that is not empty must belong to a connection already registered with Qt.
    QDBusConnection bus
        = m_busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busName);
    if (!bus.isConnected()) {
        accepted(false);
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(screenSaverService), QString::fromLatin1(screenSaverPath),
        QString::fromLatin1(screenSaverService), QStringLiteral("Lock"));
    // Callbacks cannot be compared with each other; the shared pointer gives each request an
    // identity to search for.
    auto pending = std::make_shared<PortAnswer>(std::move(accepted));
    m_pending.push_back(pending);
    auto* watcher
        = new QDBusPendingCallWatcher(bus.asyncCall(call, int(m_replyLimit.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, watcher, pending](QDBusPendingCallWatcher*) {
            watcher->deleteLater();
            const auto found = std::find(m_pending.begin(), m_pending.end(), pending);
            if (found == m_pending.end())
                return;
            // Removed before the answer, so the callback may call lock again.
            m_pending.erase(found);
            (*pending)(!watcher->isError());
        });
}
