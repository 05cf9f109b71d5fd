/*
 * Publishes a draft in resumable stages: check the upload policy, create the post, attach the
 * files one by one, create the poll, then read the post back. Each stage that succeeds leaves an
 * id behind, and a later publish skips whatever already has one. A request whose outcome is
 * unknown sets a flag that blocks further publishing, while the stored fingerprint ties every
 * retry to the content first submitted.
 */
#include "core/post_draft.h"

#include "core/api.h"

#include <QString>

#include <algorithm>

namespace {

// Trimmed first, so a description of spaces alone counts as missing.
bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Compares JSON values, not text: an id sent back as the number 7 does not match "7".
bool hasId(const Json& items, const std::string& id)
{
    return std::any_of(items.begin(), items.end(),
        [&](const Json& item) { return valueAt(item, "id") == Json(id); });
}

} // namespace

NativePostDraft::NativePostDraft(AppController& controller)
    : m_session(controller)
{
}

// Attachment ids are not in the payload, so attaching a file leaves the fingerprint alone, while
// editing its description changes it.
std::string NativePostDraft::fingerprintOf(const Json& post, const Json& poll) const
{
    Json attached = Json::array();
    for (const PostAttachment& attachment : media)
        attached.push_back(attachment.payload());
    return dumpJson(Json{{"post", post}, {"poll", poll}, {"media", attached}});
}

QCoro::Task<void> NativePostDraft::publish(Json post, std::optional<Json> poll)
{
    if (m_busy)
        co_return;
    m_session.check();
    // Nothing here clears these flags once set: repeating such a request could create a second
    // post, attachment or poll.
    if (m_postUncertain || m_partUncertain)
        throw ApiFailure("post_uncertain", 0);
    const std::string fingerprint = fingerprintOf(post, poll ? *poll : Json());
    if (m_fingerprint && *m_fingerprint != fingerprint)
        throw ApiFailure("draft_changed_after_submit", 409);
    if (media.size() > size_t(mediaLimit))
        throw ApiFailure("media_limit", 422);
    // Only a private post may carry files without a description.
    if (valueAt(post, "visibility") != Json("private")
        && std::any_of(media.begin(), media.end(),
            [](const PostAttachment& attachment) { return blank(attachment.altText); }))
        throw ApiFailure("alt_text_required", 422);

    // Held for the whole run, so a composer that closes meanwhile cannot take the draft away.
    const std::shared_ptr<NativePostDraft> keep = shared_from_this();
    // No co_await stands between the busy check and this line, so a second call cannot slip in;
    // the refusals above throw before the flag is set.
    m_busy = true;
    try {
        QCoro::Task<void> running = run(std::move(post), std::move(poll), fingerprint);
        co_await std::move(running);
    } catch (...) {
        m_busy = false;
        throw;
    }
    m_busy = false;
}

QCoro::Task<void> NativePostDraft::run(Json post, std::optional<Json> poll, std::string fingerprint)
{
    // Runs before the post is created, so a switched-off upload kind is refused without leaving a
    // post that lacks its files.
    QCoro::Task<void> guard = guardMediaPolicy();
    co_await std::move(guard);

    if (!m_postId) {
        m_fingerprint = fingerprint;
        try {
            QCoro::Task<Json> creating = m_session.write("POST", "/social/posts", post);
            m_postId = confirmedId(object(co_await std::move(creating)));
        } catch (...) {
            // An unknown outcome keeps the fingerprint and blocks retries. A definite failure
            // means no post exists, so the fingerprint is dropped and the writer may change the
            // content.
            if (uncertainFailure(std::current_exception()))
                m_postUncertain = true;
            else
                m_fingerprint.reset();
            throw;
        }
    }

    const std::string mediaPath = apiPath({"social", "posts", *m_postId, "media"});
    // If the second of three files fails, the next run sends only the second and third. The list
    // must not be changed while this loop waits, since `attachment` refers into it.
    for (PostAttachment& attachment : media) {
        if (attachment.id)
            continue;
        try {
            QCoro::Task<Json> attaching = m_session.write("POST", mediaPath, attachment.payload());
            const std::string id = confirmedId(object(co_await std::move(attaching)));
            attachment.id = id;
        } catch (...) {
            // The fingerprint stays in either case, because the post already exists with the
            // submitted content.
            if (uncertainFailure(std::current_exception()))
                m_partUncertain = true;
            throw;
        }
    }

    if (poll && !m_pollId) {
        try {
            QCoro::Task<Json> creating
                = m_session.write("POST", apiPath({"social", "posts", *m_postId, "poll"}), *poll);
            m_pollId = confirmedId(object(co_await std::move(creating)));
        } catch (...) {
            if (uncertainFailure(std::current_exception()))
                m_partUncertain = true;
            throw;
        }
    }

    // A failure here loses no ids, so publishing again only repeats this read.
    QCoro::Task<void> reading = readPostBack(post);
    co_await std::move(reading);
}

QCoro::Task<void> NativePostDraft::guardMediaPolicy()
{
    const auto pending = [](const PostAttachment& attachment) { return !attachment.id; };
    // With nothing left to attach, a retry does not depend on the policy request.
    if (std::none_of(media.begin(), media.end(), pending))
        co_return;
    QCoro::Task<PostMediaPolicy> reading = PostMediaPolicy::read(m_session);
    const PostMediaPolicy policy = co_await std::move(reading);
    for (const PostAttachment& attachment : media) {
        // The kind plus a slash, such as "image/", is enough because requireFile looks only at the
        // prefix.
        if (pending(attachment))
            policy.requireFile(textOf(attachment.payload()["media_kind"]) + "/");
    }
}

QCoro::Task<void> NativePostDraft::readPostBack(const Json& post)
{
    Json reply;
    try {
        QCoro::Task<Json> reading = m_session.get(apiPath({"social", "posts", *m_postId}));
        reply = object(co_await std::move(reading));
    } catch (const ApiFailure& failure) {
        if (failure.status() != 404)
            throw;
        // Accepted, and perhaps held for review before anyone can read it.
        m_readBack.reset();
        co_return;
    }
    const Json attached = objects(valueAt(reply, "media"));
    bool matches = valueAt(reply, "id") == Json(*m_postId)
        && valueAt(reply, "kind") == valueAt(post, "kind")
        && valueAt(reply, "visibility") == valueAt(post, "visibility");
    if (valueAt(post, "as_story") == Json(true))
        matches = matches && !valueAt(reply, "story_expires_at").is_null();
    for (const PostAttachment& attachment : media)
        matches = matches && attachment.id && hasId(attached, *attachment.id);
    if (m_pollId)
        matches = matches && valueAt(valueAt(reply, "poll"), "id") == Json(*m_pollId);
    // Thrown before the assignment below, so a mismatch leaves the earlier m_readBack in place.
    if (!matches)
        throw ApiFailure("post_readback", 502);
    m_readBack = std::move(reply);
}
