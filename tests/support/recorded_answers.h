#pragma once
// Files of answers recorded from the code as it stood, which later runs must reproduce exactly.
// Each file holds its generated inputs beside the answers; a test records it afresh only when
// run with TAVRIN_RECORD_FIXTURES set, and only ever on purpose, when an answer is meant to
// change.

#include "core/json.h"

#include <QString>

namespace recorded {

// Whether this run records its files instead of checking them.
bool recording();

// The file's JSON; null when it cannot be read.
Json read(const QString& path);

// Writes the JSON with one element of each list a line, so that a changed answer shows as a
// readable difference. False when the file cannot be written.
bool write(const QString& path, const Json& fixture);

} // namespace recorded
