#include "demo_people.h"
#include "demo_data.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString peoplePrefix = QStringLiteral("/api/v1/social/people/");
const QString threadsPrefix = QStringLiteral("/api/v1/social/threads/");
const QString inboxPrefix = QStringLiteral("/api/v1/notifications/inbox/");

FakeReply notFound()
{
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

// The rest of the path after a prefix, split at "/" and decoded part by part.
QStringList segmentsAfter(const QString& path, const QString& prefix)
{
    QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    return parts;
}

Json* entryWithId(Json& list, const std::string& id)
{
    for (Json& entry : list) {
        if (stringAt(entry, "id") == id)
            return &entry;
    }
    return nullptr;
}

} // namespace

DemoPeople::DemoPeople(FakeService& fake, Authorised authorised, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
{
    m_data = readDemo(QStringLiteral("people.json"));

    const auto guarded = [this](std::function<FakeReply(const FakeRequest&)> serve) {
        return [this, serve](const FakeRequest& request) {
            return m_authorised(request) ? serve(request) : unauthenticated();
        };
    };
    fake.onPrefix("GET", peoplePrefix, guarded([this](const FakeRequest& r) { return person(r); }));
    fake.on("GET", "/api/v1/social/follows", guarded([this](const FakeRequest& request) {
        const QString direction
            = QUrlQuery(request.query).queryItemValue(QStringLiteral("direction"));
        return FakeReply::json(200,
            valueAt(m_data["follows"], utf8(direction)).is_array()
                ? m_data["follows"][utf8(direction)]
                : Json::array());
    }));
    fake.on("GET", "/api/v1/social/saved",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_data["saved"]); }));
    fake.on("GET", "/api/v1/search",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_data["search"]); }));
    fake.on("GET", "/api/v1/social/threads",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_data["threads"]); }));
    for (const char* method : {"GET", "POST"})
        fake.onPrefix(QLatin1String(method), threadsPrefix,
            guarded([this](const FakeRequest& r) { return thread(r); }));
    fake.on("GET", "/api/v1/notifications/inbox", guarded([this](const FakeRequest&) {
        return FakeReply::json(200, m_data["notifications"]);
    }));
    fake.onPrefix(
        "POST", inboxPrefix, guarded([this](const FakeRequest& r) { return markNotification(r); }));
}

FakeReply DemoPeople::person(const FakeRequest& request) const
{
    const QStringList parts = segmentsAfter(request.path, peoplePrefix);
    if (parts.size() != 1)
        return notFound();
    const std::string identifier = utf8(parts.front());
    for (const auto& [handle, person] : m_data["people"].items()) {
        if (handle == identifier || "id:" + stringAt(person, "user_id").value_or("") == identifier)
            return FakeReply::json(200, person);
    }
    return notFound();
}

FakeReply DemoPeople::thread(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, threadsPrefix);
    if (parts.size() != 2)
        return notFound();
    const std::string id = utf8(parts[0]);
    Json* conversation = entryWithId(m_data["threads"], id);
    if (!conversation)
        return notFound();
    Json& messages = m_data["messages"][id];
    if (!messages.is_array())
        messages = Json::array();
    const QString action = parts[1];
    if (request.method == QLatin1String("GET") && action == QLatin1String("messages"))
        return FakeReply::json(200, messages);
    if (request.method != QLatin1String("POST"))
        return notFound();
    if (action == QLatin1String("read")) {
        (*conversation)["unread_count"] = 0;
        return FakeReply::json(200, Json::object());
    }
    if (action == QLatin1String("respond")) {
        const bool accept
            = QUrlQuery(request.query).queryItemValue(QStringLiteral("accept")) == "true";
        (*conversation)["awaiting_my_response"] = false;
        if (!accept)
            (*conversation)["declined"] = true;
        return FakeReply::json(200, Json::object());
    }
    if (action == QLatin1String("messages")) {
        if (valueAt(*conversation, "awaiting_my_response") == Json(true))
            return FakeReply::json(409, {{"code", "conversation_not_accepted"}});
        const std::optional<std::string> body = stringAt(request.json(), "body");
        if (!body || body->empty())
            return FakeReply::json(422, {{"code", "invalid_message"}});
        const Json message = {{"id", "m" + std::to_string(messages.size() + 100)}, {"mine", true},
            {"body", *body}, {"attachments", Json::array()}};
        messages.push_back(message);
        return FakeReply::json(201, message);
    }
    return notFound();
}

FakeReply DemoPeople::markNotification(const FakeRequest& request)
{
    const QStringList parts = segmentsAfter(request.path, inboxPrefix);
    if (parts.size() != 2 || parts[1] != QLatin1String("read"))
        return notFound();
    Json* notification = entryWithId(m_data["notifications"], utf8(parts[0]));
    if (!notification)
        return notFound();
    (*notification)["read_at"] = "2026-12-14T15:00:00Z";
    return FakeReply::json(200, Json::object());
}
