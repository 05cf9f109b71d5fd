#pragma once
// The signed-in user's own lists: the people they follow, or their followers. The service may
// switch following off; the page then says why.

#include "core/feed.h"
#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class PageBody;

class FollowListPage : public AppPage
{
    Q_OBJECT

public:
    FollowListPage(AppController& controller, bool following, QWidget* parent = nullptr);
    ~FollowListPage() override;

    bool following() const { return m_following; }
    // Checks that following is on, then reads the list; only the newest read applies, and only
    // under the session it began in.
    QCoro::Task<void> load();

    const Json& rows() const { return m_rows; }
    const std::exception_ptr& error() const { return m_error; }
    bool loading() const { return m_loading; }

    void render();

private:
    FeedSession& session();
    void accountChanged();
    QWidget* rowCard(const Json& row, QWidget* parent);

    AppController& m_controller;
    bool m_following;
    std::optional<FeedSession> m_session;
    Json m_rows = Json::array();
    std::exception_ptr m_error;
    bool m_loading = true;
    int m_counter = 0;
    PageBody* m_body;
};
