#pragma once
// Serves the channel "tavrinapp/windows_protection": decodes each call's method and arguments and
// answers it exactly once, on the UI thread.

#include "host_ports.h"
#include "windows_protection.h"

#include "core/json.h"
#include "core/platform_channel.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr char windowsProtectionChannelName[] = "tavrinapp/windows_protection";

class WindowsProtectionHandler
{
public:
    WindowsProtectionHandler(std::unique_ptr<WindowPort> window, std::unique_ptr<AudioPort> audio,
        std::unique_ptr<SessionPort> session);
    // Stops an adhan that is still playing.
    ~WindowsProtectionHandler();

    WindowsProtectionHandler(const WindowsProtectionHandler&) = delete;
    WindowsProtectionHandler& operator=(const WindowsProtectionHandler&) = delete;

    // A bool for "playAdhan" and "lockWorkstation", null for "stopAdhan", "present" and "taskbar";
    // NotImplementedFailure for any other method name (compared exactly).
    QCoro::Task<Json> handleCall(std::string method, Json arguments);

    const WindowsProtection& protection() const { return *m_protection; }

private:
    // Declared before the protection so that they outlive it: its destruction closes the adhan.
    std::unique_ptr<WindowPort> m_window;
    std::unique_ptr<AudioPort> m_audio;
    std::unique_ptr<SessionPort> m_session;
    std::unique_ptr<WindowsProtection> m_protection;
};

// Arguments are read only from a map; a missing key, or arguments that are not a map, give none.
const Json* mapValue(const Json& arguments, std::string_view key);
// The string under the key, else the empty string.
std::string stringArgument(const Json& arguments, std::string_view key);
// The integer under the key (32- and 64-bit alike), else 0: a number with a fraction part, a
// boolean or a text does not count.
std::int64_t integerArgument(const Json& arguments, std::string_view key);

// The channel as the application sees it. Each call goes to the handler that the source gives at
// that moment; once it gives none (the window is gone), calls are answered as not implemented.
std::shared_ptr<PlatformChannel> makeWindowsProtectionChannel(
    std::function<WindowsProtectionHandler*()> handlerSource);
