/*
 * Answers channel calls in process by awaiting a stored handler; a channel built with an empty
 * handler reports every method as not implemented.
 */
#include "core/platform_channel.h"

LocalPlatformChannel::LocalPlatformChannel(std::string name, Handler handler)
    : m_name(std::move(name))
    , m_handler(std::move(handler))
{
}

QCoro::Task<Json> LocalPlatformChannel::invokeMethod(std::string method, Json arguments)
{
    if (!m_handler)
        throw NotImplementedFailure(method);
    co_return co_await m_handler(std::move(method), std::move(arguments));
}
