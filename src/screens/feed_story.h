#pragma once
// One author's stories, shown one at a time as a full page. Not on the desktop yet: opening it
// shows the not-available sheet.

#include "core/json.h"

#include <QCoroTask>

#include <functional>

class AppController;
class QWidget;

struct StoryViewer
{
    using Changed = std::function<QCoro::Task<void>()>;

    // `group` is a story group map; `onChanged` runs after a story changed.
    static QCoro::Task<void> open(
        QWidget* context, AppController& controller, Json group, Changed onChanged);
};
