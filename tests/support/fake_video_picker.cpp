/*
 * Counts each pick before looking at the queue, so unqueued picks count too.
 */
#include "support/fake_video_picker.h"

QCoro::Task<std::optional<QString>> FakeVideoPicker::pickVideo()
{
    ++m_picks;
    if (m_outcomes.empty())
        co_return std::nullopt;
    const std::optional<QString> outcome = m_outcomes.front();
    m_outcomes.pop_front();
    co_return outcome;
}
