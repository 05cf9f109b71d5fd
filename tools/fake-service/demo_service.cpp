#include "demo_service.h"

#include "demo_feed.h"

#include "core/instant.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

} // namespace

DemoService::DemoService(FakeService& fake, DemoOptions options, QObject* parent)
    : QObject(parent)
{
    m_account = {{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"},
        {"email", "amina@example.org"}, {"country", "BD"}, {"headline", "Learning every day"}};
    m_account["onboarding"] = options.profileIncomplete
        ? Json{{"complete", false}, {"missing", {"date_of_birth", "country"}}}
        : Json{{"complete", true}, {"missing", Json::array()}};

    fake.on("POST", "/api/v1/auth/login", [this](const FakeRequest& request) {
        const Json body = request.json();
        if (textOf(object(body).value("password", Json())) == "wrong")
            return FakeReply::json(401, {{"code", "invalid_credentials"}});
        return tokens();
    });
    fake.on("GET", "/api/v1/policy/countries", [](const FakeRequest&) {
        return FakeReply::json(200,
            Json::array({{{"code", "BD"}, {"display_name", "Bangladesh"}, {"is_open", true}},
                {{"code", "SA"}, {"display_name", "Saudi Arabia"}, {"is_open", true}},
                {{"code", "GB"}, {"display_name", "United Kingdom"}, {"is_open", true}},
                {{"code", "ZZ"}, {"display_name", "Closed for sign-up"}, {"is_open", false}}}));
    });
    fake.on("POST", "/api/v1/auth/register", [](const FakeRequest&) {
        return FakeReply::json(201, {{"state", "created"}});
    });
    // A phone gets a handle (the SMS way), an e-mail address does not (the link way).
    fake.on("POST", "/api/v1/auth/password-reset", [](const FakeRequest& request) {
        Json reply = {{"state", "requested"}};
        if (object(request.json()).contains("phone"))
            reply["handle"] = "demo-handle";
        return FakeReply::json(200, reply);
    });
    fake.on("POST", "/api/v1/auth/password-reset/complete",
        [](const FakeRequest&) { return FakeReply::empty(204); });
    fake.on("POST", "/api/v1/auth/refresh", [this](const FakeRequest&) { return tokens(); });
    fake.on("POST", "/api/v1/auth/logout", [this](const FakeRequest& request) {
        m_accessTokens.remove(request.header("authorization").mid(7));
        return FakeReply::empty(204);
    });
    fake.on("GET", "/api/v1/account/me", [this](const FakeRequest& request) {
        return authorised(request) ? FakeReply::json(200, m_account) : unauthenticated();
    });
    fake.on("PATCH", "/api/v1/account/me", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const Json changes = object(request.json());
        for (const auto& [key, value] : changes.items())
            m_account[key] = value;
        return FakeReply::json(200, m_account);
    });
    fake.on("GET", "/api/v1/policy/bootstrap", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        Json capabilities = Json::object();
        for (const char* key :
            {"social.global_feed", "social.country_feed", "social.comment.create", "social.follow",
                "social.media.image", "social.media.video"})
            capabilities[key] = {{"enabled", true}};
        return FakeReply::json(200, {{"capabilities", capabilities}});
    });
    fake.on("GET", "/api/v1/prayer/profile", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        return FakeReply::json(200,
            {{"latitude", 23.8103}, {"longitude", 90.4125}, {"timezone", "Asia/Dhaka"},
                {"method", "karachi"}, {"madhab", "hanafi"},
                {"audio_scope", textOf(m_account["id"])}});
    });
    m_feed = new DemoFeed(
        fake, [this](const FakeRequest& request) { return authorised(request); },
        qstr(stringAt(m_account, "handle").value_or("")), this);
}

FakeReply DemoService::tokens()
{
    ++m_issued;
    const QString access
        = QStringLiteral("demo-access-%1-%2")
              .arg(m_issued)
              .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    m_accessTokens.insert(access);
    const Instant expires = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now() + std::chrono::hours(1));
    return FakeReply::json(200,
        {{"access_token", utf8(access)},
            {"refresh_token", "demo-refresh-" + std::to_string(m_issued)},
            {"expires_at", formatInstant(expires)}, {"token_type", "bearer"}});
}

bool DemoService::authorised(const FakeRequest& request) const
{
    const QString header = request.header("authorization");
    return header.startsWith(QLatin1String("Bearer ")) && m_accessTokens.contains(header.mid(7));
}
