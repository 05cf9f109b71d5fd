#pragma once
// Which picture references from service replies may be loaded, and the address each one names.

#include "core/json.h"

#include <QUrl>

#include <optional>

class Api;

// The address of a picture reference: an https address as it stands, or a path of the service's
// media, resolved against the service. None for anything else — another scheme, user information,
// a fragment, a path that climbs with "." or ".." (percent-encoded or not), a query on a path, a
// malformed escape, an empty text or a value that is not a text.
std::optional<QUrl> profileImageUri(const Api& api, const Json& value);
