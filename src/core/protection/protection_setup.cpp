/*
 * Wires the protection controller to its real ports and supplies the prayer times it asks for.
 * createProtection only builds objects; the callback it stores runs accountPrayerTimes later, once
 * per date asked. That coroutine fetches the profile, picks the day's times from the methods table
 * and turns them into instants. The table sits in a shared slot, so later calls reuse it.
 */
#include "core/protection/protection_setup.h"

#include "core/app_folders.h"
#include "core/assets.h"
#include "core/controller.h"
#include "core/prayer_alarm_plan.h"
#include "core/protection/protection_host_io.h"
#include "core/protection/protection_sync.h"

#include <QDebug>

QCoro::Task<std::optional<PrayerInstants>> accountPrayerTimes(AppController& controller,
    const AssetReader& assets, std::shared_ptr<std::optional<Json>> methods,
    std::chrono::year_month_day date)
{
    if (!controller.accountId())
        co_return std::nullopt;
    try {
        QCoro::Task<Json> reply = controller.get("/prayer/profile");
        const Json profile = object(co_await std::move(reply));
        // Checked after the await, with no suspension before it is filled, so overlapping calls do
        // not parse the table twice. A failed read leaves the slot empty and the next call tries
        // again.
        if (!*methods) {
            const std::optional<QByteArray> bytes = assets.read(QStringLiteral("assets/data/prayer-methods.json"));
            const std::optional<Json> table = bytes ? parseJson(*bytes) : std::nullopt;
            if (!table || !table->is_object())
                co_return std::nullopt;
            *methods = *table;
        }
        const std::optional<PrayerDay> day = prayerForProfile(profile, date, **methods);
        if (!day)
            co_return std::nullopt;
        // The profile's own zone, not the device zone handed to the controller.
        const Zone zone = ZoneDb::zone(textOf(valueAt(profile, "timezone")));
        PrayerInstants times;
        for (const char* name : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            // A prayer without an instant is left out: if only isha has none, the map holds four
            // entries.
            if (const std::optional<ZonedDateTime> instant = day->instant(name, zone))
                times.emplace(name, instant->instant);
        }
        co_return times;
    } catch (const std::exception& error) {
        qWarning() << "protection: prayer times unavailable:" << error.what();
    }
    co_return std::nullopt;
}

std::shared_ptr<ProtectionController> createProtection(AppController& controller,
    std::shared_ptr<PlatformChannel> windowsProtection, ProtectionSetup setup)
{
    const AssetReader& assets = setup.assets ? *setup.assets : bundledAssets();
    ProtectionPorts ports;
    ports.store = std::make_shared<FileProtectionStore>(QStringLiteral("protection-v1.json"), setup.folder);
    ports.syncStore
        = std::make_shared<FileProtectionStore>(QStringLiteral("protection-sync-v1.json"), setup.folder);
    ports.platform = std::make_shared<WindowsProtectionPlatform>(std::move(windowsProtection),
        assets, setup.adhanFolder.isEmpty() ? privateTemporaryFolder() : setup.adhanFolder);
    ports.filterHost = std::make_shared<DnsFilterHost>(
        setup.upstreams.value_or(DnsFilter::defaultUpstreams()), setup.upstreamTimeout,
        setup.clock ? *setup.clock : systemClock());
    ports.remote = std::make_shared<ApiProtectionRemote>(controller);
    // Held by the callback and copied into each coroutine, so a suspended fetch keeps the table
    // alive.
    auto methods = std::make_shared<std::optional<Json>>();
    // Controller and assets are captured by reference and must outlive the callback and its
    // running fetches.
    ports.prayerTimesFor = [&controller, &assets, methods](std::chrono::year_month_day date) {
        return accountPrayerTimes(controller, assets, methods, date);
    };
    ports.clock = setup.clock;
    ports.localZone = setup.localZone;
    ports.filterPort = setup.filterPort;
    return std::make_shared<ProtectionController>(std::move(ports));
}
