/*
 * Places the window in DPI-scaled coordinates and reads the user's text size and light or dark
 * choice from the registry. handleSystemChange ties these together: it dispatches on the message
 * and reads the current setting afresh each time, so no state is kept here. Missing settings fall
 * back to normal text size and an untouched title bar.
 */
#include "win32_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace {

// The desktop window manager's dark title-bar attribute; older SDK headers lack its name.
constexpr DWORD useImmersiveDarkMode = 20;

constexpr wchar_t personalizeKey[]
    = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t accessibilityKey[] = L"Software\\Microsoft\\Accessibility";
// The text sizes the system's setting offers, in percent.
constexpr DWORD smallestTextScale = 100;
constexpr DWORD largestTextScale = 225;

} // namespace

ScreenRect scaledWindowRect(ScreenPoint origin, int width, int height)
{
    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        dpiX = 96;
    const double scale = dpiX / 96.0;
    const int left = int(origin.x * scale);
    const int top = int(origin.y * scale);
    // Origin and size are truncated separately, then added, so the width does not depend on where
    // the window stands. At 120 DPI the scale is 1.25: origin 10 becomes 12, width 801 becomes
    // 1001, and the right edge is 1013.
    return ScreenRect{left, top, left + int(width * scale), top + int(height * scale)};
}

bool placeWindow(HWND window, ScreenPoint origin, int width, int height)
{
    const ScreenRect rect = scaledWindowRect(origin, width, height);
    return SetWindowPos(window, nullptr, rect.left, rect.top, rect.width(), rect.height(),
        SWP_NOZORDER | SWP_NOACTIVATE);
}

double userTextScaleFactor()
{
    DWORD percent = 0;
    DWORD size = sizeof(percent);
    // The type filter makes a value that is not a DWORD fail like a missing one. A stored 150
    // gives 1.5, while 300 is out of range and gives 1.0.
    if (RegGetValueW(HKEY_CURRENT_USER, accessibilityKey, L"TextScaleFactor", RRF_RT_REG_DWORD,
            nullptr, &percent, &size)
            != ERROR_SUCCESS
        || percent < smallestTextScale || percent > largestTextScale)
        return 1.0;
    return percent / 100.0;
}

void handleSystemChange(const MSG& message, const SystemChangeActions& actions)
{
    switch (message.message) {
    case WM_FONTCHANGE:
        // Either action may be left unset, and calling an empty std::function would throw.
        if (actions.reloadSystemFonts)
            actions.reloadSystemFonts();
        break;
    case WM_SETTINGCHANGE:
        // The system names no setting when the text size changes: any change may be it.
        if (actions.textScaleFactor)
            actions.textScaleFactor(userTextScaleFactor());
        break;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // The colour carried by the message is not used; the light or dark setting is read again
        // instead.
        applyTitleBarTheme(message.hwnd);
        break;
    default:
        break;
    }
}

std::optional<bool> userPrefersDarkTitleBar()
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
            nullptr, &light, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // The setting says "use light", so the answer is inverted: 0 means dark.
    return light == 0;
}

void applyTitleBarTheme(HWND window)
{
    const std::optional<bool> dark = userPrefersDarkTitleBar();
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL, so a one-byte C++ bool cannot be passed in its
    // place.
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, useImmersiveDarkMode, &value, sizeof(value));
}
