#pragma once
// The desktop's notification service, org.freedesktop.Notifications on the session bus. An
// action counts only when it comes from the bus name that showed that notification in this run:
// any other client of the bus can send an "ActionInvoked" signal, and must not open anything.
// Many desktops start their notification daemon only when the first notification is sent: a
// service the bus can start counts as there. Every call to the bus is asynchronous.

#include "core/desktop_reminders.h"

#include <QDBusConnection>

#include <map>

class QDBusMessage;

class LinuxDesktopNotifier final : public DesktopNotifier
{
    Q_OBJECT

public:
    explicit LinuxDesktopNotifier(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    QCoro::Task<bool> available() override;
    // Throws PlatformFailure "notify_failed" when the service refuses or is missing.
    QCoro::Task<quint32> show(Notice notice) override;

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onClosed(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    // The id of each notification shown in this run → the unique bus name that showed it.
    std::map<quint32, QString> m_shown;
};
