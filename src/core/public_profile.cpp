/*
 * Picks the identifier for a person, reduces the service's person reply to what a viewer may see,
 * and checks profile titles. The projection copies named keys into a new map, so a key that is not
 * listed here never gets through. It works in steps: identity keys, follow state and then, for a
 * full profile only, counts, general keys and those tied to a visible section.
 */
#include "core/public_profile.h"

#include "core/follow_state.h"

#include <QList>

#include <algorithm>

std::optional<std::string> personIdentifier(const Json& person)
{
    if (auto handle = stringAt(person, "handle"); handle && !handle->empty())
        return handle;
    if (auto id = stringAt(person, "user_id"); id && !id->empty())
        return "id:" + *id;
    return std::nullopt;
}

Json publicProfileProjection(const Json& person)
{
    Json projected = Json::object();
    for (const char* key : {"user_id", "handle", "display_name", "avatar_url", "is_self",
             "viewer_follows", "visibility", "full"})
        projected[key] = valueAt(person, key);
    if (person.is_object() && person.contains("viewer_follow_state")) {
        const std::optional<std::string> state = followState(person["viewer_follow_state"]);
        projected["viewer_follow_state"] = state ? Json(*state) : Json();
    }
    // Only the boolean true opens the rest; a missing key, null or the text "true" ends the
    // projection here.
    if (valueAt(person, "full") != Json(true))
        return projected;

    for (const char* key : {"followers_count", "following_count"}) {
        const Json& count = valueAt(person, key);
        // An unusable count leaves its key out, whereas the plain copies give null for a missing
        // value.
        if (integerOf(count, 0))
            projected[key] = count;
    }
    const Json& listed = valueAt(person, "visible_sections");
    const auto visible = [&listed](const char* section) {
        return listed.is_array()
            && std::find(listed.begin(), listed.end(), Json(section)) != listed.end();
    };
    for (const char* key :
        {"headline", "mind_title", "cover_url", "joined_month", "scholar", "volunteering", "posts"})
        projected[key] = valueAt(person, key);
    // Each pair is the key copied and the section that must be listed, and the names can differ:
    // "occupation" needs "work".
    for (const auto& [key, section] : {std::pair{"education", "education"},
             std::pair{"occupation", "work"}, std::pair{"location_label", "address"}}) {
        if (visible(section))
            projected[key] = valueAt(person, key);
    }
    return projected;
}

bool validProfileTitle(const QString& text)
{
    qsizetype codePoints = 0;
    // Counting code points rather than UTF-16 units lets 160 emoji of two units each pass.
    for (const char32_t c : text.toUcs4()) {
        ++codePoints;
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == U'<'
            || c == U'>')
            return false;
    }
    return codePoints <= 160;
}
