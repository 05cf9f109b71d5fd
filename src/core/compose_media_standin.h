#pragma once
// Stand-ins for the composer's media and reference types, with the names and members the composer
// calls, until the media side lands. Replaced, not extended.

#include "core/errors.h"
#include "core/feed.h"
#include "core/json.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <string_view>

// The service's switches for photo and video uploads.
struct PostMediaPolicy
{
    bool photoUploads = false;
    bool videoUploads = false;

    static QCoro::Task<PostMediaPolicy> read(FeedSession session)
    {
        session.check();
        QCoro::Task<Json> reading = session.get("/social/post-media-policy");
        const Json reply = object(co_await std::move(reading));
        const std::optional<bool> photo = boolAt(reply, "photo_uploads_enabled");
        const std::optional<bool> video = boolAt(reply, "video_uploads_enabled");
        if (!photo || !video)
            throw ApiFailure("invalid_response", 502);
        co_return PostMediaPolicy{*photo, *video};
    }

    void requireFile(std::string_view contentType) const
    {
        if (contentType.starts_with("image/") && !photoUploads)
            throw ApiFailure("social_photo_uploads_disabled", 403);
        if (contentType.starts_with("video/") && !videoUploads)
            throw ApiFailure("social_video_uploads_disabled", 403);
    }
};

// An uploaded file held by a post draft.
struct PostAttachment
{
    Json upload = Json::object();
    std::string altText;
    std::optional<std::string> id;

    Json payload() const
    {
        const std::string type = textOf(valueAt(upload, "content_type"));
        return Json{{"object_key", valueAt(upload, "object_key")},
            {"media_kind", type.starts_with("video/") ? "video" : "image"},
            {"alt_text", utf8(qstr(altText).trimmed())},
            {"content_type", valueAt(upload, "content_type")},
            {"byte_size", valueAt(upload, "byte_size")}, {"width", valueAt(upload, "width")},
            {"height", valueAt(upload, "height")},
            {"duration_seconds", valueAt(upload, "duration_seconds")}};
    }
};

// A scripture reference chosen in the reference picker.
struct NativeReference
{
    Json reference = Json::object();
    Json source = Json::object();
    std::string label;
};
