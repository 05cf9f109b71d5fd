/*
 * Carries out window operations on a QWidget and sends progress to the desktop's launcher over
 * D-Bus. style and placement hand out Qt's own flags and states as plain numbers, and showNormal
 * turns such numbers back, so they have meaning only for this port. showOnTop replaces the flags
 * entirely, so the values to restore must be read before it. Without a widget the window methods
 * do nothing or return defaults.
 */
#include "linux/linux_window_port.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QScreen>
#include <QVariantMap>
#include <QWidget>

namespace {

ScreenRect toScreenRect(const QRect& rect)
{
    // Right and bottom lie one past the last pixel: x 10 and width 1280 give 1290, where
    // QRect::right() would say 1289.
    return ScreenRect{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect toQRect(const ScreenRect& rect)
{
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

} // namespace

LinuxWindowPort::LinuxWindowPort(QWidget* window)
    : m_window(window)
{ }

WindowStyle LinuxWindowPort::style() const
{
    return m_window ? WindowStyle(m_window->windowFlags().toInt()) : 0;
}

WindowPlacement LinuxWindowPort::placement() const
{
    WindowPlacement placement;
    if (!m_window)
        return placement;
    placement.showState = std::uint32_t(m_window->windowState().toInt());
    // The normal geometry stays that of the restored window while it is maximised.
    const QRect normal
        = m_window->normalGeometry().isValid() ? m_window->normalGeometry() : m_window->geometry();
    // Where Qt has no valid normal geometry, the current one stands in for it.
    placement.normalPosition = toScreenRect(normal);
    return placement;
}

MonitorAreas LinuxWindowPort::nearestMonitor() const
{
    // Without a window the primary screen is used; with no screen at all the areas stay empty.
    QScreen* screen = m_window ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return MonitorAreas{
        toScreenRect(screen->geometry()), toScreenRect(screen->availableGeometry())};
}

int LinuxWindowPort::dpi() const
{
    // Qt places windows in device-independent pixels and scales them to the screen itself.
    return 96;
}

void LinuxWindowPort::showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate)
{
    Q_UNUSED(normalStyle);
    if (!m_window)
        return;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // Changing the flags of a visible window hides it, which is why show follows below. The
    // attribute above must be set before that show to have an effect.
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setWindowState(Qt::WindowNoState);
    m_window->setGeometry(toQRect(rect));
    m_window->show();
    if (activate) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void LinuxWindowPort::showNormal(WindowStyle normalStyle, const WindowPlacement& placement)
{
    if (!m_window)
        return;
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_window->setWindowFlags(Qt::WindowFlags::fromInt(int(normalStyle)));
    // The order matters: the rectangle is set while the window is in no special state, so it
    // becomes the size to return to. A window saved as maximised with a normal size of 1280 × 720
    // comes back maximised and still restores to 1280 × 720.
    m_window->setWindowState(Qt::WindowNoState);
    m_window->setGeometry(toQRect(placement.normalPosition));
    m_window->setWindowState(Qt::WindowStates::fromInt(int(placement.showState)));
    m_window->show();
}

void LinuxWindowPort::setTitle(const std::string& title)
{
    if (m_window)
        m_window->setWindowTitle(QString::fromUtf8(title.data(), qsizetype(title.size())));
}

void LinuxWindowPort::showProgress(std::uint64_t completed, std::uint64_t total)
{
    // 3 of 4 gives 0.75; a total of 0 gives 0.0 instead of a division by zero.
    sendLauncherUpdate(total == 0 ? 0.0 : double(completed) / double(total), true);
}

void LinuxWindowPort::clearProgress()
{
    // The bar is hidden by the visible flag, not by the 0.0.
    sendLauncherUpdate(0.0, false);
}

void LinuxWindowPort::sendLauncherUpdate(double progress, bool visible)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A signal is broadcast and has no reply: where no launcher listens, nothing happens and
    // nothing is reported.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/"), QString::fromLatin1(launcherEntryInterface), QStringLiteral("Update"));
    const QVariantMap properties{
        {QStringLiteral("progress"), progress},
        {QStringLiteral("progress-visible"), visible},
    };
    signal << QString::fromLatin1(desktopEntryUri) << properties;
    bus.send(signal);
}
