#pragma once
// The page of one post, opened from its link: the post card with its replies open, refreshed on
// demand, emptied when the signed-in account or the session changes.

#include <QPointer>
#include <QWidget>

#include "core/feed.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>

class AppController;
class PostCard;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class MessageSlot;

class PostDetailPage : public QWidget
{
    Q_OBJECT

public:
    PostDetailPage(AppController& controller, std::string postId, QWidget* parent = nullptr);

    const std::string& postId() const { return m_postId; }
    // Reads the post and whether replies may be written; the refresh, the retry and the card's
    // change callback.
    QCoro::Task<void> load();

    const PostMap& post() const { return m_post; }
    const std::exception_ptr& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool commentsAllowed() const { return m_commentsAllowed; }

private:
    const FeedSession& session();
    void accountChanged();
    void render();

    AppController& m_controller;
    std::string m_postId;
    std::optional<FeedSession> m_session;
    PostMap m_post;
    std::exception_ptr m_error;
    bool m_loading = true;
    bool m_commentsAllowed = false;
    int m_generation = 0;

    QToolButton* m_refresh;
    QProgressBar* m_progress;
    MessageSlot* m_message;
    QVBoxLayout* m_cardSlot;
    QPointer<PostCard> m_card;
};
