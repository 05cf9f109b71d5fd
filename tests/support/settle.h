#pragma once
// Runs a task to its end inside a test, keeping its value or its failure:
//
//     auto result = settle(api.request("GET", "/account/me"));
//     QVERIFY(result.ok());
//     QCOMPARE(result.failureCode(), "offline");
//
// The event loop spins until the task ends or the time limit passes (then timedOut() is true).

#include "core/errors.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

template <typename T> class Settled
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;

    bool ok() const { return m_done && !m_error; }
    bool timedOut() const { return !m_done; }
    const Value& value() const { return *m_value; }
    std::exception_ptr error() const { return m_error; }

    // The failure as an ApiFailure; none when the task did not fail with one.
    std::optional<ApiFailure> apiFailure() const
    {
        try {
            if (m_error)
                std::rethrow_exception(m_error);
        } catch (const ApiFailure& failure) {
            return failure;
        } catch (...) { }
        return std::nullopt;
    }
    // The ApiFailure's code, or "" when there is none.
    QString failureCode() const
    {
        const auto failure = apiFailure();
        return failure ? QString::fromStdString(failure->code()) : QString();
    }
    int failureStatus() const
    {
        const auto failure = apiFailure();
        return failure ? failure->status() : -1;
    }
    template <typename E> bool failedWith() const
    {
        try {
            if (m_error)
                std::rethrow_exception(m_error);
        } catch (const E&) {
            return true;
        } catch (...) { }
        return false;
    }

    bool m_done = false;
    std::optional<Value> m_value;
    std::exception_ptr m_error;
};

namespace settle_detail {

template <typename T>
QCoro::Task<void> drive(
    QCoro::Task<T> task, std::shared_ptr<Settled<T>> result, std::shared_ptr<QEventLoop> loop)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result->m_value = true;
        } else {
            result->m_value = co_await task;
        }
    } catch (...) {
        result->m_error = std::current_exception();
    }
    result->m_done = true;
    loop->quit();
}

} // namespace settle_detail

template <typename T>
Settled<T> settle(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    auto result = std::make_shared<Settled<T>>();
    auto loop = std::make_shared<QEventLoop>();
    settle_detail::drive(std::move(task), result, loop);
    if (!result->m_done) {
        QTimer::singleShot(limit, loop.get(), [loop] { loop->quit(); });
        loop->exec();
    }
    return *result;
}

// The task's value, or its failure thrown again, for tests that assert on the exception itself:
//     QVERIFY_THROWS_EXCEPTION(NotImplementedFailure, finish(channel->invokeMethod("x")));
template <typename T> T finish(QCoro::Task<T> task)
{
    const Settled<T> result = settle(std::move(task));
    if (result.error())
        std::rethrow_exception(result.error());
    if (result.timedOut())
        throw std::runtime_error("the task did not finish in time");
    return result.value();
}
