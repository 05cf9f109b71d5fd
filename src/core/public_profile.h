#pragma once
// How a person's page is named: by the person's handle, else by their account id.

#include "core/json.h"

#include <optional>
#include <string>

// The person map's "handle" when it is a non-empty text (used as it stands), else "id:" and the
// "user_id" when that is a non-empty text; none otherwise.
std::optional<std::string> personIdentifier(const Json& person);
