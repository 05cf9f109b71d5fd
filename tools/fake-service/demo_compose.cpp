/*
 * Answers the composer's requests and stores what they produce in the DemoFeed, so the feed's
 * later reads show it. A post is created first with no media or poll; files then arrive through
 * the hooks set on ComposeMediaRoutes, and a poll through a second request under the post's path.
 * Posts are looked up afresh by id on each request, and a created or edited post has its Quran
 * passages resolved before it is read again. The feed must already hold its posts when DemoCompose
 * is built, as their edit routes are registered then.
 */
#include "demo_compose.h"
#include "demo_data.h"

#include "demo_feed.h"

#include "screens/feed_reference.h"
#include "support/compose_media_service.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <cmath>

namespace {

const QString postsPrefix = QStringLiteral("/api/v1/social/posts/");

FakeReply ok(const Json& body)
{
    return FakeReply::json(200, body);
}

FakeReply notFound()
{
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply invalid(const char* code)
{
    return FakeReply::json(422, {{"code", code}});
}

// The time is turned to UTC first, so the text ends in "Z" and can be compared with other
// instants, as in "2030-01-02T09:30:00Z".
QString instant(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// The post kinds whose look may be changed; editData reports the answer as "presentation_allowed".
bool designed(const Json& kind)
{
    return kind == Json("text") || kind == Json("quran_ayah") || kind == Json("hadith");
}

// Reads a whole number from 1 to 1000, both included. A missing value, 2.5, 0 and 1001 give none,
// and the range check before the cast keeps the conversion to int exact.
std::optional<int> whole(const Json& map, std::string_view key)
{
    const std::optional<double> value = numberAt(map, key);
    if (!value || *value != std::floor(*value) || *value < 1 || *value > 1000)
        return std::nullopt;
    return int(*value);
}

} // namespace

// Needs three valid span numbers and a text from the media routes; if either fails there is no
// passage. The span's order (first before last) is not checked here but left to quranSpan.
std::optional<Json> DemoCompose::quranPassage(const Json& span, const Json& renderings) const
{
    const std::optional<int> surah = whole(span, "surah");
    const std::optional<int> first = whole(span, "ayah_start");
    const std::optional<int> last = whole(span, "ayah_end");
    if (!surah || !first || !last)
        return std::nullopt;
    const std::optional<Json> share = m_media.quranSpan(*surah, *first, *last);
    if (!share)
        return std::nullopt;
    std::vector<std::string> order;
    // The conditional yields a Json of its own that lives as long as the loop, and a null Json has
    // no elements, so a missing "order" gives an empty list. Entries that are not strings are
    // passed over.
    for (const Json& key : valueAt(renderings, "order").is_array() ? renderings["order"] : Json()) {
        if (key.is_string())
            order.push_back(key.get<std::string>());
    }
    return quranSharePreview(*share, order, stringAt(renderings, "lead"));
}

// Works in place and is run again by edit, so the post's own passage is rebuilt from whatever
// renderings it holds at that moment.
void DemoCompose::resolveQuran(Json& post) const
{
    // The service keeps what the writer chose and shows the passage itself: its surah, its
    // Arabic and the chosen translations, in the chosen order.
    if (valueAt(post, "quran_reference").is_object()) {
        const std::optional<Json> passage
            = quranPassage(post["quran_reference"], object(valueAt(post, "quran_renderings")));
        // A passage that cannot be found is stored as null, which also clears one left from an
        // earlier run.
        post["quran"] = passage ? *passage : Json();
    }
    if (!valueAt(post, "references").is_array())
        return;
    for (Json& reference : post["references"]) {
        // A reference that already holds its passage must be left alone: its stored form below has
        // "surah_number" in place of "surah" and no "renderings", so the passage could not be
        // built from it a second time.
        if (!reference.is_object() || valueAt(reference, "kind") != Json("quran")
            || valueAt(reference, "quran").is_object())
            continue;
        const std::optional<Json> passage
            = quranPassage(reference, object(valueAt(reference, "renderings")));
        // The stored form replaces the sent one. A span with text gets "available" true and
        // "quran"; one without gets "available" false and a "reason_code".
        Json stored = {{"available", passage.has_value()}, {"kind", "quran"},
            {"surah_number", valueAt(reference, "surah")},
            {"ayah_start", valueAt(reference, "ayah_start")},
            {"ayah_end", valueAt(reference, "ayah_end")}};
        if (passage)
            stored["quran"] = *passage;
        else
            stored["reason_code"] = "quran_not_imported";
        stored["note"] = valueAt(reference, "note");
        reference = std::move(stored);
    }
}

// The handlers and hooks set here capture `this`, and the feed, media routes and service are held
// by reference, so those three must outlive this object, and it must outlive the requests they
// pass on.
DemoCompose::DemoCompose(FakeService& fake, Authorised authorised, DemoFeed& feed,
    ComposeMediaRoutes& media, std::chrono::milliseconds check, QObject* parent)
    : QObject(parent)
    , m_fake(fake)
    , m_authorised(std::move(authorised))
    , m_feed(feed)
    , m_media(media)
    , m_check(check)
{
    m_data = readDemo(QStringLiteral("compose.json"));

    // Makes one handler for each canned list. It keeps only the key's pointer, which is sound for
    // string literals, and reads m_data when the request comes.
    const auto read = [this](const char* key) {
        return [this, key](const FakeRequest& request) {
            return m_authorised(request) ? ok(valueAt(m_data, key))
                                         : FakeReply::json(401, {{"code", "unauthenticated"}});
        };
    };
    fake.on("GET", "/api/v1/social/post-templates", read("post_templates"));
    fake.on("GET", "/api/v1/social/display-templates", read("display_templates"));
    fake.on("GET", "/api/v1/social/ayah-card-skins", read("ayah_card_skins"));
    fake.on("GET", "/api/v1/social/circles", read("circles"));
    fake.on("POST", "/api/v1/social/posts",
        [this](const FakeRequest& request) { return create(request); });
    media.otherPostWrites = [this](const FakeRequest& request) { return createPoll(request); };
    media.attached = [this](const Json& attachment) { attach(attachment); };
    // Uploaded files are served back, without credentials, as from any picture host.
    media.stored = [this](const std::string& key, const QByteArray& bytes, const QByteArray& type) {
        m_fake.on(QStringLiteral("GET"), QStringLiteral("/api/v1/media/") + qstr(key),
            FakeReply::raw(200, bytes, {{"content-type", type}}));
    };
    fake.onPrefix("PATCH", postsPrefix,
        [this](const FakeRequest& request) { return edit(request); });
    // Posts loaded with the feed never pass through create, so their edit routes are added here,
    // one for each id.
    for (const QString& id : m_feed.ownPostIds())
        serveEditData(id);
}

// Everything that can refuse the post is checked before addPost, so a refused request leaves
// nothing in the feed. The stored post is the request's own map with the server's fields written
// over it, hence fields unknown here are kept too.
FakeReply DemoCompose::create(const FakeRequest& request)
{
    if (!m_authorised(request))
        return FakeReply::json(401, {{"code", "unauthenticated"}});
    Json post = object(request.json());
    if (!valueAt(post, "kind").is_string() || !valueAt(post, "visibility").is_string())
        return invalid("invalid_post");
    const QDateTime now = demoNow();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Set after the body is read, so an id, time, media list or reaction count sent by the client
    // is overwritten.
    post["id"] = utf8(id);
    post["published_at"] = utf8(instant(now));
    post["media"] = Json::array();
    post["reaction_summary"] = {{"total", 0}};
    // Only a JSON true makes a story. It runs for one day: published at 09:30 on the 2nd, it
    // expires at 09:30 on the 3rd.
    if (valueAt(post, "as_story") == Json(true))
        post["story_expires_at"] = utf8(instant(now.addDays(1)));
    resolveQuran(post);
    if (const Json& milestone = valueAt(post, "worship_milestone_id"); milestone.is_string()) {
        // With no worshipCard function set, the card is null and the milestone is refused like an
        // unknown one.
        const Json card = worshipCard ? worshipCard(milestone.get<std::string>()) : Json();
        if (!card.is_object())
            return invalid("invalid_milestone");
        post["worship_card"] = card;
    }
    m_feed.addPost(post);
    serveEditData(id);
    return FakeReply::json(201, {{"id", utf8(id)}});
}

// Called by the media routes once a file is attached. An attachment to an unknown post is dropped
// without an answer.
void DemoCompose::attach(const Json& attachment)
{
    Json* post = m_feed.storedPost(qstr(textOf(valueAt(attachment, "post_id"))));
    if (!post)
        return;
    Json medium = attachment;
    medium.erase("post_id");
    // The same path under which the `stored` hook serves the bytes, so both must build it from the
    // object key alike.
    medium["url"] = "/api/v1/media/" + textOf(valueAt(attachment, "object_key"));
    // Only the writer sees it until its safety check has passed, a moment later.
    medium["available"] = false;
    // Goes with "available" false until the timer below changes both together.
    medium["scan_state"] = "pending";
    (*post)["media"].push_back(medium);
    const QString postId = qstr(textOf(valueAt(attachment, "post_id")));
    const Json id = valueAt(attachment, "id");
    // Only ids are captured, not the post's pointer: a post added or deleted during the wait can
    // move the stored posts in memory. The post is therefore looked up again, and if it has gone
    // nothing happens. With `this` as context, the timer is dropped when this object is destroyed.
    QTimer::singleShot(m_check, this, [this, postId, id] {
        Json* checked = m_feed.storedPost(postId);
        if (!checked)
            return;
        for (Json& item : (*checked)["media"]) {
            if (valueAt(item, "id") == id) {
                item["available"] = true;
                item["scan_state"] = "clean";
            }
        }
    });
}

// Takes POST requests under a post that the media routes do not handle. For ".../posts/abc/poll"
// the parts are "abc" and "poll"; a path of another shape goes on to the feed with the request
// unchanged.
FakeReply DemoCompose::createPoll(const FakeRequest& request)
{
    if (!m_authorised(request))
        return FakeReply::json(401, {{"code", "unauthenticated"}});
    const QStringList parts = request.path.mid(postsPrefix.size()).split(QLatin1Char('/'));
    // Every other write under a post (reactions, votes, replies, reposts) is the feed's.
    if (parts.size() != 2 || parts[1] != QLatin1String("poll"))
        return m_feed.postRoute(request);
    Json* post = m_feed.storedPost(QUrl::fromPercentEncoding(parts.first().toUtf8()));
    if (!post)
        return notFound();
    const Json body = object(request.json());
    Json options = Json::array();
    // The size before the push is the option's index, so two options get 0 and 1, with no votes
    // yet.
    for (const Json& option : valueAt(body, "options").is_array() ? body["options"] : Json())
        options.push_back({{"index", options.size()}, {"label", option}, {"votes", 0}});
    if (options.size() < 2)
        return invalid("poll_options");
    // The counter rises only once the poll is accepted, so the first one is "demo-poll-1". A
    // second poll sent for the same post replaces the first, votes included.
    const std::string id = "demo-poll-" + std::to_string(++m_parts);
    (*post)["poll"] = {{"id", id}, {"question", valueAt(body, "question")},
        {"allow_multiple", valueAt(body, "allow_multiple")}, {"options", options}};
    return FakeReply::json(201, {{"id", id}});
}

// Only a path that is just the post id is accepted; anything longer gives 404. Refusals come
// before the first change, so a refused edit leaves the post as it was.
FakeReply DemoCompose::edit(const FakeRequest& request)
{
    if (!m_authorised(request))
        return FakeReply::json(401, {{"code", "unauthenticated"}});
    const QStringList parts = request.path.mid(postsPrefix.size()).split(QLatin1Char('/'));
    Json* post = parts.size() == 1
        ? m_feed.storedPost(QUrl::fromPercentEncoding(parts.first().toUtf8()))
        : nullptr;
    if (!post)
        return notFound();
    if (valueAt(*post, "author") != Json(utf8(m_feed.handle())))
        return FakeReply::json(403, {{"code", "forbidden"}});
    const Json changes = object(request.json());
    if (!valueAt(changes, "body").is_string())
        return invalid("body_required");
    // The body must be sent as a string even when only the design changes. An empty one is stored
    // as null, so the post then has no words.
    const std::string words = changes["body"].get<std::string>();
    (*post)["body"] = words.empty() ? Json() : Json(words);
    // The design lives where the card reads it: the card settings and the renditions.
    if (valueAt(changes, "presentation").is_object()) {
        // Settings are merged name by name: those not sent keep their value, whereas "renderings"
        // below replaces the whole map.
        for (const auto& [name, value] : changes["presentation"].items())
            (*post)["ayah_card"][name] = value;
    }
    if (valueAt(changes, "renderings").is_object()) {
        const bool quran = valueAt(*post, "quran_reference").is_object();
        (*post)[quran ? "quran_renderings" : "hadith_renderings"] = changes["renderings"];
        // The passage was built from the old renderings, so it must be built again after they
        // change.
        resolveQuran(*post);
    }
    (*post)["edited_at"] = utf8(instant(demoNow()));
    return ok({{"id", (*post)["id"]}});
}

// A Quran citation wins over a Hadith entry if a post has both. A post with neither gets null
// renderings, no options and a null source.
Json DemoCompose::editData(const Json& post) const
{
    const bool quran = valueAt(post, "quran_reference").is_object();
    const bool hadith = !valueAt(post, "hadith_entry_id").is_null();
    const Json& renderings = valueAt(post, quran ? "quran_renderings" : "hadith_renderings");
    Json options = Json::array();
    if (quran) {
        options = {{{"key", "en.sahih"}, {"locale", "en"}, {"translator", "Saheeh International"}},
            {{"key", "bn.muhiuddin"}, {"locale", "bn"}, {"translator", "মুহিউদ্দীন খান"}}};
    } else if (hadith) {
        options = {{{"key", "en.hadith"}, {"locale", "en"}, {"translator", "Sunnah.com"}},
            {{"key", "bn.hadith"}, {"locale", "bn"}, {"translator", "ইসলামিক ফাউন্ডেশন"}}};
    }
    Json source = nullptr;
    if (quran)
        source = post["quran_reference"];
    else if (hadith)
        source = {{"hadith_entry_id", post["hadith_entry_id"]}};
    return {{"post_id", valueAt(post, "id")}, {"presentation_allowed", designed(valueAt(post, "kind"))},
        {"presentation", object(valueAt(post, "ayah_card"))},
        {"renderings", renderings.is_object() ? renderings : Json()},
        {"rendering_options", options},
        {"source", source}};
}

// The handler looks the post up at each request, so it shows earlier edits and answers 404 once
// the post is deleted.
void DemoCompose::serveEditData(const QString& id)
{
    m_fake.on("GET", postsPrefix + id + QStringLiteral("/edit"), [this, id](const FakeRequest& request) {
        if (!m_authorised(request))
            return FakeReply::json(401, {{"code", "unauthenticated"}});
        const Json* post = m_feed.storedPost(id);
        return post ? ok(editData(*post)) : notFound();
    });
}
