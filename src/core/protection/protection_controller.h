#pragma once
// The application's protection controller: it owns the one protection state and its file, the
// trusted clock, the prayer-lock window of the moment with its adhan, cover and workstation lock,
// the local DNS filter and the synchronisation with the service. Views read its fields after each
// changed() and change protection only through apply().
//
// The DNS filter serves on a thread of its own and asks decide() for every query: decide reads an
// immutable snapshot of the state and the window of the moment, which the controller replaces
// whole (atomically) on every change of either.

#include "core/protection/decision.h"
#include "core/protection/policy.h"
#include "core/protection/protection_ports.h"
#include "core/zone_db.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class DnsFilterHost;
class QTimer;

// A change of the state, given the state and the trusted present moment.
using ProtectionMutation = std::function<Change(const ProtectionState& state, Instant now)>;

struct ProtectionPorts
{
    std::shared_ptr<ProtectionStore> store; // "protection-v1.json"
    std::shared_ptr<ProtectionStore> syncStore; // "protection-sync-v1.json"
    std::shared_ptr<ProtectionPlatform> platform;
    std::shared_ptr<DnsFilterHost> filterHost;
    std::shared_ptr<ProtectionRemote> remote;
    PrayerTimesSource prayerTimesFor;
    const Clock* clock = nullptr; // the system clock when null
    // The device's zone, in which days begin and daily windows are judged; the system's when none.
    std::optional<Zone> localZone;
    // Where startFilter() listens unless told otherwise.
    std::uint16_t filterPort = 53;
};

class ProtectionController : public QObject
{
    Q_OBJECT

public:
    explicit ProtectionController(ProtectionPorts ports, QObject* parent = nullptr);
    ~ProtectionController() override;

    // Restores the catalogue and the state (the default state for a missing or broken file) and
    // starts the trusted clock. A state file that is there but cannot be read is left alone and
    // read again on every tick (see stateUnreadable()).
    QCoro::Task<void> load();
    // Starts the one-second tick once, and ticks at once.
    void startTicker();
    QCoro::Task<void> tick();
    // The refusal, or none when the change was applied (and written, and sent). Fails with
    // PlatformFailure "write_failed", the state unchanged, when the state file cannot be written,
    // and with "read_failed" while it could not be read.
    QCoro::Task<std::optional<Refusal>> apply(ProtectionMutation mutation);
    // Starts a synchronisation with the service, or joins the running one.
    QCoro::Task<void> sync();
    // Follows a sign-in, a sign-out or another account.
    void accountChanged();

    // The decision for a host name now; safe from any thread.
    Decision decide(const std::string& host) const;
    // Without a port, the one of the set-up. The start error is kept in filterError().
    void startFilter(std::optional<std::uint16_t> port = std::nullopt);
    // At start-up: starts the filter when some protection is set; with a state file that could
    // not be read yet, once it has been read (unless the filter was started or stopped meanwhile).
    void startFilterIfProtected();
    void stopFilter();
    // A two-minute trial window, when no window is active.
    QCoro::Task<void> rehearse();
    // Between the cover and the small timer, during a window that covers the screen.
    QCoro::Task<void> setMini(bool value);
    QCoro::Task<void> stopAdhan();
    // Stops the ticker and the filter.
    void dispose();

    Instant trusted() const;
    bool anyProtection() const;
    bool filterRunning() const;
    std::uint64_t refusedCount() const;
    // The bound port while the filter runs, else 0.
    std::uint16_t filterPort() const;

