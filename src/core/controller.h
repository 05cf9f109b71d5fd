#pragma once
// The observable application state that the root view and every screen receive: the signed-in
// account, start-up and its failure, the language and palette, the profile-completion gate and its
// notice, navigation requests for the home shell, and the device reminder manager. It emits
// changed() on every change that a screen shows.

#include <QObject>
#include <QString>

#include "core/api.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/prayer_alarm_route.h"
#include "core/prayer_alarms.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Preferences;

class AppController : public QObject
{
    Q_OBJECT

public:
    // A reminder route waiting for the home shell, with the owner it arrived under.
    struct PendingAlarmRoute
    {
        int epoch = 0;
        std::string accountId;
        PrayerAlarmRoute route;
    };

    // What the home shell takes (and clears) in one step.
    struct NavigationRequest
    {
        std::optional<int> destination;
        std::optional<PendingAlarmRoute> alarmRoute;
    };

    // The device reminders go through `alarmDevice` (none: the platform has none).
    AppController(Api& api, Preferences& preferences, AlarmDevice alarmDevice = AlarmDevice(),
        QObject* parent = nullptr);
    ~AppController() override;

    Api& api() const { return m_api; }
    PrayerAlarms& alarms() const { return *m_alarms; }
    // The plain preferences store, for the few display choices that screens keep themselves.
    Preferences& preferences() const { return m_preferences; }

    bool starting() const { return m_starting; }
    const std::optional<Json>& account() const { return m_account; }
    // The text form of the account's "id"; none while signed out or when it has no id.
    std::optional<std::string> accountId() const;
    const QString& languageCode() const { return m_languageCode; }
    const QString& paletteKey() const { return m_paletteKey; }
    const std::optional<ApiFailure>& startupFailure() const { return m_startupFailure; }
    // "expired" or "minor"; none when no notice is pending.
    const std::optional<QString>& completionNotice() const { return m_completionNotice; }
    std::optional<int> requestedDestination() const { return m_requestedDestination; }
    const std::optional<PendingAlarmRoute>& pendingAlarmRoute() const
    {
        return m_pendingAlarmRoute;
    }
    NavigationRequest takeNavigationRequest();
    // A photo pick that an earlier run left unfinished was found at start-up (never on the
    // desktop).
    bool photoPickInterrupted() const { return m_photoPickInterrupted; }

    // Start-up: preferences, the stored session and account, the fresh account. Never fails.
    QCoro::Task<void> initialize();
    QCoro::Task<void> retryStartup();

    QCoro::Task<void> login(QString identifier, QString password, QString code);
    QCoro::Task<void> logout();
    // Leaves the signed-in state without the service; fails with "session_changed" (401) when
    // another sign-in or sign-out overtook it.
    QCoro::Task<void> backToSignIn(std::optional<QString> completionNotice = std::nullopt);
    // {"email": text} when the trimmed text has an "@", else {"phone": text}.
    static Json identifier(const QString& text);

    QCoro::Task<Json> refreshAccount(std::string accountId);
    // Completes when a read-back of the account shows every change.
    QCoro::Task<void> updateProfile(Json changes);

    // Authenticated calls for screens; a null query sends none. A write always sends a JSON body,
    // an empty object when none is given.
    QCoro::Task<Json> get(std::string path, Json query = Json());
    QCoro::Task<Json> write(
        std::string method, std::string path, Json body = Json(), Json query = Json());

    // Asks every view of today's worship summary to load it again: the feed card's minute and its
    // return to the foreground keep the header's next prayer as fresh as the card.
    void reloadWorship();
    // Tells that the service took a write of `path`; one that changes today's worship (a prayer
    // record, the prayer profile, a plan, a not-required period) reloads every summary at once.
    // `write` tells by itself; writes sent past it tell here.
    void wrote(std::string_view path);

    bool requiresProfileCompletion() const;
    int profileGateEpoch() const;
    // The service itself raised the gate (a 403 "profile_incomplete") since it was last lowered.
    bool serviceRaisedGate() const { return m_reportedIncomplete; }
    void holdProfileCompletion();
    // Throws ApiFailure when the flow is no longer the signed-in one or the record is not complete.
    void releaseProfileCompletion(const std::string& accountId, int epoch);
    void dismissProfileNotice();

    // Throw PlatformFailure when the preference cannot be stored.
    void chooseLocale(const QString& code);
    void choosePalette(const QString& key);

    void requestDestination(int destination);

    QCoro::Task<void> cachePrayer(Json profile);
    // Fails with FormatError when the stored copy is not JSON.
    QCoro::Task<std::optional<Json>> cachedPrayer();

    QCoro::Task<void> refreshAlarms(bool force = false);

Q_SIGNALS:
    void changed();
    // Today's worship may read differently now: every day summary loads again.
    void worshipChanged();

private:
    void sessionExpired();
    void profileIncomplete();
    void openAlarmRoute(const PrayerAlarmRoute& route);
    void lowerGate();
    std::string refreshKey() const;
    QCoro::Task<void> runAlarmRefresh(std::string key);
    // Throws "session_changed" unless the session epoch and the account are the noted ones.
    void checkOwner(int epoch, const std::optional<std::string>& accountId) const;

    Api& m_api;
    Preferences& m_preferences;
    bool m_gateHeld = false;
    bool m_reportedIncomplete = false;
    std::optional<int> m_gateEpoch;
    std::optional<QString> m_completionNotice;
    std::unique_ptr<PrayerAlarms> m_alarms;
    std::optional<int> m_requestedDestination;
    std::optional<PendingAlarmRoute> m_pendingAlarmRoute;
    std::shared_ptr<QCoro::Task<void>> m_alarmRefresh;
    std::optional<std::string> m_alarmRefreshKey;
    bool m_starting = true;
    bool m_photoPickInterrupted = false;
    std::optional<Json> m_account;
    QString m_languageCode = QStringLiteral("en");
    QString m_paletteKey = QStringLiteral("green");
    std::optional<ApiFailure> m_startupFailure;
};
