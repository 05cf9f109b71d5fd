/*
 * Holds the signed-in account, the language and palette, the profile-completion gate and the
 * pending navigation, and emits changed() when screens should read them again. Start-up and
 * sign-in fill the account and store a copy of it; sign-out and an expired session empty it.
 * Screens reach the service through get() and write(), and write() also keeps the reminders and
 * the worship summary in step. The session can change during an await, so the steps that depend on
 * it compare the session epoch and account id afterwards. Reminders follow the account, language
 * and gate through refreshAlarms().
 */
#include "core/controller.h"

#include "core/photo.h"
#include "core/prayer_alarms.h"
#include "core/preferences.h"
#include "core/profile_onboarding.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

const std::string localeKey = "tq.locale";
const std::string themeKey = "tq.theme";

// Profile fields that the service clears, rather than stores, when they are sent empty.
constexpr std::array<std::string_view, 5> clearableFields
    = {"headline", "mind_title", "education", "occupation", "location_label"};

// Tells write() when to quiet the reminders before sending and plan them again afterwards. Plans
// match by prefix, so "/worship/prayer-plans/7" counts as well as the bare path.
bool isPrayerWrite(const std::string& path)
{
    return path == "/prayer/profile" || path.starts_with("/worship/prayer-plans");
}

// What today's worship summary shows: the next prayer (the profile's place and method), each
// prayer's record, the plans and the not-required periods.
bool changesTodaysWorship(std::string_view path)
{
    // A root covers itself and the paths below it. The check for a slash keeps out longer names:
    // "/worship/salah/7" is under "/worship/salah", but "/worship/salahs" is not.
    const auto under = [path](std::string_view root) {
        return path == root
            || (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
    };
    return under("/prayer/profile") || under("/worship/salah") || under("/worship/prayer-plans")
        || under("/worship/exemptions");
}

// Maps match by their entries, whatever their order; everything else by value.
bool sameValue(const Json& sent, const Json& readBack)
{
    if (sent.is_object()) {
        const Json other = object(readBack);
        // With equal sizes, finding each sent key below also proves that the read-back map has no
        // extra one.
        if (other.size() != sent.size())
            return false;
        for (const auto& [key, value] : sent.items()) {
            const auto found = other.find(key);
            if (found == other.end() || !sameValue(value, *found))
                return false;
        }
        return true;
    }
    if (sent.is_array()) {
        if (!readBack.is_array() || readBack.size() != sent.size())
            return false;
        // Order counts in a list: [1, 2] does not match [2, 1].
        for (size_t i = 0; i < sent.size(); ++i) {
            if (!sameValue(sent[i], readBack[i]))
                return false;
        }
        return true;
    }
    return sent == readBack;
}

Json decodeStored(const std::string& text)
{
    std::optional<Json> decoded = parseJson(std::string_view(text));
    if (!decoded)
        throw FormatError("A stored record is not JSON");
    return std::move(*decoded);
}

// The account of a session that the service ended; a record left behind is replaced at the next
// sign-in, so its failure does not matter.
QCoro::Task<void> forgetAccount(SecureSessionStore& store)
{
    try {
        co_await store.remove("account");
    } catch (...) { }
}

} // namespace

AppController::AppController(
    Api& api, Preferences& preferences, AlarmDevice alarmDevice, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences)
{
    // The callbacks are held by other objects and may run after this one is gone; the pointer is
    // null by then and they do nothing.
    QPointer<AppController> self(this);
    m_alarms = std::make_unique<PrayerAlarms>(
        api,
        [self] {
            if (self)
                self->refreshAlarms();
        },
        [self](const PrayerAlarmRoute& route) {
            if (self)
                self->openAlarmRoute(route);
        },
        std::move(alarmDevice));
    m_api.setSessionExpiredCallback([self] {
        if (self)
            self->sessionExpired();
    });
    m_api.setProfileIncompleteCallback([self] {
        if (self)
            self->profileIncomplete();
    });
}

AppController::~AppController()
{
    // The Api is borrowed, so it must outlive the controller: it is still called here.
    m_api.setSessionExpiredCallback({});
    m_api.setProfileIncompleteCallback({});
}

std::optional<std::string> AppController::accountId() const
{
    // No id is a value of its own, so a comparison with a known id fails once the account is gone.
    if (!m_account || !m_account->is_object() || !m_account->contains("id"))
        return std::nullopt;
    return textOf((*m_account)["id"]);
}

