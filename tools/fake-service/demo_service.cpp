/*
 * Registers the demo's HTTP routes on a FakeService and keeps the state behind them. Sign-in and
 * refresh go through tokens(), which adds an access token to m_accessTokens; authorised() looks
 * requests up in that set, and the guarded routes answer 401 when it refuses. The account, prayer
 * profile, storage count and clock live in this object and are lent to the helper services through
 * callbacks and references, so a write by one route shows in the others. The constructor's order
 * matters: the forms come before the share, and people and feed before the services that take them
 * by reference.
 */
#include "demo_service.h"

#include "support/prayer_profile_service.h"

#include "demo_account.h"
#include "demo_compose.h"
#include "demo_compose_media.h"
#include "demo_countries.h"
#include "demo_data.h"
#include "demo_feed.h"
#include "demo_interactions.h"
#include "demo_people.h"
#include "demo_protection.h"
#include "demo_salah_forms.h"
#include "demo_salah_share.h"

#include "core/clock.h"
#include "core/instant.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {

// Storage of the demo account: room for a few pictures.
constexpr qint64 storageQuota = 8 * 1024 * 1024;

// Both the route in serveMedia() and the url in upload()'s reply are built from this, so a
// returned url leads to its own picture.
const QString mediaPrefix = QStringLiteral("/api/v1/media/");

FakeReply invalid(const char* code)
{
    return FakeReply::json(422, {{"code", code}});
}

