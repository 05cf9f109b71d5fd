/*
 * Carries out window, sound and session requests through Win32 calls. For the window, showOnTop
 * and showNormal both start from a style the caller saved earlier through style() and placement(),
 * so these must be read before the first showOnTop. Sound goes through MCI command strings: open
 * binds a file to one fixed alias, and play, stop and close name only that alias. Taskbar progress
 * is optional and quietly does nothing without a taskbar list.
 */
#include "win32_ports.h"

#include "win32_text.h"

#include <mmsystem.h>
#include <shobjidl.h>

namespace {

ScreenRect fromRect(const RECT& rect)
{
    return ScreenRect{int(rect.left), int(rect.top), int(rect.right), int(rect.bottom)};
}

RECT toRect(const ScreenRect& rect)
{
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

// Style words fit in 32 bits; masking keeps a sign-extended value from leaking into the record.
WindowStyle styleOf(LONG_PTR value)
{
    return WindowStyle(std::uint32_t(value));
}

bool sendCommand(const std::wstring& command)
{
    // MCI returns zero on success; with no reply buffer and no callback window, success or failure
    // is all that is learnt.
    return mciSendStringW(command.c_str(), nullptr, 0, nullptr) == 0;
}

std::wstring aliasCommand(const wchar_t* verb)
{
    return std::wstring(verb) + L" " + Win32AudioPort::alias;
}

} // namespace

Win32WindowPort::Win32WindowPort(HWND window)
    : m_window(window)
{
    void* taskbar = nullptr;
    if (SUCCEEDED(CoCreateInstance(
            CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3, &taskbar))) {
        m_taskbar = static_cast<ITaskbarList3*>(taskbar);
        // The taskbar list has to be initialised before its other methods are used.
        m_taskbar->HrInit();
    }
}

Win32WindowPort::Win32WindowPort(HWND window, ITaskbarList3* taskbar)
    : m_window(window)
    , m_taskbar(taskbar)
{
    if (m_taskbar)
        m_taskbar->AddRef();
}

Win32WindowPort::~Win32WindowPort()
{
    // Balances one reference in either case: the one CoCreateInstance handed over, or the one
    // AddRef took.
    if (m_taskbar)
        m_taskbar->Release();
}

WindowStyle Win32WindowPort::style() const
{
    return styleOf(GetWindowLongPtrW(m_window, GWL_STYLE));
}

WindowPlacement Win32WindowPort::placement() const
{
    WINDOWPLACEMENT system{};
    // The system checks this size to recognise the structure, so it must be set before the call.
    system.length = sizeof(system);
    WindowPlacement placement;
    if (!GetWindowPlacement(m_window, &system))
        return placement;
    placement.flags = system.flags;
    placement.showState = system.showCmd;
    placement.minimizedPosition = {int(system.ptMinPosition.x), int(system.ptMinPosition.y)};
    placement.maximizedPosition = {int(system.ptMaxPosition.x), int(system.ptMaxPosition.y)};
    placement.normalPosition = fromRect(system.rcNormalPosition);
    return placement;
}

MonitorAreas Win32WindowPort::nearestMonitor() const
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &info))
        return {};
    return MonitorAreas{fromRect(info.rcMonitor), fromRect(info.rcWork)};
}

int Win32WindowPort::dpi() const
{
    const UINT dpi = GetDpiForWindow(m_window);
    // Zero means the window handle was not valid; 96 is the unscaled DPI.
    return dpi == 0 ? 96 : int(dpi);
}

void Win32WindowPort::showOnTop(WindowStyle normalStyle, const ScreenRect& rect, bool activate)
{
    // Starts from the saved normal style, not the current one, so going from cover to mini does
    // not build on changed bits. For example 0x10CF0000 loses 0x21CF0000, leaving 0x10000000, and
    // becomes 0x90000000.
    const WindowStyle style = (normalStyle & ~onTopClearedBits) | onTopSetBits;
    SetWindowLongPtrW(m_window, GWL_STYLE, LONG_PTR(style));
    // A style written with SetWindowLongPtrW shows in the frame only after SWP_FRAMECHANGED makes
    // the system recalculate it.
    UINT flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED;
    if (!activate)
        flags |= SWP_NOACTIVATE;
    SetWindowPos(m_window, HWND_TOPMOST, rect.left, rect.top, rect.width(), rect.height(), flags);
    // Only a request: the system may refuse the foreground, and the window is topmost either way.
    if (activate)
        SetForegroundWindow(m_window);
}

void Win32WindowPort::showNormal(WindowStyle normalStyle, const WindowPlacement& placement)
{
    // A saved 0x11CF0000 goes back as 0x10CF0000; the maximised state returns through the show
    // command in the placement below.
    SetWindowLongPtrW(m_window, GWL_STYLE, LONG_PTR(normalStyle & ~normalClearedBits));
    // Leaves the topmost band and refreshes the frame. The zero position and size are ignored
    // because of the two flags; the placement supplies the real ones afterwards.
    SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
    WINDOWPLACEMENT system{};
    system.length = sizeof(system);
    system.flags = placement.flags;
    system.showCmd = placement.showState;
    system.ptMinPosition = POINT{placement.minimizedPosition.x, placement.minimizedPosition.y};
    system.ptMaxPosition = POINT{placement.maximizedPosition.x, placement.maximizedPosition.y};
    system.rcNormalPosition = toRect(placement.normalPosition);
    SetWindowPlacement(m_window, &system);
}

void Win32WindowPort::setTitle(const std::string& title)
{
    SetWindowTextW(m_window, wideFromUtf8(title).c_str());
}

void Win32WindowPort::showProgress(std::uint64_t completed, std::uint64_t total)
{
    if (!m_taskbar)
        return;
    m_taskbar->SetProgressState(m_window, TBPF_NORMAL);
    m_taskbar->SetProgressValue(m_window, completed, total);
}

void Win32WindowPort::clearProgress()
{
    if (m_taskbar)
        m_taskbar->SetProgressState(m_window, TBPF_NOPROGRESS);
}

bool Win32AudioPort::open(const std::string& path)
{
    // A path that cannot be quoted and a file that MCI refuses both give false, and the former
    // never reaches MCI.
    const std::optional<std::wstring> command = mciOpenCommand(wideFromUtf8(path));
    return command && sendCommand(*command);
}

// The callback runs before this method returns, and true means that MCI accepted the command, not
// that the sound has finished.
void Win32AudioPort::play(PortAnswer started)
{
    // Without "wait" the device plays on the system's threads while the call returns at once.
    started(sendCommand(aliasCommand(L"play")));
}

void Win32AudioPort::stop()
{
    // The result is dropped: with nothing open under the alias the command merely fails.
    sendCommand(aliasCommand(L"stop"));
}

void Win32AudioPort::close()
{
    sendCommand(aliasCommand(L"close"));
}

std::optional<std::wstring> mciOpenCommand(std::wstring_view path)
{
    if (path.empty())
        return std::nullopt;
    // Refuses the same characters as WindowsProtection::isSafeAdhanPath, here on the UTF-16 units
    // that really enter the command. C:\a.mp3 gives: open "C:\a.mp3" type mpegvideo alias tqAdhan.
    for (const wchar_t c : path) {
        if (c < 0x20 || c == L'"' || (c >= 0x7F && c <= 0x9F))
            return std::nullopt;
    }
    return L"open \"" + std::wstring(path) + L"\" type mpegvideo alias " + Win32AudioPort::alias;
}

void Win32SessionPort::lock(PortAnswer accepted)
{
    // The lock itself follows after the call returns.
    accepted(LockWorkStation() != 0);
}
