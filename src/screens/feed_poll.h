#pragma once
// A poll under a post: the question, the note that it is community opinion only, the options as
// check boxes and the vote. Counts show after the reader voted or once the poll has closed; the
// reader's earlier votes are not read, so the selection always starts empty.

#include <QWidget>

#include "core/feed.h"
#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppController;
class Clock;
class QAbstractButton;
class QLabel;
class QPushButton;
class MessageSlot;

class FeedPoll : public QWidget
{
    Q_OBJECT

public:
    // `canVote` is the card's interactive flag; a card nested in a repost shows the poll only.
    FeedPoll(AppController& controller, std::string postId, Json poll, bool canVote,
        QWidget* parent = nullptr, Clock* clock = nullptr);

    // A card rebuilt with a new copy of the post's poll: its counts replace the shown ones.
    void setPoll(Json poll);
    // Adds or removes an option as the poll allows.
    void choose(int index);
    // Sends the selection. Never fails.
    QCoro::Task<void> vote();

    bool closed() const;
    const std::string& postId() const { return m_postId; }
    bool canVote() const { return m_canVote; }
    bool voted() const { return m_voted; }
    bool busy() const { return m_busy; }
    const std::set<int>& selection() const { return m_selection; }
    const Json& current() const { return m_current; }

private:
    void build();
    void render();

    AppController& m_controller;
    std::string m_postId;
    Json m_current;
    bool m_canVote;
    Clock* m_clock;
    std::optional<FeedSession> m_session;
    std::set<int> m_selection;
    bool m_voted = false;
    bool m_busy = false;
    std::exception_ptr m_failure;
    QLabel* m_question;
    QLabel* m_note;
    QWidget* m_options;
    std::vector<std::pair<int, QAbstractButton*>> m_boxes;
    QLabel* m_closed;
    QPushButton* m_vote;
    MessageSlot* m_message;
};
