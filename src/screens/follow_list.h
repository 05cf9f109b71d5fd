#pragma once
// The accounts that the user follows, or the user's followers.

#include "widgets/common.h"

class AppController;

// Not on the desktop yet: the page says so.
class FollowListPage : public PlaceholderPage
{
    Q_OBJECT

public:
    FollowListPage(AppController& controller, bool following, QWidget* parent = nullptr);

    bool following() const { return m_following; }

private:
    bool m_following;
};
