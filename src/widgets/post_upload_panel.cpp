/*
 * Takes one file from choice to upload in three coroutines, pick(), estimate() and save(), each of
 * which runs its work through busyWith(). That wrapper sets the busy flag, catches the failure and
 * redraws, so render() can derive the whole panel from the upload object, the busy flag and the
 * stored error. The upload object is shared with the running steps and may outlive the panel,
 * which is why code that resumes after a wait checks a QPointer before touching members. A
 * successful upload closes the panel with the service's reply.
 */
#include "widgets/post_upload_panel.h"

#include "core/number_format.h"
#include "core/settled.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/feed_copy.h"
#include "core/photo.h"
#include "core/photo_picker.h"
#include "core/profile_media.h"
#include "core/strings.h"
#include "core/video_picker.h"
#include "widgets/common.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/salah_workspace.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int photoHeight = 220;

// A byte count in megabytes with one decimal. A unit in Latin letters is kept left to right with
// its number inside any sentence; one in the reader's script follows the sentence's direction.
QString megabytes(double bytes)
{
    const QString unit = ::tr(QStringLiteral("MB"));
    // A megabyte is 1024 × 1024 bytes here: 1572864 bytes divided by 1048576 gives 1.5.
    const QString text
        = formatDecimal(bytes / 1048576.0, interfaceLanguage(), 1) + QLatin1Char(' ') + unit;
    if (unit.front().script() != QChar::Script_Latin)
        return text;
    // U+2066 and U+2069 are the Unicode left-to-right isolate and its end. Without them a
    // right-to-left sentence could put the unit on the wrong side of the number.
    return QChar(0x2066) + text + QChar(0x2069);
}

// The plan was checked to hold a number there.
double bytesAt(const Json& map, std::string_view key)
{
    return double(planBytes(map, key).value_or(0));
}

// Codes of the service's refusals of the file itself; for a video they say the same thing.
bool refusedVideo(const std::exception_ptr& error)
{
    // Rethrowing is the way to see the type inside an exception_ptr. The pointer must not be null,
    // so render() tests m_error first; failures of other types, such as an unreadable file, give
    // false and keep their own message.
    try {
        std::rethrow_exception(error);
    } catch (const ApiFailure& failure) {
        const std::string& code = failure.code();
        return code == "media_not_an_image" || code == "media_type_not_allowed"
            || code == "media_content_mismatch" || code == "media_dimensions_too_large"
            || code == "media_too_large";
    } catch (...) {
        return false;
    }
}

// The label starts empty because render() writes the text, which lets a language change reach it.
QLabel* note(const QString& key, QWidget* parent)
{
    QLabel* label = plainLine(QString(), parent);
    label->setObjectName(key);
    return label;
}

// The bytes of a chosen video, never more than the limit: a file that grew past it after its
// size was checked is refused the same way.
QByteArray readVideo(const QString& path)
{
    QFile file(path);
    // Refuses an oversized file by its reported size, before any of it is loaded into memory.
    if (QFileInfo(path).size() > postVideoLimit)
        throw ApiFailure("video_selection_size", 422);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("video_unreadable", "the chosen video cannot be read");
    // One byte more than the limit is requested so that a file exactly at the limit, which passes,
    // can be told from a longer one, which yields limit + 1 bytes and is refused.
    QByteArray bytes = file.read(postVideoLimit + 1);
    if (bytes.size() > postVideoLimit)
        throw ApiFailure("video_selection_size", 422);
    // A read that fails midway still returns the bytes it got, so the error is checked before they
    // are handed on; otherwise a truncated video would pass as whole.
    if (file.error() != QFileDevice::NoError)
        throw PlatformFailure("video_unreadable", "the chosen video cannot be read");
    return bytes;
}

} // namespace