AppController::NavigationRequest AppController::takeNavigationRequest()
{
    NavigationRequest request;
    // Taking a request empties it, so a second call does not navigate again.
    request.destination = std::exchange(m_requestedDestination, std::nullopt);
    request.alarmRoute = std::exchange(m_pendingAlarmRoute, std::nullopt);
    return request;
}

// ---------------------------------------------------------------------------------------------
// Start-up

QCoro::Task<void> AppController::initialize()
{
    QCoro::Task<bool> discarding = discardInterruptedPhoto();
    m_photoPickInterrupted = co_await std::move(discarding);
    // Nothing thrown in this block leaves initialize(): it becomes m_startupFailure, and the steps
    // after the handlers still end the starting state and refresh the reminders.
    try {
        m_languageCode = qstr(m_preferences.string(localeKey).value_or("en"));
        m_paletteKey = qstr(m_preferences.string(themeKey).value_or("green"));
        co_await m_api.restore();
        if (m_api.session()) {
            const std::optional<std::string> cached = co_await m_api.store().read("account");
            // Taken at once, so that an offline start keeps the account.
            if (cached)
                m_account = object(decodeStored(*cached));
            const Json fresh = co_await m_api.request("GET", "/account/me");
            m_account = object(fresh);
            const std::string record = dumpJson(*m_account);
            co_await m_api.store().write("account", record);
        }
    } catch (const ApiFailure& failure) {
        // Offline with a stored record, the account read above stays and the failure is kept
        // beside it. With another code, such as a refusal by the service, the account is dropped.
        m_startupFailure = failure;
        if (failure.code() != "offline")
            m_account.reset();
    } catch (...) {
        // Failures of other types, such as a stored record that is not JSON, are reported under
        // this one code.
        m_startupFailure = ApiFailure("storage_unavailable", 0);
    }
    m_starting = false;
    Q_EMIT changed();
    refreshAlarms();
}

QCoro::Task<void> AppController::retryStartup()
{
    // The old failure goes before changed() is emitted, so that listeners see a start in progress
    // and not the last error.
    m_startupFailure.reset();
    m_starting = true;
    Q_EMIT changed();
    co_await initialize();
}

// ---------------------------------------------------------------------------------------------
// Signing in and out

Json AppController::identifier(const QString& text)
{
    const std::string trimmed = utf8(text.trimmed());
    Json body = Json::object();
    // An "@" anywhere decides the key: " a@b " is sent as email "a@b", and "0123" as phone "0123".
    body[trimmed.find('@') != std::string::npos ? "email" : "phone"] = trimmed;
    return body;
}

QCoro::Task<void> AppController::login(QString identifierText, QString password, QString code)
{
    Json body = identifier(identifierText);
    body["password"] = utf8(password);
    // The code is left out when empty, so an account without a second step sends no such field.
    if (!code.isEmpty())
        body["totp_code"] = utf8(code);
    body["platform"] = "windows";
    body["device_label"] = "Tavrin windows";

    ApiRequest credentials = ApiRequest::json(std::move(body)).withoutAuth();
    const Json tokens = co_await m_api.request("POST", "/auth/login", std::move(credentials));
    const Json pair = object(tokens);
    // The tokens are taken over before the account is asked for, since that request, unlike the
    // login itself, is not marked as going without authentication.
    co_await m_api.accept(pair);

    lowerGate();
    m_completionNotice.reset();

    Json account;
    // The failure is carried out of the handler because C++ allows no co_await inside a catch
    // block, and clearing the session has to be awaited.
    std::exception_ptr failure;
    try {
        account = co_await m_api.request("GET", "/account/me");
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Tokens without an account would leave a half-made session, so they are given up before
        // the caller hears of the failure.
        co_await m_api.clear();
        m_account.reset();
        std::rethrow_exception(failure);
    }
    m_account = object(account);
    const std::string record = dumpJson(*m_account);
    co_await m_api.store().write("account", record);
    Q_EMIT changed();
    refreshAlarms();
}

