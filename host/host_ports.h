#pragma once
// What window protection needs of the platform: the main window, an audio device for the adhan and
// the user's session. Plain C++ without Qt, so that the Win32 implementations build with the
// Windows cross-compiler and run under Wine on their own.

#include <cstdint>
#include <functional>
#include <string>

struct ScreenPoint
{
    int x = 0;
    int y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct ScreenRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }

    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A monitor's whole rectangle and its work area (without the taskbar or docks).
struct MonitorAreas
{
    ScreenRect monitor;
    ScreenRect workArea;
};

// A window's style word: the system's style bits on Windows, the window flags under Qt. Only the
// port that produced it reads it.
using WindowStyle = std::uint64_t;

// Where a window sits in its normal presentation and how it is shown (normal, maximised,
// minimised). The show state and flags carry the port's own numbering.
struct WindowPlacement
{
    std::uint32_t flags = 0;
    std::uint32_t showState = 0;
    ScreenPoint minimizedPosition;
    ScreenPoint maximizedPosition;
    ScreenRect normalPosition;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// A one-shot answer that may come after the call returns; it is given exactly once.
using PortAnswer = std::function<void(bool)>;

class WindowPort
{
public:
    virtual ~WindowPort() = default;

    virtual WindowStyle style() const = 0;
    virtual WindowPlacement placement() const = 0;
    virtual MonitorAreas nearestMonitor() const = 0;
    // Dots per inch of the coordinates above; 96 where they are already device-independent.
    virtual int dpi() const = 0;

    // Borderless and above every normal window over the rectangle, derived from the normal style.
    // Only an activating call brings the window to the front and gives it the focus.
    virtual void showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate) = 0;
    // Back to the normal style, no longer above other windows, at the saved placement.
    virtual void showNormal(WindowStyle normalStyle, const WindowPlacement& placement) = 0;

    virtual void setTitle(const std::string& title) = 0;
    // Taskbar progress; a platform without a taskbar to show it on ignores both.
    virtual void showProgress(std::uint64_t completed, std::uint64_t total) = 0;
    virtual void clearProgress() = 0;
};

class AudioPort
{
public:
    virtual ~AudioPort() = default;

    // Opens the file for playing; false when it cannot be opened.
    virtual bool open(const std::string& path) = 0;
    // Plays the opened file once, answering whether playback started. A stop or close before the
    // answer makes it false.
    virtual void play(PortAnswer started) = 0;
    virtual void stop() = 0;
    virtual void close() = 0;
};

class SessionPort
{
public:
    virtual ~SessionPort() = default;

    // Asks the system to lock the user's session; answers whether the request was accepted.
    virtual void lock(PortAnswer accepted) = 0;
};
