/*
 * Each widget here hides itself as it is made, so it stays hidden when its parent is shown; each
 * panel just hands its context to nativeUnavailable and returns that task.
 */
#include "screens/feed_actions.h"

#include "widgets/common.h"

FeedReaction::FeedReaction(AppController&, PostMap, PostChanged, QWidget* parent)
    : QWidget(parent)
{
    hide();
}

FeedPoll::FeedPoll(AppController&, std::string, Json, bool, QWidget* parent)
    : QWidget(parent)
{
    hide();
}

FeedReplies::FeedReplies(AppController&, std::string, PostChanged, int, bool, QWidget* parent)
    : QWidget(parent)
{
    hide();
}

QCoro::Task<void> ReactionPeople::open(QWidget* context, AppController&, std::string)
{
    return nativeUnavailable(context);
}

QCoro::Task<void> PostSharePanel::open(QWidget* context, AppController&, PostMap)
{
    return nativeUnavailable(context);
}
