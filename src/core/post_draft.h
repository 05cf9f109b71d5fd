#pragma once
// One new post (or story) on its way to the service, with its attachments and its poll. publish()
// may run again after any failure and never creates the post twice: the draft keeps the ids it
// obtained, refuses to go on after a request whose outcome is unknown, and refuses content that
// differs from what was already submitted.

#include "core/post_media_policy.h"
#include "core/feed.h"
#include "core/json.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;

class NativePostDraft : public std::enable_shared_from_this<NativePostDraft>
{
public:
    static constexpr int mediaLimit = 10;

    explicit NativePostDraft(AppController& controller);

    const FeedSession& session() const { return m_session; }

    // In the order the writer added them; the composer changes the list while it is not locked.
    std::vector<PostAttachment> media;

    const std::optional<std::string>& postId() const { return m_postId; }
    const std::optional<std::string>& pollId() const { return m_pollId; }
    // The post as read back after the last publish; none when the read-back answered 404.
    const std::optional<Json>& readBack() const { return m_readBack; }
    const std::optional<std::string>& fingerprint() const { return m_fingerprint; }
    bool busy() const { return m_busy; }
    bool postUncertain() const { return m_postUncertain; }
    bool partUncertain() const { return m_partUncertain; }

    // The text that stands for everything sent: the post map, the poll map (or null) and every
    // attachment's payload, in order.
    std::string fingerprintOf(const Json& post, const Json& poll) const;

    // Creates the post, attaches what is not attached yet, creates the poll and reads the post
    // back. Returns at once while another publish runs. The draft must be held by a shared_ptr:
    // a publish keeps it alive until it ends. Fails with an ApiFailure.
    QCoro::Task<void> publish(Json post, std::optional<Json> poll);

private:
    QCoro::Task<void> run(Json post, std::optional<Json> poll, std::string fingerprint);
    QCoro::Task<void> guardMediaPolicy();
    QCoro::Task<void> readPostBack(const Json& post);

    FeedSession m_session;
    std::optional<std::string> m_postId;
    std::optional<std::string> m_pollId;
    std::optional<Json> m_readBack;
    std::optional<std::string> m_fingerprint;
    bool m_busy = false;
    bool m_postUncertain = false;
    bool m_partUncertain = false;
};
