/*
 * Each call is recorded, then waits while its method is held, and only then looks up its script.
 * Scripts are kept one per method, so a later answer(), fail() or script() replaces the earlier
 * one.
 */
#include "support/recording_platform_channel.h"

#include <QCoroSignal>

RecordingPlatformChannel::RecordingPlatformChannel(std::string name)
    : m_name(std::move(name))
{ }

QCoro::Task<Json> RecordingPlatformChannel::invokeMethod(std::string method, Json arguments)
{
    // Recorded before any wait or failure, so held, failing and unscripted calls show in calls()
    // too.
    m_calls.push_back({method, arguments});
    if (m_held.contains(method)) {
        ++m_waiting[method];
        // The signal names no method, so releasing one wakes the waiting calls of all; each checks
        // its own method again.
        while (m_held.contains(method))
            co_await qCoro(m_gate.get(), &ChannelGate::released);
        --m_waiting[method];
    }
    // Looked up after the wait, so a script set while the call was held is the one that answers.
    const auto found = m_scripts.find(method);
    if (found == m_scripts.end())
        throw NotImplementedFailure(method);
    co_return found->second(arguments);
}

void RecordingPlatformChannel::answer(const std::string& method, Json value)
{
    m_scripts[method] = [value = std::move(value)](const Json&) { return value; };
}

void RecordingPlatformChannel::fail(const std::string& method, PlatformFailure failure)
{
    m_scripts[method] = [failure = std::move(failure)](const Json&) -> Json { throw failure; };
}

void RecordingPlatformChannel::script(const std::string& method, Script script)
{
    m_scripts[method] = std::move(script);
}

std::vector<Json> RecordingPlatformChannel::argumentsOf(const std::string& method) const
{
    std::vector<Json> found;
    for (const Call& call : m_calls) {
        if (call.method == method)
            found.push_back(call.arguments);
    }
    return found;
}

void RecordingPlatformChannel::hold(const std::string& method)
{
    m_held.insert(method);
}

void RecordingPlatformChannel::release(const std::string& method)
{
    // Erased before the signal, or a woken call would find its method still held and wait again.
    m_held.erase(method);
    Q_EMIT m_gate->released();
}

int RecordingPlatformChannel::waiting(const std::string& method) const
{
    const auto found = m_waiting.find(method);
    return found == m_waiting.end() ? 0 : found->second;
}
