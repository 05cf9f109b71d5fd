/*
 * Takes a chosen photo or video from its content type to the map that attaches it to a post.
 * PostUpload first obtains a storage plan, then checks the upload switches again just before
 * sending the bytes, and keeps the accepted reply so that repeated calls return it. PostAttachment
 * wraps that reply and builds the payload which the draft both sends and fingerprints. Estimate
 * must succeed before upload, and both work under the session captured at construction.
 */
#include "core/post_media_policy.h"

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/profile_media.h"

PostMediaPolicy::PostMediaPolicy(bool photoUploads, bool videoUploads)
    : m_photoUploads(photoUploads)
    , m_videoUploads(videoUploads)
{ }

// The session is taken by value, so the coroutine owns its copy while it waits.
QCoro::Task<PostMediaPolicy> PostMediaPolicy::read(FeedSession session)
{
    session.check();
    QCoro::Task<Json> reading = session.get("/social/post-media-policy");
    const Json reply = object(co_await std::move(reading));
    const Json& photos = valueAt(reply, "photo_uploads_enabled");
    const Json& videos = valueAt(reply, "video_uploads_enabled");
    // A missing switch or the text "true" is an error here, not a switch that is off.
    if (!photos.is_boolean() || !videos.is_boolean())
        throw ApiFailure("invalid_response", 502);
    co_return PostMediaPolicy(photos.get<bool>(), videos.get<bool>());
}

void PostMediaPolicy::requireFile(std::string_view contentType) const
{
    if (contentType.starts_with("image/") && !m_photoUploads)
        throw ApiFailure("social_photo_uploads_disabled", 403);
    if (contentType.starts_with("video/") && !m_videoUploads)
        throw ApiFailure("social_video_uploads_disabled", 403);
}

std::string videoContentType(const QString& fileName)
{
    const QString name = fileName.toLower();
    // "Clip.old.MOV" gives "mov". Without a dot lastIndexOf is -1, so mid starts at 0 and the
    // whole name is compared; "clip" then falls through to MP4.
    const QString extension = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    if (extension == QLatin1String("mov"))
        return "video/quicktime";
    if (extension == QLatin1String("webm"))
        return "video/webm";
    return "video/mp4";
}

std::string postUploadFileName(std::string_view contentType)
{
    if (contentType == "image/jpeg")
        return "post.jpg";
    if (contentType == "video/quicktime")
        return "post.mov";
    if (contentType == "video/webm")
        return "post.webm";
    return "post.mp4";
}

// ---------------------------------------------------------------------------------------------

PostUpload::PostUpload(AppController& controller, QByteArray bytes, std::string contentType)
    : m_session(controller)
    , m_bytes(std::move(bytes))
    , m_contentType(std::move(contentType))
{ }

bool PostUpload::planned() const
{
    // If over_quota cannot be read as a boolean, the plan counts as over the quota.
    return m_plan && !boolAt(*m_plan, "over_quota").value_or(true);
}

QCoro::Task<void> PostUpload::estimate(std::optional<bool> original)
{
    m_session.check();
    // The choice is kept so that upload sends the same one the plan was made for. Dropping the old
    // plan at once makes upload refuse while the estimate runs and after it fails.
    m_keepOriginal = original;
    m_plan.reset();
    Json query = {{"content_type", m_contentType}, {"byte_size", m_bytes.size()}};
    if (original)
        query["keep_original"] = *original;
    QCoro::Task<Json> reading = m_session.get("/media/upload-plan", std::move(query));
    Json plan = object(co_await std::move(reading));
    if (!acceptableUploadPlan(plan, m_bytes.size()))
        throw ApiFailure("invalid_response", 502);
    m_plan = std::move(plan);
}

QCoro::Task<Json> PostUpload::upload()
{
    if (m_pending)
        throw ApiFailure("request_pending", 409);
    m_session.check();
    // Comes before the uncertain and plan checks, so a finished upload still gives its reply even
    // if a later estimate has cleared the plan.
    if (m_result)
        co_return *m_result;
    if (m_uncertain)
        throw ApiFailure("upload_uncertain", 0);
    if (!planned())
        throw ApiFailure("upload_plan_required", 422);

    // Set before the first co_await, so an overlapping call meets request_pending.
    m_pending = true;
    try {
        QCoro::Task<PostMediaPolicy> reading = PostMediaPolicy::read(m_session);
        const PostMediaPolicy policy = co_await std::move(reading);
        policy.requireFile(m_contentType);
    } catch (...) {
        // No file has been sent yet, so the upload does not become uncertain and may be tried
        // again.
        m_pending = false;
        throw;
    }

    Json query = {{"purpose", "post"}};
    if (m_keepOriginal)
        query["keep_original"] = *m_keepOriginal;
    if (video())
        query["shape"] = "video";
    ApiRequest options = ApiRequest::withQuery(std::move(query));
    // Assigned rather than moved: the object keeps its bytes for another attempt after a definite
    // failure.
    options.fileBytes = m_bytes;
    options.filename = postUploadFileName(m_contentType);
    options.contentType = m_contentType;
    try {
        QCoro::Task<Json> sending
            = m_session.controller().api().request("POST", "/media/uploads", std::move(options));
        Json reply = object(co_await std::move(sending));
        // The account may have changed during the transfer, so the session is checked again before
        // the reply is kept.
        m_session.check();
        const std::optional<std::string> type = stringAt(reply, "content_type");
        // Only the kind must agree: a JPEG may come back as another "image/" type, but not as a
        // video. The exception thrown here passes through the ApiFailure handler below, which
        // decides whether the upload becomes uncertain.
        if (!valueAt(reply, "object_key").is_string() || !type
            || !type->starts_with(video() ? "video/" : "image/"))
            throw ApiFailure("invalid_response", 502);
        m_result = reply;
        m_pending = false;
        co_return reply;
    } catch (const ApiFailure& failure) {
        // The file may be stored already; another upload could store it twice.
        if (failure.mayHaveTakenEffect())
            m_uncertain = true;
        m_pending = false;
        throw;
    } catch (...) {
        m_pending = false;
        throw;
    }
}

// ---------------------------------------------------------------------------------------------

PostAttachment::PostAttachment(Json upload)
    : upload(object(upload))
{ }

bool PostAttachment::video() const
{
    // Judged by the type in the service's reply, not by the type the file was sent with.
    return textOf(valueAt(upload, "content_type")).starts_with("video/");
}

Json PostAttachment::payload() const
{
    Json map = Json::object();
    map["object_key"] = valueAt(upload, "object_key");
    map["media_kind"] = video() ? "video" : "image";
    // Trimmed, so spaces around the description alter neither what is sent nor the draft's
    // fingerprint.
    map["alt_text"] = utf8(altText.trimmed());
    map["content_type"] = valueAt(upload, "content_type");
    // A key absent from the reply is still written, as null, which keeps the payload's shape
    // constant.
    for (const char* key : {"byte_size", "width", "height", "duration_seconds"})
        map[key] = valueAt(upload, key);
    return map;
}
