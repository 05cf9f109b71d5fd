#pragma once
// What the prayer lock asks of the host: play and stop the adhan, present the main window as a
// full-screen cover, a small always-on-top timer or normally, show a lock window's progress in the
// taskbar, and lock the workstation. The channel handler decodes calls into these operations; the
// ports carry them out on the platform. No Qt here: the Win32 tests build this file too.

#include "host_ports.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class WindowsProtection
{
public:
    static constexpr std::string_view normalMode = "normal";
    static constexpr std::string_view coverMode = "cover";
    static constexpr std::string_view miniMode = "mini";
    static constexpr std::string_view productName = "Tavrin";

    // The ports must outlive this object.
    WindowsProtection(WindowPort& window, AudioPort& audio, SessionPort& session);
    // Stops and closes an adhan that is still open.
    ~WindowsProtection();

    WindowsProtection(const WindowsProtection&) = delete;
    WindowsProtection& operator=(const WindowsProtection&) = delete;

    // Stops any adhan first; answers whether playback of the file started.
    void playAdhan(const std::string& path, PortAnswer started);
    void stopAdhan();
    // "cover", "mini", or anything else for the normal presentation.
    void present(const std::string& mode);
    void taskbar(const std::string& title, std::int64_t total, std::int64_t remaining);
    void lockWorkstation(PortAnswer accepted);

    const std::string& mode() const { return m_mode; }
    bool adhanOpen() const { return m_adhanOpen; }

    struct Progress
    {
        std::uint64_t completed = 0;
        std::uint64_t total = 0;

        friend bool operator==(const Progress&, const Progress&) = default;
    };
    // The elapsed part of a lock window; none when there is nothing to show. A remaining time
    // outside 0..total counts as the nearest end.
    static std::optional<Progress> progressOf(std::int64_t total, std::int64_t remaining);

    // A length in 96-DPI units at the given DPI, to the nearest pixel with halves going up.
    static int scaledLength(int length, int dpi);
    // The small timer's rectangle in the bottom-right corner of the work area.
    static ScreenRect miniRect(const ScreenRect& workArea, int dpi);

    // A path that can be placed inside a quoted device command: not empty, no double quote and no
    // control character (a quote would end the file name and let the rest act as command words).
    static bool isSafeAdhanPath(std::string_view path);

private:
    WindowPort& m_window;
    AudioPort& m_audio;
    SessionPort& m_session;
    bool m_adhanOpen = false;
    std::string m_mode{normalMode};
    WindowStyle m_savedStyle = 0;
    WindowPlacement m_savedPlacement;
};
