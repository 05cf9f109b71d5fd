#pragma once
// The demo's post content (demo/content.json): a post of every content kind and design, pictures
// of several shapes, a video and files still waiting or refused, and stories that end minutes and
// hours after the demo starts.

#include "support/fake_service.h"

#include <QDateTime>

struct DemoContent
{
    Json posts = Json::array();
    // Story groups ({"author": handle, "posts": [...]}), their times set from the start.
    Json stories = Json::array();
};

// The content with each story's "published_minutes_ago" and "expires_in_minutes" turned into
// "published_at" and "story_expires_at" counted from `start`.
DemoContent readDemoContent(const QDateTime& start);

// Story groups with each story's "published_minutes_ago" and "expires_in_minutes" turned into
// "published_at" and "story_expires_at" counted from `start`.
Json timedStories(const Json& groups, const QDateTime& start);

// The content's pictures under "/api/v1/media/demo/", fetched without credentials.
void serveDemoPictures(FakeService& fake);
