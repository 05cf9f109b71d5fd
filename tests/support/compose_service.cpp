/*
 * Answers the composer's requests from memory: option lists, switches a test can change, and a map
 * of posts that writes fill and reads serve back. Handlers that read a field when asked follow
 * later changes to it; replies built in the constructor stay as they were. Requests for one post
 * go to postRoute, which edits the stored post in place, so a read shows what earlier writes left.
 * The handlers hold this object's address, so it has to outlive the requests and stay where it was
 * built.
 */
#include "support/compose_service.h"

#include <QUrl>

namespace {

const QString postsPrefix = QStringLiteral("/api/v1/social/posts/");

FakeReply ok(const Json& body)
{
    return FakeReply::json(200, body);
}

Json named(const char* en)
{
    return {{"en", en}};
}

} // namespace

Json ComposeService::templates()
{
    Json list = Json::array();
    // Starts from defaults and lets `extra` overwrite them by name: "reflection" begins with
    // allows_media false and ends with true, while "narration" passes an empty object and keeps
    // false.
    const auto add = [&](const char* key, const char* kind, const char* label, Json extra) {
        Json item = {{"key", key}, {"kind", kind}, {"label", named(label)},
            {"guidance", named("Write with care.")}, {"allows_media", false}};
        for (const auto& [name, value] : extra.items())
            item[name] = value;
        list.push_back(item);
    };
    add("reflection", "text", "Reflection",
        {{"allows_media", true}, {"category_key", "reflection"}, {"default_card_skin", "night"}});
    add("ayah", "quran_ayah", "An ayah", {{"default_visibility", "global"}});
    add("narration", "hadith", "A narration", Json::object());
    add("question", "poll", "Ask the community", {{"default_visibility", "mosque"}});
    add("jamaah", "prayer_time_card", "Jamaah time", {{"default_visibility", "family"}});
    add("photo", "photo", "A photo", {{"allows_media", true}});
    add("charity", "charity_impact", "Charity done", {{"allows_media", true}});
    add("lesson", "knowledge_post", "A lesson", Json::object());
    add("salah", "salah_milestone", "Salah kept", Json::object());
    add("quran", "quran_milestone", "Quran progress", Json::object());
    add("reel", "reel", "A reel", Json::object());
    return list;
}

// Matches on "kind", not "key": "hadith" finds the template keyed "narration". An unknown kind
// gives an empty object, not null.
Json ComposeService::templateOf(const std::string& kind)
{
    for (const Json& item : templates()) {
        if (item["kind"] == Json(kind))
            return item;
    }
    return Json::object();
}

Json ComposeService::upload(const std::string& contentType)
{
    // Static, so the count runs on across the tests of one process and a test cannot count on
    // getting "uploads/1".
    static int uploads = 0;
    return {{"object_key", "uploads/" + std::to_string(++uploads)}, {"content_type", contentType},
        {"byte_size", 2048}, {"width", 640}, {"height", 480}, {"duration_seconds", nullptr}};
}

NativeReference ComposeService::quranReference()
{
    NativeReference reference;
    reference.reference = {{"kind", "quran"}, {"surah", 2}, {"ayah_start", 255}, {"ayah_end", 255},
        {"renderings",
            {{"arabic", true}, {"translations", {"en.sahih"}}, {"order", {"arabic", "en.sahih"}},
                {"lead", "arabic"}}}};
    reference.label = "Al-Baqarah 2:255";
    return reference;
}

