/*
 * Reconciles the protection state held on this computer with the copy the service keeps for the
 * signed-in account, and refreshes the category catalogue on the way. The remote class turns
 * replies and failure codes into RemoteSettings and typed exceptions; sync() keeps runs from
 * overlapping, and syncOnce() does one run: catalogue, settings, merge, local save, then a send if
 * the two sides still differ. The synchronisation file carries the owner, the last matched
 * revision and the catalogue from run to run, and that revision decides which side leads the
 * merge. The controller or the account may go away during an await, so both are checked again
 * before members are used.
 */
#include "core/protection/protection_sync.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/protection/catalogue.h"
#include "core/protection/protection_controller.h"

#include <QCoroSignal>
#include <QDebug>

namespace {

// The signed-in account changed while a synchronisation waited: what it holds is not the new
// account's to send or keep.
struct OwnerChanged
{
};

// Blanks the trusted time before serialising, so that two states differing only in it compare
// equal. syncOnce() moves that time forward as it merges, and without the blanking that alone
// would cause a send.
std::string comparable(const ProtectionState& state)
{
    Json json = state.toJson();
    json["latest_trusted"] = nullptr;
    return dumpJson(json);
}

} // namespace

// A key that is missing or of the wrong type leaves the default of RemoteSettings in place instead
// of failing the whole read.
RemoteSettings RemoteSettings::fromJson(const Json& reply)
{
    const Json map = object(reply);
    RemoteSettings settings;
    if (map.contains("state") && map["state"].is_object())
        settings.state = map["state"];
    if (const auto revision = integerAt(map, "revision"))
        settings.revision = *revision;
    if (const std::optional<std::string> text = stringAt(map, "server_time"))
        settings.serverTime = parseInstant(*text);
    return settings;
}

ApiProtectionRemote::ApiProtectionRemote(AppController& controller)
    : m_controller(controller)
{ }

std::optional<std::string> ApiProtectionRemote::ownerId() const
{
    return m_controller.accountId();
}

QCoro::Task<RemoteSettings> ApiProtectionRemote::read()
{
    QCoro::Task<Json> reply = m_controller.get("/protection/settings");
    co_return RemoteSettings::fromJson(co_await std::move(reply));
}

QCoro::Task<RemoteSettings> ApiProtectionRemote::write(Json state, qint64 expectedRevision)
{
    Json body = Json::object();
    body["state"] = std::move(state);
    body["expected_revision"] = expectedRevision;
    // Kept outside the try so that only failures of the request are translated, not those of
    // reading the reply.
    std::optional<Json> answer;
    try {
        QCoro::Task<Json> reply = m_controller.write("PUT", "/protection/settings", std::move(body));
        answer = co_await std::move(reply);
    } catch (const ApiFailure& failure) {
        // syncOnce() catches the conflict to merge and try again; the lock refusal gets no handler
        // of its own there.
        if (failure.code() == "protection_revision_conflict")
            throw RevisionConflict();
        if (failure.code() == "protection_lock_holds")
            throw LockHoldsOnServer();
        throw;
    }
    co_return RemoteSettings::fromJson(*answer);
}

QCoro::Task<Json> ApiProtectionRemote::catalogue()
{
    QCoro::Task<Json> reply = m_controller.get("/protection/catalogue");
    co_return object(co_await std::move(reply));
}

// ---------------------------------------------------------------------------------------------
// The controller's side

Json ProtectionController::readMeta() const
{
    // A file that is absent, broken or not an object yields an empty map. The run then knows no
    // owner and no matched revision, so settings already on the service lead the merge.
    try {
        if (const std::optional<std::string> text = m_ports.syncStore->read()) {
            const std::optional<Json> meta = parseJson(std::string_view(*text));
            if (meta && meta->is_object())
                return *meta;
        }
    } catch (const std::exception& error) {
        qWarning() << "protection: the synchronisation file was not read:" << error.what();
    }
    return Json::object();
}

void ProtectionController::applyCatalogue(const Json& catalogue)
{
    if (!catalogue.is_object() || !catalogue.contains("categories")
        || !catalogue["categories"].is_array())
        return;
    std::vector<Category> categories;
    for (const Json& item : catalogue["categories"]) {
        if (std::optional<Category> category = Category::fromJson(item))
            categories.push_back(std::move(*category));
    }
    // Entries that do not parse are skipped one by one, but a list with no usable entry must not
    // replace the catalogue in use.
    if (!categories.empty())
        useCatalogue(categories);
}

QCoro::Task<void> ProtectionController::sync()
{
    // A call made during a run starts no second one: it asks for one more pass and waits for the
    // end of the whole loop, so its caller resumes after a pass that began after the call. Several
    // such calls share that pass.
    if (m_syncing) {
        m_syncAgain = true;
        co_await qCoro(this, &ProtectionController::syncEnded);
        co_return;
    }
    QPointer<ProtectionController> self = this;
    m_syncing = true;
    do {
        // Cleared before the pass, not after it, or a request arriving while the pass waits would
        // be lost.
        m_syncAgain = false;
        QCoro::Task<void> once = syncOnce();
        co_await std::move(once);
        // The controller may be destroyed during the await; even the loop condition reads a
        // member.
        if (!self)
            co_return;
    } while (m_syncAgain);
    // Reset before the signal, so that whoever it wakes can start a new run instead of waiting for
    // an end already announced.
    m_syncing = false;
    Q_EMIT syncEnded();
}

