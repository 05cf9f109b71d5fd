#include "widgets/follow_control.h"

FollowControl::FollowControl(
    AppController&, std::string userId, std::string, Refresh, bool, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("follow:") + QString::fromStdString(userId));
    hide();
}
