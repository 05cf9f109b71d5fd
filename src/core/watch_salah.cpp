/*
 * Keeps a watch supplied with one-day prayer snapshots, on request and when the application
 * resumes. refresh first fences off a changed identity, then joins the load in progress or starts
 * one. load gathers the account's data through read, computes the times and hands the result, or
 * an error, to publish, which stamps it, stores it in m_last and sends it through the port. Since
 * the account can change while a load is suspended, load compares the identity and m_loadEpoch it
 * began with before publishing, and answers m_last when either has moved. start must come first:
 * until then refresh only answers m_last.
 */
#include "core/watch_salah.h"

#include "core/app_lifecycle.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/platform_channel.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QRandomGenerator>

#include <array>

using namespace std::chrono;

namespace {

// How long a watch may show a snapshot before it must count it as stale.
constexpr double validFor = 900;

// Writes 128 random bits from the system generator as 32 hex digits. Shifting from the highest
// byte down makes 0x0123ABCD read "0123abcd" whatever the machine's byte order.
std::string randomGeneration()
{
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const quint32 word : words) {
        for (int byte = 3; byte >= 0; --byte) {
            const unsigned value = (word >> (byte * 8)) & 0xFF;
            text.push_back(hex[value >> 4]);
            text.push_back(hex[value & 0xF]);
        }
    }
    return text;
}

double secondsOf(Instant instant)
{
    return double(millisecondsOf(instant)) / 1000.0;
}

