#pragma once
// A small snapshot of today's Salah (the five prayers' times and record states in the profile's
// zone, with the city and the language) published for a paired watch over "tavrinapp/watch-salah".
// Only phone platforms pair a watch: on the desktop start() does nothing, so the service never
// reads the account or publishes, and refresh() answers the empty snapshot.

#include "core/json.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <memory>
#include <string>

class AppController;
class AppLifecycle;
class AssetReader;
class Clock;
class PlatformChannel;

// Sends snapshots over the watch channel; a channel without a handler counts as done.
class NativeWatchSalahPort
{
public:
    static constexpr const char* channelName = "tavrinapp/watch-salah";

    // None stands for a platform that serves no such channel.
    explicit NativeWatchSalahPort(std::shared_ptr<PlatformChannel> channel);

    // Fails with PlatformFailure when the handler fails the call.
    QCoro::Task<void> publish(Json snapshot);

private:
    std::shared_ptr<PlatformChannel> m_channel;
};

struct WatchSalahOptions
{
    WatchSalahOptions() { }

    // Whether this platform pairs a watch; start() does nothing without one.
    bool watchPlatform = false;
    std::shared_ptr<PlatformChannel> channel;
    // None take the system clock, the bundled assets and the application's lifecycle.
    const Clock* clock = nullptr;
    const AssetReader* assets = nullptr;
    AppLifecycle* lifecycle = nullptr;
};

class WatchSalahService : public QObject
{
    Q_OBJECT

public:
    explicit WatchSalahService(
        AppController& controller, WatchSalahOptions options = WatchSalahOptions());
    ~WatchSalahService() override;

    // Starts following the application's state; does nothing on a platform without a watch.
    QCoro::Task<void> start();
    bool started() const { return m_started; }

    // Publishes and answers a snapshot of now; before start() the last one (an empty map). One
    // load runs at a time: a refresh during a load answers that load's snapshot.
    QCoro::Task<Json> refresh();
    // A Salah-related write succeeded: earlier loads no longer count, and a new one starts.
    QCoro::Task<Json> salahChanged();

    const std::string& generation() const { return m_generation; }
    long long sequence() const { return m_sequence; }
    const Json& lastSnapshot() const { return m_last; }

private:
    struct Reading;
    // One load that every refresh during it waits for.
    struct PendingLoad
    {
        QCoro::Task<void> run;
        Json snapshot;
    };

    std::string identity() const;
    bool active() const;
    void fence();
    QCoro::Task<Reading> read();
    QCoro::Task<Json> load();
    QCoro::Task<void> loadInto(std::shared_ptr<PendingLoad> pending);
    QCoro::Task<Json> publish(Json snapshot, Json expiresAt = Json());
    double nowSeconds() const;

    AppController& m_controller;
    NativeWatchSalahPort m_port;
    const Clock& m_clock;
    const AssetReader& m_assets;
    QPointer<AppLifecycle> m_lifecycle;
    bool m_watchPlatform;
    std::string m_identity;
    std::string m_generation;
    long long m_loadEpoch = 0;
    long long m_sequence = 0;
    bool m_started = false;
    std::shared_ptr<PendingLoad> m_pending;
    Json m_last = Json::object();
};
