/*
 * Keeps the device's prayer reminders in step with the active account. activate() switches the
 * owner; sync() loads profile, plans and sounds, computes the coming events and replaces what the
 * device holds; quiesce() withdraws it. Each raises m_generation when it starts work, and longer
 * steps compare their own number with it after waiting, so a newer call overtakes an older one.
 * Cancelling and scheduling run as steps of one serial chain. The session store keeps records per
 * account and the registry of scheduled ids. sync() needs an earlier activation, as it plans
 * nothing without an owner and a ready port.
 */
#include "core/prayer_alarms.h"

#include "core/api.h"
#include "core/assets.h"
#include "core/character_limit.h"
#include "core/errors.h"
#include "core/owner_ringtones.h"
#include "core/prayer_sound.h"
#include "core/prayer_sound_preview.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>
#include <set>

using namespace std::chrono;

namespace {

const QString methodsAsset = QStringLiteral("assets/data/prayer-methods.json");
const QString reminderTitle = QStringLiteral("A reminder you set");
const QString plansNotice = QStringLiteral("Saved plans could not be loaded.");
const QString catalogueNotice
    = QStringLiteral("Recordings could not be checked. Standard device sound will be used.");
const QString audioNotice
    = QStringLiteral("Selected audio is unavailable. Standard device sound will be used.");

// The records an account keeps on this device besides its route id.
constexpr std::array<std::string_view, 5> accountRecords
    = {"alarm.profile.", "alarm.plans.", "alarm.sounds.", "alarm.device.", "alarm.fajr."};

// Takes 128 random bits from the system generator. In Base64, 16 bytes make 24 characters, two of
// them padding; without the padding 22 are left, the length isRouteId() demands. The URL-safe
// alphabet has no colon, which separates the parts of a payload.
std::string newRouteId()
{
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32*>(random.data()), random.size() / int(sizeof(quint32)));
    return random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// A stored record: null when missing; a record that is not JSON fails.
QCoro::Task<Json> readRecord(SecureSessionStore& store, std::string key)
{
    QCoro::Task<std::optional<std::string>> reading = store.read(std::move(key));
    const std::optional<std::string> text = co_await std::move(reading);
    if (!text)
        co_return Json();
    std::optional<Json> decoded = parseJson(std::string_view(*text));
    if (!decoded)
        throw FormatError("A stored record is not JSON");
    co_return std::move(*decoded);
}

bool isBuiltInAdhan(const std::string& sound)
{
    const auto& catalogue = ownerRingtoneCatalogue();
    return std::any_of(catalogue.begin(), catalogue.end(),
        [&](const auto& entry) { return entry.first == sound; });
}

// Custom audio is kept per prayer, so its key names the prayer, as in "custom:fajr". Events with
// any other sound share one key, and so one stored file.
std::string soundKeyOf(const PrayerAlarmEvent& event)
{
    return event.sound == "custom" ? "custom:" + event.prayer : event.sound;
}

// An exception_ptr cannot be inspected, so it is rethrown to learn its type. A null pointer and
// any other exception give none.
std::optional<ApiFailure> apiFailureOf(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiFailure& apiFailure) {
        return apiFailure;
    } catch (...) { }
    return std::nullopt;
}

// Failures for want of the service or of the device, which another attempt may not meet.
bool worthRetrying(std::exception_ptr failure)
{
    // An API failure is judged by its status alone: 0 and 500 upwards are retried, while 401 or
    // 422 is not.
    if (const auto apiFailure = apiFailureOf(failure))
        return apiFailure->status() == 0 || apiFailure->status() >= 500;
    try {
        // The pointer must not be null here, as rethrowing a null one is undefined. failRefresh()
        // passes a caught failure.
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return std::string_view(error.what()) == "schedule_unconfirmed";
    } catch (...) { }
    return false;
}

// Entries with another value are dropped, so a stored record cannot bring in a choice other than
// the two that choosePlan() stores.
Json keptChoices(const Json& value)
{
    Json kept = Json::object();
    // Held in a local, because items() refers to the map for the whole loop.
    const Json map = object(value);
    for (const auto& [key, choice] : map.items()) {
        if (choice == "ringtone" || choice == "adhan")
            kept[key] = choice;
    }
    return kept;
}

Json keptNames(const Json& value)
{
    Json kept = Json::object();
    const Json map = object(value);
    for (const auto& [key, name] : map.items()) {
        if (name.is_string())
            kept[key] = name;
    }
    return kept;
}

} // namespace

// Nothing is asked of the device yet: the port is initialized by activationStep(), and sync() and
// quiesce() leave it alone until m_portReady is set. Assets and clock missing from `device` fall
// back to the bundled assets and the system clock.
PrayerAlarms::PrayerAlarms(Api& api, RefreshCallback refresh, OpenRouteCallback openRoute,
    AlarmDevice device, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_onRefresh(std::move(refresh))
    , m_onOpen(std::move(openRoute))
    , m_port(device.notifications, device.alarmChannel)
    , m_store(std::make_shared<NativePrayerSoundStore>(device.audioChannel))
    , m_assets(device.assets ? *device.assets : bundledAssets())
    , m_clock(device.clock ? *device.clock : systemClock())
    , m_lifecycle(device.lifecycle)
    , m_wakeSupported(device.wakeSupported)
    , m_retryUnit(device.retryUnit)
    , m_retryTimer(new QTimer(this))
    , m_replanLook(device.replanLook)
    , m_replanTimer(new QTimer(this))
{
    // Single-shot, because lookForReplan() starts the timer again with a newly measured wait.
    m_replanTimer->setSingleShot(true);
    connect(m_replanTimer, &QTimer::timeout, this, &PrayerAlarms::lookForReplan);
    // A due retry goes out through the refresh callback and does not call sync() itself, so
    // without a callback it has no effect.
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_onRefresh)
            m_onRefresh();
    });
}

PrayerAlarms::~PrayerAlarms()
{
    dispose();
}

// Fetched on first use and then kept, so that playing, stopping and clearing act on the same
// player.
std::shared_ptr<PrayerAudioPlayback> PrayerAlarms::playback()
{
    if (!m_playback)
        m_playback = PrayerAudioPlayback::shared(m_store);
    return m_playback;
}

// Code that already runs as a step, such as scheduleStep(), calls cancelOwned() directly instead
// of queuing it through here again.
QCoro::Task<void> PrayerAlarms::serial(SerialChain::Step step)
{
    QCoro::Task<void> queued = m_serial.run(std::move(step));
    co_await std::move(queued);
}

