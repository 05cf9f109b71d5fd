#pragma once
// What the protection controller needs of the world outside it: its two state files, the host
// program's window-protection channel, the service and the day's prayer times. The controller is
// made over these, so tests hand in files of a scratch folder, a recording channel and the fake
// service.

#include "core/clock.h"
#include "core/instant.h"
#include "core/json.h"
#include "core/protection/prayer_lock.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

// One small text file of the application's, replaced whole on every write.
class ProtectionStore
{
public:
    virtual ~ProtectionStore() = default;
    // The file's text; none when there is no file. Throws PlatformFailure "read_failed" when the
    // file is there but could not be read whole.
    virtual std::optional<std::string> read() const = 0;
    // Throws PlatformFailure when the text could not be written; the old text then stays.
    virtual void write(const std::string& text) = 0;
};

// What the window-protection channel is asked (the host shows the cover, plays the adhan and
// locks the workstation).
class ProtectionPlatform
{
public:
    virtual ~ProtectionPlatform() = default;
    // "normal", "cover" or "mini".
    virtual QCoro::Task<void> present(std::string mode) = 0;
    // Whole seconds; a total below 1 clears the taskbar progress.
    virtual QCoro::Task<void> taskbar(qint64 remaining, qint64 total) = 0;
    // True when one of the built-in adhans began playing; never fails.
    virtual QCoro::Task<bool> playAdhan(std::string key) = 0;
    virtual QCoro::Task<void> stopAdhan() = 0;
    // True when the operating system accepted the request.
    virtual QCoro::Task<bool> lockWorkstation() = 0;
};

// One reply of the service's protection settings.
struct RemoteSettings
{
    // The "state" object; an empty object when the reply had none.
    Json state = Json::object();
    // 0 when the service holds no settings yet.
    qint64 revision = 0;
    std::optional<Instant> serverTime;

    // Any decoded reply: a reply that is not an object reads as an empty one.
    static RemoteSettings fromJson(const Json& reply);
};

// The service refused a write because its revision moved on.
class RevisionConflict : public std::runtime_error
{
public:
    RevisionConflict()
        : std::runtime_error("protection_revision_conflict")
    {
    }
};

// The service refused a write because a lock on its side still holds.
class LockHoldsOnServer : public std::runtime_error
{
public:
    LockHoldsOnServer()
        : std::runtime_error("protection_lock_holds")
    {
    }
};

// The signed-in account's protection settings on the service.
class ProtectionRemote
{
public:
    virtual ~ProtectionRemote() = default;
    // The signed-in account's id; none when nobody is signed in.
    virtual std::optional<std::string> ownerId() const = 0;
    virtual QCoro::Task<RemoteSettings> read() = 0;
    // Throws RevisionConflict or LockHoldsOnServer for the service's two refusals, ApiFailure
    // otherwise.
    virtual QCoro::Task<RemoteSettings> write(Json state, qint64 expectedRevision) = 0;
    // The reply of the catalogue endpoint, an object.
    virtual QCoro::Task<Json> catalogue() = 0;
};

// The day's prayer instants of a local date; none when they cannot be had (nobody signed in, no
// profile, the service out of reach).
using PrayerTimesSource
    = std::function<QCoro::Task<std::optional<PrayerInstants>>(std::chrono::year_month_day)>;
