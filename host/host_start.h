#pragma once
// The host's run once its window exists: start the application in the window, show it and run
// the event loop. A start that fails (the application cannot read its bundled data, or has no
// protected store) is reported on standard error and nothing is shown: the program ends with
// exit code 1, as when the window cannot be made.

#include "main.h"

#include <functional>

// Builds and starts the application in the channels' window; throws when it cannot start.
using ApplicationStart = std::function<void(HostChannels)>;

// The process's exit code: 1 after a failed start, else 0 once the event loop has ended.
int runHost(HostChannels channels, const ApplicationStart& start);
