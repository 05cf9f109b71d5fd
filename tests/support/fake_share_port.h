#pragma once
// A share port for tests: it records every file and text handed to it and answers each from a
// queue of outcomes (shared when the queue is empty).
//
//     FakeSharePort share;
//     share.answer(ShareOutcome::Unavailable);
//     ... press "Apps" ...
//     QCOMPARE(share.shares().front().file.name, QStringLiteral("salah-2026-03-14-day.jpg"));

#include "core/share_port.h"

#include <deque>
#include <optional>
#include <vector>

class FakeSharePort final : public SharePort
{
public:
    struct Share
    {
        std::optional<ShareFile> file;
        std::optional<QString> text;
        QRect anchor;
    };

    bool available() const override { return m_available; }
    QCoro::Task<ShareOutcome> shareFile(ShareFile file, QRect anchor) override;
    QCoro::Task<ShareOutcome> shareText(QString text, QRect anchor) override;

    void answer(ShareOutcome outcome) { m_outcomes.push_back(outcome); }
    // As a system without any share service.
    void makeUnavailable() { m_available = false; }
    const std::vector<Share>& shares() const { return m_shares; }

private:
    ShareOutcome next();

    std::deque<ShareOutcome> m_outcomes;
    std::vector<Share> m_shares;
    bool m_available = true;
};
