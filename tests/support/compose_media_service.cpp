/*
 * Serves the routes for a post's media, Quran passages, hadith and duas out of one content Json.
 * The reading routes cut their answers from content and leave it unchanged. upload() and attach()
 * keep their effects beside it, in m_uploaded, m_made and attachments, and report them through the
 * stored and attached hooks when set. uploadPlan() and upload() subtract from the same quota, so
 * an accepted upload shrinks the next plan. Uploads with another purpose and other writes under
 * the posts prefix are handed to the caller's handlers when there are any.
 */
#include "support/compose_media_service.h"

#include <QFile>
#include <QImage>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString postsPrefix = QStringLiteral("/api/v1/social/posts/");
const QString quranPrefix = QStringLiteral("/api/v1/quran/share/");

FakeReply invalid(const char* code)
{
    return FakeReply::json(422, {{"code", code}});
}

QString queryValue(const FakeRequest& request, const QString& key)
{
    // An absent key gives an empty string, which the numeric readers below reject as not a number.
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

qint64 number(const Json& map, std::string_view key)
{
    // A missing number counts as 0, so content without "quota_bytes" leaves no room for an upload.
    return qint64(numberAt(map, key).value_or(0));
}

std::string extensionOf(const QByteArray& contentType)
{
    // The exact video types must come before the general "video/" test, which would name them all
    // mp4. Anything else is jpg, since upload() lets only image/jpeg through besides video.
    if (contentType == "video/quicktime")
        return "mov";
    if (contentType == "video/webm")
        return "webm";
    if (contentType.startsWith("video/"))
        return "mp4";
    return "jpg";
}

// The rows of a list whose "ayah" lies in first..last.
Json rowsWithin(const Json& rows, long long first, long long last)
{
    Json kept = Json::array();
    for (const Json& row : objects(rows)) {
        // The type is checked before get(), so a row without a whole-number "ayah" is skipped.
        // Both ends count: 2..4 keeps 2, 3 and 4.
        const Json& ayah = valueAt(row, "ayah");
        if (ayah.is_number_integer() && ayah.get<long long>() >= first
            && ayah.get<long long>() <= last)
            kept.push_back(row);
    }
    return kept;
}

} // namespace

ComposeMediaRoutes::ComposeMediaRoutes(FakeService& fake, Json content, Authorised authorised,
    FakeHandler otherUploads, QObject* parent)
    : QObject(parent)
    , content(std::move(content))
    , m_authorised(std::move(authorised))
    , m_otherUploads(std::move(otherUploads))
{
    const auto guarded = [this](auto handler) {
        return [this, handler](const FakeRequest& request) {
            if (m_authorised && !m_authorised(request))
                return FakeReply::json(401, {{"code", "unauthenticated"}});
            return handler(request);
        };
    };
    fake.on("GET", "/api/v1/social/post-media-policy",
        guarded([this](const FakeRequest&) { return policy(); }));
    fake.on("GET", "/api/v1/media/upload-plan",
        guarded([this](const FakeRequest& request) { return uploadPlan(request); }));
    fake.on("POST", "/api/v1/media/uploads",
        guarded([this](const FakeRequest& request) { return upload(request); }));
    fake.onPrefix("POST", postsPrefix,
        guarded([this](const FakeRequest& request) { return attach(request); }));
    fake.onPrefix("GET", quranPrefix,
        guarded([this](const FakeRequest& request) { return quranShare(request); }));
    fake.on("GET", "/api/v1/knowledge/hadith",
        guarded([this](const FakeRequest& request) { return hadith(request); }));
    fake.on("GET", "/api/v1/duas/board", guarded([this](const FakeRequest&) {
        // Here this-> is needed: plain content would name the constructor's parameter, which has
        // already been moved into the member.
        return FakeReply::json(200, {{"duas", objects(valueAt(this->content, "duas"))}});
    }));
}