    const ProtectionState& state() const { return m_state; }
    bool loaded() const { return m_loaded; }
    // The state file is there but could not be read (a sharing violation, a permission or disk
    // error). Until a read succeeds the state is the default one, the file is never written, no
    // change is made and nothing is sent to the service: what it holds is not lost.
    bool stateUnreadable() const { return m_stateUnreadable; }
    const std::optional<PrayerLockWindow>& currentWindow() const { return m_currentWindow; }
    const std::optional<PrayerLockWindow>& upcomingWindow() const { return m_upcomingWindow; }
    bool adhanPlaying() const { return m_adhanPlaying; }
    bool mini() const { return m_mini; }
    const std::optional<std::string>& filterError() const { return m_filterError; }
    const std::optional<Instant>& lastSynced() const { return m_lastSynced; }
    // "offline" or "other_account" after a failed synchronisation.
    const std::optional<std::string>& syncProblem() const { return m_syncProblem; }
    bool ticking() const { return m_ticker != nullptr; }
    const std::optional<std::string>& ownerId() const { return m_ownerId; }
    // The local time of the device clock's present moment.
    CivilDateTime localNow() const;
    const Clock& clock() const { return *m_clock; }

Q_SIGNALS:
    void changed();
    void syncEnded();
    // After every tick of the one-second ticker: views that count a lock down follow it.
    void ticked();

private:
    struct Snapshot
    {
        ProtectionState state;
        std::optional<PrayerLockWindow> window;
    };

    void setState(ProtectionState state);
    void publish();
    void writeState();
    bool readState();
    void retryState();
    void wantPrayerTimes();
    QCoro::Task<void> fetchPrayerTimes(std::chrono::year_month_day date);
    QCoro::Task<void> begin();
    QCoro::Task<void> end();
    QCoro::Task<void> syncOnce();
    Json readMeta() const;
    void applyCatalogue(const Json& catalogue);

    ProtectionPorts m_ports;
    const Clock* m_clock;
    Zone m_zone;
    TrustedClock m_trustedClock;

    ProtectionState m_state;
    bool m_loaded = false;
    bool m_stateUnreadable = false;
    // When load() first tried the state file, on the monotonic clock: a state read later keeps
    // the trusted time that passed meanwhile.
    std::chrono::microseconds m_loadedAt{0};
    // The start-up asked for the filter while the state could not be read.
    bool m_filterOnRead = false;
    bool m_trustedStarted = false;
    PrayerInstants m_prayerTimes;
    std::optional<std::chrono::year_month_day> m_today;
    // The day's prayer times are to be asked for (a new day, another account, or the last ask
    // failed): when (monotonic) to ask again, and how often it failed already.
    bool m_timesWanted = false;
    // The account whose times are held or on their way.
    std::optional<std::string> m_timesAccount;
    bool m_fetchingTimes = false;
    std::chrono::microseconds m_timesRetryAt{0};
    int m_timesFailures = 0;
    std::uint64_t m_timesGeneration = 0;

    // Counts the windows begun and ended: a begin or an end still waiting for the host when the
    // next one comes stops there.
    std::uint64_t m_windowCourse = 0;
    // Counts the adhans asked for: a late answer stops its adhan only while no later one was asked.
    std::uint64_t m_adhanAsks = 0;
    std::optional<PrayerLockWindow> m_currentWindow;
    std::optional<PrayerLockWindow> m_upcomingWindow;
    std::optional<PrayerLockWindow> m_rehearsal;
    bool m_adhanPlaying = false;
    bool m_mini = false;
    std::optional<std::string> m_filterError;
    std::optional<Instant> m_lastSynced;
    std::optional<std::string> m_syncProblem;
    std::optional<std::string> m_ownerId;
    bool m_syncing = false;
    bool m_syncAgain = false;
    std::uint64_t m_ticks = 0;
    QTimer* m_ticker = nullptr;

    std::atomic<std::shared_ptr<const Snapshot>> m_snapshot;
};

// The device's time zone (the system's, else UTC): days begin and daily windows turn in it.
Zone deviceZone();

// The application-wide slot of the protection controller made at start-up; empty until then and
// after the application has let it go.
ProtectionController* protectionSlot();
void holdProtection(std::shared_ptr<ProtectionController> protection);