QCoro::Task<void> AppController::logout()
{
    // A failure here leaves the method at once, with the session, the account and the stored
    // records untouched.
    co_await m_api.request("POST", "/auth/logout");
    // Values are named before each co_await: GCC 12 may destroy a temporary made inside a
    // co_await expression twice.
    const std::optional<std::string> nobody;
    co_await m_alarms->activate(nobody);
    // The prayer record is stored under the account id, so it has to be removed while m_account
    // still holds that id.
    if (const std::optional<std::string> id = accountId()) {
        const std::string prayerKey = "prayer." + *id;
        co_await m_api.store().remove(prayerKey);
    }
    co_await m_api.clear();
    co_await m_api.store().remove("account");
    m_account.reset();
    lowerGate();
    m_completionNotice.reset();
    // A failure held from an offline start belongs to the session that just ended; kept, it
    // would show the start-up error page instead of the sign-in page.
    m_startupFailure.reset();
    // A refresh that ran during the awaits above could have activated the account again, because
    // m_account was still set; with the account gone, this ends it for good.
    co_await m_alarms->activate(nobody);
    Q_EMIT changed();
}

QCoro::Task<void> AppController::backToSignIn(std::optional<QString> completionNotice)
{
    // Taken before the first await, as the values that the later checks compare with. Unlike
    // logout(), this sends no request to the service and leaves the stored prayer record alone.
    const int epoch = m_api.sessionEpoch();
    const std::optional<std::string> id = accountId();
    const std::optional<std::string> nobody;
    co_await m_alarms->activate(nobody);
    checkOwner(epoch, id);
    co_await m_api.clear();
    // clear() is expected to raise the epoch by exactly one: starting at 4, the checks from here
    // on want 5. Another value means that a different session began meanwhile, whose account must
    // not be removed.
    checkOwner(epoch + 1, id);
    co_await m_api.store().remove("account");
    checkOwner(epoch + 1, id);
    m_account.reset();
    lowerGate();
    m_completionNotice = std::move(completionNotice);
    m_startupFailure.reset();
    Q_EMIT changed();
}

void AppController::checkOwner(int epoch, const std::optional<std::string>& id) const
{
    if (m_api.sessionEpoch() != epoch || accountId() != id)
        throw ApiFailure("session_changed", 401);
}

// ---------------------------------------------------------------------------------------------
// The account

QCoro::Task<Json> AppController::refreshAccount(std::string id)
{
    // Without an account accountId() is none, which differs from any id, so this refuses as well.
    if (accountId() != id)
        throw ApiFailure("session_changed", 401);
    const int epoch = m_api.sessionEpoch();
    Json fresh = co_await m_api.request("GET", "/account/me");
    const std::string freshId = textOf(object(fresh).value("id", Json()));
    // The reply counts only if the session, the account held here and the account in the reply are
    // all still the one asked for; otherwise one account's data could be shown under another.
    if (m_api.sessionEpoch() != epoch || accountId() != id || freshId != id)
        throw ApiFailure("session_changed", 401);
    // The stored copy is written before the one in memory, and the owner is checked once more
    // after that await, so a reply that came too late never reaches m_account.
    co_await m_api.cacheAccount(fresh, epoch);
    checkOwner(epoch, id);
    m_account = fresh;
    Q_EMIT changed();
    co_return fresh;
}

