#pragma once
// The window-protection ports on Win32: window styles, placement and z-order for the cover, the
// small timer and the normal window; taskbar progress through ITaskbarList3; the adhan through
// the MCI command strings; and LockWorkStation. COM must be initialised on the thread.

#include "host_ports.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

struct ITaskbarList3;

class Win32WindowPort final : public WindowPort
{
public:
    // Style bits that the cover and the small timer take away from the normal style, and give.
    static constexpr WindowStyle onTopClearedBits = 0x21CF0000;
    static constexpr WindowStyle onTopSetBits = 0x90000000;
    // Minimised and maximised, which the normal style does not carry back.
    static constexpr WindowStyle normalClearedBits = 0x21000000;

    // Creates the system's taskbar list; without one the window shows no progress.
    explicit Win32WindowPort(HWND window);
    // Uses the given taskbar list (may be none), taking a reference of its own.
    Win32WindowPort(HWND window, ITaskbarList3* taskbar);
    ~Win32WindowPort() override;

    Win32WindowPort(const Win32WindowPort&) = delete;
    Win32WindowPort& operator=(const Win32WindowPort&) = delete;

    bool hasTaskbar() const { return m_taskbar != nullptr; }

    WindowStyle style() const override;
    WindowPlacement placement() const override;
    MonitorAreas nearestMonitor() const override;
    int dpi() const override;
    void showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate) override;
    void showNormal(WindowStyle normalStyle, const WindowPlacement& placement) override;
    void setTitle(const std::string& title) override;
    void showProgress(std::uint64_t completed, std::uint64_t total) override;
    void clearProgress() override;

private:
    HWND m_window;
    ITaskbarList3* m_taskbar = nullptr;
};

class Win32AudioPort final : public AudioPort
{
public:
    static constexpr wchar_t alias[] = L"tqAdhan";

    bool open(const std::string& path) override;
    void play(PortAnswer started) override;
    void stop() override;
    void close() override;
};

// The MCI command that opens the file under the alias; none for a path that cannot stand inside
// the quotes (empty, a double quote, a control character).
std::optional<std::wstring> mciOpenCommand(std::wstring_view path);

class Win32SessionPort final : public SessionPort
{
public:
    void lock(PortAnswer accepted) override;
};
