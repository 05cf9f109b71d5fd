#pragma once
// The viewer's follow state of a person as the service sends it, wherever a person is shown.

#include "core/json.h"

#include <optional>
#include <string>

// The value when it is one of the five follow states the service sends ("none", "requested",
// "accepted", "declined", "blocked"); none for anything else.
std::optional<std::string> followState(const Json& value);
