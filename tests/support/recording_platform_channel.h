#pragma once
// A platform channel for tests: it records every call and answers from a script; a method with
// no script answers "not implemented".
//
//     RecordingPlatformChannel channel("tavrinapp/windows_protection");
//     channel.answer("lockWorkstation", true);
//     channel.fail("playAdhan", PlatformFailure("busy"));
//     channel.hold("playAdhan");         // a host that answers late: calls wait ...
//     channel.release("playAdhan");      // ... until this, and are answered by the script then
//     ...
//     QCOMPARE(channel.calls().size(), 1);
//     QCOMPARE(channel.calls()[0].method, "lockWorkstation");

#include "core/platform_channel.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Tells the calls that wait that a method was released.
class ChannelGate : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void released();
};

class RecordingPlatformChannel final : public PlatformChannel
{
public:
    struct Call
    {
        std::string method;
        Json arguments;
    };
    // Computes the answer to one call; it may throw to fail the call.
    using Script = std::function<Json(const Json& arguments)>;

    explicit RecordingPlatformChannel(std::string name);

    const std::string& name() const override { return m_name; }
    QCoro::Task<Json> invokeMethod(std::string method, Json arguments = nullptr) override;

    void answer(const std::string& method, Json value);
    void fail(const std::string& method, PlatformFailure failure);
    void script(const std::string& method, Script script);
    // Calls of a held method wait until it is released; each is then answered by its script.
    void hold(const std::string& method);
    void release(const std::string& method);
    // Calls of the method that are waiting now.
    int waiting(const std::string& method) const;

    const std::vector<Call>& calls() const { return m_calls; }
    // The calls of one method, in order.
    std::vector<Json> argumentsOf(const std::string& method) const;
    void clearCalls() { m_calls.clear(); }

private:
    std::string m_name;
    std::map<std::string, Script> m_scripts;
    std::vector<Call> m_calls;
    std::set<std::string> m_held;
    std::map<std::string, int> m_waiting;
    std::unique_ptr<ChannelGate> m_gate = std::make_unique<ChannelGate>();
};