QCoro::Task<void> PrayerAlarms::stopPlayback()
{
    QCoro::Task<void> stopping = playback()->stop();
    co_await std::move(stopping);
}

QCoro::Task<void> PrayerAlarms::stopSound()
{
    // The user's stop silences a reminder that sounds as well as the preview.
    if (m_portReady) {
        QCoro::Task<void> silencing = m_port.stopSounds();
        co_await std::move(silencing);
    }
    QCoro::Task<void> stopping = stopPlayback();
    co_await std::move(stopping);
}

QCoro::Task<void> PrayerAlarms::openSoundSettings()
{
    std::shared_ptr<NativePrayerSoundStore> store = m_store;
    QCoro::Task<void> opening = store->openSettings();
    co_await std::move(opening);
}

QCoro::Task<void> PrayerAlarms::clearSounds()
{
    // The files go: a reminder that sounds one of them ends with them.
    if (m_portReady) {
        QCoro::Task<void> silencing = m_port.stopSounds();
        co_await std::move(silencing);
    }
    // The lambda captures the store and not `this`, so the clearing does not depend on this object
    // once it has begun.
    std::shared_ptr<NativePrayerSoundStore> store = m_store;
    QCoro::Task<void> clearing = playback()->run([store] { return store->clear(); });
    co_await std::move(clearing);
}

// Clears what belongs to an account; the port's readiness and the last known permission stay.
// activate() calls this before it queues its step, because the step fills m_routeId again.
void PrayerAlarms::resetState()
{
    m_routeId.reset();
    m_refreshing = false;
    m_profile.reset();
    m_plans = Json::array();
    m_soundCatalogue = Json::array();
    m_planChoices = Json::object();
    m_customNames = Json::object();
    m_soundRefs = Json::object();
    m_notices.clear();
    m_lastError = nullptr;
    m_scheduledCount = 0;
    m_scheduledUntil.reset();
    m_lastRefreshed.reset();
    m_replanAt.reset();
    m_replanTimer->stop();
    m_paused = false;
    m_alarmKit = false;
    m_offline = false;
    m_fajrSettings = FajrWakeSettings();
    m_fajrProgress = FajrWakeProgress();
}

// A text already listed is not added twice: three sounds that fail in one refresh leave a single
// audioNotice.
void PrayerAlarms::addNotice(const QString& notice)
{
    if (std::find(m_notices.begin(), m_notices.end(), notice) == m_notices.end())
        m_notices.push_back(notice);
}

// ---------------------------------------------------------------------------------------------
// Activation

QCoro::Task<void> PrayerAlarms::activate(std::optional<std::string> accountId)
{
    // Signing out or switching accounts asks for a new route id, so that reminders carrying the
    // old one open nothing: notificationOpened() compares the ids. The flag outlasts this call and
    // is cleared once a new id has been stored.
    if (!accountId || (m_owner && m_owner != accountId))
        m_rotateRoute = true;
    // The same account again is skipped only when the last attempt left no error and the port is
    // ready or unsupported. Otherwise the whole activation runs once more.
    if (accountId == m_owner && !m_lastError && (m_portReady || !m_port.supported()))
        co_return;
    std::optional<std::string> previous = m_owner;
    m_owner = accountId;
    // Raised before the step is queued, so a step of an earlier call stops at its next check.
    const int generation = ++m_generation;
    resetState();
    cancelRetry();
    try {
        QCoro::Task<void> step = serial([this, accountId, previous, generation] {
            return activationStep(accountId, previous, generation);
        });
        co_await std::move(step);
    } catch (...) {
        // The failure is kept rather than thrown, and makes a later activation of the same account
        // run in full.
        m_lastError = std::current_exception();
    }
    Q_EMIT changed();
}

// Settles the route id, then the port, then withdraws the old reminders, files and records, and
// writes "alarm.account" last. A run that fails midway therefore leaves the former account on
// record, and the next run finds it there and repeats the removal.
QCoro::Task<void> PrayerAlarms::activationStep(
    std::optional<std::string> account, std::optional<std::string> previous, int generation)
{
    if (m_generation != generation)
        co_return;
    SecureSessionStore& store = m_api.store();
    QCoro::Task<std::optional<std::string>> readingAccount = store.read("alarm.account");
    std::optional<std::string> stored = co_await std::move(readingAccount);
    // Without a stored account, the owner held in memory before this call stands in, so that its
    // records are still removed.
    if (!stored)
        stored = previous;
    // False only when the stored and the new account are the same. Signing out counts as a change,
    // and so does a first sign-in with nothing stored: sound files are then cleared, but there are
    // no old records to remove.
    const bool accountChanged = !(account && stored == account);
    if (stored && accountChanged) {
        QCoro::Task<void> removing = store.remove("alarm.route." + *stored);
        co_await std::move(removing);
    }
    if (account) {
        std::optional<std::string> route;
        // Unless a new id was asked for, the stored one is used again, so reminders set before a
        // restart still open their prayer.
        if (!m_rotateRoute) {
            QCoro::Task<std::optional<std::string>> reading = store.read("alarm.route." + *account);
            route = co_await std::move(reading);
        }
        if (m_generation != generation)
            co_return;
        if (!route || !isRouteId(*route))
            route = newRouteId();
        // Must be set before the port is initialized below: the service may hand over the
        // notification that launched the application, and notificationOpened() drops a route whose
        // id differs from this one.
        m_routeId = route;
        QCoro::Task<void> writing = store.write("alarm.route." + *account, *route);
        co_await std::move(writing);
        // Cleared after the write, so a failed write leaves the request standing. If a newer call
        // has started meanwhile, the flag may be its own and is left to it.
        if (m_generation == generation)
            m_rotateRoute = false;
    }
    if (m_generation != generation)
        co_return;

    if (m_port.supported() && !m_portReady) {
        // The service may call the handler after this object is gone; the guarded pointer is then
        // null and the payload is dropped.
        QPointer<PrayerAlarms> self(this);
        QCoro::Task<void> initializing
            = m_port.initialize([self](std::optional<std::string> payload) {
                  if (self)
                      self->notificationOpened(payload);
              });
        co_await std::move(initializing);
        // Set once initialize() has returned: after a failure the next activation tries again, and
        // after a success this block, with its lifecycle connection, is not entered a second time.
        m_portReady = true;
        if (!m_lifecycle)
            m_lifecycle = new AppLifecycle(this);
        connect(m_lifecycle, &AppLifecycle::stateChanged, this,
            &PrayerAlarms::didChangeAppLifecycleState);
    }
    // No generation check follows from here on. Once the withdrawal has begun it runs to its end,
    // and a newer activation waits its turn in the chain.
    QCoro::Task<void> cancelling = cancelOwned();
    co_await std::move(cancelling);
    if (m_portReady && accountChanged) {
        QCoro::Task<void> clearing = clearSounds();
        co_await std::move(clearing);
    }
    if (stored && accountChanged) {
        // The route record is not in this list, because it was removed at the start of the step.
        for (const std::string_view record : accountRecords) {
            QCoro::Task<void> removing = store.remove(std::string(record) + *stored);
            co_await std::move(removing);
        }
    }
    if (!account) {
        QCoro::Task<void> removing = store.remove("alarm.account");
        co_await std::move(removing);
    } else {
        QCoro::Task<void> writing = store.write("alarm.account", *account);
        co_await std::move(writing);
    }
}

