/*
 * Completes a profile in one guarded pass: submit() re-reads the account, builds a body from the
 * fields its record still misses, posts it, takes over the rotated tokens and reads the account
 * back. The stage decides what may run next: submit() starts from ready, verify() from storage or
 * verification, and m_busy keeps the two from overlapping while one is suspended. current()
 * compares the controller's account and session epoch with those the flow stored, and adopt() is
 * what moves the stored epoch forward.
 */
#include "core/profile_completion.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Both callers reach this before they set m_busy and outside their try blocks, so a refused call
// leaves the stage and flag of a running step untouched.
[[noreturn]] void refuseLocked()
{
    throw ApiFailure("completion_locked", 409);
}

bool validDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!shape.match(text).hasMatch())
        return false;
    // The pattern checks the shape alone: "2023-02-29" passes it but is no calendar day, so QDate
    // rejects it. Comparing the date written back with the input also refuses text that QDate read
    // leniently.
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() && date.toString(Qt::ISODate) == text;
}

// The checked text of one detail; none when it is invalid.
std::optional<QString> detail(const std::string& key, const QString& text)
{
    if (key == "date_of_birth")
        return validDate(text) ? std::optional(text) : std::nullopt;
    if (key == "gender_self_declared") {
        const bool known = text == QLatin1String("male") || text == QLatin1String("female")
            || text == QLatin1String("unspecified");
        return known ? std::optional(text) : std::nullopt;
    }
    // Whatever key is left is judged as a country, which holds for submit() because
    // ProfileOnboarding::read() admits just three keys. "bd" comes out as "BD".
    static const QRegularExpression country(QStringLiteral("^[A-Za-z]{2}$"));
    return country.match(text).hasMatch() ? std::optional(text.toUpper()) : std::nullopt;
}

} // namespace

QString stageText(ProfileCompletionStage stage)
{
    // Indexed by the enum's value, so the order must follow ProfileCompletionStage: storage is 5
    // and names[5] is "storage".
    static const char* const names[]
        = {"ready", "submitting", "verification", "uncertain", "refused", "storage", "complete"};
    return QStringLiteral("ProfileCompletionStage.")
        + QLatin1String(names[static_cast<int>(stage)]);
}

ProfileCompletion::ProfileCompletion(AppController& controller)
    : m_controller(controller)
    , m_owner(controller.accountId().value_or(""))
    , m_epoch(controller.api().sessionEpoch())
{ }

bool ProfileCompletion::isCurrent() const
{
    const Api& api = m_controller.api();
    return m_controller.account() && m_controller.accountId() == m_owner && api.session()
        && api.sessionEpoch() == m_epoch;
}

void ProfileCompletion::current() const
{
    if (!isCurrent())
        throw ApiFailure("session_changed", 401);
}

QCoro::Task<Json> ProfileCompletion::read()
{
    // Keeps the flow alive in the coroutine's frame across suspensions; it requires that a shared
    // pointer already owns the object.
    const auto keep = shared_from_this();
    current();
    QCoro::Task<Json> refreshed = m_controller.refreshAccount(m_owner);
    Json account = co_await std::move(refreshed);
    // The account may have changed during the wait. Checking before the assignment keeps a late
    // reply from replacing the record.
    current();
    m_onboarding = ProfileOnboarding::read(object(account).value("onboarding", Json()));
    co_return account;
}

Json ProfileCompletion::payload(const std::vector<std::string>& missing, const Json& values)
{
    Json body = Json::object();
    Json fields = Json::array();
    // Walks the whole list before failing, so one error names every bad field. With date_of_birth
    // and country missing and only " bd " given as country, the body gets "BD", fields holds
    // date_of_birth, and the call throws. Values for keys that are not missing are ignored.
    for (const std::string& key : missing) {
        const Json& value = valueAt(values, key);
        const QString text
            = value.is_string() ? qstr(value.get<std::string>()).trimmed() : QString();
        const std::optional<QString> checked = text.isEmpty() ? std::nullopt : detail(key, text);
        if (checked)
            body[key] = utf8(*checked);
        else
            fields.push_back(key);
    }
    if (!fields.empty())
        throw ApiFailure("completion_details_required", 422, {{"fields", fields}});
    return body;
}

