#pragma once
// The follow or unfollow button for one person, with its own failure line and "Try again", and
// the reading of a follow state as the service sends it. The control draws nothing for the
// signed-in person, for an unknown state, and once the session it was made under has ended.

#include <QPointer>
#include <QWidget>

#include "core/feed.h"
#include "core/follow_state.h"
#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class AppController;
class QLabel;
class QPushButton;

class FollowControl : public QWidget
{
    Q_OBJECT

public:
    using Refresh = std::function<QCoro::Task<void>()>;

    // `state` is the viewer's follow state as the showing view read it; `refresh` runs after
    // every change so that view reloads.
    FollowControl(AppController& controller, std::string userId, std::string state, Refresh refresh,
        bool compact, QWidget* parent = nullptr);
    ~FollowControl() override;

    // The showing view read the person again: a new state is taken unless a change runs; another
    // person or controller starts the control afresh.
    void update(AppController& controller, std::string userId, std::string state, Refresh refresh);

    // Follows or unfollows (or, with `refreshOnly`, only runs the refresh again). Never fails.
    QCoro::Task<void> change(bool refreshOnly = false);

    const std::string& state() const { return m_state; }
    bool busy() const { return m_busy; }
    // Whether the control takes room at all.
    bool drawn() const;
    // Hands the failure line and its "Try again" to `holder`, to place where it has room (a
    // post card: under its header, across the card); the control still fills, shows and hides
    // it, and deletes it with itself.
    QWidget* takeFailureLine(QWidget* holder);

private:
    bool stillCurrent(int generation) const;
    // Takes the states other controls of the same controller write for the same person.
    void listen();
    void render();

    AppController* m_controller;
    FeedSession m_session;
    std::string m_userId;
    std::string m_given;
    std::string m_state;
    Refresh m_refresh;
    bool m_busy = false;
    std::exception_ptr m_failure;
    bool m_refreshOnly = false;
    int m_generation = 0;
    QPushButton* m_button;
    QPointer<QWidget> m_failureLine;
    QLabel* m_failureText;
    QPushButton* m_retry;
};