QCoro::Task<void> ProtectionController::syncOnce()
{
    QPointer<ProtectionController> self = this;
    const std::optional<std::string> owner = m_ports.remote ? m_ports.remote->ownerId() : std::nullopt;
    // Nothing to send before the state is read, and nothing to write over it.
    if (!owner || m_stateUnreadable)
        co_return;
    // To be called after each await and before any member is used; the pointer is tested first
    // because m_ports belongs to the controller. Signing out counts as a change too, since no id
    // differs from the owner's. Throwing leaves the attempt loop and the whole run in one step.
    const auto stillOurs = [&] {
        if (!self)
            throw OwnerChanged();
        if (m_ports.remote->ownerId() != owner)
            throw OwnerChanged();
    };

    Json meta = readMeta();
    if (meta.contains("owner") && meta["owner"].is_string() && meta["owner"].get<std::string>() != *owner) {
        // This computer's protection belongs to another account: it stays here, untouched.
        m_syncProblem = "other_account";
        Q_EMIT changed();
        tick();
        co_return;
    }

    try {
        QCoro::Task<Json> fetched = m_ports.remote->catalogue();
        Json catalogue = co_await std::move(fetched);
        stillOurs();
        applyCatalogue(catalogue);
        // This map changes in memory only until the run completes. A run that fails earlier leaves
        // the old revision in the file, and the next one merges against that again.
        meta["catalogue"] = std::move(catalogue);

        QCoro::Task<RemoteSettings> first = m_ports.remote->read();
        RemoteSettings remote = co_await std::move(first);
        stillOurs();
        const qint64 matched = integerAt(meta, "revision").value_or(0);

        // Up to three attempts; after three conflicts in a row the run still ends as completed,
        // with the revision it last matched, and the next run tries again.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            // The server time is taken in before the trusted time is read, so the merge below
            // already works with the adjusted clock.
            if (remote.serverTime)
                m_trustedClock.observeServer(*remote.serverTime, m_state.latestTrusted());
            const Instant now = trusted();
            const ProtectionState theirs = ProtectionState::fromJson(remote.state);
            const qint64 revision = remote.revision;

            ProtectionState merged = m_state;
            // The leading side is the first argument of keep(). With 7 as the matched revision, a
            // service still at 7 has not moved and the local state leads; at 8 something else was
            // written, so the service leads. At revision 0 neither branch applies and the local
            // state goes out as it stands.
            if (revision == matched && revision != 0) {
                merged = m_state.copyWith({
                    .categories = ProtectionState::keep(m_state.categories(), theirs.categories(), now),
                    .sites = ProtectionState::keep(m_state.sites(), theirs.sites(), now),
                });
            } else if (revision != 0) {
                // Built up from an empty state, so a field not named here falls back to its
                // default rather than to the local value. A new field of the state needs a
                // decision here.
                merged = ProtectionState().copyWith({
                    .categories = ProtectionState::keep(theirs.categories(), m_state.categories(), now),
                    .sites = ProtectionState::keep(theirs.sites(), m_state.sites(), now),
                    .prayer = theirs.prayer(),
                });
                if (const auto latest = m_state.latestTrusted() ? m_state.latestTrusted() : theirs.latestTrusted())
                    merged = merged.copyWith({.latestTrusted = *latest});
            }
            // The stored trusted time only moves forward: an earlier "now" leaves it alone.
            if (!merged.latestTrusted() || now > *merged.latestTrusted())
                merged = merged.copyWith({.latestTrusted = now});
            // Applied and saved before sending, so the merged result holds on this computer even
            // when the send fails.
            setState(std::move(merged));
            writeState();

            // Both sides already agree, so only the revision is noted. Revision 0 is always
            // followed by a send.
            if (revision != 0 && comparable(m_state) == comparable(theirs)) {
                meta["revision"] = revision;
                break;
            }
            try {
                QCoro::Task<RemoteSettings> sent = m_ports.remote->write(m_state.toJson(), revision);
                const RemoteSettings written = co_await std::move(sent);
                stillOurs();
                meta["revision"] = written.revision;
                break;
            } catch (const RevisionConflict&) {
                // The service moved on meanwhile: the next attempt merges what it holds now.
            }
            stillOurs();
            if (attempt == 3)
                break;
            // A co_await may not stand inside a catch handler, which is why the fresh read comes
            // after it.
            QCoro::Task<RemoteSettings> again = m_ports.remote->read();
            remote = co_await std::move(again);
            stillOurs();
        }

        // From the first completed run on, the file is bound to this account, and the owner test
        // above turns other accounts away.
        meta["owner"] = *owner;
        m_ports.syncStore->write(dumpJson(meta));
        m_lastSynced = trusted();
        m_syncProblem.reset();
    } catch (const OwnerChanged&) {
        co_return;
    } catch (const std::exception& error) {
        // The failed await may have outlived the controller, and stillOurs() has not run on this
        // path.
        if (!self)
            co_return;
        qWarning() << "protection: synchronisation failed:" << error.what();
        m_syncProblem = "offline";
    }
    if (!self)
        co_return;
    Q_EMIT changed();
    tick();
}
