#pragma once
// Another person's profile as the viewer may see it: how a person's page is named, what of the
// service's reply is shown, and which titles a profile may carry.

#include "core/json.h"

#include <QString>

#include <optional>
#include <string>

// The person map's "handle" when it is a non-empty text (used as it stands), else "id:" and the
// "user_id" when that is a non-empty text; none otherwise.
std::optional<std::string> personIdentifier(const Json& person);

// A new map with only what may be shown of the service's person reply: the identity keys always
// (null when missing), the follow state when the reply has one, and the rest only for a full
// profile (counts only as whole numbers of 0 or more; education, occupation and place only when
// their section is listed in "visible_sections").
Json publicProfileProjection(const Json& person);

// Whether a text may be a profile title or mind title: at most 160 code points, and no control
// characters, line or paragraph separators, "<" or ">". Not trimmed; the empty text is valid.
bool validProfileTitle(const QString& text);
