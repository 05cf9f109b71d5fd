#pragma once
// The main window's placement at creation and its title bar, which follows the user's light or
// dark setting for applications.

#include "host_ports.h"

#include <windows.h>

#include <optional>

// The rectangle for a window of the given logical origin and size, scaled by the DPI of the
// monitor nearest the origin (each value truncated toward zero).
ScreenRect scaledWindowRect(ScreenPoint origin, int width, int height);

// True when the user's setting asks applications for a dark look; none when it cannot be read.
std::optional<bool> userPrefersDarkTitleBar();
// Sets the window's title bar dark or light from that setting; unchanged when it cannot be read.
void applyTitleBarTheme(HWND window);
