#include "support/recording_platform_channel.h"

RecordingPlatformChannel::RecordingPlatformChannel(std::string name)
    : m_name(std::move(name))
{ }

QCoro::Task<Json> RecordingPlatformChannel::invokeMethod(std::string method, Json arguments)
{
    m_calls.push_back({method, arguments});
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