// The path is fixed at build time to the source tree. A file that cannot be opened gives an empty
// array, so a missing picture does not stop the service from starting.
QByteArray demoPicture(const QString& name)
{
    QFile file(QStringLiteral(TAVRIN_SOURCE_DIR "/tools/fake-service/demo/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An absent key and an empty value both give an empty string; callers refuse or default on that.
// Percent escapes are decoded, so "%2F" arrives as "/".
QString queryValue(const FakeRequest& request, const QString& key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

// A clock passed in options is kept by reference and must outlive the service. The handlers
// capture this, so the service must also live as long as the fake may answer requests.
DemoService::DemoService(FakeService& fake, DemoOptions options, QObject* parent)
    : QObject(parent)
    , m_fake(fake)
    , m_clock(options.clock ? *options.clock : systemClock())
{
    m_account = object(valueAt(readDemo(QStringLiteral("account.json")), "account"));
    // Replaces whatever onboarding record account.json holds; only the option decides it.
    m_account["onboarding"] = options.profileIncomplete
        ? Json{{"complete", false}, {"missing", {"date_of_birth", "country"}}}
        : Json{{"complete", true}, {"missing", Json::array()}};

    fake.on("POST", "/api/v1/auth/login", [this](const FakeRequest& request) {
        const Json body = request.json();
        if (textOf(object(body).value("password", Json())) == "wrong")
            return FakeReply::json(401, {{"code", "invalid_credentials"}});
        return tokens();
    });
    fake.on("GET", "/api/v1/policy/countries",
        [](const FakeRequest&) { return FakeReply::json(200, demoCountries()); });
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
        // mid(7) drops "Bearer ", leaving the token as tokens() stored it. Removing an unknown
        // token does nothing, so logout answers 204 either way.
        m_accessTokens.remove(request.header("authorization").mid(7));
        return FakeReply::empty(204);
    });
    // The explicit Json& return type matters: without it the lambda would return a copy, and edits
    // would never reach m_account.
    new DemoAccount(
        fake, [this]() -> Json& { return m_account; },
        [this](const FakeRequest& request) { return authorised(request); },
        [this] { return parseJson(tokens().body).value_or(Json()); }, this);
    serveMedia(QStringLiteral("demo/avatar.jpg"), demoPicture(QStringLiteral("avatar.jpg")));
    serveMedia(QStringLiteral("demo/cover.jpg"), demoPicture(QStringLiteral("cover.jpg")));
    fake.on("GET", "/api/v1/media/upload-plan",
        [this](const FakeRequest& request) { return uploadPlan(request); });
    fake.on("POST", "/api/v1/media/uploads",
        [this](const FakeRequest& request) { return upload(request); });
    fake.on("PATCH", "/api/v1/account/profile-media",
        [this](const FakeRequest& request) { return setProfileMedia(request); });
    fake.on("GET", "/api/v1/policy/bootstrap", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        // Each dotted name is a single key of a flat object, such as "social.follow", not a nested
        // path.
        Json capabilities = Json::object();
        for (const char* key :
            {"social.global_feed", "social.country_feed", "social.comment.create", "social.follow",
                "social.media.image", "social.media.video"})
            capabilities[key] = {{"enabled", true}};
        return FakeReply::json(200, {{"capabilities", capabilities}});
    });
    // What the app writes to the profile (place, method, offsets, reminders) shows in later reads
    // and in every worship read.
    m_prayerProfile = std::make_shared<Json>(
        object(valueAt(readDemo(QStringLiteral("salah.json")), "prayer-profile")));
    (*m_prayerProfile)["audio_scope"] = textOf(m_account["id"]);
    servePrayerProfile(fake, m_prayerProfile,
        [this](const FakeRequest& request) { return authorised(request); });
    fake.on("GET", "/api/v1/prayer/alarm-sounds", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        return FakeReply::json(200, Json::array({{{"kind", "adhan"}, {"title", "Adhan"}}}));
    });
    // The demo's recording of each kind is one of the built-in stand-ins.
    for (const auto& [kind, file] : {std::pair{"adhan", "azan.mp3"}, {"quran", "azan (1).mp3"}}) {
        const QString path = QStringLiteral("/api/v1/prayer/alarm-sounds/%1/audio").arg(kind);
        const QString asset = QStringLiteral(":/assets/audio/owner-v1/") + file;
        // The asset path is captured by value because the loop's variables are gone when a request
        // arrives. The recording is opened per request, so a build lacking it answers 404.
        fake.on("GET", path, [this, asset](const FakeRequest& request) {
            if (!authorised(request))
                return unauthenticated();
            QFile recording(asset);
            if (!recording.open(QIODevice::ReadOnly))
                return FakeReply::json(404, {{"code", "not_found"}});
            return FakeReply::raw(200, recording.readAll(), {{"Content-Type", "audio/mpeg"}});
        });
    }
    m_salahForms = new DemoSalahForms(
        fake, [this](const FakeRequest& request) { return authorised(request); },
        [this] { return prayerProfile(); }, m_clock, this);
    // Takes the forms by reference, so m_salahForms must already be set.
    m_salahShare = new DemoSalahShare(
        fake, [this](const FakeRequest& request) { return authorised(request); },
        [this] { return today(); }, *m_salahForms, this);
    registerWorship(fake);
    registerSalah(fake);
    auto* people = new DemoPeople(
        fake, [this](const FakeRequest& request) { return authorised(request); },
        [this]() -> const Json& { return m_account; }, this);
    // The handle is read once, here, while DemoPeople reads m_account afresh through its callback.
    m_feed = new DemoFeed(
        fake, [this](const FakeRequest& request) { return authorised(request); }, *people,
        qstr(stringAt(m_account, "handle").value_or("")), this);
    new DemoInteractions(
        fake, [this](const FakeRequest& request) { return authorised(request); }, *m_feed, *people,
        qstr(stringAt(m_account, "handle").value_or("")), this);
    new DemoProtection(
        fake, [this](const FakeRequest& request) { return authorised(request); }, this);
    // Pictures stored through this upload() callback share the quota and numbering of the profile
    // pictures.
    ComposeMediaRoutes* media = serveDemoComposeMedia(
        fake, [this](const FakeRequest& request) { return authorised(request); },
        [this](const FakeRequest& request) { return upload(request); }, this);
    // Last: the composer's create takes over the Salah share's, so shared posts join the feed.
    auto* compose = new DemoCompose(
        fake, [this](const FakeRequest& request) { return authorised(request); }, *m_feed, *media,
        options.safetyCheck, this);
    // Lets the composer resolve a worship card's id through the Salah share when it is asked for.
    compose->worshipCard = [this](const std::string& id) { return m_salahShare->milestone(id); };
}

// Returns a copy of the profile as it stands now; call it for each request rather than keeping the
// result, or later writes are missed.
Json DemoService::prayerProfile() const
{
    return *m_prayerProfile;
}

FakeReply DemoService::unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

// The counter keeps tokens distinct within a run, and the random part, padded to eight hex digits
// (0x2a gives "0000002a"), tells runs apart. Expiry uses the system clock, not m_clock, so a
// worship clock set to another day does not shift it.
FakeReply DemoService::tokens()
{
    ++m_issued;
    const QString access
        = QStringLiteral("demo-access-%1-%2")
              .arg(m_issued)
              .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    m_accessTokens.insert(access);
    const Instant expires = std::chrono::time_point_cast<std::chrono::microseconds>(
        systemClock().now() + std::chrono::hours(1));
    return FakeReply::json(200,
        {{"access_token", utf8(access)},
            {"refresh_token", "demo-refresh-" + std::to_string(m_issued)},
            {"expires_at", formatInstant(expires)}, {"token_type", "bearer"}});
}

