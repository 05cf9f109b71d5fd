#pragma once
// Locks the session through the desktop's screensaver service on the session bus. No bus, no
// service, an error or no reply within the time limit answer false.

#include "host_ports.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <vector>

class LinuxSessionPort final : public QObject, public SessionPort
{
    Q_OBJECT

public:
    static constexpr char screenSaverService[] = "org.freedesktop.ScreenSaver";
    static constexpr char screenSaverPath[] = "/org/freedesktop/ScreenSaver";

    explicit LinuxSessionPort(
        std::chrono::milliseconds replyLimit = std::chrono::seconds(5), QString busName = {});
    // Outstanding requests are answered false.
    ~LinuxSessionPort() override;

    void lock(PortAnswer accepted) override;

private:
    std::chrono::milliseconds m_replyLimit;
    QString m_busName;
    std::vector<std::shared_ptr<PortAnswer>> m_pending;
};
