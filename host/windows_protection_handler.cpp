/*
 * Turns named calls with JSON arguments into calls on one WindowsProtection object, which works
 * through the window, audio and session ports. A call enters through the channel's lambda, which
 * asks its source for the current handler; handleCall then matches the name and decodes the
 * arguments. Decoding is lenient: a missing or mistyped argument becomes an empty string or 0 and
 * the call still goes ahead. Playing and locking wait for a PortAnswer, while the other methods
 * reply once the protection returns.
 */
#include "windows_protection_handler.h"

#include "port_answer.h"

#include <limits>

namespace {

QCoro::Task<Json> notImplemented(std::string method)
{
    throw NotImplementedFailure(method);
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // surfaces when the caller awaits it.
    co_return Json();
}

} // namespace

// The protection is built from the members, since the parameters are already empty after the
// moves.
WindowsProtectionHandler::WindowsProtectionHandler(std::unique_ptr<WindowPort> window,
    std::unique_ptr<AudioPort> audio, std::unique_ptr<SessionPort> session)
    : m_window(std::move(window))
    , m_audio(std::move(audio))
    , m_session(std::move(session))
    , m_protection(std::make_unique<WindowsProtection>(*m_window, *m_audio, *m_session))
{ }

WindowsProtectionHandler::~WindowsProtectionHandler() = default;

QCoro::Task<Json> WindowsProtectionHandler::handleCall(std::string method, Json arguments)
{
    // Nothing below touches this object after a suspension: the window may destroy the handler
    // while an answer is outstanding.
    if (method == "playAdhan") {
        WindowsProtection& protection = *m_protection;
        const std::string path = stringArgument(arguments, "path");
        // The path lives in the coroutine frame, so the captured reference stays valid during the
        // wait.
        const bool started = co_await awaitAnswer(
            [&protection, &path](PortAnswer answer) { protection.playAdhan(path, answer); });
        co_return Json(started);
    }
    if (method == "stopAdhan") {
        m_protection->stopAdhan();
        co_return Json();
    }
    if (method == "present") {
        m_protection->present(stringArgument(arguments, "mode"));
        co_return Json();
    }
    if (method == "taskbar") {
        m_protection->taskbar(stringArgument(arguments, "title"),
            integerArgument(arguments, "total"), integerArgument(arguments, "remaining"));
        co_return Json();
    }
    if (method == "lockWorkstation") {
        WindowsProtection& protection = *m_protection;
        const bool accepted = co_await awaitAnswer(
            [&protection](PortAnswer answer) { protection.lockWorkstation(answer); });
        co_return Json(accepted);
    }
    throw NotImplementedFailure(method);
}

// The pointer leads into the arguments and must not outlive them. A key holding null still gives a
// pointer, not nullptr.
const Json* mapValue(const Json& arguments, std::string_view key)
{
    if (!arguments.is_object())
        return nullptr;
    const auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

std::string stringArgument(const Json& arguments, std::string_view key)
{
    const Json* value = mapValue(arguments, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::int64_t integerArgument(const Json& arguments, std::string_view key)
{
    const Json* value = mapValue(arguments, key);
    if (!value)
        return 0;
    // Tested first because is_number_integer also accepts unsigned values: 9223372036854775808
    // gives 0 here but would turn negative there.
    if (value->is_number_unsigned()) {
        // Positive integers decode as unsigned; beyond the 64-bit signed range no integer of the
        // channel's codec can reach.
        const auto number = value->get<std::uint64_t>();
        return number <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
            ? std::int64_t(number)
            : 0;
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    return 0;
}

std::shared_ptr<PlatformChannel> makeWindowsProtectionChannel(
    std::function<WindowsProtectionHandler*()> handlerSource)
{
    return std::make_shared<LocalPlatformChannel>(windowsProtectionChannelName,
        [handlerSource = std::move(handlerSource)](
            std::string method, Json arguments) -> QCoro::Task<Json> {
            if (WindowsProtectionHandler* handler = handlerSource())
                return handler->handleCall(std::move(method), std::move(arguments));
            return notImplemented(std::move(method));
        });
}
