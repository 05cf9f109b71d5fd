#pragma once
// The Zezud feed page and the state that the home shell reaches through its handle: reloading the
// feed and opening the composer.

#include "widgets/common.h"

#include <QObject>

#include <QCoroTask>

class AppController;

class FeedPageState : public QObject
{
    Q_OBJECT

public:
    explicit FeedPageState(AppController& controller, QWidget* page);

    // Reloads the feed; completes when the reload has ended.
    QCoro::Task<void> refresh();
    // Opens the composer for a post, or a story; completes when it closes (and, when something
    // was published, after the feed has reloaded).
    QCoro::Task<void> compose(bool story = false);

    // How many reloads have run since the page was made.
    int refreshes() const { return m_refreshes; }

Q_SIGNALS:
    void refreshed();

private:
    AppController& m_controller;
    QWidget* m_page;
    int m_refreshes = 0;
};

// The feed itself is not on the desktop yet: the page says so.
class FeedPage : public PlaceholderView
{
    Q_OBJECT

public:
    explicit FeedPage(AppController& controller, QWidget* parent = nullptr);

    FeedPageState* state() const { return m_state; }

private:
    FeedPageState* m_state;
};
