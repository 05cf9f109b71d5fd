#pragma once
// A named method channel between the application and its host. A call is answered asynchronously
// with a value, with "not implemented" (NotImplementedFailure) or with an error (PlatformFailure).

#include "core/errors.h"
#include "core/json.h"

#include <QCoroTask>

#include <functional>
#include <string>

class PlatformChannel
{
public:
    virtual ~PlatformChannel() = default;

    virtual const std::string& name() const = 0;
    // Method names and arguments are the channel's own; arguments are null, a scalar or a map.
    virtual QCoro::Task<Json> invokeMethod(std::string method, Json arguments = nullptr) = 0;
};

// A channel served in the same process by a handler (the host's, or a test's).
class LocalPlatformChannel final : public PlatformChannel
{
public:
    using Handler = std::function<QCoro::Task<Json>(std::string method, Json arguments)>;

    LocalPlatformChannel(std::string name, Handler handler);

    const std::string& name() const override { return m_name; }
    QCoro::Task<Json> invokeMethod(std::string method, Json arguments = nullptr) override;

private:
    std::string m_name;
    Handler m_handler;
};
