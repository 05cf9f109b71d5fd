#pragma once
// The comment thread under a post: pages of 50 comments oldest or newest first, each with its
// author, pin and answer marks, a dua or ameen reaction, a report, and for its author or the
// post's owner editing, pinning and deleting; and the composer that answers the post or a
// comment. A send that got no definite answer keeps its text and blocks sending until the reader
// discards it. FeedTextEditor is the small panel that edits a comment.

#include <QWidget>

#include "core/feed.h"
#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class AppController;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class MessageSlot;
class SalahFormFrame;

using PostChanged = std::function<QCoro::Task<void>()>;

class FeedReplies : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pageSize = 50;

    // `limit` is the longest reply in characters; `canReply` shows the composer and the Reply
    // buttons. Loads the first page at once.
    FeedReplies(AppController& controller, std::string postId, PostChanged onChanged, int limit,
        bool canReply, QWidget* parent = nullptr);

    QCoro::Task<void> load(bool more = false);
    QCoro::Task<void> send();
    QCoro::Task<void> mutation(
        std::string method, std::string path, Json body, Json query = Json());
    // "report", "edit", "pin" or "delete" on one comment.
    QCoro::Task<void> menu(Json comment, QString action);
    // Answers a comment (none: the post).
    void setTarget(std::optional<Json> comment);
    void setSort(const QString& sort);
    // Puts the keyboard focus in the comment field when the reader may comment.
    void focusComposer();
    // Shows or hides the composer and the Reply buttons as the post's comment capability changes,
    // keeping the loaded comments and the draft.
    void setCanReply(bool canReply);
    // Clears the uncertain state, the text and the target, loads the first page and has the
    // post read again: the reply may have been made.
    QCoro::Task<void> discard();

    const Json& comments() const { return m_comments; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool uncertain() const { return m_uncertain; }
    bool hasMore() const { return m_hasMore; }
    // The actions a comment's menu offers, in order.
    static QStringList menuActions(const Json& comment);

protected:
    void changeEvent(QEvent* event) override;

private:
    const FeedSession& session();
    QString draft() const;
    void render();
    void renderComments();
    QWidget* commentBox(const Json& comment, QWidget* parent);
    void openMenu(const Json& comment, QWidget* anchor);
    void openReactions(const Json& comment, QWidget* anchor);

    AppController& m_controller;
    std::string m_postId;
    PostChanged m_onChanged;
    int m_limit;
    bool m_canReply;
    std::optional<FeedSession> m_session;
    Json m_comments = Json::array();
    std::optional<Json> m_target;
    QString m_sort = QStringLiteral("oldest");
    int m_offset = 0;
    bool m_hasMore = false;
    bool m_loading = true;
    bool m_sending = false;
    bool m_uncertain = false;
    std::exception_ptr m_failure;
    // `m_failure` is a send's that did not reach a confirmed comment: the text and target stand.
    bool m_sendFailed = false;
    int m_generation = 0;

    QLabel* m_title;
    QComboBox* m_sortBox;
    QProgressBar* m_progress;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QPushButton* m_more;
    QPushButton* m_targetChip;
    QLabel* m_composerLabel;
    QPlainTextEdit* m_composer;
    QLabel* m_counter;
    QPushButton* m_send;
    MessageSlot* m_message;
    QLabel* m_uncertainText;
    QPushButton* m_discard;
};

// Edits a text in a panel: completes with the trimmed text when saved, null when closed.
class FeedTextEditor : public QWidget
{
    Q_OBJECT

public:
    FeedTextEditor(QString title, QString text, int limit, QWidget* parent = nullptr);

    static QCoro::Task<Json> open(QWidget* context, QString title, QString text, int limit);

private:
    void render();

    int m_limit;
    SalahFormFrame* m_frame;
    QPlainTextEdit* m_text;
    QLabel* m_counter;
    QPushButton* m_save;
};