Json ComposeMediaRoutes::sample()
{
    QFile file(QStringLiteral(TAVRIN_SOURCE_DIR "/tools/fake-service/demo/compose_media.json"));
    // A missing file ends the whole test process, while text that doesn't parse is treated as
    // null.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the demo data compose_media.json is missing");
    return object(parseJson(file.readAll()).value_or(Json()));
}

FakeReply ComposeMediaRoutes::policy() const
{
    return FakeReply::json(200, object(valueAt(content, "policy")));
}

FakeReply ComposeMediaRoutes::uploadPlan(const FakeRequest& request) const
{
    bool numeric = false;
    const qint64 size = queryValue(request, QStringLiteral("byte_size")).toLongLong(&numeric);
    if (!numeric || size <= 0)
        return invalid("invalid_byte_size");
    const Json storage = object(valueAt(content, "storage"));
    // With a quota of 100, 60 stored and 30 uploaded here, 10 remain: a size of 10 fits and 11 is
    // over. Storage already past its quota reports 0, not a negative number.
    const qint64 remaining = std::max<qint64>(
        0, number(storage, "quota_bytes") - number(storage, "stored_bytes") - m_uploaded);
    return FakeReply::json(200,
        {{"byte_size", size}, {"stored_bytes", size}, {"quota_remaining_bytes", remaining},
            {"over_quota", size > remaining}, {"original_available", true},
            {"setting_compress", boolAt(storage, "setting_compress").value_or(true)}});
}

FakeReply ComposeMediaRoutes::upload(const FakeRequest& request)
{
    if (queryValue(request, QStringLiteral("purpose")) != QLatin1String("post")) {
        if (m_otherUploads)
            return m_otherUploads(request);
        return invalid("invalid_purpose");
    }
    const bool videoShape = queryValue(request, QStringLiteral("shape")) == QLatin1String("video");
    for (const FakePart& part : request.parts()) {
        if (part.name != "file")
            continue;
        const bool video = part.contentType.startsWith("video/");
        // Refuses the mismatch both ways: a video sent without the video shape, and a picture sent
        // with it.
        if (video != videoShape)
            return invalid("media_content_mismatch");
        QImage picture;
        // Only pictures are decoded, which both proves the bytes are an image and yields the size
        // reported below; a video's width and height are therefore null.
        if (!video && (part.contentType != "image/jpeg" || !picture.loadFromData(part.body)))
            return invalid("media_not_an_image");
        const Json storage = object(valueAt(content, "storage"));
        // Checked before m_uploaded grows, so a refused upload uses up no quota. A file of exactly
        // the remaining size is accepted.
        if (part.body.size()
            > number(storage, "quota_bytes") - number(storage, "stored_bytes") - m_uploaded)
            return FakeReply::json(413, {{"code", "storage_quota_exceeded"}});
        m_uploaded += part.body.size();
        // m_made is shared with attach(): an upload named "posts/upload-1.jpg" may be followed by
        // "attachment-2".
        const std::string key
            = "posts/upload-" + std::to_string(++m_made) + "." + extensionOf(part.contentType);
        Json reply = {{"object_key", key}, {"content_type", part.contentType.toStdString()},
            {"byte_size", part.body.size()}};
        reply["width"] = video ? Json(nullptr) : Json(picture.width());
        reply["height"] = video ? Json(nullptr) : Json(picture.height());
        reply["duration_seconds"] = nullptr;
        if (stored)
            stored(key, part.body, part.contentType);
        return FakeReply::json(201, reply);
    }
    // Reached only when no part is named "file"; the first one that is decides the answer.
    return invalid("file_required");
}

