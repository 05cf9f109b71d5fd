#pragma once
// The desktop's text size on Linux: the settings portal's "text-scaling-factor" of
// "org.gnome.desktop.interface", read once at start and followed through the portal's
// "SettingChanged" while the program runs. Without a portal, or without that setting, text keeps
// its normal size. The answers go to TextScale; nothing here waits for the bus.

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

class PortalTextScale final : public QObject
{
    Q_OBJECT

public:
    explicit PortalTextScale(
        QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void onRead(QDBusPendingCallWatcher* call);

    QDBusConnection m_bus;
    // A change that arrived before the first reading's answer is newer than that answer.
    bool m_changed = false;
};

// The factor a portal value stands for: a positive number, else none.
std::optional<double> textScaleFromPortal(const QVariant& value);
