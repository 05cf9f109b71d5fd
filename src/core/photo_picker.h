#pragma once
// The platform's picture picker, behind a port so that tests can stand in for it. It answers the
// path of one picked file, none when the user cancels, or fails with a PlatformFailure whose code
// says why ("photo_access_denied", "photo_access_restricted", …).

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <optional>

class QWidget;

// What the application asks of a pick; the desktop picker shows files as they are.
struct PhotoPickRequest
{
    int maxWidth = 4096;
    int maxHeight = 4096;
    int quality = 100;
    bool fullMetadata = false;
};

class PhotoPicker
{
public:
    virtual ~PhotoPicker() = default;
    virtual QCoro::Task<std::optional<QString>> pickImage(PhotoPickRequest request) = 0;
};

// A window-modal file dialog over the window of `context`, filtered to pictures. It never runs an
// event loop of its own; when the window goes away first, the pick counts as cancelled.
class DialogPhotoPicker : public PhotoPicker
{
public:
    explicit DialogPhotoPicker(QWidget* context);
    QCoro::Task<std::optional<QString>> pickImage(PhotoPickRequest request) override;

private:
    QPointer<QWidget> m_context;
};
