#pragma once
// Conversations and notifications: the Messages tab and side panel, and the notifications list of
// the side panel and the phone's sheet.

#include "widgets/common.h"

class AppController;

// The conversations are not on the desktop yet: the page says so.
class MessagesPage : public PlaceholderView
{
    Q_OBJECT

public:
    explicit MessagesPage(AppController& controller, QWidget* parent = nullptr);
};

// The notifications are not on the desktop yet: the panel says so.
class NotificationsPanel : public PlaceholderView
{
    Q_OBJECT

public:
    explicit NotificationsPanel(AppController& controller, QWidget* parent = nullptr);
};
