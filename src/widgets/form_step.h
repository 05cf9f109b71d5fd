#pragma once
// One piece of work that a form runs at a time: the form is busy while it runs, its failure is
// kept for the form to show, and nothing of the form is touched once the form has gone.
//
//     QCoro::Task<void> saving = runFormStep(this, m_step, [this] { render(); },
//         [this] { return send(); }, [this] { close(); });

#include <QCoroTask>

#include <exception>
#include <functional>

class QWidget;

struct FormStep
{
    bool busy = false;
    // The failure of the last run; a new run keeps it until it has one of its own, unless asked
    // to clear it.
    std::exception_ptr failure;
};

// Marks `step` busy (clearing its failure when asked), redraws through `render`, runs `work`, and
// then, while `form` still exists, runs `done` after success or records the failure, and clears
// busy.
QCoro::Task<void> runFormStep(QWidget* form, FormStep& step, std::function<void()> render,
    std::function<QCoro::Task<void>()> work, std::function<void()> done, bool clearFailure = false);