// Collects ids from the registry and from the device's pending notifications, so a reminder that
// one of the two lacks is still cancelled, and spares those in `keep`. A missing or unreadable
// registry counts as empty. Without a ready port nothing is cancelled and the registry is simply
// removed.
QCoro::Task<void> PrayerAlarms::cancelOwned(std::set<std::int32_t> keep)
{
    SecureSessionStore& store = m_api.store();
    QCoro::Task<std::optional<std::string>> reading = store.read("alarm.registry");
    const std::optional<std::string> text = co_await std::move(reading);
    const Json registry = object(text ? parseJson(std::string_view(*text)).value_or(Json()) : Json());
    std::set<std::int32_t> ids;
    const Json& listed = valueAt(registry, "ids");
    for (const Json& id : listed.is_array() ? listed : Json::array()) {
        // The bounds are those of alarmId(), so anything else is ignored and narrowing to 32 bits
        // cannot change the number.
        if (const auto number = integerOf(id, 1, 2147483647))
            ids.insert(std::int32_t(*number));
    }
    if (m_portReady) {
        QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> listing = m_port.pending();
        for (const auto& [id, payload] : co_await std::move(listing)) {
            // The prefix matches both kinds of payload, the routed "tq.salah:v2:…" and the
            // "tq.salah:<day>:<prayer>" of an event without a route id.
            if (payload && payload->starts_with("tq.salah:"))
                ids.insert(id);
        }
        // One failed cancellation does not stop the others. The last failure is thrown before the
        // registry is removed, so the ids stay on record for the next attempt.
        std::exception_ptr failure;
        for (const std::int32_t id : ids) {
            if (keep.contains(id))
                continue;
            try {
                QCoro::Task<void> cancelling = m_port.cancel(id);
                co_await std::move(cancelling);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    QCoro::Task<void> removing = store.remove("alarm.registry");
    co_await std::move(removing);
    m_scheduledCount = 0;
    m_scheduledUntil.reset();
}

// readDeviceRecords() reads these four fields back at each refresh and overwrites the members with
// them. A change to one of them must be saved before sync(), or the refresh undoes it.
QCoro::Task<void> PrayerAlarms::saveDevice()
{
    if (!m_owner)
        co_return;
    const Json record = {{"alarm_kit", m_alarmKit}, {"paused", m_paused},
        {"plans", m_planChoices}, {"custom_names", m_customNames}};
    QCoro::Task<void> writing = m_api.store().write("alarm.device." + *m_owner, dumpJson(record));
    co_await std::move(writing);
}

// ---------------------------------------------------------------------------------------------
// Refresh

QCoro::Task<void> PrayerAlarms::sync(QString locale)
{
    // An empty locale keeps the one given earlier.
    if (!locale.isEmpty())
        m_locale = locale;
    // Even when nothing can be planned the change is announced, so that a choice saved just before
    // becomes visible.
    if (!m_owner || !m_portReady || !m_port.supported()) {
        Q_EMIT changed();
        co_return;
    }
    // The new number turns a refresh that still runs into an overtaken one. Both timers are
    // stopped, as this run decides anew about a retry and the next planning.
    const int generation = ++m_generation;
    cancelRetry();
    m_replanTimer->stop();
    m_replanAt.reset();
    m_refreshing = true;
    m_lastError = nullptr;
    m_offline = false;
    m_notices.clear();
    Q_EMIT changed();

    QPointer<PrayerAlarms> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> refreshing = refresh(generation);
        co_await std::move(refreshing);
    } catch (...) {
        // A handler cannot contain co_await, so the failure is carried out of it and dealt with
        // below. Other methods here do the same.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && m_generation == generation) {
        QCoro::Task<void> failing = failRefresh(generation, failure);
        co_await std::move(failing);
        if (!self)
            co_return;
    }
    // An overtaken run leaves m_refreshing as it is, because the flag now belongs to the newer
    // call.
    if (m_generation != generation)
        co_return;
    // A success sets the retry steps back to the shortest wait; after a failure the count stays,
    // and the next wait is longer.
    if (!failure) {
        m_retries = 0;
        planReplan();
    }
    m_refreshing = false;
    Q_EMIT changed();
}

QCoro::Task<void> PrayerAlarms::failRefresh(int generation, std::exception_ptr failure)
{
    m_lastError = failure;
    const std::optional<ApiFailure> apiFailure = apiFailureOf(failure);
    // A refused session withdraws the reminders and clears the sound files. Other failures cancel
    // nothing at this point.
    if (apiFailure && (apiFailure->status() == 401 || apiFailure->status() == 403)) {
        try {
            QCoro::Task<void> cancelling = serial([this] { return cancelOwned(); });
            co_await std::move(cancelling);
            QCoro::Task<void> clearing = clearSounds();
            co_await std::move(clearing);
        } catch (...) {
            m_lastError = std::current_exception();
        }
    }
    // The original failure decides about the retry, even when the withdrawal above failed with
    // another. The generation is compared again because the withdrawal waits.
    if (m_generation == generation && worthRetrying(failure))
        planRetry(failure);
}

// Reads the device's records first, as planning needs the choices and prepareSound() the stored
// names. It then loads profile, plans and catalogue, computes the events, prepares each distinct
// sound and hands everything to scheduleStep() in the chain. Up to that point a newer refresh can
// overlap with this one, which is why moved() is asked again after waiting.
QCoro::Task<void> PrayerAlarms::refresh(int generation)
{
    // Copied, because m_owner can change while this refresh waits.
    const std::string owner = *m_owner;
    const auto moved = [this, generation] { return m_generation != generation; };

    QCoro::Task<void> stopping = stopPlayback();
    co_await std::move(stopping);
    if (moved())
        co_return;
    QCoro::Task<void> reading = readDeviceRecords(owner);
    co_await std::move(reading);
    if (moved())
        co_return;

    // An overtaken refresh ends without a trace: what it learns reaches the state only while it
    // is the newest.
    Findings findings;
    Json profile;
    Json plans;
    Json catalogue;
    try {
        QCoro::Task<Json> loadingProfile = loadProfile(owner, findings);
        profile = co_await std::move(loadingProfile);
        if (moved())
            co_return;
        QCoro::Task<Json> loadingPlans = loadPlans(owner, findings);
        plans = co_await std::move(loadingPlans);
        if (moved())
            co_return;
        QCoro::Task<Json> loadingCatalogue = loadCatalogue(findings);
        catalogue = co_await std::move(loadingCatalogue);
    } catch (...) {
        // What was learned before a failure still counts: without a network and without a stored
        // profile the refresh fails, yet m_offline is set.
        if (!moved())
            apply(findings);
        throw;
    }
    if (moved())
        co_return;
    apply(findings);
    m_profile = profile;
    m_plans = plans;
    m_soundCatalogue = catalogue;

    // No request flag is passed, so this reads the present permission; asking the user is left to
    // requestPermissions().
    QCoro::Task<AlarmPermission> asking = m_port.permission();
    const AlarmPermission permission = co_await std::move(asking);
    if (moved())
        co_return;
    m_permission = permission;
    const std::optional<QByteArray> methodsText = m_assets.read(methodsAsset);
    const std::optional<Json> methods = methodsText ? parseJson(*methodsText) : std::nullopt;
    if (!methods || !methods->is_object())
        throw FormatError("The prayer methods asset is missing or not JSON");

    // With wake-ups on, the weekly plan is held to 50 events instead of 60, and the wake-up events
    // are added on top. Both values lie within the 1 to 60 that the planner accepts.
    const bool wake = m_wakeSupported && m_fajrSettings.enabled();
    const PrayerAlarmPlan plan = planPrayerAlarms(owner, wake ? 50 : 60, *methods, now(),
        m_planChoices, plans, profile, m_routeId);
    std::vector<PrayerAlarmEvent> events = plan.events;
    if (m_wakeSupported && m_routeId) {
        for (PrayerAlarmEvent& event : planFajrWakeUp(
                 owner, *methods, now(), profile, m_fajrProgress, m_routeId, m_fajrSettings))
            events.push_back(std::move(event));
    }
    // Ids are made unique in list order, so sorting comes first and the earlier event keeps its
    // id. Being stable, the sort leaves a prayer's reminder ahead of a wake-up due at the same
    // instant. scheduleEvents() also relies on the order, taking the last event as the plan's end.
    std::stable_sort(events.begin(), events.end(),
        [](const auto& a, const auto& b) { return a.at < b.at; });
    makeAlarmIdsUnique(events);
    m_skipped = plan.skipped;
    m_truncated = plan.truncated;

    // The names as they were before preparation; scheduleStep() compares them with the prepared
    // ones to find files that are no longer needed.
    const Json previous = m_soundRefs;
    auto prepared = std::make_shared<Json>(Json::object());
    std::set<std::string> handled;
    for (const PrayerAlarmEvent& event : events) {
        if (event.silent || event.sound == "browser")
            continue;
        const std::string key = soundKeyOf(event);
        // The key is entered before the attempt, so a sound that fails is not tried again for each
        // further day that uses it.
        if (!handled.insert(key).second)
            continue;
        try {
            QCoro::Task<std::string> preparing = prepareSound(event, key, owner, generation);
            const std::string name = co_await std::move(preparing);
            // An overtaken prepareSound() may return an empty name, and this check keeps it out of
            // the records.
            if (moved())
                co_return;
            (*prepared)[key] = name;
            m_soundRefs[key] = name;
        } catch (...) {
            // A 401 ends the refresh. After another failure the key stays out of `prepared`, a
            // notice is added, and scheduleEvents() falls back to the standard sound for its
            // events.
            const std::optional<ApiFailure> failure = apiFailureOf(std::current_exception());
            if (failure && failure->status() == 401)
                throw;
            if (moved())
                co_return;
            addNotice(audioNotice);
        }
    }

    QCoro::Task<void> scheduling = serial([this, generation, events, prepared, previous] {
        return scheduleStep(generation, events, prepared, previous);
    });
    co_await std::move(scheduling);
}

// The three records are read before the first member is set, so one that is not JSON fails the
// refresh without leaving a mixture of old and new values.
QCoro::Task<void> PrayerAlarms::readDeviceRecords(const std::string& owner)
{
    SecureSessionStore& store = m_api.store();
    QCoro::Task<Json> readingDevice = readRecord(store, "alarm.device." + owner);
    const Json device = object(co_await std::move(readingDevice));
    QCoro::Task<Json> readingSounds = readRecord(store, "alarm.sounds." + owner);
    const Json sounds = object(co_await std::move(readingSounds));
    QCoro::Task<Json> readingFajr = readRecord(store, "alarm.fajr." + owner);
    const Json fajr = object(co_await std::move(readingFajr));
    // The comparison demands the JSON value true: a missing field or the text "true" counts as
    // off.
    m_alarmKit = valueAt(device, "alarm_kit") == true;
    m_paused = valueAt(device, "paused") == true;
    m_planChoices = keptChoices(valueAt(device, "plans"));
    m_customNames = keptNames(valueAt(device, "custom_names"));
    m_soundRefs = sounds;
    m_fajrSettings = FajrWakeSettings::read(valueAt(fajr, "settings"));
    m_fajrProgress = FajrWakeProgress::read(valueAt(fajr, "progress"));
}

// Raises the offline mark but does not lower it; sync() clears it, together with the notices, at
// its start.
void PrayerAlarms::apply(const Findings& findings)
{
    if (findings.offline)
        m_offline = true;
    for (const QString& notice : findings.notices)
        addNotice(notice);
}

// The stored copy is used when the service cannot be reached, and for no other failure. Fetched or
// stored, a profile counts only when its "audio_scope" names the owner.
QCoro::Task<Json> PrayerAlarms::loadProfile(const std::string& owner, Findings& findings)
{
    SecureSessionStore& store = m_api.store();
    std::optional<ApiFailure> offline;
    Json profile;
    try {
        QCoro::Task<Json> fetching = m_api.request("GET", "/prayer/profile");
        profile = object(co_await std::move(fetching));
    } catch (const ApiFailure& failure) {
        if (failure.code() != "offline")
            throw;
        offline = failure;
    }
    if (offline) {
        findings.offline = true;
        QCoro::Task<Json> reading = readRecord(store, "alarm.profile." + owner);
        Json stored = object(co_await std::move(reading));
        // A missing record fails this test just as one of another account does, and the refresh
        // then ends with the original offline failure.
        if (valueAt(stored, "audio_scope") != Json(owner))
            throw *offline;
        co_return stored;
    }
    // An answer for another account is treated as a refused session: the 401 makes failRefresh()
    // withdraw the reminders. The check precedes the write, so such a profile is not stored under
    // this owner.
    if (valueAt(profile, "audio_scope") != Json(owner))
        throw ApiFailure("session_changed", 401);
    QCoro::Task<void> writing = store.write("alarm.profile." + owner, dumpJson(profile));
    co_await std::move(writing);
    co_return profile;
}

// A 401 ends the refresh, and "offline" falls back to the stored plans. Any other API failure goes
// on with no plans, adds a notice and removes the stored copy, so after a 500 an offline refresh
// does not bring the old plans back.
QCoro::Task<Json> PrayerAlarms::loadPlans(const std::string& owner, Findings& findings)
{
    SecureSessionStore& store = m_api.store();
    const std::string record = "alarm.plans." + owner;
    std::optional<ApiFailure> refused;
    try {
        QCoro::Task<Json> fetching = m_api.request("GET", "/worship/prayer-plans");
        const Json reply = co_await std::move(fetching);
        // Thrown as an ApiFailure so that the handler below treats a reply of the wrong shape like
        // any other refusal.
        if (!reply.is_array())
            throw ApiFailure("invalid_response", 502);
        Json plans = objects(reply);
        QCoro::Task<void> writing = store.write(record, dumpJson(plans));
        co_await std::move(writing);
        co_return plans;
    } catch (const ApiFailure& failure) {
        if (failure.status() == 401)
            throw;
        refused = failure;
    }
    if (refused->code() == "offline") {
        findings.offline = true;
        QCoro::Task<Json> reading = readRecord(store, record);
        co_return objects(co_await std::move(reading));
    }
    findings.notices.push_back(plansNotice);
    QCoro::Task<void> removing = store.remove(record);
    co_await std::move(removing);
    co_return Json::array();
}

// No copy is stored, so offline the catalogue is empty and prepareSound() refuses "adhan" and
// "quran"; their events then use the standard sound.
QCoro::Task<Json> PrayerAlarms::loadCatalogue(Findings& findings)
{
    try {
        QCoro::Task<Json> fetching = m_api.request("GET", "/prayer/alarm-sounds");
        const Json reply = co_await std::move(fetching);
        if (!reply.is_array())
            throw ApiFailure("invalid_response", 502);
        co_return objects(reply);
    } catch (const ApiFailure& failure) {
        if (failure.status() == 401)
            throw;
        if (failure.code() == "offline")
            findings.offline = true;
    }
    findings.notices.push_back(catalogueNotice);
    co_return Json::array();
}

// Gives the stored file name for an event's sound. "custom" and "ringtone" first reuse the file on
// record; a built-in adhan comes from the bundled assets; "adhan" and "quran" are downloaded. The
// other refusals are exceptions, which refresh() turns into the standard sound unless they carry a
// 401.
QCoro::Task<std::string> PrayerAlarms::prepareSound(const PrayerAlarmEvent& event,
    const std::string& key, const std::string& owner, int generation)
{
    const std::string sound = event.sound;
    // A copy, because m_soundRefs can be replaced while the store is asked whether the file
    // exists.
    const Json reference = valueAt(m_soundRefs, key);
    if (sound == "custom" || sound == "ringtone") {
        if (reference.is_string()) {
            QCoro::Task<bool> checking = m_store->exists(reference.get<std::string>());
            if (co_await std::move(checking))
                co_return reference.get<std::string>();
        }
        // A missing chime can be prepared again below, but imported audio has no other source
        // here.
        if (sound == "custom")
            throw PlatformFailure("audio_missing");
        QCoro::Task<std::string> preparing = m_store->prepare(owner, prayerChime());
        co_return co_await std::move(preparing);
    }
    if (isBuiltInAdhan(sound)) {
        QCoro::Task<std::string> preparing = prepareOwnerSound(sound);
        co_return co_await std::move(preparing);
    }
    if (sound != "adhan" && sound != "quran")
        throw PlatformFailure("audio_unavailable");
    // The service is asked for the audio only when its catalogue lists that kind; with an empty
    // catalogue no download starts.
    const bool offered = std::any_of(m_soundCatalogue.begin(), m_soundCatalogue.end(),
        [&](const Json& item) { return valueAt(item, "kind") == Json(sound); });
    if (!offered)
        throw PlatformFailure("audio_unavailable");
    ApiRequest options;
    options.replyLimit = maxPrayerAudioBytes;
    QByteArray bytes;
    try {
        QCoro::Task<QByteArray> fetching = m_api.requestBytes(
            "GET", apiPath({"prayer", "alarm-sounds", sound, "audio"}), options);
        bytes = co_await std::move(fetching);
    } catch (const FormatError&) {
        throw FormatError("invalid_audio");
    }
    // The downloaded bytes pass the same test as an import: not empty, within the size limit and
    // with a recognised audio header, before anything reaches the store.
    if (bytes.isEmpty() || bytes.size() > maxPrayerAudioBytes || !prayerAudioHeader(bytes))
        throw FormatError("invalid_audio");
    // A refresh that was overtaken while downloading stores nothing it would never use.
    if (m_generation != generation)
        co_return std::string();
    QCoro::Task<std::string> preparing = m_store->prepare(owner, bytes);
    co_return co_await std::move(preparing);
}

// Cancels the old reminders, removes sound files that fell out of use, writes the registry and
// then schedules. It runs as a step of the chain, so another step's cancelling does not fall
// between these.
QCoro::Task<void> PrayerAlarms::scheduleStep(int generation, std::vector<PrayerAlarmEvent> events,
    std::shared_ptr<Json> prepared, Json previous)
{
    if (m_generation != generation)
        co_return;
    // A reminder already scheduled and due within the margin stays as it is: cancelled now, it
    // could not be scheduled again in time.
    const Instant threshold = now() + seconds(2);
    // With a margin of two seconds, at 12:00:00 an event due at 12:00:01 is kept if the device
    // holds it already, and is otherwise left out below. An event at 12:00:03 is cancelled and
    // scheduled anew.
    std::set<std::int32_t> kept;
    if (!m_paused && m_portReady) {
        QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> listing = m_port.pending();
        const auto pending = co_await std::move(listing);
        if (m_generation != generation)
            co_return;
        for (const PrayerAlarmEvent& event : events) {
            if (event.at > threshold || event.at <= now())
                continue;
            // The payload has to match as well: the same id with another payload stands for
            // another reminder and is not kept.
            const auto found = pending.find(event.id);
            if (found != pending.end() && found->second == event.payload())
                kept.insert(event.id);
        }
    }
    QCoro::Task<void> cancelling = cancelOwned(kept);
    co_await std::move(cancelling);
    QCoro::Task<void> stopping = stopPlayback();
    co_await std::move(stopping);
    if (m_generation != generation)
        co_return;
    const std::string owner = *m_owner;
    SecureSessionStore& store = m_api.store();

    // Names that must survive the removal below: those prepared by this refresh and the custom
    // audio on record, whether or not an event uses it now.
    std::set<std::string> inUse;
    for (const auto& [key, name] : prepared->items())
        inUse.insert(textOf(name));
    for (const auto& [key, name] : m_soundRefs.items()) {
        if (key.starts_with("custom:") && name.is_string())
            inUse.insert(name.get<std::string>());
    }
    // Custom audio stays until removeCustom() or clearSounds() takes it. If "adhan" was file a and
    // is now b, a is removed and the reference stays at b; if it was not prepared this time, its
    // reference goes too. The loop runs over a copy, so erasing from m_soundRefs does not disturb
    // it.
    for (const auto& [key, name] : previous.items()) {
        if (key.starts_with("custom:") || valueAt(*prepared, key) == name)
            continue;
        if (name.is_string() && !inUse.contains(name.get<std::string>())) {
            QCoro::Task<void> removing = m_store->remove(name.get<std::string>());
            co_await std::move(removing);
        }
        if (!prepared->contains(key))
            m_soundRefs.erase(key);
    }
    QCoro::Task<void> writingSounds = store.write("alarm.sounds." + owner, dumpJson(m_soundRefs));
    co_await std::move(writingSounds);

    // Alarm mode needs both this device's choice and the user's permission.
    const bool alarmKitOn = m_alarmKit && m_permission.alarmKitAllowed;
    std::vector<PrayerAlarmEvent> chosen;
    if (!m_paused) {
        for (const PrayerAlarmEvent& event : events) {
            // An event must be far enough ahead or already kept, and must have a way to appear.
            // Without permission for notifications, only a sounding reminder in alarm mode has
            // one.
            if ((event.at > threshold || kept.contains(event.id))
                && (m_permission.notificationsAllowed || (alarmKitOn && !event.silent)))
                chosen.push_back(event);
        }
    }
    Json ids = Json::array();
    for (const PrayerAlarmEvent& event : chosen)
        ids.push_back(event.id);
    // Written before scheduling: if the application ends halfway, the ids are on record and the
    // next cancelOwned() finds them.
    QCoro::Task<void> writingRegistry
        = store.write("alarm.registry", dumpJson(Json{{"account", owner}, {"ids", ids}}));
    co_await std::move(writingRegistry);

    std::exception_ptr failure;
    try {
        QCoro::Task<void> scheduling = scheduleEvents(generation, chosen, *prepared, kept);
        co_await std::move(scheduling);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failure everything is cancelled, the kept reminders included, so no partial plan is
    // left behind. Reaching the device's limit does not count as a failure here, as
    // scheduleEvents() handles it.
    if (failure) {
        QCoro::Task<void> cancellingAgain = cancelOwned();
        co_await std::move(cancellingAgain);
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> PrayerAlarms::scheduleEvents(int generation,
    const std::vector<PrayerAlarmEvent>& events, const Json& prepared,
    const std::set<std::int32_t>& kept)
{
    const QString title = secondTableText(reminderTitle, m_locale);
    const bool alarmKitOn = m_alarmKit && m_permission.alarmKitAllowed;
    // The pointers refer to the caller's list, which must stay unchanged until this method ends.
    std::vector<const PrayerAlarmEvent*> scheduled;
    for (const PrayerAlarmEvent& event : events) {
        if (m_generation != generation)
            co_return;
        // Counted as scheduled without asking the device again, so the confirmation below covers
        // these too.
        if (kept.contains(event.id)) {
            scheduled.push_back(&event);
            continue;
        }
        const Json& name = valueAt(prepared, soundKeyOf(event));
        std::optional<std::string> soundName;
        if (name.is_string())
            soundName = name.get<std::string>();
        // The change of sound is made on a copy; id and payload do not depend on it. For a
        // sounding reminder on the notification path, "browser" then also becomes the channel's
        // ending.
        PrayerAlarmEvent copy = event;
        if (copy.sound != "browser" && !soundName)
            copy.sound = "browser";
        try {
            QCoro::Task<void> scheduling = m_port.schedule(copy, alarmKitOn && !event.silent,
                m_permission.exactAllowed, m_locale, soundName, title);
            co_await std::move(scheduling);
        } catch (const PlatformFailure& failure) {
            // The device is full. The events come in order of time, so the nearest ones are set
            // and the later ones are left out, which m_truncated records.
            if (failure.code() != "alarm_limit")
                throw;
            m_truncated = true;
            break;
        }
        scheduled.push_back(&event);
    }
    if (m_generation != generation)
        co_return;
    QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> listing = m_port.pending();
    const auto pending = co_await std::move(listing);
    // Success is judged by what the device lists as pending, not by the calls having returned. A
    // missing id leads to "schedule_unconfirmed", after which scheduleStep() cancels everything
    // and worthRetrying() permits another attempt.
    const int confirmed = int(std::count_if(scheduled.begin(), scheduled.end(),
        [&](const PrayerAlarmEvent* event) { return pending.contains(event->id); }));
    m_scheduledCount = confirmed;
    if (confirmed != int(scheduled.size()))
        throw StateError("schedule_unconfirmed");
    // The last scheduled event is the latest one, and planReplan() derives the next planning time
    // from it.
    m_scheduledUntil = scheduled.empty() ? std::nullopt : std::optional(scheduled.back()->at);
    m_lastRefreshed = now();
}

// ---------------------------------------------------------------------------------------------
// Quiet, device choices, retries

QCoro::Task<void> PrayerAlarms::quiesce()
{
    // Ends a refresh that is under way. Since an overtaken sync() does not clear m_refreshing,
    // that is done here.
    ++m_generation;
    m_refreshing = false;
    cancelRetry();
    m_replanTimer->stop();
    m_replanAt.reset();
    if (m_portReady) {
        QPointer<PrayerAlarms> self(this);
        try {
            // The stored records and choices stay, so a later sync() can set the reminders again.
            // A failure is kept in m_lastError and not thrown.
            QCoro::Task<void> cancelling = serial([this] { return cancelOwned(); });
            co_await std::move(cancelling);
            if (!self)
                co_return;
            QCoro::Task<void> stopping = stopPlayback();
            co_await std::move(stopping);
        } catch (...) {
            if (self)
                m_lastError = std::current_exception();
        }
        if (!self)
            co_return;
    }
    Q_EMIT changed();
}

// "off" is stored as the absence of an entry. An unknown choice changes nothing, though the record
// is still saved and a refresh started.
QCoro::Task<void> PrayerAlarms::choosePlan(std::string planId, std::string choice)
{
    if (choice == "off")
        m_planChoices.erase(planId);
    else if (choice == "ringtone" || choice == "adhan")
        m_planChoices[planId] = choice;
    QCoro::Task<void> saving = saveDeviceThen(false);
    co_await std::move(saving);
}

QCoro::Task<void> PrayerAlarms::chooseAlarmKit(bool value)
{
    m_alarmKit = value;
    QCoro::Task<void> saving = saveDeviceThen(false);
    co_await std::move(saving);
}

// Pausing saves the choice and withdraws the reminders; resuming saves it and plans them again.
QCoro::Task<void> PrayerAlarms::pause(bool value)
{
    m_paused = value;
    QCoro::Task<void> saving = saveDeviceThen(value);
    co_await std::move(saving);
}

QCoro::Task<void> PrayerAlarms::saveDeviceThen(bool quiet)
{
    // Saving comes first, because sync() reads the record back and would otherwise restore the
    // former choice.
    QCoro::Task<void> saving = saveDevice();
    co_await std::move(saving);
    QCoro::Task<void> next = quiet ? quiesce() : sync();
    co_await std::move(next);
}

QCoro::Task<void> PrayerAlarms::requestPermissions(bool alarms, bool exact)
{
    if (!m_port.supported() || !m_portReady)
        co_return;
    // With neither flag set, the plain notification permission is requested: (false, false)
    // becomes (true, false, false). Asking for alarms or exact timing leaves the plain request
    // out.
    QCoro::Task<AlarmPermission> asking = m_port.permission(!alarms && !exact, alarms, exact);
    m_permission = co_await std::move(asking);
    Q_EMIT changed();
}

void PrayerAlarms::planRetry(std::exception_ptr failure)
{
    Q_UNUSED(failure);
    static constexpr std::array<int, 3> steps{1, 5, 15};
    // Waits of 1, 5 and 15 units, then 15 for each further failure. The count is set back by a
    // successful refresh, not by cancelRetry().
    const int units = steps[size_t(std::min(m_retries, int(steps.size()) - 1))];
    ++m_retries;
    m_retryTimer->start(duration_cast<milliseconds>(m_retryUnit * units));
}

void PrayerAlarms::cancelRetry()
{
    m_retryTimer->stop();
}

void PrayerAlarms::planReplan()
{
    if (!m_lastRefreshed)
        return;
    // Half the time that the plan still covers, at least an hour and at most a day: the week's
    // plan never runs out, and the day it starts from moves on with the calendar.
    const microseconds covered = m_scheduledUntil && *m_scheduledUntil > *m_lastRefreshed
        ? *m_scheduledUntil - *m_lastRefreshed
        : microseconds(hours(48));
    // Reminders reaching 168 hours ahead give 84, cut to 24; 10 hours give 5; 1 hour gives half an
    // hour, raised to one. With nothing scheduled the assumed 48 hours give 24.
    m_replanAt = *m_lastRefreshed + std::clamp<microseconds>(covered / 2, hours(1), hours(24));
    lookForReplan();
}

void PrayerAlarms::lookForReplan()
{
    if (!m_replanAt || m_disposed)
        return;
    // The wall clock decides, looked at often: a timer alone would sleep through a suspend.
    const microseconds left = *m_replanAt - now();
    if (left <= microseconds(0)) {
        // Cleared before the callback, so that a refresh started from it can set a new time which
        // this method does not overwrite.
        m_replanAt.reset();
        if (m_onRefresh)
            m_onRefresh();
        return;
    }
    // The cast drops fractions, so 400 microseconds would become a wait of 0 ms; the added
    // millisecond makes the timer fire after the due time. A longer wait is cut to m_replanLook,
    // and the clock is read again.
    m_replanTimer->start(
        std::min(duration_cast<milliseconds>(left) + milliseconds(1), m_replanLook));
}

std::optional<milliseconds> PrayerAlarms::retryDelay() const
{
    if (!m_retryTimer->isActive())
        return std::nullopt;
    // The full length of the planned wait, not the part that remains.
    return milliseconds(m_retryTimer->interval());
}

// ---------------------------------------------------------------------------------------------
// Sounds

QCoro::Task<void> PrayerAlarms::play(std::string soundKey)
{
    const Json& reference = valueAt(m_soundRefs, soundKey);
    if (!reference.is_string())
        throw PlatformFailure("audio_unavailable");
    // Copied out, because a refresh may replace m_soundRefs while the sound is being played.
    const std::string name = reference.get<std::string>();
    const std::optional<std::string> owner = m_owner;
    const int generation = m_generation;
    const int epoch = m_api.sessionEpoch();
    QPointer<PrayerAlarms> self(this);
    // The player receives this test along with the name. It fails once the object is gone or
    // disposed, or the owner, generation or API session has changed; `self` is tested first
    // because the other conditions read through it.
    auto current = [self, owner, generation, epoch] {
        return self && !self->m_disposed && self->m_owner == owner
            && self->m_generation == generation && self->m_api.sessionEpoch() == epoch;
    };
    if (!current())
        throw ApiFailure("session_changed", 401);
    QCoro::Task<bool> playing = playback()->play(name, current);
    if (!co_await std::move(playing))
        throw PlatformFailure("audio_cancelled");
}

QCoro::Task<void> PrayerAlarms::importCustom(std::string prayer, QString fileName, QByteArray bytes)
{
    const std::optional<std::string> owner = m_owner;
    const int generation = m_generation;
    if (!m_port.supported() || !owner)
        throw FormatError("invalid_audio");
    if (bytes.isEmpty() || bytes.size() > maxPrayerAudioBytes || !prayerAudioHeader(bytes))
        throw FormatError("invalid_audio");
    QPointer<PrayerAlarms> self(this);
    std::shared_ptr<NativePrayerSoundStore> store = m_store;
    QCoro::Task<std::string> preparing = store->prepare(*owner, bytes);
    const std::string name = co_await std::move(preparing);
    // The file was stored for a state that has passed: the account changed or a refresh began, and
    // a refresh reads m_soundRefs anew from the store. The file is removed again, and a failure of
    // that removal is ignored in favour of "session_changed".
    if (!self || m_generation != generation || m_owner != owner) {
        try {
            QCoro::Task<void> removing = store->remove(name);
            co_await std::move(removing);
        } catch (...) { }
        throw ApiFailure("session_changed", 401);
    }
    m_soundRefs["custom:" + prayer] = name;
    m_customNames[prayer] = utf8(withinLimit(fileName, 120));
    // Both records are written, because the file reference and the displayed name are kept apart.
    // No refresh starts here; the reminders take up the new sound with the next one.
    QCoro::Task<void> writing
        = m_api.store().write("alarm.sounds." + *owner, dumpJson(m_soundRefs));
    co_await std::move(writing);
    QCoro::Task<void> saving = saveDevice();
    co_await std::move(saving);
    Q_EMIT changed();
}

QCoro::Task<void> PrayerAlarms::removeCustom(std::string prayer)
{
    QPointer<PrayerAlarms> self(this);
    // The reminders are withdrawn before the file goes, so none is left pending that names it.
    QCoro::Task<void> quieting = quiesce();
    co_await std::move(quieting);
    if (!self)
        co_return;
    const std::string key = "custom:" + prayer;
    // Copied before the entry is erased, since the name is still needed to remove the file.
    const Json taken = valueAt(m_soundRefs, key);
    m_soundRefs.erase(key);
    m_customNames.erase(prayer);
    std::exception_ptr failure;
    try {
        if (taken.is_string()) {
            // Another key may hold the same stored name; the file then stays and only this
            // reference goes.
            const bool shared = std::any_of(m_soundRefs.begin(), m_soundRefs.end(),
                [&](const Json& name) { return name == taken; });
            if (!shared) {
                QCoro::Task<void> removing = m_store->remove(taken.get<std::string>());
                co_await std::move(removing);
                if (!self)
                    co_return;
            }
        }
        if (m_owner) {
            QCoro::Task<void> writing
                = m_api.store().write("alarm.sounds." + *m_owner, dumpJson(m_soundRefs));
            co_await std::move(writing);
            if (!self)
                co_return;
        }
        QCoro::Task<void> saving = saveDevice();
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The reminders were quieted for the change: planned again from the stored records whether
    // or not the change was kept.
    if (self) {
        QCoro::Task<void> planning = sync();
        co_await std::move(planning);
    }
    // Thrown after the new planning, so the caller learns of the failure while the reminders are
    // set up again.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::string> PrayerAlarms::prepareOwnerSound(std::string key)
{
    const std::optional<std::string> owner = m_owner;
    const int generation = m_generation;
    const int epoch = m_api.sessionEpoch();
    QPointer<PrayerAlarms> self(this);
    // Tests that the object, owner, generation, API session and port are those of the start. It
    // throws a 401, which refresh() does not turn into a notice but passes on.
    const auto guard = [self, owner, generation, epoch] {
        if (!self || self->m_disposed || !owner || self->m_owner != owner
            || self->m_generation != generation || self->m_api.sessionEpoch() != epoch
            || !self->m_port.supported())
            throw ApiFailure("session_changed", 401);
    };
    guard();
    const QByteArray bytes = BundledOwnerRingtones(m_assets).load(key);
    guard();
    // A step returns nothing, so the stored name comes back through this shared string.
    auto name = std::make_shared<std::string>();
    const std::string scope = ownerAudioScope(m_api.origin(), *owner);
    std::shared_ptr<NativePrayerSoundStore> store = m_store;
    // Guarded again inside the step, as time may pass while it waits in the chain, and once more
    // after the file has been stored.
    QCoro::Task<void> preparing = serial([guard, store, scope, bytes, name]() -> QCoro::Task<void> {
        guard();
        QCoro::Task<std::string> stored = store->prepare(scope, bytes);
        *name = co_await std::move(stored);
        guard();
    });
    co_await std::move(preparing);
    guard();
    co_return *name;
}

// ---------------------------------------------------------------------------------------------
// Opened reminders and the application's state

void PrayerAlarms::notificationOpened(const std::optional<std::string>& payload)
{
    const std::optional<PrayerAlarmRoute> route
        = PrayerAlarmRoute::parse(payload ? std::optional<std::string_view>(*payload) : std::nullopt);
    // Drops payloads that carry no route, such as "tq.salah:<day>:<prayer>", and routes of another
    // account or of an id that has since been replaced.
    if (!route || !m_owner || route->routeId != m_routeId)
        return;
    if (m_onOpen)
        m_onOpen(*route);
}

void PrayerAlarms::didChangeAppLifecycleState(LifecycleState state)
{
    // Time may have passed in the background, so coming back asks for a refresh through the
    // callback.
    if (state == LifecycleState::resumed) {
        if (m_onRefresh)
            m_onRefresh();
    } else if (m_portReady) {
        // On the desktop a minimised or hidden window leaves the resumed state without passing
        // through inactive, so every state but resumed counts as leaving.
        [](std::shared_ptr<PrayerAudioPlayback> playback) -> QCoro::Task<void> {
            // Nothing awaits this coroutine, so its failures end here. The player is a parameter,
            // which the coroutine keeps for itself; a capture would be gone with the temporary
            // lambda at its first wait.
            try {
                QCoro::Task<void> stopping = playback->stop();
                co_await std::move(stopping);
            } catch (...) { }
        }(playback());
    }
}

// May be called more than once; the destructor calls it too. The reminders stay on the device,
// while play(), prepareOwnerSound() and lookForReplan() refuse further work.
void PrayerAlarms::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // The lifecycle object may have come from outside and live on, so its signals are cut off
    // here.
    if (m_lifecycle)
        disconnect(m_lifecycle, nullptr, this, nullptr);
    m_retryTimer->stop();
    m_replanTimer->stop();
}
