#pragma once
// The application's protection controller: made once at start-up, loaded, ticking every second,
// running the local DNS filter when any protection is set, and following the signed-in account.
//
// Until protection is wired to its state files, the controller holds the default state (nothing
// blocked, prayer lock off): loading, ticking and the account check keep only what they are told.

#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

class AppController;
class PlatformChannel;

class ProtectionController : public QObject
{
    Q_OBJECT

public:
    ProtectionController(
        AppController& controller, std::shared_ptr<PlatformChannel> windowsProtection);

    // Restores the state; never fails for a bad or missing file.
    QCoro::Task<void> load();
    // Starts the one-second tick when it is not running yet.
    void startTicker();
    // Any category rule, site rule or the prayer lock is set.
    bool anyProtection() const;
    // Starts the DNS filter on the loopback address; the start error is kept for the page.
    QCoro::Task<void> startFilter(int port = 53);
    // Follows a sign-in, a sign-out or another account.
    void accountChanged();

    bool loaded() const { return m_loaded; }
    bool ticking() const { return m_ticking; }
    const std::optional<std::string>& accountId() const { return m_accountId; }

Q_SIGNALS:
    void changed();

private:
    AppController& m_controller;
    std::shared_ptr<PlatformChannel> m_windowsProtection;
    bool m_loaded = false;
    bool m_ticking = false;
    std::optional<std::string> m_accountId;
};

// A new controller over the account controller and the host's window-protection channel; it is
// not loaded and starts nothing.
std::shared_ptr<ProtectionController> createProtection(
    AppController& controller, std::shared_ptr<PlatformChannel> windowsProtection);

// The application-wide slot of the protection controller made at start-up; empty until then and
// after the application has let it go.
ProtectionController* protectionSlot();
void holdProtection(std::shared_ptr<ProtectionController> protection);
