#pragma once
// The signed-in user's saved posts, one card each, with a notice where a saved post is gone.

#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>

class AppController;
class PageBody;

class SavedPostsPage : public AppPage
{
    Q_OBJECT

public:
    explicit SavedPostsPage(AppController& controller, QWidget* parent = nullptr);

    // Reads the saved posts; only the newest read applies, and only for the account the page
    // first read for.
    QCoro::Task<void> load();

    const Json& items() const { return m_items; }
    const std::exception_ptr& error() const { return m_error; }
    bool loading() const { return m_loading; }

    void render();

private:
    AppController& m_controller;
    std::optional<std::string> m_owner;
    Json m_items = Json::array();
    bool m_loading = true;
    std::exception_ptr m_error;
    int m_counter = 0;
    PageBody* m_body;
};
