#pragma once
// The panel in which one photo or video is chosen for a post, prepared, estimated against the
// writer's storage and uploaded. It closes with the upload reply, or with nothing when it is
// closed first; a file whose upload has no known outcome can only be closed.
//
//     const std::optional<Json> upload
//         = co_await PostUploadPanel::open(this, controller, /*video*/ false);

#include "core/feed.h"
#include "core/json.h"
#include "core/post_media_policy.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppController;
class MessageSlot;
class PhotoPicker;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class SalahFormFrame;
class VideoPicker;

// Where the panel asks for files; a port left none is the system's dialog over the panel's window.
struct MediaPickers
{
    PhotoPicker* photos = nullptr;
    VideoPicker* videos = nullptr;
};

class PostUploadPanel : public QWidget
{
    Q_OBJECT

public:
    PostUploadPanel(AppController& controller, bool video, MediaPickers pickers = MediaPickers(),
        QWidget* parent = nullptr);
    ~PostUploadPanel() override;

    // Shows a new panel with salahPanel; completes with the upload reply map, or none.
    static QCoro::Task<std::optional<Json>> open(
        QWidget* context, AppController& controller, bool video, MediaPickers pickers = {});

    bool video() const { return m_video; }
    bool busy() const { return m_busy; }
    const PostUpload* upload() const { return m_upload.get(); }
    const std::exception_ptr& error() const { return m_error; }

    // Chooses a file (the choose button), prepares it and estimates it.
    QCoro::Task<void> pick();
    // Estimates again with a keep-original choice (the switch, "Retry storage estimate").
    QCoro::Task<void> estimate(std::optional<bool> original);
    // Uploads (the upload button) and closes the panel with the reply.
    QCoro::Task<void> save();

private:
    FeedSession& session();
    // Runs one of the panel's actions: busy while it runs, its failure kept to be shown.
    QCoro::Task<void> busyWith(std::function<QCoro::Task<void>()> step);
    QCoro::Task<std::optional<std::pair<QByteArray, std::string>>> chooseFile();
    void render();

    AppController& m_controller;
    bool m_video;
    MediaPickers m_pickers;
    std::unique_ptr<PhotoPicker> m_ownPhotos;
    std::unique_ptr<VideoPicker> m_ownVideos;
    std::optional<FeedSession> m_session;
    std::shared_ptr<PostUpload> m_upload;
    std::exception_ptr m_error;
    bool m_busy = false;

    SalahFormFrame* m_frame;
    QLabel* m_intro;
    QLabel* m_videoNote;
    QProgressBar* m_progress;
    QLabel* m_photo;
    QLabel* m_size;
    QLabel* m_stored;
    QLabel* m_remaining;
    QLabel* m_overQuota;
    QCheckBox* m_keepOriginal;
    QLabel* m_keepOriginalHint;
    QLabel* m_metadataNote;
    QLabel* m_photoNote;
    QLabel* m_uncertainNote;
    QPushButton* m_retryEstimate;
    MessageSlot* m_message;
    QPushButton* m_choose;
    QPushButton* m_uploadButton;
};
