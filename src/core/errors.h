#pragma once
// The application's failure types. Screens word them through failureText, which branches on the
// kind: a service failure carries a code and an HTTP status, the others say what went wrong locally.

#include "core/json.h"

#include <stdexcept>
#include <string>

// The one failure of service calls and of the checks around them.
class ApiFailure : public std::exception
{
public:
    ApiFailure(std::string code, int status, Json details = Json::object());

    const std::string& code() const { return m_code; }
    int status() const { return m_status; }
    // The reply's "meta" map (empty when there was none).
    const Json& details() const { return m_details; }

    bool expired() const { return m_status == 401; }
    bool unavailable() const { return m_status == 403; }

    // "offline" (0) for a call that never left this device (the connection was refused, the
    // host not found): nothing of it can have reached the service.
    static ApiFailure unsent();
    // False only for such a call; a call whose reply was lost may have taken effect.
    bool sent() const { return m_sent; }
    // Whether the call may have taken effect though no success came back: it left this device and
    // then no reply came (status 0) or the service failed (500 and above). A form that must not
    // repeat such a write locks on this; any other failure leaves the write free to be sent again.
    bool mayHaveTakenEffect() const { return m_sent && (m_status < 1 || m_status > 499); }

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_code;
    int m_status;
    Json m_details;
    std::string m_what;
    bool m_sent = true;
};

// A whole number that a reply must hold, from `min` to `max`; anything else there makes the reply
// bad: "invalid_response" (502).
std::int64_t replyInteger(const Json& value, std::int64_t min = std::numeric_limits<std::int64_t>::min(),
    std::int64_t max = std::numeric_limits<std::int64_t>::max());

// Text or data that does not have the shape it must have.
class FormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A platform service (channel, store, file system, device) that failed; the code names the failure.
class PlatformFailure : public std::runtime_error
{
public:
    PlatformFailure(std::string code, const std::string& message = {}, Json details = nullptr);

    const std::string& code() const { return m_code; }
    const Json& details() const { return m_details; }

private:
    std::string m_code;
    Json m_details;
};

// A platform channel that has no handler for the method.
class NotImplementedFailure : public PlatformFailure
{
public:
    explicit NotImplementedFailure(const std::string& method);
};

// An operation asked of an object whose state does not allow it.
class StateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// An argument that the callee refuses.
class ArgumentError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A time-zone name that the zone database does not know.
class UnknownTimeZone : public std::runtime_error
{
public:
    explicit UnknownTimeZone(const std::string& name);
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};
