#pragma once
// Making the application's protection controller over its real ports: the state files of the
// application-support folder, the host's window-protection channel, a DNS filter host, the
// service through the account controller, and the signed-in account's prayer times.

#include "core/protection/dns_filter.h"
#include "core/protection/protection_controller.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class AppController;
class AssetReader;
class PlatformChannel;

// What start-up may change of the real set-up; every member left empty takes the real one.
struct ProtectionSetup
{
    ProtectionSetup() { }

    // The folder of "protection-v1.json" and "protection-sync-v1.json".
    QString folder;
    // The user's own folder of the adhan copies.
    QString adhanFolder;
    const AssetReader* assets = nullptr;
    std::optional<QList<DnsUpstream>> upstreams;
    std::chrono::milliseconds upstreamTimeout = DnsFilter::defaultTimeout;
    std::uint16_t filterPort = 53;
    const Clock* clock = nullptr;
    std::optional<Zone> localZone;
};

// A new controller, not loaded; creating it starts nothing.
std::shared_ptr<ProtectionController> createProtection(AppController& controller,
    std::shared_ptr<PlatformChannel> windowsProtection, ProtectionSetup setup = ProtectionSetup());

// The signed-in account's five prayer instants of a local date, from its prayer profile on the
// service and the calculation methods of the assets (read once into `methods`); none without an
// account or on any failure.
QCoro::Task<std::optional<PrayerInstants>> accountPrayerTimes(AppController& controller,
    const AssetReader& assets, std::shared_ptr<std::optional<Json>> methods,
    std::chrono::year_month_day date);