// The prefix is checked first, since mid(7) would cut seven characters off any header. Membership
// in the set decides; expires_at is not consulted.
bool DemoService::authorised(const FakeRequest& request) const
{
    const QString header = request.header("authorization");
    return header.startsWith(QLatin1String("Bearer ")) && m_accessTokens.contains(header.mid(7));
}

// Pictures are fetched without credentials, as from any picture host.
void DemoService::serveMedia(const QString& path, const QByteArray& jpeg)
{
    m_fake.on(QStringLiteral("GET"), mediaPrefix + path,
        FakeReply::raw(200, jpeg, {{"content-type", "image/jpeg"}}));
}

// Only estimates: nothing is reserved. With 3,000,000 bytes stored, 5,388,608 remain, so a
// byte_size of 6,000,000 gets a 200 with over_quota true. A size equal to the remainder still
// fits, as in upload().
FakeReply DemoService::uploadPlan(const FakeRequest& request) const
{
    if (!authorised(request))
        return unauthenticated();
    bool numeric = false;
    const qint64 size = queryValue(request, QStringLiteral("byte_size")).toLongLong(&numeric);
    if (!numeric || size <= 0)
        return invalid("invalid_byte_size");
    const qint64 remaining = std::max<qint64>(0, storageQuota - m_storedBytes);
    const bool keep = queryValue(request, QStringLiteral("keep_original")) == QLatin1String("true");
    return FakeReply::json(200,
        {{"byte_size", size}, {"stored_bytes", size}, {"quota_remaining_bytes", remaining},
            {"over_quota", size > remaining}, {"original_available", true},
            {"decision", keep ? "original" : "optimized"}});
}

// Stores the first part named "file" and ignores the others. The account is untouched until the
// app sends the returned url to setProfileMedia(). Each check precedes the counters, so a refused
// upload uses no quota or number.
FakeReply DemoService::upload(const FakeRequest& request)
{
    if (!authorised(request))
        return unauthenticated();
    const QString purpose = queryValue(request, QStringLiteral("purpose"));
    if (purpose != QLatin1String("avatar") && purpose != QLatin1String("cover"))
        return invalid("invalid_purpose");
    for (const FakePart& part : request.parts()) {
        if (part.name != "file")
            continue;
        // The declared type and the leading JPEG bytes must both match, so a PNG labelled
        // image/jpeg is refused.
        if (part.contentType != "image/jpeg" || !part.body.startsWith("\xFF\xD8"))
            return invalid("media_not_an_image");
        if (part.body.size() > storageQuota - m_storedBytes)
            return FakeReply::json(413, {{"code", "storage_quota_exceeded"}});
        m_storedBytes += part.body.size();
        // Avatars and covers share one counter: a first avatar is "uploads/avatar-1.jpg" with id
        // "upload-1", and a cover after it is "cover-2.jpg". The increment must come before the id
        // below is built.
        const QString path = QStringLiteral("uploads/%1-%2.jpg").arg(purpose).arg(++m_uploads);
        serveMedia(path, part.body);
        return FakeReply::json(201,
            {{"id", "upload-" + std::to_string(m_uploads)}, {"url", utf8(mediaPrefix + path)},
                {"byte_size", part.body.size()}});
    }
    return invalid("file_required");
}

FakeReply DemoService::setProfileMedia(const FakeRequest& request)
{
    if (!authorised(request))
        return unauthenticated();
    const Json changes = request.json();
    if (!changes.is_object() || changes.empty())
        return invalid("invalid_body");
    // All keys are checked before any is applied, so a valid avatar_url beside an unknown key
    // changes nothing.
    for (const auto& [key, value] : changes.items()) {
        if ((key != "avatar_url" && key != "cover_url") || !(value.is_null() || value.is_string()))
            return invalid("invalid_body");
    }
    // Null removes the key from the account instead of storing null; a key absent from the request
    // keeps its value.
    for (const auto& [key, value] : changes.items()) {
        if (value.is_null())
            m_account.erase(key);
        else
            m_account[key] = value;
    }
    return FakeReply::json(200, m_account);
}