// Converts to the zone's wall clock before taking the date: 22:30 UTC in a zone six hours ahead is
// read as 04:30 the next morning. Throws UnknownTimeZone for a name the database lacks.
std::string dayIn(const std::string& zoneName, Instant now)
{
    return prayerDate(ZoneDb::zone(zoneName).toCivil(now));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The port

NativeWatchSalahPort::NativeWatchSalahPort(std::shared_ptr<PlatformChannel> channel)
    : m_channel(std::move(channel))
{ }

QCoro::Task<void> NativeWatchSalahPort::publish(Json snapshot)
{
    if (!m_channel)
        co_return;
    // Only a missing handler is swallowed here; other failures pass on to the service's publish,
    // which catches PlatformFailure.
    try {
        QCoro::Task<Json> call = m_channel->invokeMethod("publish", std::move(snapshot));
        co_await std::move(call);
    } catch (const NotImplementedFailure&) {
        // No watch is listening; the snapshot has nowhere to go, which is not a failure.
    }
}

// ---------------------------------------------------------------------------------------------
// The service

struct WatchSalahService::Reading
{
    std::string day;
    // When set, load marks every row exempt and ignores the records.
    bool exempt = false;
    Json profile;
    Json records;
};

// A clock or asset reader given in the options is held by reference, so it must outlive the
// service.
WatchSalahService::WatchSalahService(AppController& controller, WatchSalahOptions options)
    : m_controller(controller)
    , m_port(std::move(options.channel))
    , m_clock(options.clock ? *options.clock : systemClock())
    , m_assets(options.assets ? *options.assets : bundledAssets())
    , m_lifecycle(options.lifecycle)
    , m_watchPlatform(options.watchPlatform)
{ }

WatchSalahService::~WatchSalahService() = default;

QCoro::Task<void> WatchSalahService::start()
{
    // A second call must stop here, or stateChanged would be connected twice and each resume would
    // refresh twice.
    if (!m_watchPlatform || m_started)
        co_return;
    m_started = true;
    if (!m_lifecycle)
        m_lifecycle = new AppLifecycle(this);
    // A resume without an active account sends nothing, whereas a direct refresh would publish
    // sign_in.
    connect(m_lifecycle, &AppLifecycle::stateChanged, this, [this](LifecycleState state) {
        if (state == LifecycleState::resumed && active())
            refresh();
    });
}

// Joins the facts a snapshot depends on into one comparable string. Account 42 at session epoch 3,
// in English, started and with a complete profile, gives "false:42:3:en:false"; a change of
// language alone therefore counts as a new identity.
std::string WatchSalahService::identity() const
{
    const std::optional<Json>& account = m_controller.account();
    const std::string id = account ? textOf(valueAt(*account, "id")) : std::string("null");
    return std::string(m_controller.starting() ? "true" : "false") + ":" + id + ":"
        + std::to_string(m_controller.api().sessionEpoch()) + ":"
        + utf8(m_controller.languageCode()) + ":"
        + (m_controller.requiresProfileCompletion() ? "true" : "false");
}

bool WatchSalahService::active() const
{
    return !m_controller.starting() && m_controller.account() && m_controller.api().session()
        && !m_controller.requiresProfileCompletion();
}

void WatchSalahService::fence()
{
    // The string always holds its colons, so it differs from the initially empty m_identity and
    // the first refresh always creates a generation.
    std::string now = identity();
    if (now == m_identity)
        return;
    // Raising the epoch matters even though loads compare identities: if refreshes see the
    // identity go from A to B and back to A, a load begun under the first A would match again, and
    // only the epoch rejects it.
    m_identity = std::move(now);
    m_generation = randomGeneration();
    ++m_loadEpoch;
    m_pending.reset();
    m_last = Json::object();
}

double WatchSalahService::nowSeconds() const
{
    return secondsOf(m_clock.now());
}

QCoro::Task<Json> WatchSalahService::refresh()
{
    if (!m_started)
        co_return Json(m_last); // a copy, as below
    fence();
    if (!active()) {
        Json signIn = {{"ready", false}, {"error", "sign_in"}};
        co_return co_await publish(std::move(signIn));
    }
    std::shared_ptr<PendingLoad> pending = m_pending;
    const bool joined = bool(pending);
    if (!joined) {
        pending = std::make_shared<PendingLoad>();
        pending->run = loadInto(pending);
        m_pending = pending;
    }
    // The service may be destroyed during the wait, so m_pending is touched only while self holds.
    // Comparing the pointers keeps the starter of an old load from clearing a newer one begun by
    // salahChanged.
    QPointer<WatchSalahService> self(this);
    co_await pending->run;
    if (!joined && self && m_pending == pending)
        m_pending.reset();
    // Each waiting refresh takes a copy: QCoro moves from an lvalue that is co_returned.
    Json snapshot = pending->snapshot;
    co_return snapshot;
}

// Puts the result where every joined refresh can read it. The pointer is taken by value so that
// the record lives until the result is written, even after m_pending has been reset.
QCoro::Task<void> WatchSalahService::loadInto(std::shared_ptr<PendingLoad> pending)
{
    QCoro::Task<Json> loading = load();
    pending->snapshot = co_await std::move(loading);
}

// The identity is unchanged after such a write, so fence alone would let refresh join a load that
// may have read the old records.
QCoro::Task<Json> WatchSalahService::salahChanged()
{
    ++m_loadEpoch;
    m_pending.reset();
    return refresh();
}

QCoro::Task<WatchSalahService::Reading> WatchSalahService::read()
{
    Api& api = m_controller.api();
    QCoro::Task<Json> profileRequest = api.request("GET", "/prayer/profile");
    Reading reading;
    reading.profile = object(co_await std::move(profileRequest));

    // A profile scoped to another account, or to one when nobody is signed in, is rejected; load
    // turns the 401 into sign_in. A null scope is accepted.
    const Json& scope = valueAt(reading.profile, "audio_scope");
    const std::optional<std::string> owner = m_controller.accountId();
    if (!scope.is_null() && (!owner || textOf(scope) != *owner))
        throw ApiFailure("session_changed", 401);

    reading.day = dayIn(textOf(valueAt(reading.profile, "timezone")), m_clock.now());

    // Both lists are asked for before either is awaited.
    QCoro::Task<Json> salahRequest = api.request("GET", "/worship/salah",
        ApiRequest::withQuery({{"start", reading.day}, {"end", reading.day}}));
    QCoro::Task<Json> exemptionsRequest = api.request(
        "GET", "/worship/exemptions", ApiRequest::withQuery({{"include_closed", true}}));
    Json salah;
    std::exception_ptr failure;
    try {
        salah = co_await std::move(salahRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    // The other request is waited for too, so that nothing of this read outlives it.
    Json exemptions;
    try {
        exemptions = co_await std::move(exemptionsRequest);
    } catch (...) {
        // The first failure wins: when both requests fail, load sees the one from the salah
        // request.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (!salah.is_array() || !exemptions.is_array())
        throw ApiFailure("invalid_response", 502);

    // Dates are compared as text, which orders ISO dates correctly, and both ends are inclusive.
    // For 2025-03-10, a period from 2025-03-08 with a null end or one of 2025-03-10 exempts the
    // day; an end of 2025-03-09 does not.
    for (const Json& period : exemptions) {
        const Json item = object(period);
        const Json& end = valueAt(item, "end_date");
        if (valueAt(item, "covers_salah") == true
            && textOf(valueAt(item, "start_date")) <= reading.day
            && (end.is_null() || textOf(end) >= reading.day)) {
            reading.exempt = true;
            break;
        }
    }
    reading.records = objects(salah);
    co_return reading;
}

QCoro::Task<Json> WatchSalahService::load()
{
    const std::string identityAtStart = identity();
    const long long epochAtStart = m_loadEpoch;
    const Json previous = m_last;
    QPointer<WatchSalahService> self(this);
    const auto stillCurrent = [&] {
        return self && m_started && identity() == identityAtStart && m_loadEpoch == epochAtStart;
    };

    // The failure is carried out of the handler because C++ forbids co_await inside a catch block,
    // and the error snapshot must be awaited.
    std::exception_ptr failure;
    try {
        QCoro::Task<Reading> reading = read();
        const Reading day = co_await std::move(reading);
        if (!self)
            co_return Json::object();

        const std::optional<QByteArray> methodsText
            = m_assets.read(QStringLiteral("assets/data/prayer-methods.json"));
        const std::optional<Json> decoded
            = methodsText ? parseJson(*methodsText) : std::optional<Json>();
        if (!decoded)
            throw FormatError("The prayer methods asset is missing or not JSON");
        const Json methods = object(*decoded);
        const std::optional<IsoDateTime> parsedDay = parseIsoDateTime(day.day);
        if (!parsedDay)
            throw FormatError("The prayer day is not a date");
        const std::optional<PrayerDay> times
            = prayerForProfile(day.profile, parsedDay->civil.date(), methods);

        Json prayers = Json::array();
        for (const std::string_view key : prayerKeys) {
            const std::string clock = times ? times->clock(key).value_or("") : std::string();
            // The time's own instant: an Isha past midnight, a Fajr before it and a reading in
            // the hour that autumn repeats are each where the day's computation put them.
            const std::optional<Instant> at = times ? times->at(key) : std::nullopt;
            Json state = "not_tracked";
            if (day.exempt) {
                state = "exempt";
            } else {
                for (const Json& record : day.records) {
                    if (valueAt(record, "prayer") == key) {
                        state = valueAt(record, "state");
                        break;
                    }
                }
            }
            // A prayer without a computed time still gets its row, with an empty clock and 0 for
            // its instant.
            Json row = {{"key", key}, {"clock", clock}};
            row["at"] = at ? Json(secondsOf(*at)) : Json(0);
            row["state"] = std::move(state);
            prayers.push_back(std::move(row));
        }
        const Json& city = valueAt(day.profile, "city_label");
        Json fresh = {{"ready", true}, {"cached", false}, {"fetchedAt", nowSeconds()},
            {"day", day.day}, {"zone", valueAt(day.profile, "timezone")},
            {"city", city.is_null() ? std::string() : textOf(city)},
            {"prayers", std::move(prayers)}};
        if (!stillCurrent())
            co_return self ? m_last : Json::object();
        co_return co_await publish(std::move(fresh));
    } catch (...) {
        failure = std::current_exception();
    }

    if (!stillCurrent())
        co_return self ? m_last : Json::object();
    std::optional<ApiFailure> apiFailure;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& caught) {
        apiFailure = caught;
    } catch (...) { }

    // Offline with a snapshot of the same generation and day that has not expired yet: the
    // watch keeps that one, marked as cached.
    if (apiFailure && apiFailure->code() == "offline" && valueAt(previous, "ready") == true
        && valueAt(previous, "generation") == m_generation
        && valueAt(previous, "expiresAt").is_number()
        && valueAt(previous, "expiresAt").get<double>() > nowSeconds()
        && valueAt(previous, "zone").is_string()) {
        std::optional<std::string> today;
        // No handler surrounds this part, so an unknown zone is caught here and falls through to
        // the error snapshot.
        try {
            today = dayIn(previous["zone"].get<std::string>(), m_clock.now());
        } catch (const UnknownTimeZone&) { }
        if (today && *today == textOf(valueAt(previous, "day"))) {
            Json cached = previous;
            cached["cached"] = true;
            cached["error"] = "offline";
            // Keeping the old expiry stops repeated offline refreshes from prolonging old data. A
            // snapshot issued at 1000 expires at 1900; republished at 1600 it still expires at
            // 1900, and from then on the error is sent instead.
            co_return co_await publish(std::move(cached), previous["expiresAt"]);
        }
    }
    // Failures other than ApiFailure, such as a missing methods asset, stay "unavailable". The 502
    // that read throws for malformed lists becomes "offline", though its code keeps it from the
    // cached path above.
    std::string error = "unavailable";
    if (apiFailure)
        error = apiFailure->status() == 401 ? "sign_in"
            : apiFailure->status() == 403   ? "not_available"
                                            : "offline";
    Json snapshot = {{"ready", false}, {"error", error}};
    co_return co_await publish(std::move(snapshot));
}

QCoro::Task<Json> WatchSalahService::publish(Json snapshot, Json expiresAt)
{
    const double issuedAt = nowSeconds();
    snapshot["generation"] = m_generation;
    // Error snapshots count too, and a new generation does not restart the sequence.
    snapshot["sequence"] = ++m_sequence;
    snapshot["issuedAt"] = issuedAt;
    snapshot["expiresAt"] = expiresAt.is_null() ? Json(issuedAt + validFor) : expiresAt;
    snapshot["locale"] = utf8(m_controller.languageCode());
    m_last = snapshot;
    QPointer<WatchSalahService> self(this);
    try {
        QCoro::Task<void> sending = m_port.publish(std::move(snapshot));
        co_await std::move(sending);
    } catch (const PlatformFailure&) {
        // The watch side failed; the snapshot still stands as the last one.
    }
    // Another publish may have replaced m_last during the send, so the answer can be newer than
    // what was sent here.
    co_return self ? m_last : Json::object();
}
