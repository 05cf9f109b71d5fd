/*
 * Turns the prayer lock's requests into port calls while remembering two things: whether an adhan
 * device is open, and which presentation the window has. Each new adhan closes the previous one
 * first, so at most one is open. The window's normal style and placement are saved on leaving the
 * normal mode and handed to the port for every later change, including the way back. Progress and
 * geometry are static calculations that touch no port.
 */
#include "windows_protection.h"

#include <algorithm>

namespace {

constexpr int baseDpi = 96;
constexpr int miniWidth = 340;
constexpr int miniHeight = 118;
constexpr int miniMargin = 16;

} // namespace

WindowsProtection::WindowsProtection(WindowPort& window, AudioPort& audio, SessionPort& session)
    : m_window(window)
    , m_audio(audio)
    , m_session(session)
{ }

WindowsProtection::~WindowsProtection()
{
    stopAdhan();
}

void WindowsProtection::playAdhan(const std::string& path, PortAnswer started)
{
    // Runs before the path is checked, so even a refused request ends the sound that was playing.
    stopAdhan();
    if (!isSafeAdhanPath(path) || !m_audio.open(path)) {
        started(false);
        return;
    }
    // Open even when playing fails: the next stop or play closes the device.
    m_adhanOpen = true;
    // From here the port owns the callback and has to answer it; the refusal above has already
    // answered and returned.
    m_audio.play(std::move(started));
}

void WindowsProtection::stopAdhan()
{
    if (!m_adhanOpen)
        return;
    // Makes a repeated stop, such as the destructor's after an explicit one, do nothing.
    m_adhanOpen = false;
    m_audio.stop();
    m_audio.close();
}

void WindowsProtection::present(const std::string& mode)
{
    // A repeated mode leaves the window where it is. An unknown word never equals the stored mode,
    // so it goes through the last branch and is stored as "normal".
    if (mode == m_mode)
        return;
    // Leaving the normal presentation is the only time the window's own look is taken, so the
    // saved look is always the last normal one, also across cover and mini.
    if (m_mode == normalMode) {
        m_savedStyle = m_window.style();
        m_savedPlacement = m_window.placement();
    }
    if (mode == coverMode) {
        m_window.showOnTop(m_savedStyle, m_window.nearestMonitor().monitor, true);
        m_mode = coverMode;
    } else if (mode == miniMode) {
        // Asked before the window moves, so the timer lands on the monitor where the window
        // currently is.
        const ScreenRect workArea = m_window.nearestMonitor().workArea;
        m_window.showOnTop(m_savedStyle, miniRect(workArea, m_window.dpi()), false);
        m_mode = miniMode;
    } else {
        m_window.showNormal(m_savedStyle, m_savedPlacement);
        m_mode = normalMode;
    }
}

void WindowsProtection::taskbar(
    const std::string& title, std::int64_t total, std::int64_t remaining)
{
    m_window.setTitle(title.empty() ? std::string(productName) : title);
    if (const auto progress = progressOf(total, remaining))
        m_window.showProgress(progress->completed, progress->total);
    else
        m_window.clearProgress();
}

void WindowsProtection::lockWorkstation(PortAnswer accepted)
{
    m_session.lock(std::move(accepted));
}

std::optional<WindowsProtection::Progress> WindowsProtection::progressOf(
    std::int64_t total, std::int64_t remaining)
{
    if (total <= 0)
        return std::nullopt;
    // With total 600, a remaining 150 gives 450 of 600; 900 is clamped to 600 and gives 0, and -5
    // is clamped to 0 and gives 600. The clamp also keeps the unsigned result from wrapping.
    const std::int64_t left = std::clamp<std::int64_t>(remaining, 0, total);
    return Progress{std::uint64_t(total - left), std::uint64_t(total)};
}

int WindowsProtection::scaledLength(int length, int dpi)
{
    // Multiplied in 64 bits so that a large length cannot overflow before the division.
    const std::int64_t product = std::int64_t(length) * dpi;
    // Round half away from zero, as the system's own scaling does.
    const std::int64_t half = baseDpi / 2;
    // Length 118 at 120 DPI is 14160, exactly 147.5 pixels: adding 48 and dividing by 96 gives
    // 148. Division truncates toward zero, so a negative product needs the half subtracted.
    return int(product >= 0 ? (product + half) / baseDpi : (product - half) / baseDpi);
}

ScreenRect WindowsProtection::miniRect(const ScreenRect& workArea, int dpi)
{
    const int width = scaledLength(miniWidth, dpi);
    const int height = scaledLength(miniHeight, dpi);
    const int margin = scaledLength(miniMargin, dpi);
    // Measured from the right and bottom edges, so a work area that does not start at zero works
    // too. For 0,0 to 1920,1040 at 96 DPI the result is 1564,906 to 1904,1024.
    const int left = workArea.right - margin - width;
    const int top = workArea.bottom - margin - height;
    return ScreenRect{left, top, left + width, top + height};
}

bool WindowsProtection::isSafeAdhanPath(std::string_view path)
{
    if (path.empty())
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Unsigned, because where char is signed, bytes from 0x80 up would be negative and fail
        // the test below 0x20, refusing every non-ASCII path.
        const auto byte = static_cast<unsigned char>(path[i]);
        if (byte < 0x20 || byte == 0x7F || byte == '"')
            return false;
        // U+0080..U+009F, the second set of control characters, in UTF-8.
        if (byte == 0xC2 && i + 1 < path.size()) {
            const auto next = static_cast<unsigned char>(path[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return false;
        }
    }
    return true;
}