// Builds every row once, hidden or not, and leaves texts and visibility to render(). The frame has
// to be filled before that first render(), which sets its title and whether it can be closed.
PostUploadPanel::PostUploadPanel(
    AppController& controller, bool video, MediaPickers pickers, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_video(video)
    , m_pickers(pickers)
{
    setObjectName(QStringLiteral("post-upload-panel"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(12);
    const auto addNote = [body, column](const QString& key) {
        QLabel* line = note(key, body);
        column->addWidget(line);
        return line;
    };
    m_intro = addNote(QStringLiteral("post-upload-intro"));
    m_videoNote = addNote(QStringLiteral("post-upload-video-note"));
    m_progress = thinProgressBar(QStringLiteral("post-upload-progress"), body);
    column->addWidget(m_progress);
    m_photo = new QLabel(body);
    m_photo->setObjectName(QStringLiteral("post-upload-photo"));
    m_photo->setFixedHeight(photoHeight);
    m_photo->setAlignment(Qt::AlignCenter);
    column->addWidget(m_photo);
    m_size = addNote(QStringLiteral("post-upload-size"));
    m_stored = addNote(QStringLiteral("post-upload-stored"));
    m_remaining = addNote(QStringLiteral("post-upload-remaining"));
    m_overQuota = addNote(QStringLiteral("post-upload-over-quota"));
    m_keepOriginal = new QCheckBox(body);
    m_keepOriginal->setObjectName(QStringLiteral("post-upload-keep-original"));
    // clicked comes from the user alone, whereas toggled would also fire when render() calls
    // setChecked() and would start another estimate.
    connect(m_keepOriginal, &QCheckBox::clicked, this, [this](bool on) { estimate(on); });
    column->addWidget(m_keepOriginal);
    m_keepOriginalHint = addNote(QStringLiteral("post-upload-keep-original-hint"));
    m_metadataNote = addNote(QStringLiteral("post-upload-metadata-note"));
    m_photoNote = addNote(QStringLiteral("post-upload-photo-note"));
    m_uncertainNote = addNote(QStringLiteral("post-upload-uncertain"));
    m_retryEstimate = keyedButton(
        QString(), QStringLiteral("post-upload-retry-estimate"), QStringLiteral("outlined"), body);
    // Repeats the estimate with the choice already held by the upload, so a retry does not reset
    // the checkbox.
    connect(m_retryEstimate, &QPushButton::clicked, this, [this] {
        if (m_upload)
            estimate(m_upload->keepOriginal());
    });
    auto* retryRow = new QHBoxLayout;
    retryRow->addWidget(m_retryEstimate);
    retryRow->addStretch();
    column->addLayout(retryRow);
    m_message = new MessageSlot(body);
    column->addWidget(m_message);
    column->addStretch();

    auto* footer = new QWidget;
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_choose = keyedButton(
        QString(), QStringLiteral("post-upload-choose"), QStringLiteral("outlined"), footer);
    connect(m_choose, &QPushButton::clicked, this, [this] { pick(); });
    buttons->addWidget(m_choose);
    m_uploadButton = keyedButton(
        QString(), QStringLiteral("post-upload-send"), QStringLiteral("filled"), footer);
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_uploadButton);

    SalahFormFrame::Parts parts;
    parts.body = body;
    parts.footer = footer;
    m_frame = SalahFormFrame::fill(this, std::move(parts));
    connect(&m_controller, &AppController::changed, this, &PostUploadPanel::render);
    render();
}

// Defined here, where the picker types are complete: the header only declares them, and a
// unique_ptr cannot delete an incomplete type.
PostUploadPanel::~PostUploadPanel() = default;

QCoro::Task<std::optional<Json>> PostUploadPanel::open(
    QWidget* context, AppController& controller, bool video, MediaPickers pickers)
{
    QCoro::Task<Json> shown = salahPanel(context, new PostUploadPanel(controller, video, pickers));
    const Json result = co_await std::move(shown);
    // An upload reply is a map, so any other result means that the panel was closed without one.
    if (!result.is_object())
        co_return std::nullopt;
    co_return result;
}

// The session is made at first use and then kept, so the policy read and the later check in pick()
// work on the same one.
FeedSession& PostUploadPanel::session()
{
    if (!m_session)
        m_session.emplace(m_controller);
    return *m_session;
}

// Yields the file's bytes with their content type, or none when the user cancels or the panel is
// gone after the dialog. Failures are thrown and end up in busyWith(). A picker made here is kept
// for the next attempt.
QCoro::Task<std::optional<std::pair<QByteArray, std::string>>> PostUploadPanel::chooseFile()
{
    QPointer<PostUploadPanel> self(this);
    if (m_video) {
        if (!m_pickers.videos) {
            m_ownVideos = std::make_unique<DialogVideoPicker>(this);
            m_pickers.videos = m_ownVideos.get();
        }
        QCoro::Task<std::optional<QString>> picking = m_pickers.videos->pickVideo();
        const std::optional<QString> path = co_await std::move(picking);
        if (!path || !self)
            co_return std::nullopt;
        // The panel is known to exist at this point, but the path is all that is used. The content
        // type is derived from the file name, not from the bytes.
        co_return std::pair{readVideo(*path), videoContentType(QFileInfo(*path).fileName())};
    }
    if (!m_pickers.photos) {
        m_ownPhotos = std::make_unique<DialogPhotoPicker>(this);
        m_pickers.photos = m_ownPhotos.get();
    }
    QCoro::Task<std::optional<QByteArray>> picking = choosePhoto(*m_pickers.photos);
    const std::optional<QByteArray> picked = co_await std::move(picking);
    if (!picked || !self)
        co_return std::nullopt;
    QCoro::Task<QByteArray> preparing = preparePhoto(*picked);
    QByteArray prepared = co_await std::move(preparing);
    // The type is that of the prepared picture, whatever format was picked. The panel may have
    // gone during the preparation; nothing here touches it, and pick() checks again.
    co_return std::pair{std::move(prepared), std::string("image/jpeg")};
}

// The step is taken by value for a reason: a lambda coroutine reads its captures from the closure
// object, and here that object lives in this coroutine's frame until the step has finished. A
// reference to the caller's temporary could dangle at the first wait.
QCoro::Task<void> PostUploadPanel::busyWith(std::function<QCoro::Task<void>()> step)
{
    // Set before the step starts, because pick(), estimate() and save() return at once while it is
    // true; this keeps two actions from overlapping.
    m_busy = true;
    m_error = nullptr;
    render();
    QPointer<PostUploadPanel> self(this);
    QCoro::Task<Settled> working = settled(step());
    // A failure arrives as a value in the outcome instead of an exception, so the busy flag is
    // reset on both paths.
    const Settled outcome = co_await std::move(working);
    if (!self)
        co_return;
    m_error = outcome.failure;
    m_busy = false;
    // Runs before the scrolling below, since it is what puts the failure's text into the message
    // slot.
    render();
    // The failure stands under the photo, below the fold of a short sheet.
    if (m_error)
        scrollIntoView(m_message, 16);
}

QCoro::Task<void> PostUploadPanel::pick()
{
    if (m_busy)
        co_return;
    // Capturing the panel is fine only up to the first wait; after each one the QPointer decides
    // whether its members may still be used.
    QCoro::Task<void> working = busyWith([this]() -> QCoro::Task<void> {
        QPointer<PostUploadPanel> self(this);
        QCoro::Task<PostMediaPolicy> reading = PostMediaPolicy::read(session());
        const PostMediaPolicy policy = co_await std::move(reading);
        if (!self)
            co_return;
        // Asked before the dialog opens, so a refusal comes before the user has looked for a file.
        // No file is known yet, hence the fixed type for each kind; the chosen file's own type
        // comes from chooseFile().
        policy.requireFile(m_video ? "video/mp4" : "image/jpeg");
        QCoro::Task<std::optional<std::pair<QByteArray, std::string>>> choosing = chooseFile();
        std::optional<std::pair<QByteArray, std::string>> chosen = co_await std::move(choosing);
        // Cancelling is not a failure: the step ends normally and the panel returns to its earlier
        // state without a message.
        if (!chosen || !self)
            co_return;
        // The dialog may have been open for a long time, so the session is checked again before
        // anything from the choice is kept.
        session().check();
        // The preview has to be made before the bytes are moved into the upload below, which
        // leaves the local array without them.
        if (!m_video) {
            QPixmap picture;
            picture.loadFromData(chosen->first);
            m_photo->setPixmap(picture.scaledToHeight(photoHeight, Qt::SmoothTransformation));
        }
        // Held here too: the file's work finishes even when the panel goes away first.
        const auto upload = std::make_shared<PostUpload>(
            m_controller, std::move(chosen->first), std::move(chosen->second));
        // Stored before the estimate starts, so the file's size and preview show while it runs,
        // and a failed estimate leaves the file chosen with the retry button available.
        m_upload = upload;
        render();
        QCoro::Task<void> estimating = upload->estimate();
        co_await std::move(estimating);
    });
    co_await std::move(working);
}

QCoro::Task<void> PostUploadPanel::estimate(std::optional<bool> original)
{
    if (m_busy || !m_upload)
        co_return;
    // The step captures the upload and not the panel: it needs nothing else, and the shared
    // pointer keeps the upload alive if the panel closes meanwhile.
    QCoro::Task<void> working = busyWith([upload = m_upload, original]() -> QCoro::Task<void> {
        QCoro::Task<void> estimating = upload->estimate(original);
        co_await std::move(estimating);
    });
    co_await std::move(working);
}

QCoro::Task<void> PostUploadPanel::save()
{
    if (m_busy || !m_upload)
        co_return;
    QCoro::Task<void> working = busyWith([this, upload = m_upload]() -> QCoro::Task<void> {
        QPointer<PostUploadPanel> self(this);
        QCoro::Task<Json> uploading = upload->upload();
        // A failed upload throws here and skips the closing below, so the panel stays open and
        // busyWith() shows the error.
        const Json reply = co_await std::move(uploading);
        if (!self)
            co_return;
        // Closed with the reply; the panel goes away with it.
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, reply);
    });
    co_await std::move(working);
}

// Can run at any moment, also in the middle of a step when the controller reports a change, so it
// works from the current state alone and starts nothing.
void PostUploadPanel::render()
{
    const bool chosen = bool(m_upload);
    const bool uncertain = chosen && m_upload->uncertain();
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive until the end of the function.
    const std::optional<Json>& plan = chosen ? m_upload->plan() : std::nullopt;
    m_frame->setTitle(ft("media.beforeUploading"));
    // Closing is blocked while a step runs, so an upload in progress is not abandoned by accident.
    m_frame->setClosable(!m_busy);

    m_intro->setText(ft("media.beforeUploading"));
    m_videoNote->setText(::tr(
        QStringLiteral("Choose a video up to 128 MB. The server confirms your account limit.")));
    m_videoNote->setVisible(m_video);
    m_progress->setVisible(m_busy);
    m_photo->setVisible(chosen && !m_video);
    m_size->setVisible(chosen);
    if (chosen)
        m_size->setText(megabytes(double(m_upload->bytes().size())));

    const bool planShown = plan.has_value();
    m_stored->setVisible(planShown);
    m_remaining->setVisible(planShown);
    const bool over = planShown && boolAt(*plan, "over_quota").value_or(false);
    m_overQuota->setVisible(over);
    m_keepOriginal->setVisible(planShown && !m_video);
    m_keepOriginalHint->setVisible(planShown && !m_video);
    if (planShown) {
        m_stored->setText(::tr(QStringLiteral("Estimated storage")) + QStringLiteral(": ")
            + megabytes(bytesAt(*plan, "stored_bytes")));
        m_remaining->setText(::tr(QStringLiteral("Storage remaining")) + QStringLiteral(": ")
            + megabytes(bytesAt(*plan, "quota_remaining_bytes")));
        m_overQuota->setText(::tr(QStringLiteral("This file exceeds your remaining storage.")));
        const bool originalAvailable = boolAt(*plan, "original_available").value_or(false);
        // A choice made for this file wins. Otherwise the box is on only when the plan says
        // setting_compress is false and the original is available. A missing setting_compress is
        // an empty optional, which does not equal false, so the box is then off.
        const bool keep = m_upload->keepOriginal().value_or(
            boolAt(*plan, "setting_compress") == false && originalAvailable);
        m_keepOriginal->setText(::tr(QStringLiteral("Keep prepared resolution")));
        m_keepOriginal->setChecked(keep);
        // Once the upload's outcome is unknown the choice is frozen, as a new estimate would no
        // longer describe what was sent.
        m_keepOriginal->setEnabled(!m_busy && !uncertain && originalAvailable);
        m_keepOriginalHint->setText(ft("media.keepOriginalForThisFileHint"));
    }

    // What is done to a file before it is stored is said before one is chosen too: it is what
    // the panel's heading introduces.
    m_metadataNote->setText(ft("media.metadataNote"));
    m_photoNote->setVisible(!m_video);
    m_photoNote->setText(::tr(
        QStringLiteral("Photos are prepared up to 4096 pixels with camera metadata removed.")));
    m_uncertainNote->setVisible(uncertain);
    m_uncertainNote->setText(::tr(QStringLiteral(
        "The upload result is unknown. Close and check your media before choosing again.")));
    // Offered after a successful estimate too, not just after a failed one, but withdrawn once the
    // outcome is unknown.
    m_retryEstimate->setVisible(chosen && !uncertain);
    m_retryEstimate->setText(::tr(QStringLiteral("Retry storage estimate")));
    m_retryEstimate->setEnabled(!m_busy);

    if (!m_error) {
        m_message->clear();
    } else if (m_video && refusedVideo(m_error)) {
        // For these refusals one sentence with advice replaces the text for the single code; the
        // error itself is still passed along.
        m_message->set(QStringLiteral("post-upload-error"), m_error, {},
            ::tr(QStringLiteral("This video could not be accepted. Choose a supported video and "
                                "check the storage estimate.")));
    } else {
        m_message->set(QStringLiteral("post-upload-error"), m_error);
    }

    const QColor ink = palette().color(QPalette::ButtonText);
    // Choose and upload take turns in the footer: once a file is held, this button is gone, and
    // another file means opening the panel again.
    m_choose->setVisible(!chosen);
    m_choose->setIcon(glyphIcon(glyph(m_video ? u"videocam_outlined" : u"photo_outlined"), ink));
    m_choose->setText(
        m_video ? ::tr(QStringLiteral("Choose video")) : ::tr(QStringLiteral("Choose photo")));
    m_choose->setEnabled(!m_busy);
    m_uploadButton->setVisible(chosen);
    m_uploadButton->setIcon(
        glyphIcon(glyph(u"upload"), palette().color(QPalette::HighlightedText)));
    m_uploadButton->setText(ft(m_busy ? "media.uploadingNow" : "media.uploadNow"));
    // Sending needs a finished estimate and a known state. An upload with an unknown outcome stays
    // disabled, because sending it again could store the file twice.
    m_uploadButton->setEnabled(!m_busy && !uncertain && chosen && m_upload->planned());
}