QCoro::Task<Json> ProfileCompletion::submit(Json values)
{
    const auto keep = shared_from_this();
    current();
    if (m_busy || m_stage != ProfileCompletionStage::ready)
        refuseLocked();
    m_busy = true;
    bool sent = false;
    try {
        QCoro::Task<Json> reading = read();
        Json account = co_await std::move(reading);
        // Without a record, or with one already complete, there is nothing to send, and the flow
        // ends here.
        if (!m_onboarding || m_onboarding->complete()) {
            m_stage = ProfileCompletionStage::complete;
            m_busy = false;
            co_return account;
        }
        // Checked while the stage is still ready and sent is false, so invalid details leave the
        // flow ready for a corrected attempt.
        const Json body = payload(m_onboarding->missing(), values);
        current();
        m_stage = ProfileCompletionStage::submitting;

        // Set before the request is made: from here on a failure may mean that the service has
        // acted, and settleFailure() has to weigh that.
        sent = true;
        QCoro::Task<Json> request = m_controller.api().request(
            "POST", "/account/profile/complete", ApiRequest::json(body));
        const Json reply = object(co_await std::move(request));
        current();
        const auto record = ProfileOnboarding::read(reply.value("onboarding", Json()));
        if (!record || !record->complete())
            throw ApiFailure("invalid_response", 502);

        const Json tokens = object(reply.value("tokens", Json()));
        std::exception_ptr rotation;
        try {
            QCoro::Task<void> accepted = m_controller.api().acceptRotated(tokens, m_epoch);
            co_await std::move(accepted);
        } catch (...) {
            rotation = std::current_exception();
        }
        // Also when only the store failed: the client already runs on the rotated session.
        adopt(tokens);
        // Rethrown after adopt(), because settleFailure() picks the storage stage only when
        // m_epoch equals the client's epoch.
        if (rotation)
            std::rethrow_exception(rotation);

        // Set before the read-back, so that a failure there leaves a stage from which verify() can
        // repeat the reading without another send.
        m_stage = ProfileCompletionStage::verification;
        QCoro::Task<Json> readBack = verifyReadBack();
        Json confirmed = co_await std::move(readBack);
        m_busy = false;
        co_return confirmed;
    } catch (...) {
        m_busy = false;
        settleFailure(std::current_exception(), sent);
        throw;
    }
}

QCoro::Task<Json> ProfileCompletion::verify()
{
    const auto keep = shared_from_this();
    current();
    if (m_busy
        || (m_stage != ProfileCompletionStage::storage
            && m_stage != ProfileCompletionStage::verification))
        refuseLocked();
    m_busy = true;
    try {
        if (m_stage == ProfileCompletionStage::storage) {
            Api& api = m_controller.api();
            if (!api.session())
                throw ApiFailure("storage_unavailable", 0);
            try {
                // Stores the session the client already holds; the details are not sent again. The
                // stage moves on after this succeeds, so a failed store can be retried.
                QCoro::Task<void> stored = api.accept(*api.session(), m_epoch);
                co_await std::move(stored);
            } catch (const ApiFailure&) {
                throw;
            } catch (...) {
                throw ApiFailure("storage_unavailable", 0);
            }
            current();
            m_stage = ProfileCompletionStage::verification;
        }
        QCoro::Task<Json> readBack = verifyReadBack();
        Json confirmed = co_await std::move(readBack);
        m_busy = false;
        co_return confirmed;
    } catch (...) {
        // The stage is left as it stands, unlike in submit(), so verify() can be called again from
        // the step that failed.
        m_busy = false;
        throw;
    }
}

QCoro::Task<Json> ProfileCompletion::verifyReadBack()
{
    QCoro::Task<Json> reading = read();
    Json account = co_await std::move(reading);
    if (!m_onboarding || !m_onboarding->complete())
        throw ApiFailure("completion_readback", 502);
    m_stage = ProfileCompletionStage::complete;
    co_return account;
}

void ProfileCompletion::adopt(const Json& tokens)
{
    const Api& api = m_controller.api();
    // Exactly one step forward is accepted: a flow at epoch 4 takes 5, not 6. The token comparison
    // below then tells this rotation from another session change that also raised the epoch by
    // one.
    if (api.sessionEpoch() != m_epoch + 1 || !api.session())
        return;
    const Json& session = *api.session();
    const Json& access = valueAt(session, "access_token");
    if (access.is_string() && access == valueAt(tokens, "access_token")
        && valueAt(session, "refresh_token") == valueAt(tokens, "refresh_token"))
        m_epoch = api.sessionEpoch();
}

void ProfileCompletion::settleFailure(std::exception_ptr failure, bool sent)
{
    using Stage = ProfileCompletionStage;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& api) {
        // Tested first, so these two codes end the flow even from the verification stage; neither
        // submit() nor verify() starts from refused.
        if (api.code() == "minor_self_registration_blocked" || api.code() == "session_changed") {
            m_stage = Stage::refused;
        } else if (api.code() == "storage_unavailable" && m_stage == Stage::submitting
            && m_epoch == m_controller.api().sessionEpoch()) {
            m_stage = Stage::storage;
        } else if (m_stage != Stage::verification) {
            // A failure before the send, or one that cannot have taken effect, returns to ready
            // and permits another submit(). Otherwise uncertain blocks a repeat.
            m_stage = sent && api.mayHaveTakenEffect() ? Stage::uncertain : Stage::ready;
        }
    } catch (...) {
        if (m_stage != Stage::verification)
            m_stage = sent ? Stage::uncertain : Stage::ready;
    }
}
