/*
 * Reads posts and story groups out of loosely typed JSON, giving each missing or mistyped value a
 * defined fallback instead of failing. The name and portrait functions share one order of
 * precedence: anonymity first, then the author, then the page. Lists become separately shared
 * maps, which StoryGroup later writes back into its group.
 */
#include "core/post_record.h"

#include "core/feed_copy.h"

#include <algorithm>

namespace {

// The person's or page's "display_name" turned into text, as given (an empty name stays empty);
// none only when there is none.
std::optional<std::string> givenName(const Json& holder)
{
    const Json& name = valueAt(holder, "display_name");
    if (name.is_null())
        return std::nullopt;
    return textOf(name);
}

} // namespace

PostMap sharedPost(const Json& post)
{
    return std::make_shared<Json>(object(post));
}

PostList sharedPosts(const Json& list)
{
    PostList posts;
    if (!list.is_array())
        return posts;
    posts.reserve(list.size());
    // Each item yields one entry, so positions in the result match those in the service's list.
    for (const Json& item : list)
        posts.push_back(sharedPost(item));
    return posts;
}

bool flagSet(const Json& map, std::string_view key)
{
    const Json& value = valueAt(map, key);
    // The type is tested first because get<bool>() throws on a value that is not a boolean.
    return value.is_boolean() && value.get<bool>();
}

std::string postId(const Json& post)
{
    return textOf(valueAt(post, "id"));
}

Json postAuthor(const Json& post)
{
    // Drops the author even when the service sent one with the anonymous post.
    if (flagSet(post, "anonymous"))
        return Json::object();
    return object(valueAt(post, "author"));
}

bool postByPage(const Json& post)
{
    return valueAt(post, "page").is_object();
}

Json postPortrait(const Json& post)
{
    Json author = postAuthor(post);
    // An author whose name is the empty text still counts as named, so the page does not replace
    // them.
    if (flagSet(post, "anonymous") || givenName(author) || !postByPage(post))
        return author;
    return valueAt(post, "page");
}

std::optional<std::string> personName(const Json& person, const std::optional<Json>& account)
{
    if (account) {
        const Json& userId = valueAt(person, "user_id");
        const Json& accountId = valueAt(*account, "id");
        // Ids are compared as text, so 42 and "42" are the same person. The null checks matter:
        // two missing ids would both read "null" and match.
        if (!userId.is_null() && !accountId.is_null() && textOf(userId) == textOf(accountId)) {
            // An account without a name falls through to the name in the person map.
            if (auto own = givenName(*account))
                return own;
        }
    }
    return givenName(person);
}

QString postName(const Json& post, const QString& language, const std::optional<Json>& account)
{
    const std::string code = utf8(language);
    // Must come before the name lookups, which would otherwise show the author or the page.
    if (flagSet(post, "anonymous"))
        return feedCopy(code, "common.postedAnonymously");
    if (auto name = personName(valueAt(post, "author"), account))
        return qstr(*name);
    if (auto name = givenName(valueAt(post, "page")))
        return qstr(*name);
    return feedCopy(code, "common.post.someone");
}

QString postVisibilityLabel(const Json& post)
{
    // When there is no value, neither comparison holds and the label is "Community", as for any
    // unlisted visibility.
    const std::optional<std::string> visibility = stringAt(post, "visibility");
    if (visibility == "private")
        return QStringLiteral("Only me");
    if (visibility == "global")
        return QStringLiteral("Public");
    return QStringLiteral("Community");
}

std::int64_t postReactionCount(const Json& post)
{
    // A count that is not a whole number from 0 up counts as absent, as a missing one does.
    constexpr std::int64_t none = 0;
    // A total of 0 is a valid count and wins: with total 0 and reaction_count 5 the result is 0.
    if (auto total = integerAt(valueAt(post, "reaction_summary"), "total", none))
        return *total;
    return integerAt(post, "reaction_count", none).value_or(0);
}

bool postShows(const Json& post, std::string_view part)
{
    const Json& design = valueAt(post, "display_template");
    if (!design.is_object())
        return true;
    const Json& parts = valueAt(design, "parts");
    // A design map without a parts list hides every part, whereas having no design map at all
    // shows every part.
    if (!parts.is_array())
        return false;
    return std::any_of(parts.begin(), parts.end(),
        [part](const Json& item) { return item.is_string() && item.get<std::string>() == part; });
}

std::vector<std::string> postTags(const Json& post)
{
    std::vector<std::string> tags;
    const Json& value = valueAt(post, "tags");
    if (!value.is_array())
        return tags;
    for (const Json& item : value) {
        // Other items are skipped, not converted: ["a", 3, "b"] gives "a" and "b".
        if (item.is_string())
            tags.push_back(item.get<std::string>());
    }
    return tags;
}

StoryGroup StoryGroup::read(const Json& value)
{
    StoryGroup story;
    story.group = object(value);
    // The posts are copied out, so later changes to them do not reach the "posts" still inside
    // `group`; toJson brings the two together.
    story.posts = sharedPosts(valueAt(story.group, "posts"));
    return story;
}

Json StoryGroup::author() const
{
    return object(valueAt(group, "author"));
}

Json StoryGroup::toJson() const
{
    Json map = group;
    Json list = Json::array();
    // Every pointer must be set, as those made by read are, because each is dereferenced
    // unchecked.
    for (const PostMap& post : posts)
        list.push_back(*post);
    map["posts"] = std::move(list);
    return map;
}
