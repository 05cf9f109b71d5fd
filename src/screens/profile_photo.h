#pragma once
// The panel in which the signed-in user sets a new avatar or cover: choose a photo, let it be
// prepared, frame the crop on a live preview (sliders, dragging, a touchpad pinch), accept the
// crop, see the storage estimate and upload. It closes with true after a successful upload.
//
//     auto* editor = new ProfilePhotoEditor(controller, "avatar", [picker] {
//         return choosePhoto(*picker);
//     });
//     const Json saved = co_await salahPanel(this, editor);

#include "widgets/salah_workspace.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include "core/json.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AppController;
class ProfileMediaDraft;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class StateMessage;

namespace profile_photo_detail {
class Adjustment;
class PhotoPainter;
} // namespace profile_photo_detail

class ProfilePhotoEditor : public SalahFormFrame
{
    Q_OBJECT

public:
    // The chosen photo's bytes, or none when the user cancelled.
    using Picker = std::function<QCoro::Task<std::optional<QByteArray>>()>;

    // `purpose` is "avatar" or "cover".
    ProfilePhotoEditor(
        AppController& controller, QString purpose, Picker picker, QWidget* parent = nullptr);
    ~ProfilePhotoEditor() override;

    // None of these fails outward: a failure becomes the failure shown.
    QCoro::Task<void> choose();
    QCoro::Task<void> prepare(QByteArray chosen);
    QCoro::Task<void> usePhoto();
    QCoro::Task<void> estimate(std::optional<bool> keepOriginal);
    QCoro::Task<void> save();

    bool busy() const { return m_busy; }
    double zoom() const { return m_zoom; }
    double horizontal() const { return m_x; }
    double vertical() const { return m_y; }
    const std::shared_ptr<ProfileMediaDraft>& draft() const { return m_draft; }

    // Shows the state in place.
    void render();

private:
    // Each operation starts with begin() and ends with end(), whatever its outcome.
    void begin();
    void end();
    void fail(std::exception_ptr failure);
    // The account that chose the first photo is still the signed-in one.
    bool sameOwner();

    void primaryAction();
    void center();
    void adjustCrop();
    void gestureStarted();
    void gestureMoved(double scale, QPointF movement);

    profile_photo_detail::Adjustment* adjustment(const QString& key, const QString& label,
        std::function<void(double)> change, double minimum = 0, double maximum = 1);
    QWidget* buildBody();
    void renderDraft();
    void renderFailure();

    AppController& m_controller;
    QString m_purpose;
    Picker m_picker;
    std::optional<std::string> m_owner;
    bool m_busy = false;
    std::exception_ptr m_failure;
    std::optional<QByteArray> m_prepared;
    QImage m_image;
    std::shared_ptr<ProfileMediaDraft> m_draft;
    QImage m_cropped;
    double m_zoom = 1;
    double m_x = 0.5;
    double m_y = 0.5;
    double m_pinchZoom = 1;

    QLabel* m_intro = nullptr;
    profile_photo_detail::PhotoPainter* m_preview = nullptr;
    profile_photo_detail::Adjustment* m_zoomSlider = nullptr;
    profile_photo_detail::Adjustment* m_xSlider = nullptr;
    profile_photo_detail::Adjustment* m_ySlider = nullptr;
    QPushButton* m_center = nullptr;
    QWidget* m_draftSection = nullptr;
    QLabel* m_cropLabel = nullptr;
    QLabel* m_cropValue = nullptr;
    QWidget* m_planSection = nullptr;
    QLabel* m_storedLabel = nullptr;
    QLabel* m_storedValue = nullptr;
    QLabel* m_remainingLabel = nullptr;
    QLabel* m_remainingValue = nullptr;
    QLabel* m_overQuota = nullptr;
    QCheckBox* m_keepOriginal = nullptr;
    QLabel* m_keepNote = nullptr;
    QPushButton* m_retryEstimate = nullptr;
    QLabel* m_uncertain = nullptr;
    QPushButton* m_adjust = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_photoFailure = nullptr;
    QVBoxLayout* m_failureSlot = nullptr;
    StateMessage* m_failureMessage = nullptr;
    std::exception_ptr m_failureShown;
    QPushButton* m_primary = nullptr;
};
