#pragma once
// A post as the service sends it: a plain map read key by key, never a class. The map belongs to
// whoever loaded it and is shared with the cards drawn from it; only the save form, the reaction
// control and the feed model write into it. A story group names an author and holds that author's
// story posts.

#include "core/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using PostMap = std::shared_ptr<Json>;
using PostList = std::vector<PostMap>;

// A new shared map holding a copy of `post` coerced to a map.
PostMap sharedPost(const Json& post);
// The maps of a list, each coerced to a map and shared anew; an empty list for anything else.
PostList sharedPosts(const Json& list);

// Set only for the JSON literal true: "true", 1 and null are not set.
bool flagSet(const Json& map, std::string_view key);

// The value of "id" in text form ("null" when it is missing).
std::string postId(const Json& post);
// The "author" person map (empty when it is not a map), or an empty one for an anonymous post.
Json postAuthor(const Json& post);
// "page" is a map: the post belongs to a community page.
bool postByPage(const Json& post);
// The person a post's picture stands for: nobody for an anonymous post, the page for a page's
// post whose author has no name (the name beside it is the page's), else the author.
Json postPortrait(const Json& post);
// The name a post is shown under in `language`: "Posted anonymously", the author's name, the
// page's name, else "Someone". On the signed-in user's own post (`account`, when given) their
// name is the account's as it is now, as their picture is.
QString postName(
    const Json& post, const QString& language, const std::optional<Json>& account = std::nullopt);
// The name of a person map: the signed-in user's own (`account`) for their own map, else its
// "display_name"; none when it has none.
std::optional<std::string> personName(const Json& person, const std::optional<Json>& account);
// "Only me", "Public" or "Community", in English (screens translate it).
QString postVisibilityLabel(const Json& post);
// The "total" of "reaction_summary", else "reaction_count", else 0; each only when it is a whole
// number from 0 up.
std::int64_t postReactionCount(const Json& post);
// Whether the post's design lets a part ("media", "player", "poll", "tags") show: every part when
// "display_template" is not a map, else only those that its "parts" list names.
bool postShows(const Json& post, std::string_view part);
// The text items of "tags", in order.
std::vector<std::string> postTags(const Json& post);

// One author's stories, as the story strip and the story viewer take them.
struct StoryGroup
{
    // The group map as the service sent it.
    Json group = Json::object();
    // Its "posts", each shared with the cards that show it.
    PostList posts;

    static StoryGroup read(const Json& value);
    // The "author" person map; empty when it is not a map.
    Json author() const;
    // The group map with its current posts.
    Json toJson() const;
};
