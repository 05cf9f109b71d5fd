#include "screens/follow_list.h"

#include "core/feed_copy.h"

FollowListPage::FollowListPage(AppController& controller, bool following, QWidget* parent)
    : PlaceholderPage(Icons::person, QStringLiteral("follow-list-page"),
        ft(following ? "people.followingTitle" : "people.followersTitle"), parent)
    , m_following(following)
{ }
