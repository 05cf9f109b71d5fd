#pragma once
// The platform's video picker behind a port, so that tests can stand in for it: it answers the
// path of one chosen video file, or none when the user cancels. Tests use
// tests/support/fake_video_picker.h.

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class QWidget;

class VideoPicker
{
public:
    virtual ~VideoPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickVideo() = 0;
};

// A window-modal file dialog over the window of `context` with one "Video" group (mp4, m4v, mov,
// webm). It never runs an event loop of its own; when the window goes away first, the pick counts
// as cancelled.
class DialogVideoPicker final : public VideoPicker
{
public:
    explicit DialogVideoPicker(QWidget* context);
    QCoro::Task<std::optional<QString>> pickVideo() override;

private:
    QPointer<QWidget> m_context;
};
