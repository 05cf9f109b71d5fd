#pragma once
// The main window's presentation through Qt's window flags and geometry, and the lock window's
// progress on the desktop's launcher entry over D-Bus.

#include "host_ports.h"

#include <QPointer>
#include <QString>

class QWidget;

class LinuxWindowPort final : public WindowPort
{
public:
    static constexpr char launcherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
    static constexpr char desktopEntryUri[] = "application://tavrin.desktop";

    explicit LinuxWindowPort(QWidget* window);

    WindowStyle style() const override;
    WindowPlacement placement() const override;
    MonitorAreas nearestMonitor() const override;
    int dpi() const override;
    void showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate) override;
    void showNormal(WindowStyle normalStyle, const WindowPlacement& placement) override;
    void setTitle(const std::string& title) override;
    void showProgress(std::uint64_t completed, std::uint64_t total) override;
    void clearProgress() override;

private:
    void sendLauncherUpdate(double progress, bool visible);

    QPointer<QWidget> m_window;
};