ComposeService::ComposeService(FakeService& fake)
    : m_fake(fake)
{
    fake.on("GET", "/api/v1/social/post-templates", ok(templates()));
    fake.on("GET", "/api/v1/social/display-templates",
        [](const FakeRequest&) {
            return ok({{"templates",
                {{{"key", "quote"}, {"label", named("Quote")}, {"applies_to", {"text"}}},
                    {{"key", "banner"}, {"label", named("Banner")},
                        {"applies_to", {"quran_ayah", "hadith"}}}}}});
        });
    fake.on("GET", "/api/v1/social/ayah-card-skins",
        ok(Json::array({{{"key", "plain"}}, {{"key", "night"}}, {{"key", "emerald"}}})));
    fake.on("GET", "/api/v1/social/audience-options",
        [this](const FakeRequest&) { return ok(audienceOptions); });
    fake.on("GET", "/api/v1/social/categories",
        ok(Json::array({{{"key", "reflection"}, {"label", named("Reflection")}},
            {{"key", "family"}, {"label", named("Family")}}})));
    fake.on("GET", "/api/v1/social/circles",
        ok(Json::array({{{"id", "c1"}, {"name", "Study circle"}}})));
    fake.on("GET", "/api/v1/policy/bootstrap",
        [this](const FakeRequest&) { return ok({{"capabilities", capabilities}}); });
    fake.on("GET", "/api/v1/social/post-media-policy",
        [this](const FakeRequest&) { return ok(mediaPolicy); });
    fake.on("POST", "/api/v1/social/posts", [this](const FakeRequest& request) {
        Json post = object(request.json());
        const std::string id = "post-" + std::to_string(++m_created);
        post["id"] = id;
        // Replaces any media sent in the request and gives the media route an array to append to.
        post["media"] = Json::array();
        if (post.value("as_story", false))
            post["story_expires_at"] = "2999-01-01T00:00:00Z";
        posts[id] = post;
        return FakeReply::json(201, {{"id", id}});
    });
    // The prefix ends in a slash, so creating a post, at the path without it, stays with the
    // handler above.
    for (const char* method : {"GET", "POST", "PATCH"}) {
        fake.onPrefix(method, postsPrefix,
            [this](const FakeRequest& request) { return postRoute(request); });
    }
}

void ComposeService::answerOnce(const QString& method, const QString& path, FakeReply reply)
{
    answerOnce(method, path, [reply](const FakeRequest&) { return reply; });
}

// The one-time handler comes first, then postRoute takes the same exact path for later requests.
// postRoute cuts the prefix off by length without checking it, so `path` has to start with
// postsPrefix.
void ComposeService::answerOnce(const QString& method, const QString& path, FakeHandler handler)
{
    m_fake.once(method, path, std::move(handler));
    m_fake.on(method, path, [this](const FakeRequest& request) { return postRoute(request); });
}

FakeReply ComposeService::postRoute(const FakeRequest& request)
{
    // Split before decoding, so an encoded slash inside an id does not cut it in two. For
    // ".../posts/post-1/media" the id is "post-1" and the tail "media". An empty rest still gives
    // one empty part, so first() is valid.
    QStringList parts = request.path.mid(postsPrefix.size()).split(QLatin1Char('/'));
    for (QString& part : parts)
        part = QUrl::fromPercentEncoding(part.toUtf8());
    const auto found = posts.find(parts.first().toStdString());
    if (found == posts.end())
        return FakeReply::json(404, {{"code", "not_found"}});
    Json& post = found->second;
    const QString tail = parts.mid(1).join(QLatin1Char('/'));
    if (request.method == QLatin1String("GET") && tail.isEmpty())
        return ok(post);
    if (request.method == QLatin1String("GET") && tail == QLatin1String("edit")) {
        // A copy, so the post id and the default stay out of the shared editData; a
        // presentation_allowed set by the test is kept.
        Json data = editData;
        data["post_id"] = post["id"];
        if (!data.contains("presentation_allowed"))
            data["presentation_allowed"] = true;
        return ok(data);
    }
    if (request.method == QLatin1String("PATCH") && tail.isEmpty()) {
        const Json changes = object(request.json());
        for (const auto& [key, value] : changes.items()) {
            // These two merge name by name into editData, which all posts share; other keys
            // replace the post's value whole. {"body": "x", "presentation": {"a": 1}} sets
            // post["body"] and editData["presentation"]["a"] and leaves other presentation names
            // alone.
            if (key == "presentation" || key == "renderings") {
                for (const auto& [name, part] : value.items())
                    editData[key][name] = part;
            } else {
                post[key] = value;
            }
        }
        return ok(post);
    }
    if (request.method == QLatin1String("POST") && tail == QLatin1String("media")) {
        Json medium = object(request.json());
        // Media and polls draw on one counter: a first medium is "media-1" and a poll added next
        // is "poll-2".
        medium["id"] = "media-" + std::to_string(++m_parts);
        post["media"].push_back(medium);
        return FakeReply::json(201, {{"id", medium["id"]}});
    }
    if (request.method == QLatin1String("POST") && tail == QLatin1String("poll")) {
        Json poll = object(request.json());
        poll["id"] = "poll-" + std::to_string(++m_parts);
        post["poll"] = poll;
        return FakeReply::json(201, {{"id", poll["id"]}});
    }
    return FakeReply::json(404, {{"code", "not_found"}});
}
