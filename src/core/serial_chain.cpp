/*
 * Queues steps by making each one await the task before it.
 */
#include "core/serial_chain.h"

namespace {

QCoro::Task<void> runAfter(std::shared_ptr<QCoro::Task<void>> previous, SerialChain::Step step)
{
    if (previous) {
        // An earlier step's failure reaches its own caller through run; here it must not stop the
        // next step.
        try {
            co_await *previous;
        } catch (...) { }
        previous.reset();
    }
    co_await step();
}

} // namespace

QCoro::Task<void> SerialChain::run(Step step)
{
    auto current = std::make_shared<QCoro::Task<void>>(runAfter(m_tail, std::move(step)));
    m_tail = current;
    co_await *current;
}
