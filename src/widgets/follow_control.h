#pragma once
// The follow or unfollow button for one person. Not drawn on the desktop yet.

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <string>

class AppController;

class FollowControl : public QWidget
{
    Q_OBJECT

public:
    using Refresh = std::function<QCoro::Task<void>()>;

    // `state` is the viewer's follow state as the showing view read it; `refresh` runs after
    // every change so that view reloads.
    FollowControl(AppController& controller, std::string userId, std::string state, Refresh refresh,
        bool compact, QWidget* parent = nullptr);
};
