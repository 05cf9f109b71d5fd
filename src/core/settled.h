#pragma once

#include <QCoroTask>

#include <exception>

// What a task left behind: what it threw, or null when it finished. A struct rather than a bare
// exception_ptr, which a task cannot carry as its result.
struct Settled
{
    std::exception_ptr failure;
};

// Awaits `task` and hands back how it ended, so that a caller can settle its state the same way
// after either outcome without a try block of its own.
inline QCoro::Task<Settled> settled(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Settled{std::current_exception()};
    }
    co_return Settled{};
}
