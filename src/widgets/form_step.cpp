/*
 * Runs a form's asynchronous work between two renders, keeping its state in the caller's FormStep
 * and any exception for later display.
 */
#include "widgets/form_step.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<void> runFormStep(QWidget* form, FormStep& step, std::function<void()> render,
    std::function<QCoro::Task<void>()> work, std::function<void()> done, bool clearFailure)
{
    QPointer<QWidget> self(form);
    step.busy = true;
    if (clearFailure)
        step.failure = nullptr;
    render();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> running = work();
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        step.failure = failure;
    else if (done)
        done();
    // done() may have deleted the form, and `step` with it when it is the form's member.
    if (!self)
        co_return;
    step.busy = false;
    render();
}
