#pragma once
// A protection controller over a scratch folder, a fake clock, a recording window-protection
// channel, the fake service (through a signed-in account controller) and scripted prayer times.
//
//     ProtectionRun run;                 // signed in as account 42, service routes answering
//     run.load();
//     run.times = {{"dhuhr", run.at(12, 0)}};
//     run.tickFor(seconds(5));

#include "core/assets.h"
#include "core/protection/dns_filter.h"
#include "core/protection/protection_controller.h"

#include "support/controller_run.h"
#include "support/recording_platform_channel.h"

#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class ProtectionRun
{
public:
    // The clock starts on Monday 2030-01-07 at 11:59:50 UTC, the device zone is UTC.
    explicit ProtectionRun(bool signedIn = true,
        QList<DnsUpstream> upstreams = {{QHostAddress(QHostAddress::LocalHost), 9}});
    ~ProtectionRun();

    // A new controller over the same files, channel and service, as after a restart.
    void restart();
    void load();
    // One tick after moving the clocks by `step`.
    void tick(std::chrono::microseconds step = std::chrono::seconds(1));
    // Ticks once a second for the whole span.
    void tickFor(std::chrono::microseconds span);

    Instant at(int hour, int minute, int second = 0) const;
    QString statePath() const;
    QString syncPath() const;
    Json stateFile() const;
    Json syncFile() const;
    // The settings routes of the service, as a service with no settings yet (revision 0).
    void serveSettings(Json state = Json::object(), qint64 revision = 0);
    // The controller follows the account controller's sign-ins and sign-outs, as at start-up.
    void followAccount();

    ControllerRun account;
    QTemporaryDir folder;
    FakeClock clock;
    std::shared_ptr<RecordingPlatformChannel> channel
        = std::make_shared<RecordingPlatformChannel>("tavrinapp/windows_protection");
    // Scripted prayer times: none answers a failed fetch; counts every fetch.
    std::optional<PrayerInstants> times = PrayerInstants{};
    // The times of the account signed in at the fetch, by its id ("" while signed out), ahead of
    // `times`; the application's source answers none while signed out.
    std::map<std::string, std::optional<PrayerInstants>> accountTimes;
    int fetches = 0;
    // While set, the state file cannot be read (as under another program's sharing lock or a
    // disk error); writing it still works.
    bool stateUnreadable = false;
    QList<DnsUpstream> upstreams;
    std::unique_ptr<ProtectionController> protection;
};
