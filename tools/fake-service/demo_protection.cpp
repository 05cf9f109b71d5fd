/*
 * Serves a fixed protection catalogue and one settings state held in memory. A write has to pass
 * the sign-in, shape, revision and lock checks in that order, and only then replaces the state and
 * raises the revision by one. A client therefore reads the settings first and sends back the
 * revision it was given.
 */
#include "demo_protection.h"
#include "demo_data.h"

#include "core/clock.h"
#include "core/instant.h"

namespace {

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

FakeReply conflict(const char* code)
{
    return FakeReply::json(409, {{"code", code}});
}

// Whether `next` ends any lock of `stored` (a category or a site) earlier than it ends there.
bool shortensALock(const Json& stored, const Json& next, Instant now)
{
    // The walk goes over the stored rules, so locks that are new in `next` are never refused.
    for (const char* member : {"categories", "sites"}) {
        const Json rules = object(valueAt(stored, member));
        for (const auto& [key, rule] : rules.items()) {
            const std::optional<std::string> ends = stringAt(valueAt(rule, "lock"), "ends_at");
            const std::optional<Instant> until = ends ? parseInstant(*ends) : std::nullopt;
            // Locks without a readable end, already over or of "open" duration may be changed
            // freely.
            if (!until || *until <= now || textOf(valueAt(valueAt(rule, "lock"), "duration")) == "open")
                continue;
            const std::optional<std::string> nextEnds
                = stringAt(valueAt(valueAt(valueAt(next, member), key), "lock"), "ends_at");
            const std::optional<Instant> nextUntil = nextEnds ? parseInstant(*nextEnds) : std::nullopt;
            // For a stored end of 18:00, a new end of 17:59 or a lock left out is refused, while
            // 18:00 or later passes.
            if (!nextUntil || *nextUntil < *until)
                return true;
        }
    }
    return false;
}

} // namespace

DemoProtection::DemoProtection(FakeService& fake, Authorised authorised, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_catalogue(readDemo(QStringLiteral("protection.json")))
{
    fake.on("GET", "/api/v1/protection/catalogue", [this](const FakeRequest& request) {
        return m_authorised(request) ? FakeReply::json(200, m_catalogue) : unauthenticated();
    });
    fake.on("GET", "/api/v1/protection/settings", [this](const FakeRequest& request) {
        return m_authorised(request) ? FakeReply::json(200, settings()) : unauthenticated();
    });
    fake.on("PUT", "/api/v1/protection/settings",
        [this](const FakeRequest& request) { return put(request); });
}

Json DemoProtection::settings() const
{
    return {{"state", m_state}, {"revision", m_revision},
        {"server_time", formatInstant(systemClock().now())}};
}

FakeReply DemoProtection::put(const FakeRequest& request)
{
    if (!m_authorised(request))
        return unauthenticated();
    const Json body = object(request.json());
    const Json& state = valueAt(body, "state");
    const Json& expected = valueAt(body, "expected_revision");
    if (!state.is_object() || !expected.is_number_integer())
        return FakeReply::json(422, {{"code", "invalid_settings"}});
    // Checked before the locks, so a write based on an old revision is told to reread even if it
    // would also shorten a lock.
    if (expected.get<qint64>() != m_revision)
        return conflict("protection_revision_conflict");
    if (shortensALock(m_state, state, systemClock().now()))
        return conflict("protection_lock_holds");
    // The state is replaced whole, not merged: a member left out of the request is gone.
    m_state = state;
    ++m_revision;
    return FakeReply::json(200, settings());
}
