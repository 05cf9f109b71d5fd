#pragma once
// Asynchronous steps run one after another: a step starts once every step queued before it has
// ended, whether it succeeded or failed, and its caller gets its own outcome.

#include <QCoroTask>

#include <functional>
#include <memory>

class SerialChain
{
public:
    using Step = std::function<QCoro::Task<void>()>;

    QCoro::Task<void> run(Step step);

private:
    std::shared_ptr<QCoro::Task<void>> m_tail;
};