FakeReply ComposeMediaRoutes::attach(const FakeRequest& request)
{
    // Splitting comes before decoding, so a "%2F" within the post's id doesn't add a segment.
    // "p1/media" gives the two segments expected here.
    const QStringList segments = request.path.mid(postsPrefix.size()).split(QLatin1Char('/'));
    if (segments.size() != 2 || segments[1] != QLatin1String("media")) {
        if (otherPostWrites)
            return otherPostWrites(request);
        return FakeReply::json(404, {{"code", "not_found"}});
    }
    const Json body = object(request.json());
    if (!valueAt(body, "object_key").is_string() || !valueAt(body, "media_kind").is_string())
        return invalid("invalid_attachment");
    Json attachment = {{"id", "attachment-" + std::to_string(++m_made)},
        {"post_id", QUrl::fromPercentEncoding(segments[0].toUtf8()).toStdString()}};
    // Copied last, so an "id" or "post_id" in the body takes the place of the one made above.
    for (const auto& [key, value] : body.items())
        attachment[key] = value;
    attachments.push_back(attachment);
    // The hook runs once the attachment is in the list, so it can already look it up there.
    if (attached)
        attached(attachment);
    return FakeReply::json(201, attachment);
}

FakeReply ComposeMediaRoutes::quranShare(const FakeRequest& request) const
{
    const QStringList segments = request.path.mid(quranPrefix.size()).split(QLatin1Char('/'));
    bool surahOk = false;
    bool firstOk = false;
    bool lastOk = false;
    // value() gives an empty string for a segment that isn't there, so these reads hold before the
    // count is checked below.
    const int surah = segments.value(0).toInt(&surahOk);
    const int first = segments.value(1).toInt(&firstOk);
    const int last = queryValue(request, QStringLiteral("ayah_end")).toInt(&lastOk);
    // A span holds at most 20 ayahs: 1 to 20 passes, 1 to 21 is refused.
    if (segments.size() != 2 || !surahOk || !firstOk || !lastOk || surah < 1 || surah > 114
        || first < 1 || last < first || last - first >= 20)
        return invalid("quran_ayah_out_of_range");
    if (std::optional<Json> span = quranSpan(surah, first, last))
        return FakeReply::json(200, *span);
    return FakeReply::json(404, {{"code", "quran_passage_not_found"}});
}

std::optional<Json> ComposeMediaRoutes::quranSpan(int surah, int first, int last) const
{
    for (const Json& entry : objects(valueAt(content, "quran"))) {
        if (valueAt(entry, "surah_number") != surah)
            continue;
        const Json arabic = rowsWithin(valueAt(entry, "arabic"), first, last);
        // No Arabic row in the span ends the search and becomes a 404, even if a translation has
        // rows there.
        if (arabic.empty())
            break;
        Json translations = Json::array();
        // Taken by value because its "ayahs" are replaced; content keeps the full list. A
        // translation without rows in the span stays, with an empty list.
        for (Json translation : objects(valueAt(entry, "translations"))) {
            translation["ayahs"] = rowsWithin(valueAt(translation, "ayahs"), first, last);
            translations.push_back(std::move(translation));
        }
        // A single ayah reads "2:255", a span "2:255-257".
        const std::string span = std::to_string(surah) + ":" + std::to_string(first)
            + (last == first ? "" : "-" + std::to_string(last));
        Json reply = {{"surah_number", surah},
            {"surah_name_transliterated", valueAt(entry, "surah_name_transliterated")},
            {"ayah_start", first}, {"ayah_end", last}, {"reference", span},
            {"arabic_available", qsizetype(arabic.size()) == last - first + 1}, {"arabic", arabic},
            {"translations", translations}};
        return reply;
    }
    return std::nullopt;
}

FakeReply ComposeMediaRoutes::hadith(const FakeRequest& request) const
{
    const QString query = queryValue(request, QStringLiteral("q")).trimmed().toLower();
    bool numeric = false;
    int limit = queryValue(request, QStringLiteral("limit")).toInt(&numeric);
    // An absent, unreadable or non-positive limit falls back to 20.
    if (!numeric || limit < 1)
        limit = 20;
    Json results = Json::array();
    for (const Json& item : objects(valueAt(content, "hadith"))) {
        if (int(results.size()) >= limit)
            break;
        // The search runs over the item's whole dumped text, so field names match as well as
        // values. An empty query matches every item, up to the limit.
        const QString text = qstr(dumpJson(item)).toLower();
        if (query.isEmpty() || text.contains(query))
            results.push_back(item);
    }
    return FakeReply::json(200, results);
}
