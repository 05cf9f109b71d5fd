/*
 * Each pick uses up one queued outcome, so a test queues its files, cancels and refusals in the
 * order the picks will come.
 */
#include "support/fake_photo_picker.h"

#include "core/errors.h"

QCoro::Task<std::optional<QString>> FakePhotoPicker::pickImage(PhotoPickRequest request)
{
    m_requests.push_back(request);
    if (m_outcomes.empty())
        co_return std::nullopt;
    // Copied and popped before the throw below, so a refusal fails one pick and the next gets the
    // following outcome.
    const Outcome outcome = m_outcomes.front();
    m_outcomes.pop_front();
    if (const auto* path = std::get_if<QString>(&outcome))
        co_return *path;
    if (const auto* refusal = std::get_if<Refusal>(&outcome))
        throw PlatformFailure(refusal->code, "refused by the test");
    co_return std::nullopt;
}

void FakePhotoPicker::pickFile(const QString& path)
{
    m_outcomes.emplace_back(path);
}

void FakePhotoPicker::cancel()
{
    m_outcomes.emplace_back(Cancel{});
}

void FakePhotoPicker::refuse(const std::string& code)
{
    m_outcomes.emplace_back(Refusal{code});
}
