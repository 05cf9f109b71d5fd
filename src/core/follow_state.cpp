/*
 * Checks a JSON value against a fixed list of follow states, and gives each controller one shared
 * news object, found again by its object name among the controller's children.
 */
#include "core/follow_state.h"

#include "core/controller.h"

#include <algorithm>
#include <array>
#include <string_view>

std::optional<std::string> followState(const Json& value)
{
    static constexpr std::array<std::string_view, 5> states{
        "none", "requested", "accepted", "declined", "blocked"};
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (std::find(states.begin(), states.end(), text) == states.end())
        return std::nullopt;
    return text;
}

FollowNews* FollowNews::of(AppController& controller)
{
    const QString name = QStringLiteral("follow-news");
    // Only direct children are searched, so an object of that name deeper in the tree is not taken
    // for it.
    auto* news = controller.findChild<FollowNews*>(name, Qt::FindDirectChildrenOnly);
    if (!news) {
        news = new FollowNews(&controller);
        news->setObjectName(name);
    }
    return news;
}
