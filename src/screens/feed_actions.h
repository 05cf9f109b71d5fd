#pragma once
// What a post card lets its reader do besides its menu: react and see who reacted, vote in a poll,
// read and write replies, and share the post.

#include "screens/feed_poll.h"
#include "screens/feed_reaction.h"
#include "screens/feed_replies.h"
#include "screens/post_share.h"
