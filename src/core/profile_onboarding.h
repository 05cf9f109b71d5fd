#pragma once
// The account's onboarding record ("onboarding" of the account): whether the profile is complete
// and which required fields are still missing.

#include "core/json.h"

#include <optional>
#include <string>
#include <vector>

class ProfileOnboarding
{
public:
    // None for a null value; the record, or ApiFailure "invalid_response" (502) when the value is
    // not a consistent record.
    static std::optional<ProfileOnboarding> read(const Json& value);

    bool complete() const { return m_complete; }
    // Each of "date_of_birth", "gender_self_declared", "country" at most once, in the given order.
    const std::vector<std::string>& missing() const { return m_missing; }

private:
    ProfileOnboarding(bool complete, std::vector<std::string> missing);

    bool m_complete;
    std::vector<std::string> m_missing;
};
