#pragma once
// The device reminder manager. The account controller owns it: it activates it for the signed-in
// account (none while signed out or while the profile must be completed), syncs it with the
// interface language, and quiets it around writes of the prayer profile and plans. The manager
// keeps the per-account reminder records, plans the week's reminders, prepares their sounds and
// schedules them through the device notification port; it calls back to ask for a refresh and to
// open a reminder's route. It emits changed() whenever its state changes.
//
// Where the platform has no device reminders (the port is unsupported), it only keeps the records
// and the route id: sync and quiesce do no device work.

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/fajr_wake_up.h"
#include "core/json.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_alarm_port.h"
#include "core/prayer_alarm_route.h"
#include "core/serial_chain.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Api;
class AssetReader;
class NativePrayerSoundStore;
class PlatformChannel;
class PrayerAudioPlayback;
class QTimer;

// What the manager needs of the device; empty members take the platform's defaults (no device
// reminders, the system clock, the bundled assets, the application's lifecycle).
struct AlarmDevice
{
    AlarmDevice() { }

    std::shared_ptr<LocalNotificationService> notifications;
    // "tavrinapp/prayer_alarm" and "tavrinapp/prayer_audio".
    std::shared_ptr<PlatformChannel> alarmChannel;
    std::shared_ptr<PlatformChannel> audioChannel;
    const AssetReader* assets = nullptr;
    const Clock* clock = nullptr;
    AppLifecycle* lifecycle = nullptr;
    // Fajr wake-up exists on phones only.
    bool wakeSupported = false;
    // Refreshes that failed for want of the service or the device are asked again after 1, 5 and
    // then every 15 of these.
    std::chrono::milliseconds retryUnit = std::chrono::minutes(1);
    // The longest wait between two looks at the clock for the next re-plan: a wall clock moved,
    // or a suspend, is noticed within it.
    std::chrono::milliseconds replanLook = std::chrono::minutes(1);
};

class PrayerAlarms : public QObject
{
    Q_OBJECT

public:
    using RefreshCallback = std::function<void()>;
    using OpenRouteCallback = std::function<void(const PrayerAlarmRoute&)>;

    PrayerAlarms(Api& api, RefreshCallback refresh, OpenRouteCallback openRoute,
        AlarmDevice device = AlarmDevice(), QObject* parent = nullptr);
    ~PrayerAlarms() override;

    // Takes over the reminders of an account, or drops every reminder when there is none.
    QCoro::Task<void> activate(std::optional<std::string> accountId);
    // Brings the active account's reminders up to date, with texts in `locale` (the last one
    // given when empty). Never fails.
    QCoro::Task<void> sync(QString locale = QString());
    // Stops the reminders until the next sync, while the prayer profile or plans change.
    QCoro::Task<void> quiesce();

    // This device's choices; each is saved and then refreshed.
    QCoro::Task<void> choosePlan(std::string planId, std::string choice);
    QCoro::Task<void> chooseAlarmKit(bool value);
    QCoro::Task<void> pause(bool value);
    QCoro::Task<void> requestPermissions(bool alarms = false, bool exact = false);

    // The sounds: preview, the user's own audio for one prayer, a built-in adhan for the owner.
    QCoro::Task<void> play(std::string soundKey);
    QCoro::Task<void> importCustom(std::string prayer, QString fileName, QByteArray bytes);
    QCoro::Task<void> removeCustom(std::string prayer);
    QCoro::Task<std::string> prepareOwnerSound(std::string key);
    // Stops the preview that plays, if any.
    QCoro::Task<void> stopSound();
    // The device's own settings for sounds and notifications.
    QCoro::Task<void> openSoundSettings();

    // The user opened one of the reminders: a payload of this owner's route goes on.
    void notificationOpened(const std::optional<std::string>& payload);
    void didChangeAppLifecycleState(LifecycleState state);
    void dispose();

    bool supported() const { return m_port.supported(); }
    bool wakeSupported() const { return m_wakeSupported; }

