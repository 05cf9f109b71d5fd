#include "screens/inbox.h"

#include "core/strings.h"

MessagesPage::MessagesPage(AppController& controller, QWidget* parent)
    : PlaceholderView(
        controller, Icons::chat, QStringLiteral("messages-page"),
        [] { return ::tr(QStringLiteral("Messages")); }, parent)
{ }

NotificationsPanel::NotificationsPanel(AppController& controller, QWidget* parent)
    : PlaceholderView(
        controller, Icons::notifications, QStringLiteral("notifications-panel"),
        [] { return ::tr(QStringLiteral("Notifications")); }, parent)
{ }
