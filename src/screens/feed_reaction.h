#pragma once
// A reader's one expression on a post ("Ameen", "Dua", …): the control that chooses, changes or
// takes it back, and the panel of who reacted. There are no likes and no scores; the card's count
// comes from the post record, re-read by the card's owner after every change.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/feed.h"
#include "core/json.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AppController;
class QBoxLayout;
class ElidedLabel;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class ChipRow;
class MessageSlot;
class ProgressIndicator;
class SalahFormFrame;

using PostChanged = std::function<QCoro::Task<void>()>;

// The kinds the application knows, in its order.
const std::vector<std::string_view>& reactionKinds();
// A kind's emoji; a kind outside the table reads as "ameen".
QString reactionEmoji(std::string_view kind);
// A kind's name in the interface language; a kind outside the table reads as "ameen".
QString reactionText(std::string_view kind);

// The reader's reaction to a post; draws nothing when the post offers no known kind.
class FeedReaction : public QWidget
{
    Q_OBJECT

public:
    FeedReaction(
        AppController& controller, PostMap post, PostChanged onChanged, QWidget* parent = nullptr);

    // Sets the kind, or takes it back when it is the reader's own. Never fails.
    QCoro::Task<void> react(std::string kind);
    // The post's offered kinds, in its own order.
    std::vector<std::string> offered() const;
    bool busy() const { return m_busy; }
    const std::exception_ptr& failure() const { return m_failure; }
    // Re-reads the post map.
    void render();
    // The card read its post again: this map is drawn (and takes a change still on its way)
    // from now on.
    void setPost(PostMap post, PostChanged onChanged);
    // Moves the line that tells why the last change failed from under the button to the end of
    // `column`, whose width the host gives it: beside the button's own width it would wrap a
    // word or two to a line.
    void placeFailureLine(QBoxLayout* column);

private:
    void openMenu();

    AppController& m_controller;
    PostMap m_post;
    PostChanged m_onChanged;
    std::optional<FeedSession> m_session;
    bool m_busy = false;
    std::exception_ptr m_failure;
    QPushButton* m_button;
    ElidedLabel* m_label;
    QLabel* m_chevron;
    QPointer<ProgressIndicator> m_spinner;
    QPointer<QLabel> m_failureText;
    // Where the failure's line goes when there is one.
    QPointer<QBoxLayout> m_failureColumn;
};

// The people who reacted to a post, filtered by kind, in a panel.
class ReactionPeople : public QWidget
{
    Q_OBJECT

public:
    ReactionPeople(AppController& controller, std::string postId, QWidget* parent = nullptr);

    static QCoro::Task<void> open(QWidget* context, AppController& controller, std::string postId);

    QCoro::Task<void> load();
    bool loading() const { return m_loading; }
    // Chooses a kind (none: all) and loads again.
    void choose(std::optional<std::string> kind);

private:
    void render();

    AppController& m_controller;
    std::string m_postId;
    std::optional<FeedSession> m_session;
    Json m_reply = Json::object();
    std::optional<std::string> m_filter;
    bool m_loading = true;
    std::exception_ptr m_failure;
    int m_generation = 0;
    SalahFormFrame* m_frame;
    QWidget* m_chipSlot;
    ChipRow* m_chips = nullptr;
    QProgressBar* m_progress;
    MessageSlot* m_message;
    QWidget* m_rows;
    QLabel* m_limited;
};
