#pragma once
// One author's stories as a full page, one at a time. Each story is read again when it is shown,
// shows only until it expires (also while it is on screen) and is read afresh when the
// application comes back to the foreground. Buttons and the arrow keys step through the stories;
// Escape closes the page.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/feed.h"
#include "core/instant.h"
#include "core/post_record.h"
#include "screens/post_card.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppController;
class AppLifecycle;
class AppPage;
class Clock;
class EdgeIconButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

// When a story ends: its "story_expires_at", else 24 hours after "published_at"; none when
// neither is a date-time.
std::optional<Instant> storyExpiry(const Json& post);

class StoryViewer : public QWidget
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    // `group` is a story group map; `onChanged` runs after a story changed. The lifecycle and the
    // clock are the application's unless given.
    StoryViewer(AppController& controller, Json group, Changed onChanged,
        AppLifecycle* lifecycle = nullptr, const Clock* clock = nullptr,
        QWidget* parent = nullptr);
    ~StoryViewer() override;

    // Pushes the viewer over the page of `context`; completes when it closes.
    static QCoro::Task<void> open(
        QWidget* context, AppController& controller, Json group, Changed onChanged);

    // Reads and shows the story at index(); the retry of the failure message.
    QCoro::Task<void> load();
    // Reads the shown story again after a change made through its card, which stays shown and
    // takes the fresh post, so what the reader revealed stays revealed.
    QCoro::Task<void> reread();
    // Shows the next (+1) or previous (-1) story; nothing past either end.
    void move(int step);

    int index() const { return m_index; }
    const PostMap& post() const { return m_post; }
    const std::exception_ptr& error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool timerActive() const { return m_timer->isActive(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const FeedSession& session();
    // Reads the story at index(); `keepShown` keeps the card on screen while the read runs.
    QCoro::Task<void> read(bool keepShown);
    void render();
    PostCard::Options cardOptions();
    // Arms the one-shot timer for the expiry; a timer cannot wait longer than about 24.8 days,
    // so a later expiry is reached in steps.
    void arm(Instant expiry);
    void expire();
    void lifecycleChanged();

    AppController& m_controller;
    Json m_group;
    Changed m_onChanged;
    AppLifecycle* m_lifecycle;
    const Clock& m_clock;
    std::optional<FeedSession> m_session;
    PostList m_stories;
    int m_index = 0;
    int m_generation = 0;
    PostMap m_post;
    std::exception_ptr m_error;
    bool m_loading = true;
    // The one-shot timer at the shown story's expiry ("story-expiry").
    QTimer* m_timer;
    std::optional<Instant> m_expiry;

    AppPage* m_page;
    QWidget* m_bar;
    QVBoxLayout* m_body;
    QPointer<QWidget> m_shown;
    // The story's card while m_shown holds it.
    QPointer<PostCard> m_card;
    EdgeIconButton* m_previous;
    EdgeIconButton* m_next;
    QLabel* m_counter;
};
