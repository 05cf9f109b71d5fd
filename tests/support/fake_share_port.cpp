/*
 * Records each share before taking its outcome, so files and texts draw on one queue in call
 * order.
 */
#include "support/fake_share_port.h"

ShareOutcome FakeSharePort::next()
{
    if (m_outcomes.empty())
        return ShareOutcome::Shared;
    const ShareOutcome outcome = m_outcomes.front();
    m_outcomes.pop_front();
    return outcome;
}

QCoro::Task<ShareOutcome> FakeSharePort::shareFile(ShareFile file, QRect anchor)
{
    // Either the file or the text is set, which shows the call made.
    m_shares.push_back(Share{std::move(file), std::nullopt, anchor});
    co_return next();
}

QCoro::Task<ShareOutcome> FakeSharePort::shareText(QString text, QRect anchor)
{
    m_shares.push_back(Share{std::nullopt, std::move(text), anchor});
    co_return next();
}
