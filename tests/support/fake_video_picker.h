#pragma once
// A video picker for tests: it answers each pick from a queue (a file or a cancel) and counts the
// picks. An empty queue answers as a cancel.
//
//     FakeVideoPicker videos;
//     videos.pickFile(dir.filePath("CLIP.MOV"));
//     PostUploadPanel panel(controller, true, {nullptr, &videos});

#include "core/video_picker.h"

#include <deque>
#include <optional>

class FakeVideoPicker final : public VideoPicker
{
public:
    QCoro::Task<std::optional<QString>> pickVideo() override;

    void pickFile(const QString& path) { m_outcomes.emplace_back(path); }
    void cancel() { m_outcomes.emplace_back(std::nullopt); }

    int picks() const { return m_picks; }

private:
    std::deque<std::optional<QString>> m_outcomes;
    int m_picks = 0;
};
