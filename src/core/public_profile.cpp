#include "core/public_profile.h"

std::optional<std::string> personIdentifier(const Json& person)
{
    if (auto handle = stringAt(person, "handle"); handle && !handle->empty())
        return handle;
    if (auto id = stringAt(person, "user_id"); id && !id->empty())
        return "id:" + *id;
    return std::nullopt;
}
