#pragma once
// Prayer focus: a timer length for each of the five prayers, kept on this device for one owner in
// the protected store, and an in-app timer of that length for one prayer. The timer only counts:
// it locks nothing, records nothing, and ends when the application leaves the foreground, the
// page closes or the owner changes. Time is read from a stopwatch only, so changing the system
// clock can neither lengthen nor shorten a run; the stopwatch runs on while the system is
// suspended, so a run that spans a suspend ends on time instead of pausing.

#include "core/clock.h"
#include "core/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QTimer;
class SecureSessionStore;
class SerialChain;

// The minutes of each prayer (0 is off; else 5, 7 or 10), always the five prayers in order.
class FocusChoices
{
public:
    // All off.
    FocusChoices() = default;

    // Each prayer takes the map's value or 0; throws FormatError "Invalid focus choices" for a
    // key outside the five prayers or a value outside 0, 5, 7, 10.
    static FocusChoices fromJson(const Json& minutes);
    // The choices of a stored text; the defaults when there is none. Throws FormatError ("Too
    // large", "Invalid version", "Invalid focus choices", or the reader's own) for anything that
    // is not a record this version wrote.
    static FocusChoices decode(const std::optional<std::string>& text);

    int minutes(std::string_view prayer) const;
    bool same(const FocusChoices& other) const { return m_minutes == other.m_minutes; }
    // Throws FormatError as fromJson does.
    FocusChoices choose(std::string_view prayer, int minutes) const;
    // {"v":1,"minutes":{"fajr":M,"dhuhr":M,"asr":M,"maghrib":M,"isha":M}}
    std::string encoded() const;
    Json toJson() const;

private:
    std::array<int, 5> m_minutes{};
};

enum class FocusPhase { choices, running, finished, interrupted, stopped, locked };

// What a confirmation may start; useless once the model that issued it has changed since.
struct FocusTicket
{
    std::shared_ptr<const int> token;
    int generation = 0;
    int minutes = 0;
    std::string prayer;
};

// The record's key under the store's prefix: "focus.device.v1." and the padded Base64url of the
// service origin (scheme, host, and a port other than the scheme's own), a line feed and the
// owner.
std::string focusRecordKey(const QString& origin, const std::string& owner);

class PrayerFocus : public QObject
{
    Q_OBJECT

public:
    // Whether the owner and session that the model was made for are still the current ones.
    using OwnerTest = std::function<bool()>;

    // Throws ArgumentError "Owner required" for an empty owner.
    PrayerFocus(std::string owner, OwnerTest ownerTest, SecureSessionStore& store,
        const QString& origin, const Clock* clock = nullptr, QObject* parent = nullptr);
    ~PrayerFocus() override;

    bool current() const;
    bool canEdit() const;
    bool changed() const { return !m_edited.same(m_saved); }
    std::chrono::microseconds remaining() const;

    const FocusChoices& saved() const { return m_saved; }
    const FocusChoices& edited() const { return m_edited; }
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    bool blocked() const { return m_blocked; }
    // "", "read", "changed" or "uncertain".
    const std::string& error() const { return m_error; }
    // "", "saved" or "reviewed".
    const std::string& notice() const { return m_notice; }
    FocusPhase phase() const { return m_phase; }
    const std::string& prayer() const { return m_prayer; }
    int generation() const { return m_generation; }
    bool ticking() const;

    QCoro::Task<void> load(bool preserveDraft = false);
    void choose(std::string_view prayer, int minutes);
    void cancelChanges();
    QCoro::Task<void> save();

    std::optional<FocusTicket> request(std::string_view prayer) const;
    bool start(const FocusTicket& ticket);
    void cancelConfirmation();
    void stop(FocusPhase phase = FocusPhase::stopped);
    void tick();
    // The application left the resumed state.
    void inactive();

    void checkOwner();
    void lock();
    void dispose();

Q_SIGNALS:
    // Every visible change; never after dispose().
    void modelChanged();

private:
    QCoro::Task<void> loadStep(bool preserveDraft);
    QCoro::Task<void> saveStep(std::string text, std::shared_ptr<bool> writeBegun);
    QCoro::Task<void> serial(std::function<QCoro::Task<void>()> step);
    void guard();
    std::chrono::microseconds elapsed() const;
    void cancelTimer();
    // Drops the timer and everything read or written for the owner.
    void forget();
    void publish();

    std::string m_owner;
    OwnerTest m_ownerTest;
    SecureSessionStore& m_store;
    std::string m_key;
    std::shared_ptr<SerialChain> m_chain;
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
    const Clock& m_clock;
    std::chrono::microseconds m_stopwatchStart;
    std::optional<std::chrono::microseconds> m_stoppedAt;
    QTimer* m_timer = nullptr;
    bool m_disposed = false;
    int m_generation = 0;
    std::optional<std::string> m_storedText;
    std::optional<std::string> m_pendingText;
    FocusChoices m_saved;
    FocusChoices m_edited;
    bool m_loaded = false;
    bool m_busy = false;
    bool m_blocked = false;
    std::string m_error;
    std::string m_notice;
    FocusPhase m_phase = FocusPhase::choices;
    std::string m_prayer;
    std::optional<std::chrono::microseconds> m_end;
    std::optional<std::chrono::microseconds> m_lastTick;
};
