#pragma once
// Photos and videos on their way into a post: the service's two upload switches, one chosen file
// with its storage estimate and its once-only upload, and an uploaded file held by a draft with
// the map that attaches it to the post.
//
//     const PostMediaPolicy policy = co_await PostMediaPolicy::read(session);
//     policy.requireFile("video/mp4");
//     PostUpload upload(controller, bytes, "video/quicktime");
//     co_await upload.estimate();
//     const Json reply = co_await upload.upload();
//     PostAttachment attachment(reply);

#include "core/feed.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

class AppController;

// The largest video a writer may choose; a larger file is refused before it is read.
constexpr std::int64_t postVideoLimit = 134'217'728;

class PostMediaPolicy
{
public:
    PostMediaPolicy() = default;
    PostMediaPolicy(bool photoUploads, bool videoUploads);

    bool photoUploads() const { return m_photoUploads; }
    bool videoUploads() const { return m_videoUploads; }

    // GET "/social/post-media-policy" through the guard. Fails with "invalid_response" (502)
    // unless both switches are booleans; other failures pass on.
    static QCoro::Task<PostMediaPolicy> read(FeedSession session);

    // Throws "social_photo_uploads_disabled" or "social_video_uploads_disabled" (403) when the
    // switch of the type's kind ("image/…", "video/…") is off; any other type passes.
    void requireFile(std::string_view contentType) const;

private:
    bool m_photoUploads = false;
    bool m_videoUploads = false;
};

// The content type of a chosen video by the file name's last extension, in any case:
// "video/quicktime" for .mov, "video/webm" for .webm, else "video/mp4".
std::string videoContentType(const QString& fileName);
// The name the file part carries: "post.jpg", "post.mov", "post.webm", else "post.mp4".
std::string postUploadFileName(std::string_view contentType);

// One chosen file: its storage estimate (upload plan) and its upload, which happens at most once.
// Every step checks that the account and session are still those it was chosen under. After an
// upload without a known outcome the file is uncertain for good; after an accepted upload a new
// call gives the same reply without asking the service again.
class PostUpload
{
public:
    // `contentType` is "image/jpeg", "video/quicktime", "video/webm" or "video/mp4".
    PostUpload(AppController& controller, QByteArray bytes, std::string contentType);

    const FeedSession& session() const { return m_session; }
    const QByteArray& bytes() const { return m_bytes; }
    const std::string& contentType() const { return m_contentType; }
    bool video() const { return m_contentType.starts_with("video/"); }
    // The last accepted estimate; none before one and while one runs.
    const std::optional<Json>& plan() const { return m_plan; }
    // The accepted upload reply.
    const std::optional<Json>& result() const { return m_result; }
    std::optional<bool> keepOriginal() const { return m_keepOriginal; }
    bool pending() const { return m_pending; }
    bool uncertain() const { return m_uncertain; }
    // A plan is held and it is not over the quota.
    bool planned() const;

    // GET "/media/upload-plan" for the file, with the writer's keep-original choice when given.
    // Fails with "invalid_response" (502) when the reply names another size or lacks a key.
    QCoro::Task<void> estimate(std::optional<bool> original = std::nullopt);
    // POST "/media/uploads" as multipart; gives the upload reply ("object_key", "content_type",
    // "byte_size", "width", "height", "duration_seconds"). Fails with "request_pending" (409),
    // "upload_uncertain" (0), "upload_plan_required" (422), "invalid_response" (502), the policy's
    // refusals and the service's own failures.
    QCoro::Task<Json> upload();

private:
    FeedSession m_session;
    QByteArray m_bytes;
    std::string m_contentType;
    std::optional<Json> m_plan;
    std::optional<Json> m_result;
    std::optional<bool> m_keepOriginal;
    bool m_pending = false;
    bool m_uncertain = false;
};

// An uploaded file in a post draft: the upload reply, the writer's description of it and, once it
// is attached to the created post, the attachment's id.
struct PostAttachment
{
    PostAttachment() = default;
    explicit PostAttachment(Json upload);

    Json upload = Json::object();
    QString altText;
    std::optional<std::string> id;

    bool video() const;
    // What POST "/social/posts/<id>/media" sends: "object_key", "media_kind", "alt_text",
    // "content_type", "byte_size", "width", "height", "duration_seconds", in this order.
    Json payload() const;
};
