/*
 * Turns the service's onboarding value into a checked record, or fails as a whole, so that callers
 * can rely on the flag and the list agreeing.
 */
#include "core/profile_onboarding.h"

#include "core/errors.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> requiredFields
    = {"date_of_birth", "gender_self_declared", "country"};

[[noreturn]] void invalid()
{
    throw ApiFailure("invalid_response", 502);
}

} // namespace

ProfileOnboarding::ProfileOnboarding(bool complete, std::vector<std::string> missing)
    : m_complete(complete)
    , m_missing(std::move(missing))
{ }

std::optional<ProfileOnboarding> ProfileOnboarding::read(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    const Json record = object(value);
    const auto complete = record.find("complete");
    const auto missing = record.find("missing");
    if (complete == record.end() || !complete->is_boolean() || missing == record.end()
        || !missing->is_array())
        invalid();

    std::vector<std::string> fields;
    for (const Json& item : *missing) {
        if (!item.is_string())
            invalid();
        const std::string field = item.get<std::string>();
        // Unknown and repeated names are refused, which limits the list to three entries and lets
        // ProfileCompletion::payload() handle each key once.
        if (std::find(requiredFields.begin(), requiredFields.end(), field) == requiredFields.end()
            || std::find(fields.begin(), fields.end(), field) != fields.end())
            invalid();
        fields.push_back(field);
    }
    // The flag must be true exactly when the list is empty: true with "country" listed is refused,
    // and so is false with nothing listed.
    if (complete->get<bool>() != fields.empty())
        invalid();
    return ProfileOnboarding(complete->get<bool>(), std::move(fields));
}
