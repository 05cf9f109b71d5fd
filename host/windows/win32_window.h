#pragma once
// The main window's placement at creation, its title bar, which follows the user's light or dark
// setting for applications, and the system's messages to it that concern the whole program.

#include "host_ports.h"

#include <windows.h>

#include <functional>
#include <optional>

// The rectangle for a window of the given logical origin and size, scaled by the DPI of the
// monitor nearest the origin (each value truncated toward zero).
ScreenRect scaledWindowRect(ScreenPoint origin, int width, int height);
// Moves and sizes the whole window, frame included, to scaledWindowRect of the origin and size,
// without activating it or changing its place in the stacking order. False when the system
// refuses.
bool placeWindow(HWND window, ScreenPoint origin, int width, int height);

// How much larger than normal the user wants text: the accessibility setting "Make text bigger",
// 1 to 2.25. 1 when the setting is absent or holds no value that the system offers.
double userTextScaleFactor();

// What the program does when the system tells its main window of a change. Every message goes on
// to the window's usual handling as well.
struct SystemChangeActions
{
    // A font was installed or removed: the list of system fonts is out of date.
    std::function<void()> reloadSystemFonts;
    // A setting changed: the user's text scale as it now is (userTextScaleFactor).
    std::function<void(double)> textScaleFactor;
};
// Serves one message to the main window: a font change, a settings change, and a colourisation
// change, which applies the title-bar theme again.
void handleSystemChange(const MSG& message, const SystemChangeActions& actions);

// True when the user's setting asks applications for a dark look; none when it cannot be read.
std::optional<bool> userPrefersDarkTitleBar();
// Sets the window's title bar dark or light from that setting; unchanged when it cannot be read.
void applyTitleBarTheme(HWND window);
