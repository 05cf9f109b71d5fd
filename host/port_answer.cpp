/*
 * Turns a callback into an awaitable future: the first answer wins, later ones are ignored, and
 * losing the last copy of the callback unanswered resolves it to false.
 */
#include "port_answer.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

namespace {

class PendingAnswer
{
public:
    PendingAnswer() { m_promise.start(); }
    ~PendingAnswer() { give(false); }

    QFuture<bool> future() { return m_promise.future(); }

    void give(bool value)
    {
        if (m_given)
            return;
        m_given = true;
        m_promise.addResult(value);
        m_promise.finish();
    }

private:
    QPromise<bool> m_promise;
    bool m_given = false;
};

} // namespace

QCoro::Task<bool> awaitAnswer(const std::function<void(PortAnswer)>& ask)
{
    auto pending = std::make_shared<PendingAnswer>();
    QFuture<bool> answer = pending->future();
    ask([pending](bool value) { pending->give(value); });
    // This coroutine must give up its own share, or the wait itself would keep the pending answer
    // alive and a dropped callback would never resolve.
    pending.reset();
    co_return co_await answer;
}