QCoro::Task<void> AppController::updateProfile(Json changes)
{
    const std::string id = textOf(object(m_account.value_or(Json())).value("id", Json()));
    std::optional<ApiFailure> patchFailure;
    try {
        // The changes are copied into the request because the comparison after the read-back still
        // needs them.
        ApiRequest patch = ApiRequest::json(changes);
        co_await m_api.request("PATCH", "/account/me", std::move(patch));
    } catch (const ApiFailure& failure) {
        // Without a status, or with a server error, the change may still have been applied; a
        // change that never left needs no reading back.
        if (!failure.mayHaveTakenEffect())
            throw;
        // Held back for now: if the read-back shows the changes in place, the update succeeded and
        // this failure is dropped.
        patchFailure = failure;
    }

    const Json readBack = co_await refreshAccount(id);
    for (const auto& [key, sent] : changes.items()) {
        // Example: "headline" sent as "" is expected back as null, while a field outside
        // clearableFields sent as "" has to come back as "".
        const bool cleared = sent.is_string() && sent.get<std::string>().empty()
            && std::find(clearableFields.begin(), clearableFields.end(), key)
                != clearableFields.end();
        const Json expected = cleared ? Json() : sent;
        // A field missing from the reply reads as null, so it also passes for a cleared one.
        const Json actual = object(readBack).value(key, Json());
        if (!sameValue(expected, actual)) {
            // The failure of the request itself says more than a mismatch, so it is thrown first;
            // profile_readback is for a request that was accepted but whose values did not come
            // back.
            if (patchFailure)
                throw *patchFailure;
            throw ApiFailure("profile_readback", 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Service access for screens

QCoro::Task<Json> AppController::get(std::string path, Json query)
{
    ApiRequest options;
    if (!query.is_null())
        options.query = std::move(query);
    co_return co_await m_api.request("GET", std::move(path), std::move(options));
}

QCoro::Task<Json> AppController::write(std::string method, std::string path, Json body, Json query)
{
    const bool prayerWrite = isPrayerWrite(path);
    // The reminders are quieted before anything is sent, so that none is planned from the old
    // values while the write is under way.
    if (prayerWrite)
        co_await m_alarms->quiesce();
    ApiRequest options;
    // Every method carries a JSON body, DELETE too; none given is an empty object.
    options.body = body.is_null() ? Json::object() : std::move(body);
    if (!query.is_null())
        options.query = std::move(query);
    // Copied because path is moved into the request, and wrote() needs it after the reply.
    const std::string written = path;
    QCoro::Task<Json> sending
        = m_api.request(std::move(method), std::move(path), std::move(options));
    Json reply;
    try {
        reply = co_await std::move(sending);
    } catch (...) {
        // Quieted reminders never stay quiet: after a refused or lost write they are planned
        // again from what the service and this device still hold.
        if (prayerWrite)
            refreshAlarms(true);
        throw;
    }
    if (prayerWrite)
        refreshAlarms(true);
    // Reached only after a successful reply, so a failed write does not make the worship summary
    // reload.
    wrote(written);
    co_return reply;
}

void AppController::reloadWorship()
{
    Q_EMIT worshipChanged();
}

void AppController::wrote(std::string_view path)
{
    if (changesTodaysWorship(path))
        Q_EMIT worshipChanged();
}

// ---------------------------------------------------------------------------------------------
// The profile-completion gate

bool AppController::requiresProfileCompletion() const
{
    // The account is asked about first: a held gate means nothing while nobody is signed in.
    if (!m_account)
        return false;
    if (m_gateHeld)
        return true;
    try {
        const auto record = ProfileOnboarding::read(object(*m_account).value("onboarding", Json()));
        // An account without an onboarding record is let through; one with an unfinished record is
        // not, and a record that read() refuses counts as unfinished.
        return record && !record->complete();
    } catch (const ApiFailure&) {
        return true;
    }
}

int AppController::profileGateEpoch() const
{
    // While the gate is held this is the epoch at which it first went up, even if the session's
    // own has moved on since.
    return m_gateEpoch.value_or(m_api.sessionEpoch());
}

void AppController::holdProfileCompletion()
{
    m_gateHeld = true;
    // Only the first hold sets the epoch; repeated calls keep it until lowerGate().
    if (!m_gateEpoch)
        m_gateEpoch = m_api.sessionEpoch();
}

void AppController::profileIncomplete()
{
    // A report that arrives after sign-out has no account to hold back.
    if (!m_account)
        return;
    m_gateHeld = true;
    m_reportedIncomplete = true;
    if (!m_gateEpoch)
        m_gateEpoch = m_api.sessionEpoch();
    Q_EMIT changed();
    refreshAlarms(true);
}

void AppController::releaseProfileCompletion(const std::string& id, int epoch)
{
    // Passing this check also proves that m_account is set, which the next step relies on.
    if (accountId() != id || epoch != m_api.sessionEpoch())
        throw ApiFailure("session_changed", 401);
    const auto record = ProfileOnboarding::read(object(*m_account).value("onboarding", Json()));
    // The record in m_account decides, so the finished profile must have been read back, as
    // refreshAccount() does, before the gate can be released.
    if (!record || !record->complete())
        throw ApiFailure("session_changed", 401);
    lowerGate();
    Q_EMIT changed();
    refreshAlarms(true);
}

void AppController::sessionExpired()
{
    // Asked before the gate is lowered and the account dropped, because either step would change
    // the answer.
    if (requiresProfileCompletion())
        m_completionNotice = QStringLiteral("expired");
    lowerGate();
    m_account.reset();
    // The failure of an offline start belonged to the session that has just ended.
    m_startupFailure.reset();
    // Neither this nor forgetAccount() is awaited, as the method is a plain callback; both tasks
    // start running at the call and the state here changes without waiting for them.
    m_alarms->activate(std::nullopt);
    forgetAccount(m_api.store());
    Q_EMIT changed();
}

void AppController::dismissProfileNotice()
{
    m_completionNotice.reset();
    Q_EMIT changed();
}

void AppController::lowerGate()
{
    m_gateHeld = false;
    m_reportedIncomplete = false;
    m_gateEpoch.reset();
}

// ---------------------------------------------------------------------------------------------
// Preferences

void AppController::chooseLocale(const QString& code)
{
    m_languageCode = code;
    Q_EMIT changed();
    m_preferences.setString(localeKey, utf8(code));
    // The language is part of what sync() is given, so the reminders are planned again;
    // choosePalette() has no need of that.
    refreshAlarms(true);
}

void AppController::choosePalette(const QString& key)
{
    m_paletteKey = key;
    Q_EMIT changed();
    m_preferences.setString(themeKey, utf8(key));
}

// ---------------------------------------------------------------------------------------------
// Navigation requests

void AppController::requestDestination(int destination)
{
    // The latest request wins: a reminder's route still waiting would otherwise be handed out
    // together with this destination.
    m_pendingAlarmRoute.reset();
    m_requestedDestination = destination;
    Q_EMIT changed();
}

void AppController::openAlarmRoute(const PrayerAlarmRoute& route)
{
    const std::optional<std::string> id = accountId();
    // A reminder is followed only for the account that is signed in, past the gate and the owner
    // of the planned reminders; one left from another account is ignored.
    if (!m_account || requiresProfileCompletion() || !id || m_alarms->owner() != id)
        return;
    // The epoch and id travel with the route, so that whoever takes it can tell whether the
    // session is still the same.
    m_pendingAlarmRoute = PendingAlarmRoute{m_api.sessionEpoch(), *id, route};
    m_requestedDestination = 0;
    Q_EMIT changed();
}

// ---------------------------------------------------------------------------------------------
// The prayer profile kept for offline use

QCoro::Task<void> AppController::cachePrayer(Json profile)
{
    // For the id "42" the key is "prayer.42". cachedPrayer() and logout() build the same key, so
    // the three have to change together.
    const std::string key
        = "prayer." + textOf(object(m_account.value_or(Json())).value("id", Json()));
    const std::string record = dumpJson(profile);
    co_await m_api.store().write(key, record);
}

QCoro::Task<std::optional<Json>> AppController::cachedPrayer()
{
    const std::string key
        = "prayer." + textOf(object(m_account.value_or(Json())).value("id", Json()));
    const std::optional<std::string> stored = co_await m_api.store().read(key);
    // No stored record gives none, while a record that is not JSON throws FormatError from
    // decodeStored().
    if (!stored)
        co_return std::nullopt;
    co_return object(decodeStored(*stored));
}

// ---------------------------------------------------------------------------------------------
// Device reminders

std::string AppController::refreshKey() const
{
    // Names what a refresh depends on, for example "42|en|false"; without an account the first
    // part is "null".
    return accountId().value_or("null") + '|' + utf8(m_languageCode) + '|'
        + (requiresProfileCompletion() ? "true" : "false");
}

QCoro::Task<void> AppController::refreshAlarms(bool force)
{
    const std::string key = refreshKey();
    std::shared_ptr<QCoro::Task<void>> run;
    // Calls with the same key share the refresh under way and its failure. A forced call starts
    // its own, for when something outside the key has changed.
    if (!force && m_alarmRefresh && m_alarmRefreshKey == key) {
        run = m_alarmRefresh;
        // The local shared pointer keeps the task alive while it is awaited, even if
        // m_alarmRefresh is reset or replaced meanwhile.
        co_await *run;
        co_return;
    }
    run = std::make_shared<QCoro::Task<void>>(runAlarmRefresh(key));
    m_alarmRefresh = run;
    m_alarmRefreshKey = key;
    std::exception_ptr failure;
    try {
        co_await *run;
    } catch (...) {
        failure = std::current_exception();
    }
    // A later call may have put its own run in place during the await; only the run still
    // registered clears the fields, or the newer one could no longer be shared.
    if (m_alarmRefresh == run) {
        m_alarmRefresh.reset();
        m_alarmRefreshKey.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> AppController::runAlarmRefresh(std::string key)
{
    const bool active = m_account && !requiresProfileCompletion();
    // Without an account, or behind the gate, the owner is none, so the reminders are activated
    // for nobody.
    const std::optional<std::string> owner = active ? accountId() : std::nullopt;
    co_await m_alarms->activate(owner);
    // A change of account, language or gate meanwhile has its own refresh coming.
    if (m_account && !requiresProfileCompletion() && refreshKey() == key) {
        // Copied after the check, so that a language chosen while sync() is running does not alter
        // the text it was given.
        const QString locale = m_languageCode;
        co_await m_alarms->sync(locale);
    }
}
