#pragma once
// A save dialog for tests: it records every request and answers each from a queue of paths (an
// empty entry, or an empty queue, answers as a cancel).

#include "core/save_port.h"

#include <deque>
#include <vector>

class FakeSavePort final : public SavePort
{
public:
    QCoro::Task<std::optional<QString>> choosePath(SaveRequest request) override
    {
        m_requests.push_back(request);
        std::optional<QString> path;
        if (!m_paths.empty()) {
            path = m_paths.front();
            m_paths.pop_front();
        }
        co_return path;
    }

    void choose(const QString& path) { m_paths.push_back(path); }
    void cancel() { m_paths.push_back(std::nullopt); }
    const std::vector<SaveRequest>& requests() const { return m_requests; }

private:
    std::deque<std::optional<QString>> m_paths;
    std::vector<SaveRequest> m_requests;
};
