#pragma once
// The demo's canned data files (demo/*.json), built into the program as resources.

#include "core/json.h"

#include <QString>

// The JSON map of demo/<name>; a missing or unreadable file ends the program, since the demo
// cannot run without its data.
Json readDemo(const QString& name);
