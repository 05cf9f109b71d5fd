/*
 * Builds the failures so that their text and details are fixed at construction, and turns a bad
 * number in a reply into one of them.
 */
#include "core/errors.h"

// The text is built from the members, not the parameters: code has been moved from by then. It
// relies on m_code and m_status being declared before m_what.
ApiFailure::ApiFailure(std::string code, int status, Json details)
    : m_code(std::move(code))
    , m_status(status)
    , m_details(details.is_object() ? std::move(details) : Json::object())
    , m_what("ApiFailure(" + m_code + ", " + std::to_string(m_status) + ")")
{
}

ApiFailure ApiFailure::unsent()
{
    ApiFailure failure("offline", 0);
    failure.m_sent = false;
    return failure;
}

std::int64_t replyInteger(const Json& value, std::int64_t min, std::int64_t max)
{
    if (const auto number = integerOf(value, min, max))
        return *number;
    throw ApiFailure("invalid_response", 502);
}

// The base is initialised first, so code is still whole when the message is put together.
PlatformFailure::PlatformFailure(std::string code, const std::string& message, Json details)
    : std::runtime_error(message.empty() ? code : code + ": " + message)
    , m_code(std::move(code))
    , m_details(std::move(details))
{
}

NotImplementedFailure::NotImplementedFailure(const std::string& method)
    : PlatformFailure("not_implemented", "no handler for " + method)
{
}

UnknownTimeZone::UnknownTimeZone(const std::string& name)
    : std::runtime_error("unknown time zone: " + name)
    , m_name(name)
{
}
