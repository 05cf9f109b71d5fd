/*
 * Registers the account handlers on a FakeService and answers them from state a test can read and
 * change: the Json reached through m_account, and the public sessions and password. A single guard
 * consults m_authorised before each handler, so a refused request changes nothing. Edits land in
 * the caller's own Json, so a later GET shows them. The handlers capture this, so the object must
 * stay in place for as long as the fake may call them.
 */
#include "support/account_service.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

namespace {

// revoke() cuts exactly this many characters off the path, so the registered route and the cut
// must share one constant.
constexpr const char* sessionsPrefix = "/api/v1/account/sessions/";

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

} // namespace

AccountService::AccountService(
    FakeService& fake, AccountRef account, Authorised authorised, Tokens tokens)
    : m_account(std::move(account))
    , m_authorised(std::move(authorised))
    , m_tokens(std::move(tokens))
{
    const auto guarded = [this](std::function<FakeReply(const FakeRequest&)> serve) {
        return [this, serve](const FakeRequest& request) {
            if (m_authorised && !m_authorised(request))
                return unauthenticated();
            return serve(request);
        };
    };
    fake.on("GET", "/api/v1/account/me",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_account()); }));
    fake.on("PATCH", "/api/v1/account/me", guarded([this](const FakeRequest& request) {
        static const std::vector<std::string> optional
            = {"headline", "mind_title", "education", "occupation", "location_label"};
        Json& account = m_account();
        const Json changes = object(request.json());
        for (const auto& [key, value] : changes.items()) {
            // Only an empty string under an optional key turns into null: "headline": "" stores
            // null, while "display_name": "" stores the empty string. Keys absent from the body
            // keep their value.
            const bool cleared = value == "" && std::count(optional.begin(), optional.end(), key);
            account[key] = cleared ? Json() : value;
        }
        return FakeReply::json(200, account);
    }));
    fake.on("POST", "/api/v1/account/profile/complete",
        guarded([this](const FakeRequest& request) { return complete(request); }));
    fake.on("POST", "/api/v1/account/password",
        guarded([this](const FakeRequest& request) { return changePassword(request); }));
    fake.on("GET", "/api/v1/account/sessions",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, sessions); }));
    fake.onPrefix("DELETE", sessionsPrefix,
        guarded([this](const FakeRequest& request) { return revoke(request); }));
}

FakeReply AccountService::complete(const FakeRequest& request)
{
    Json& account = m_account();
    const Json body = object(request.json());
    Json missing = Json::array();
    // Presence of the key is enough, whatever its value. All gaps are collected before anything is
    // written, so a 422 leaves the account untouched.
    for (const Json& key : object(account.value("onboarding", Json())).value("missing", Json()))
        if (!body.contains(key.get<std::string>()))
            missing.push_back(key);
    if (!missing.empty())
        return FakeReply::json(
            422, {{"code", "completion_details_required"}, {"meta", {{"fields", missing}}}});
    for (const auto& [key, value] : body.items())
        account[key] = value;
    // Written after the body's keys, so an "onboarding" sent by the client cannot replace the
    // completed record.
    account["onboarding"] = {{"complete", true}, {"missing", Json::array()}};
    Json tokens;
    if (m_tokens) {
        tokens = m_tokens();
    } else {
        // The first rotation gives "rotated-1" and "r-rotated-1", the second "rotated-2".
        const std::string access = "rotated-" + std::to_string(++m_rotations);
        tokens = {{"access_token", access}, {"refresh_token", "r-" + access},
            {"expires_at", "2999-01-01T00:00:00Z"}};
    }
    return FakeReply::json(200, {{"onboarding", account["onboarding"]}, {"tokens", tokens}});
}

FakeReply AccountService::changePassword(const FakeRequest& request)
{
    const Json body = object(request.json());
    // A body without the field yields null, which differs from any string and is refused too.
    if (body.value("current_password", Json()) != password)
        return FakeReply::json(403, {{"code", "invalid_credentials"}});
    password = textOf(body.value("new_password", Json()));
    if (body.value("revoke_other_sessions", Json()) == true) {
        Json kept = Json::array();
        for (const Json& session : sessions)
            if (object(session).value("is_current", Json()) == true)
                kept.push_back(session);
        sessions = kept;
    }
    return FakeReply::empty(204);
}

FakeReply AccountService::revoke(const FakeRequest& request)
{
    const QString encoded = request.path.mid(qsizetype(std::strlen(sessionsPrefix)));
    // Decoding lets an id with reserved characters match: "a%2Fb" is compared as "a/b".
    const std::string id = utf8(QUrl::fromPercentEncoding(encoded.toUtf8()));
    for (auto entry = sessions.begin(); entry != sessions.end(); ++entry) {
        if (textOf(object(*entry).value("id", Json())) != id)
            continue;
        if (object(*entry).value("is_current", Json()) == true)
            return FakeReply::json(409, {{"code", "current_session"}});
        // Erasing invalidates the iterator, so the loop must end here; of two entries with the
        // same id only the first goes.
        sessions.erase(entry);
        return FakeReply::empty(204);
    }
    return FakeReply::json(404, {{"code", "not_found"}});
}
