#pragma once
// Stand-in until the follow control lands with its own reader of follow states: the same
// function under its final name, to be dropped for that one when the two meet.

#include "core/json.h"

#include <optional>
#include <string>

// The value when it is one of the five follow states the service sends ("none", "requested",
// "accepted", "declined", "blocked"); none for anything else.
std::optional<std::string> followState(const Json& value);
