#pragma once
// What a post card lets its reader do besides its menu: react and see who reacted, vote in a poll,
// read and write replies, and share the post. Not on the desktop yet: the inline parts draw
// nothing and the panels open the not-available sheet.

#include <QWidget>

#include "core/json.h"
#include "core/post_record.h"

#include <QCoroTask>

#include <functional>
#include <string>

class AppController;

using PostChanged = std::function<QCoro::Task<void>()>;

// The reader's reaction to a post.
class FeedReaction : public QWidget
{
    Q_OBJECT

public:
    FeedReaction(
        AppController& controller, PostMap post, PostChanged onChanged, QWidget* parent = nullptr);
};

// A post's poll; `canVote` lets the reader vote.
class FeedPoll : public QWidget
{
    Q_OBJECT

public:
    FeedPoll(AppController& controller, std::string postId, Json poll, bool canVote,
        QWidget* parent = nullptr);
};

// A post's replies; `limit` is the longest reply in characters.
class FeedReplies : public QWidget
{
    Q_OBJECT

public:
    FeedReplies(AppController& controller, std::string postId, PostChanged onChanged, int limit,
        bool canReply, QWidget* parent = nullptr);
};

// The people who reacted to a post, in a panel.
struct ReactionPeople
{
    static QCoro::Task<void> open(QWidget* context, AppController& controller, std::string postId);
};

// Sharing a post, in a panel.
struct PostSharePanel
{
    static QCoro::Task<void> open(QWidget* context, AppController& controller, PostMap post);
};
