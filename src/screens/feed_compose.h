#pragma once
// Writing a new post or story, or editing a post. Not on the desktop yet: opening the composer
// shows the not-available sheet.

#include "core/json.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <string>
#include <vector>

class AppController;
class QWidget;

struct ComposeForm
{
    struct Options
    {
        Options() { }
        // The audience options the opener knows, and the one it preselects.
        std::vector<std::string> audiences{"everyone"};
        std::string audience = "everyone";
        // Category maps of the feed.
        Json categories = Json::array();
        bool story = false;
        // The post to edit; none for a new one.
        PostMap post;
    };

    // Completes with true when something was published or saved.
    static QCoro::Task<Json> open(QWidget* context, AppController& controller, Options options);
};