    const std::optional<std::string>& owner() const { return m_owner; }
    const std::optional<std::string>& routeId() const { return m_routeId; }
    bool refreshing() const { return m_refreshing; }
    bool offline() const { return m_offline; }
    bool paused() const { return m_paused; }
    bool alarmKit() const { return m_alarmKit; }
    const Json& planChoices() const { return m_planChoices; }
    const Json& customNames() const { return m_customNames; }
    const Json& soundRefs() const { return m_soundRefs; }
    const std::optional<Json>& profile() const { return m_profile; }
    const Json& plans() const { return m_plans; }
    const Json& soundCatalogue() const { return m_soundCatalogue; }
    const AlarmPermission& permission() const { return m_permission; }
    std::exception_ptr lastError() const { return m_lastError; }
    int scheduledCount() const { return m_scheduledCount; }
    const std::optional<Instant>& scheduledUntil() const { return m_scheduledUntil; }
    const std::optional<Instant>& lastRefreshed() const { return m_lastRefreshed; }
    int skipped() const { return m_skipped; }
    bool truncated() const { return m_truncated; }
    const std::vector<QString>& notices() const { return m_notices; }
    const FajrWakeSettings& fajrSettings() const { return m_fajrSettings; }
    const FajrWakeProgress& fajrProgress() const { return m_fajrProgress; }
    const QString& locale() const { return m_locale; }
    // The delay of the next retry of a failed refresh; none when none is waiting.
    std::optional<std::chrono::milliseconds> retryDelay() const;
    // When a session left running plans its reminders again, well before the last planned one;
    // none until a refresh has scheduled.
    const std::optional<Instant>& replanAt() const { return m_replanAt; }

Q_SIGNALS:
    void changed();

private:
    struct Prepared;
    // What a refresh learns on its way (offline copies used, notices), kept apart from the state
    // until the refresh is known to be the newest.
    struct Findings
    {
        bool offline = false;
        std::vector<QString> notices;
    };

    QCoro::Task<void> activationStep(std::optional<std::string> account,
        std::optional<std::string> previous, int generation);
    // Cancels the owned reminders but those in `keep`.
    QCoro::Task<void> cancelOwned(std::set<std::int32_t> keep = {});
    QCoro::Task<void> saveDevice();
    // Saves the device record, then quiets the reminders or refreshes them.
    QCoro::Task<void> saveDeviceThen(bool quiet);
    QCoro::Task<void> refresh(int generation);
    QCoro::Task<void> readDeviceRecords(const std::string& owner);
    QCoro::Task<Json> loadProfile(const std::string& owner, Findings& findings);
    QCoro::Task<Json> loadPlans(const std::string& owner, Findings& findings);
    QCoro::Task<Json> loadCatalogue(Findings& findings);
    void apply(const Findings& findings);
    QCoro::Task<std::string> prepareSound(const PrayerAlarmEvent& event, const std::string& key,
        const std::string& owner, int generation);
    QCoro::Task<void> scheduleStep(int generation, std::vector<PrayerAlarmEvent> events,
        std::shared_ptr<Json> prepared, Json previous);
    QCoro::Task<void> scheduleEvents(int generation, const std::vector<PrayerAlarmEvent>& events,
        const Json& prepared, const std::set<std::int32_t>& kept);
    QCoro::Task<void> failRefresh(int generation, std::exception_ptr failure);
    QCoro::Task<void> clearSounds();
    QCoro::Task<void> stopPlayback();
    QCoro::Task<void> serial(SerialChain::Step step);
    std::shared_ptr<PrayerAudioPlayback> playback();
    void resetState();
    void addNotice(const QString& notice);
    void planRetry(std::exception_ptr failure);
    void cancelRetry();
    void planReplan();
    void lookForReplan();
    Instant now() const { return m_clock.now(); }

    Api& m_api;
    RefreshCallback m_onRefresh;
    OpenRouteCallback m_onOpen;
    OsPrayerAlarmPort m_port;
    std::shared_ptr<NativePrayerSoundStore> m_store;
    std::shared_ptr<PrayerAudioPlayback> m_playback;
    const AssetReader& m_assets;
    const Clock& m_clock;
    AppLifecycle* m_lifecycle = nullptr;
    bool m_wakeSupported = false;
    std::chrono::milliseconds m_retryUnit;
    QTimer* m_retryTimer;
    int m_retries = 0;
    std::chrono::milliseconds m_replanLook;
    QTimer* m_replanTimer;
    std::optional<Instant> m_replanAt;
    SerialChain m_serial;

    std::optional<std::string> m_owner;
    std::optional<std::string> m_routeId;
    int m_generation = 0;
    bool m_portReady = false;
    bool m_rotateRoute = false;
    bool m_disposed = false;
    bool m_refreshing = false;
    bool m_offline = false;
    bool m_paused = false;
    bool m_alarmKit = false;
    Json m_planChoices = Json::object();
    Json m_customNames = Json::object();
    Json m_soundRefs = Json::object();
    std::optional<Json> m_profile;
    Json m_plans = Json::array();
    Json m_soundCatalogue = Json::array();
    AlarmPermission m_permission;
    std::exception_ptr m_lastError;
    int m_scheduledCount = 0;
    std::optional<Instant> m_scheduledUntil;
    std::optional<Instant> m_lastRefreshed;
    int m_skipped = 0;
    bool m_truncated = false;
    std::vector<QString> m_notices;
    FajrWakeSettings m_fajrSettings;
    FajrWakeProgress m_fajrProgress;
    QString m_locale = QStringLiteral("en");
};
