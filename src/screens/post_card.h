#pragma once
// The card of one post: its author, content, media, poll, repost, tags, mentions and notices, the
// reaction count, the action row and, when opened, the replies. Its menu removes a mention, edits,
// deletes, reports, mutes or blocks; every change is reported to the owner, which reads the post
// again and hands the card the new map.

#include <QFrame>
#include <QPointer>

#include "core/feed.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string_view>

class AppController;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class MessageSlot;
class FeedMedia;
class FeedPoll;
class FeedReaction;
class FeedReplies;
class FollowControl;

// "#" and the tag, kept together in the tag's own direction.
QString hashTag(const QString& tag);

class PostCard : public QFrame
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;
    using Step = std::function<QCoro::Task<void>()>;

    // What the owner makes live.
    struct Options
    {
        Options() { }
        // After the card or one of its parts changed the post: the owner reads it again.
        Changed onChanged;
        // After a follow change; none uses onChanged.
        Changed onFollowChanged;
        // Author links, follow control, menu, reactions, replies, sharing and poll voting.
        bool interactive = true;
        // Media wait behind a reveal button.
        bool lowData = true;
        bool repliesOpen = false;
        bool canReply = true;
        // 0 for a top card, one more for each repost level.
        int depth = 0;
        // Makes the tag chips pressable.
        std::function<void(const QString& tag)> onTag;
    };

    PostCard(AppController& controller, PostMap post, Options options, QWidget* parent = nullptr);

    const PostMap& post() const { return m_post; }
    // Draws another map of the post, or other options, keeping the card's own state (open
    // replies, a running action, the last failure).
    void setPost(PostMap post, Options options);
    // Draws the whole card again from the post map.
    void build();

    // Whether the post's design lets a part show.
    bool shows(std::string_view part) const;
    // Runs one menu step under the busy flag; a failure shows at the foot of the card.
    QCoro::Task<void> action(Step step);
    // Runs a menu entry by its English label; nothing while an action runs.
    QCoro::Task<void> menu(QString value);
    // The menu's entries for the post as it stands, by their English labels.
    QStringList menuEntries() const;

    bool busy() const { return m_busy; }
    bool repliesShown() const { return m_replies; }
    const std::exception_ptr& error() const { return m_error; }

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeRepost(QWidget* parent);
    QWidget* makeTags(QWidget* parent);
    QWidget* makeMentions(QWidget* parent);
    QWidget* makeActions(QWidget* parent);
    void renderReplies();
    // Busy, failure and the buttons that wait for an action, in place.
    void render();
    bool personLink() const;
    void openAuthor();
    void openMenu();
    QCoro::Task<void> openSaveForm();
    QCoro::Task<void> editPost();
    const FeedSession& session();
    // In the card's column after the content, before `before` (at the end when there is none).
    void placeBelowContent(QWidget* widget, QWidget* before);

    AppController& m_controller;
    PostMap m_post;
    Options m_options;
    std::optional<FeedSession> m_session;
    bool m_replies;
    bool m_busy = false;
    std::exception_ptr m_error;
    QString m_builtLanguage;
    QString m_builtName;

    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_repliesSlot = nullptr;
    QPointer<FeedReplies> m_repliesView;
    QPointer<FeedPoll> m_poll;
    QPointer<FeedMedia> m_media;
    std::string m_mediaPost;
    // Kept across redraws of the post, with what runs in them and the reason the last change
    // failed.
    QPointer<FollowControl> m_follow;
    QPointer<FeedReaction> m_reaction;
    QPointer<MessageSlot> m_errorSlot;
    QPointer<QProgressBar> m_progress;
    QPointer<QToolButton> m_menuButton;
    QPointer<QToolButton> m_shareButton;
    QPointer<QToolButton> m_saveButton;
    QPointer<QMenu> m_menu;
};
