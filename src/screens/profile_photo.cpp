/*
 * Takes one photo from choosing through cropping and a storage estimate to upload, in a panel
 * whose primary button moves it on. The step isn't stored: it follows from whether prepared bytes
 * and a draft exist. The operations are coroutines that set the busy flag, await their work, check
 * that the editor and the signed-in account are still the same, then store the result and redraw.
 * render() derives what is shown from the members, so state is changed first and drawn afterwards.
 * Sliders and gestures change the same zoom and position values.
 */
#include "screens/profile_photo.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/number_format.h"
#include "core/photo.h"
#include "core/profile_media.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/placement.h"
#include "widgets/theme_follow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A column without margins.
QVBoxLayout* stack(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

namespace profile_photo_detail {

// A slider over a floating-point range, with its label above it. Its accessible description is
// the position within the range as a percentage.
class Adjustment : public QWidget
{
public:
    // `minimum` must differ from `maximum`, since render() divides by their difference. `change`
    // gets a value within the range, not the slider's step: on a range of 1 to 4, step 500 of 1000
    // gives 1 + 3 * 500 / 1000 = 2.5.
    Adjustment(const QString& key, std::function<void(double)> change, double minimum,
        double maximum, QWidget* parent)
        : QWidget(parent)
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        setObjectName(key);
        QVBoxLayout* column = stack(this, 2);
        m_label = new QLabel(this);
        m_label->setObjectName(key + QStringLiteral("-label"));
        column->addWidget(m_label);
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setObjectName(key + QStringLiteral("-slider"));
        m_slider->setRange(0, steps);
        column->addWidget(m_slider);
        connect(m_slider, &QSlider::valueChanged, this, [this, change = std::move(change)](int step) {
            change(m_minimum + (m_maximum - m_minimum) * step / steps);
        });
    }

    QSlider* slider() const { return m_slider; }

    void render(const QString& label, double value, bool enabled)
    {
        m_label->setText(label);
        m_slider->setAccessibleName(label);
        // The inverse of the conversion in the constructor: 2.5 on a range of 1 to 4 is a share of
        // 0.5, hence step 500 and a description of 50%.
        const double share = (value - m_minimum) / (m_maximum - m_minimum);
        // Without the blocker, setting the slider would call `change` with the rounded step: a
        // drag that put the position at 0.33333 would have it overwritten with 0.333.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(share * steps)));
        m_slider->setAccessibleDescription(
            formatInteger(std::lround(share * 100), interfaceLanguage()) + u'%');
        m_slider->setEnabled(enabled);
    }

private:
    // The slider's resolution: on the zoom range of 1 to 4 one step is 0.003.
    static constexpr int steps = 1000;

    double m_minimum;
    double m_maximum;
    QLabel* m_label;
    QSlider* m_slider;
};

// Paints one rectangle of a picture scaled into its whole box, a circle for an avatar and a box
// with rounded corners for a cover; dragging and a touchpad pinch on it report to the editor.
class PhotoPainter : public QWidget
{
public:
    // Both callbacks must be set before the painter reacts to input. `started` comes first in a
    // gesture; `moved` then gets the scale since that start, but the movement since the previous
    // report.
    std::function<void()> started;
    std::function<void(double scale, QPointF movement)> moved;

    PhotoPainter(double aspect, bool round, QWidget* parent)
        : QWidget(parent)
        , m_aspect(aspect)
        , m_round(round)
    {
        setObjectName(QStringLiteral("photo-preview"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Repaints only when the picture or the rectangle differs from what is shown.
    void display(const QImage& image, const QRectF& source, bool live)
    {
        // Set before the early return below, because a picture may stay the same while it turns
        // from adjustable to fixed.
        m_live = live;
        setCursor(live ? Qt::OpenHandCursor : Qt::ArrowCursor);
        // The cache key identifies the image data, so this comparison costs nothing per pixel;
        // copies that share their data have the same key.
        if (image.cacheKey() == m_image.cacheKey() && source == m_source)
            return;
        m_image = image;
        m_source = source;
        update();
    }

    // Separate from `live`: during an operation the editor turns input off here while the picture
    // stays on show as it was.
    void setGestures(bool on) { m_gestures = on; }

    bool hasHeightForWidth() const override { return true; }
    // The aspect is width over height: with an aspect of 2, a width of 320 gives a height of 160.
    int heightForWidth(int width) const override { return int(std::lround(width / m_aspect)); }
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }

protected:
    // A scroll area hands its content the height of its viewport, not the height for its width:
    // the box keeps its aspect by fixing its own height.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int height = heightForWidth(width());
        // Fixing the height causes another resize event. The comparison ends that loop, since the
        // second pass has the same width and finds both limits already set.
        if (minimumHeight() != height || maximumHeight() != height)
            setFixedHeight(height);
    }

    void paintEvent(QPaintEvent*) override
    {
        if (m_image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        const QRectF box = rect();
        if (m_round)
            clip.addEllipse(box);
        else
            clip.addRoundedRect(box, 16, 16);
        painter.setClipPath(clip);
        // The source rectangle is stretched to fill the box, so the picture is undistorted only if
        // that rectangle has the box's aspect.
        painter.drawImage(box, m_image, m_source);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!active() || event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        m_last = event->position();
        started();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragging || !active())
            return;
        // Measured from the previous event, not from the press, so the receiver can add up the
        // movements.
        const QPointF movement = event->position() - m_last;
        m_last = event->position();
        // A drag passes scale 1, which keeps the zoom that the editor recorded when `started` ran.
        moved(1, movement);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

    // QWidget has no separate handler for native gestures, so they are picked out here; other
    // events must go on to the base class, or the mouse and paint handlers would no longer run.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::NativeGesture)
            return QWidget::event(event);
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // While input is off the gesture is still reported as handled, so it goes no further.
        if (!active())
            return true;
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_scale = 1;
            m_last = gesture->position();
            started();
            break;
        case Qt::ZoomNativeGesture: {
            // Each step reports the change since the one before.
            m_scale *= 1 + gesture->value();
            const QPointF movement = gesture->position() - m_last;
            m_last = gesture->position();
            // The scale is the running product since the gesture began: two steps of 0.1 give 1.1
            // * 1.1 = 1.21. The editor multiplies it by the zoom at the start, so sending the
            // single step instead would lose the earlier ones.
            moved(m_scale, movement);
            break;
        }
        default:
            break;
        }
        return true;
    }

private:
    // The callbacks are tested too, because calling an empty std::function throws.
    bool active() const { return m_live && m_gestures && started && moved; }

    double m_aspect;
    bool m_round;
    bool m_live = false;
    bool m_gestures = true;
    bool m_dragging = false;
    double m_scale = 1;
    // The position at the last report, shared by dragging and pinching; each start sets it anew,
    // so a gesture doesn't begin with a jump.
    QPointF m_last;
    QImage m_image;
    QRectF m_source;
};

} // namespace profile_photo_detail

using profile_photo_detail::Adjustment;
using profile_photo_detail::PhotoPainter;

namespace {

// A byte count as the editor shows it: megabytes from 1,048,576 bytes up, else kilobytes.
QString sizeText(qint64 bytes)
{
    // 1,572,864 bytes gives 1.5 MB and 512 bytes gives 0.5 KB; 1,048,575 is the last count shown
    // in kilobytes.
    if (bytes > 1'048'575)
        return formatDecimal(bytes / 1'048'576.0, interfaceLanguage(), 1) + QLatin1Char(' ')
            + ::tr(QStringLiteral("MB"));
    return formatDecimal(bytes / 1024.0, interfaceLanguage(), 1) + QLatin1Char(' ')
        + ::tr(QStringLiteral("KB"));
}

// Made without text, like the labels from wrapped(): render() supplies the wording, so a change of
// language needs no new widgets.
QPushButton* button(const QString& key, const char* variant, QWidget* parent)
{
    auto* result = new QPushButton(parent);
    result->setObjectName(key);
    result->setProperty("variant", QString::fromLatin1(variant));
    return result;
}

QLabel* wrapped(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    return label;
}

// A label and its value side by side; the value (sizes and dimensions) always reads left to
// right, in Arabic too.
QWidget* labelledValue(const QString& key, QLabel*& label, QLabel*& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Both out parameters are set to children of the row, so they must not be used after the row
    // is gone.
    label = new QLabel(row);
    label->setObjectName(key + QStringLiteral("-label"));
    value = new QLabel(row);
    value->setObjectName(key + QStringLiteral("-value"));
    value->setLayoutDirection(Qt::LeftToRight);
    value->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(value);
    layout->addStretch(1);
    return row;
}

// Keeps a value that may contain neutral characters (" · ", " × ") in one left-to-right run.
QString leftToRight(const QString& text)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Without them, right-to-left
    // surroundings could swap the two numbers around a neutral sign such as "×".
    return QChar(0x2066) + text + QChar(0x2069);
}

// An amount that can't be read from the plan is shown as 0 instead of failing the whole redraw.
std::int64_t wholeBytes(const Json& plan, std::string_view key)
{
    return planBytes(plan, key).value_or(0);
}

// An exception_ptr can only be inspected by throwing it again; the last handler keeps other
// exceptions from escaping into render(). `failure` must not be null, which renderFailure() checks
// first.
bool isPhotoFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure& apiFailure) {
        return apiFailure.code() == "photo_format" || apiFailure.code() == "photo_size";
    } catch (...) { }
    return false;
}

SalahFormFrame::Parts frameParts()
{
    SalahFormFrame::Parts parts;
    parts.bodyKey = QStringLiteral("profile-photo");
    return parts;
}

} // namespace

// The order matters: render() writes to the widgets of the body and to the primary button, so both
// have to exist before the signal is connected and the first render() runs.
ProfilePhotoEditor::ProfilePhotoEditor(
    AppController& controller, QString purpose, Picker picker, QWidget* parent)
    : SalahFormFrame(frameParts(), parent)
    , m_controller(controller)
    , m_purpose(std::move(purpose))
    , m_picker(std::move(picker))
{
    setObjectName(QStringLiteral("profile-photo-editor"));
    setBody(buildBody(), QStringLiteral("profile-photo"));
    m_primary = button(QStringLiteral("photo-primary"), "filled", this);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_primary, &QPushButton::clicked, this, &ProfilePhotoEditor::primaryAction);
    setFooter(m_primary);
    // A change of language re-words the panel in place; the panel outlives it.
    connect(&controller, &AppController::changed, this, &ProfilePhotoEditor::render);
    render();
}

ProfilePhotoEditor::~ProfilePhotoEditor() = default;

Adjustment* ProfilePhotoEditor::adjustment(const QString& key, const QString& label,
    std::function<void(double)> change, double minimum, double maximum)
{
    auto* result = new Adjustment(key, std::move(change), minimum, maximum, this);
    // Starts at the bottom of the range, only as a placeholder: the render() that ends the
    // constructor sets the real label and value.
    result->render(label, minimum, !m_busy);
    return result;
}

QWidget* ProfilePhotoEditor::buildBody()
{
    // The widgets are made once; later redraws change their text, visibility and enabled state.
    // Only the general failure message is created and deleted as needed.
    auto* body = new QWidget;
    QVBoxLayout* column = stack(body, 12);

    m_intro = wrapped(QStringLiteral("photo-intro"), body);
    column->addWidget(m_intro);

    const bool cover = m_purpose == QLatin1String("cover");
    m_preview = new PhotoPainter(photoAspect(m_purpose), !cover, body);
    m_preview->started = [this] { gestureStarted(); };
    m_preview->moved = [this](double scale, QPointF movement) { gestureMoved(scale, movement); };
    column->addWidget(m_preview);

    // Each slider sets its part of the framing at once.
    auto framing = [this](double& part) {
        // `part` refers to a member of the editor, not to a local variable, so the closure stays
        // valid after buildBody() returns.
        return [this, &part](double value) {
            part = value;
            render();
        };
    };
    // The range 1 to 4 matches the clamp in gestureMoved(); change both together, or a pinch could
    // reach a zoom that the slider can't show.
    m_zoomSlider = adjustment(QStringLiteral("photo-zoom"), {}, framing(m_zoom), 1, 4);
    m_xSlider = adjustment(QStringLiteral("photo-horizontal"), {}, framing(m_x));
    // The picture itself is never mirrored, so neither is the slider that moves across it.
    m_xSlider->slider()->setLayoutDirection(Qt::LeftToRight);
    m_ySlider = adjustment(QStringLiteral("photo-vertical"), {}, framing(m_y));
    column->addWidget(m_zoomSlider);
    column->addWidget(m_xSlider);
    column->addWidget(m_ySlider);
    m_center = button(QStringLiteral("photo-center"), "text", body);
    connect(m_center, &QPushButton::clicked, this, &ProfilePhotoEditor::center);
    column->addWidget(m_center, 0, Qt::AlignLeading);

    m_draftSection = new QWidget(body);
    QVBoxLayout* draft = stack(m_draftSection, 8);
    draft->addWidget(labelledValue(
        QStringLiteral("photo-selected-crop"), m_cropLabel, m_cropValue, m_draftSection));
    // Nested in the draft section but hidden on its own, because a draft exists before its first
    // estimate has arrived.
    m_planSection = new QWidget(m_draftSection);
    QVBoxLayout* plan = stack(m_planSection, 8);
    plan->addWidget(labelledValue(
        QStringLiteral("photo-estimated-storage"), m_storedLabel, m_storedValue, m_planSection));
    plan->addWidget(labelledValue(QStringLiteral("photo-storage-remaining"), m_remainingLabel,
        m_remainingValue, m_planSection));
    m_overQuota = wrapped(QStringLiteral("photo-over-quota"), m_planSection);
    plan->addWidget(m_overQuota);
    m_keepOriginal = new QCheckBox(m_planSection);
    m_keepOriginal->setObjectName(QStringLiteral("photo-keep-original"));
    // `toggled` also fires when code sets the box, so renderDraft() blocks signals there and only
    // the user's change asks for a new estimate.
    connect(m_keepOriginal, &QCheckBox::toggled, this, [this](bool on) { estimate(on); });
    plan->addWidget(m_keepOriginal);
    m_keepNote = wrapped(QStringLiteral("photo-keep-original-note"), m_planSection);
    m_keepNote->setForegroundRole(QPalette::PlaceholderText);
    plan->addWidget(m_keepNote);
    draft->addWidget(m_planSection);
    m_retryEstimate = button(QStringLiteral("photo-retry-estimate"), "outlined", m_draftSection);
    // Repeats the estimate with the choice the draft already holds, so a retry doesn't undo the
    // user's decision.
    connect(m_retryEstimate, &QPushButton::clicked, this, [this] {
        estimate(m_draft ? m_draft->keepOriginal() : std::nullopt);
    });
    draft->addWidget(m_retryEstimate, 0, Qt::AlignLeading);
    m_uncertain = wrapped(QStringLiteral("photo-uncertain"), m_draftSection);
    draft->addWidget(m_uncertain);
    m_adjust = button(QStringLiteral("photo-adjust"), "text", m_draftSection);
    connect(m_adjust, &QPushButton::clicked, this, &ProfilePhotoEditor::adjustCrop);
    draft->addWidget(m_adjust, 0, Qt::AlignLeading);
    column->addWidget(m_draftSection);

    m_choose = button(QStringLiteral("photo-choose"), "text", body);
    connect(m_choose, &QPushButton::clicked, this, [this] { choose(); });
    column->addWidget(m_choose, 0, Qt::AlignLeading);

    m_photoFailure = wrapped(QStringLiteral("photo-failure"), body);
    column->addWidget(m_photoFailure);
    // Left empty to hold the place where renderFailure() puts its message.
    m_failureSlot = new QVBoxLayout;
    m_failureSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_failureSlot);
    column->addStretch(1);
    return body;
}

// ---------------------------------------------------------------------------------------------
// Operations

void ProfilePhotoEditor::begin()
{
    // The public steps return at once while m_busy is set, so two operations don't overlap.
    // Clearing the failure here removes the old message as soon as a new attempt starts.
    m_busy = true;
    m_failure = nullptr;
    render();
}

void ProfilePhotoEditor::end()
{
    m_busy = false;
    render();
}

void ProfilePhotoEditor::fail(std::exception_ptr failure)
{
    // Only records the failure; the end() that follows in each operation draws it.
    m_failure = std::move(failure);
}

bool ProfilePhotoEditor::sameOwner()
{
    // The first call that finds an account fixes the owner, if none is set yet. Later calls fail
    // when signed out or when another account is signed in: if A chose the photo and B signs in
    // while it is decoded, the result is dropped.
    const std::optional<std::string> id = m_controller.accountId();
    if (!m_owner)
        m_owner = id;
    return id && id == m_owner;
}

QCoro::Task<void> ProfilePhotoEditor::choose()
{
    if (m_busy)
        co_return;
    // The editor may be destroyed while the coroutine is suspended. The pointer then becomes null,
    // so after a co_await it must be checked before any member is touched.
    QPointer<ProfilePhotoEditor> self(this);
    begin();
    std::optional<QByteArray> chosen;
    try {
        QCoro::Task<std::optional<QByteArray>> picking = m_picker();
        chosen = co_await std::move(picking);
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    if (!self)
        co_return;
    // Empty when the picker returned nothing or threw; the photo already in the editor then stays
    // as it is.
    if (chosen && sameOwner()) {
        QCoro::Task<void> preparing = prepare(*chosen);
        co_await std::move(preparing);
        if (!self)
            co_return;
    }
    end();
}

QCoro::Task<void> ProfilePhotoEditor::prepare(QByteArray chosen)
{
    QPointer<ProfilePhotoEditor> self(this);
    // choose() calls this with m_busy already set, so a busy check like that of the other
    // operations would make it return without doing anything.
    begin();
    try {
        QCoro::Task<QByteArray> preparing = preparePhoto(std::move(chosen));
        QByteArray prepared = co_await std::move(preparing);
        // The preview is decoded from the prepared bytes, not from the chosen file, so the framing
        // set on it fits the bytes that usePhoto() crops.
        QCoro::Task<QImage> decoding = loadPhoto(prepared);
        QImage image = co_await std::move(decoding);
        if (!self)
            co_return;
        if (sameOwner()) {
            // Replaced only after both steps succeeded, so a file that can't be read leaves the
            // earlier photo and its framing in place. The old draft goes too, since it holds a
            // crop of the previous picture.
            m_image = std::move(image);
            m_prepared = std::move(prepared);
            m_draft.reset();
            m_cropped = QImage();
            m_zoom = 1;
            m_x = 0.5;
            m_y = 0.5;
        }
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception());
    }
    end();
}

QCoro::Task<void> ProfilePhotoEditor::usePhoto()
{
    if (m_busy || !m_prepared)
        co_return;
    QPointer<ProfilePhotoEditor> self(this);
    begin();
    try {
        CropRequest request;
        request.bytes = *m_prepared;
        request.purpose = m_purpose;
        request.zoom = m_zoom;
        request.x = m_x;
        request.y = m_y;
        QCoro::Task<QByteArray> cropping = cropPhoto(std::move(request));
        const QByteArray cropped = co_await std::move(cropping);
        if (!self)
            co_return;
        if (sameOwner()) {
            // The local pointer keeps the draft alive during its own estimate, even if the editor
            // is destroyed meanwhile.
            const auto draft
                = std::make_shared<ProfileMediaDraft>(m_controller, utf8(m_purpose), cropped);
            m_draft = draft;
            m_cropped = QImage::fromData(cropped, "JPEG");
            // Shows the crop before the estimate arrives. If the estimate fails, the draft stays
            // and can be estimated again without another crop.
            render();
            QCoro::Task<void> estimating = draft->estimate();
            co_await std::move(estimating);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception());
    }
    end();
}

QCoro::Task<void> ProfilePhotoEditor::estimate(std::optional<bool> keepOriginal)
{
    if (m_busy || !m_draft)
        co_return;
    QPointer<ProfilePhotoEditor> self(this);
    // Held here too: "Adjust crop" or another photo may drop the editor's copy meanwhile.
    const std::shared_ptr<ProfileMediaDraft> draft = m_draft;
    begin();
    try {
        QCoro::Task<void> estimating = draft->estimate(keepOriginal);
        co_await std::move(estimating);
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception());
    }
    if (self)
        end();
}

QCoro::Task<void> ProfilePhotoEditor::save()
{
    if (m_busy || !m_draft)
        co_return;
    QPointer<ProfilePhotoEditor> self(this);
    const std::shared_ptr<ProfileMediaDraft> draft = m_draft;
    begin();
    bool saved = false;
    try {
        QCoro::Task<void> saving = draft->save();
        co_await std::move(saving);
        saved = true;
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception());
    }
    if (!self)
        co_return;
    // Comes before closing, because render() makes the panel closable again only once m_busy is
    // cleared. After a failure the panel stays open with the message and the draft.
    end();
    if (saved && sameOwner()) {
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this, true);
    }
}

void ProfilePhotoEditor::primaryAction()
{
    // The cases below follow the same order as the button's labels in render(); keep the two in
    // step. The returned tasks are dropped on purpose: a QCoro task starts at once and runs on
    // without its handle.
    if (m_busy)
        return;
    if (!m_prepared)
        choose();
    else if (!m_draft)
        usePhoto();
    else
        save();
}

void ProfilePhotoEditor::center()
{
    m_zoom = 1;
    m_x = 0.5;
    m_y = 0.5;
    render();
}

void ProfilePhotoEditor::adjustCrop()
{
    if (m_busy)
        return;
    // The picture and its zoom and position are kept, so the user returns to the same framing. The
    // failure is cleared because it may concern the dropped draft.
    m_draft.reset();
    m_cropped = QImage();
    m_failure = nullptr;
    render();
}

void ProfilePhotoEditor::gestureStarted()
{
    // The base for the whole gesture: scales are reported relative to its start, so multiplying
    // them by the current zoom would compound them.
    m_pinchZoom = m_zoom;
}

void ProfilePhotoEditor::gestureMoved(double scale, QPointF movement)
{
    if (m_busy || m_image.isNull() || m_draft)
        return;
    const double width = m_image.width();
    const double height = m_image.height();
    // A start zoom of 2 with a scale of 3 gives 6, held at 4.
    const double zoom = std::clamp(m_pinchZoom * scale, 1.0, 4.0);
    const QRectF region = photoRegion(m_image.width(), m_image.height(), photoAspect(m_purpose),
        zoom, m_x, m_y);
    // Screen pixels per picture pixel, so that the picture follows the pointer.
    const double factor = m_preview->width() / region.width();
    m_zoom = zoom;
    // The position is a share of the room left beside the region. With a picture 1200 wide, a
    // region 600 wide and a preview of 300, the factor is 0.5; dragging 30 to the right lowers m_x
    // by 30 / (0.5 * 600) = 0.1, which shows more of the left side. Without spare room the divisor
    // would be 0, hence the condition.
    if (width > region.width())
        m_x = std::clamp(m_x - movement.x() / (factor * (width - region.width())), 0.0, 1.0);
    if (height > region.height())
        m_y = std::clamp(m_y - movement.y() / (factor * (height - region.height())), 0.0, 1.0);
    render();
}

// ---------------------------------------------------------------------------------------------
// Showing the state

void ProfilePhotoEditor::render()
{
    const bool cover = m_purpose == QLatin1String("cover");
    setTitle(::tr(cover ? QStringLiteral("Cover photo") : QStringLiteral("Profile photo")));
    // The panel can't be closed by the user during an operation.
    setClosable(!m_busy);

    m_intro->setText(
        ::tr(QStringLiteral("Choose, crop, then upload. Camera location metadata is removed.")));

    const bool hasImage = !m_image.isNull();
    // The framing can be changed only until a draft exists; from then on the fixed crop is shown
    // in full.
    const bool live = hasImage && !m_draft;
    m_preview->setVisible(hasImage);
    m_preview->setGestures(!m_busy);
    if (live) {
        m_preview->display(m_image,
            photoRegion(m_image.width(), m_image.height(), photoAspect(m_purpose), m_zoom, m_x,
                m_y),
            true);
        m_preview->setAccessibleName(::tr(QStringLiteral("Drag to position your photo")));
    } else if (m_draft) {
        m_preview->display(m_cropped, QRectF(m_cropped.rect()), false);
        m_preview->setAccessibleName(::tr(QStringLiteral("Selected crop")));
    }

    m_zoomSlider->setVisible(live);
    m_xSlider->setVisible(live);
    m_ySlider->setVisible(live);
    m_center->setVisible(live);
    // Updated even while hidden, so the sliders are right when "Adjust crop" brings them back.
    m_zoomSlider->render(::tr(QStringLiteral("Zoom")), m_zoom, !m_busy);
    m_xSlider->render(::tr(QStringLiteral("Horizontal position")), m_x, !m_busy);
    m_ySlider->render(::tr(QStringLiteral("Vertical position")), m_y, !m_busy);
    m_center->setText(::tr(QStringLiteral("Center photo")));
    m_center->setEnabled(!m_busy);

    renderDraft();

    m_choose->setVisible(!m_draft);
    m_choose->setText(hasImage ? ::tr(QStringLiteral("Choose another photo"))
                               : ::tr(QStringLiteral("Choose photo")));
    themedGlyphIcon(m_choose, Icons::photoLibrary, &ColorScheme::primary);
    m_choose->setEnabled(!m_busy);

    renderFailure();

    // The primary button: the first row of its table that matches.
    QString label;
    bool enabled = true;
    const bool uploaded = m_draft && m_draft->uploaded();
    // Tested first, so it overrides every other state; the same label serves choosing, cropping
    // and estimating.
    if (m_busy) {
        label = ::tr(QStringLiteral("Saving…"));
        enabled = false;
    } else if (!m_prepared) {
        label = ::tr(QStringLiteral("Choose photo"));
    } else if (!m_draft) {
        label = ::tr(QStringLiteral("Use photo"));
    } else if (m_draft->uncertain()) {
        // With an unknown result the button stays disabled in either wording, so the same upload
        // can't be sent again from here.
        label = uploaded ? ::tr(QStringLiteral("Retry attachment"))
                         : ::tr(QStringLiteral("Upload photo"));
        enabled = false;
    } else if (!uploaded) {
        const std::optional<Json>& plan = m_draft->plan();
        label = ::tr(QStringLiteral("Upload photo"));
        // Without a plan, or with a plan that doesn't say, the upload stays disabled.
        // renderDraft() reads the same missing value as false, so the over-quota notice appears
        // only when the plan states it.
        enabled = plan && !boolAt(*plan, "over_quota").value_or(true);
    } else {
        // The upload is done but not the attachment; pressing runs save() on the same draft again,
        // whatever the plan says.
        label = ::tr(QStringLiteral("Retry attachment"));
    }
    m_primary->setText(label);
    m_primary->setEnabled(enabled);
}

void ProfilePhotoEditor::renderDraft()
{
    m_draftSection->setVisible(m_draft != nullptr);
    if (!m_draft)
        return;
    const bool cover = m_purpose == QLatin1String("cover");
    const QString separator = QStringLiteral(": ");
    m_cropLabel->setText(::tr(QStringLiteral("Selected crop")) + separator);
    // The dimensions are fixed texts for each purpose, not read from the crop, so a change of the
    // crop size must be repeated here.
    m_cropValue->setText(leftToRight(sizeText(m_draft->bytes().size()) + partSeparator()
        + (cover ? QStringLiteral("1600 × 592") : QStringLiteral("512 × 512"))));

    const std::optional<Json>& plan = m_draft->plan();
    m_planSection->setVisible(plan.has_value());
    if (plan) {
        m_storedLabel->setText(::tr(QStringLiteral("Estimated storage")) + separator);
        m_storedValue->setText(leftToRight(sizeText(wholeBytes(*plan, "stored_bytes"))));
        m_remainingLabel->setText(::tr(QStringLiteral("Storage remaining")) + separator);
        m_remainingValue->setText(
            leftToRight(sizeText(wholeBytes(*plan, "quota_remaining_bytes"))));
        m_overQuota->setVisible(boolAt(*plan, "over_quota").value_or(false));
        m_overQuota->setText(::tr(QStringLiteral("This photo exceeds your remaining storage.")));
        const bool originalAvailable = boolAt(*plan, "original_available").value_or(false);
        m_keepOriginal->setText(::tr(QStringLiteral("Keep cropped resolution")));
        {
            // The box follows the decision in the plan, not the click. Unblocked, a differing
            // decision would fire `toggled` and start another estimate from within a redraw.
            const QSignalBlocker quiet(m_keepOriginal);
            m_keepOriginal->setChecked(stringAt(*plan, "decision") == "original");
        }
        m_keepOriginal->setEnabled(!m_busy && originalAvailable);
        m_keepNote->setText(originalAvailable
                ? ::tr(QStringLiteral("Camera metadata stays removed."))
                : ::tr(QStringLiteral("Keeping the original needs more available storage or an "
                                      "eligible account.")));
    }

    const bool uploaded = m_draft->uploaded().has_value();
    const bool uncertain = m_draft->uncertain();
    // Offered beside an existing plan too, not only after a failed estimate.
    m_retryEstimate->setVisible(!uploaded && !uncertain && !m_busy);
    m_retryEstimate->setText(::tr(QStringLiteral("Retry storage estimate")));
    m_uncertain->setVisible(uncertain);
    m_uncertain->setText(::tr(QStringLiteral(
        "The upload result is unknown. Close and check your media before choosing again.")));
    // Once the upload is done or its result unknown, the crop can no longer be changed.
    m_adjust->setVisible(!uncertain && !uploaded);
    m_adjust->setText(::tr(QStringLiteral("Adjust crop")));
    m_adjust->setEnabled(!m_busy);
}

void ProfilePhotoEditor::renderFailure()
{
    const bool photo = m_failure && isPhotoFailure(m_failure);
    m_photoFailure->setVisible(photo);
    m_photoFailure->setText(
        ::tr(QStringLiteral("Choose a supported photo up to 32 MB and 24 megapixels.")));
    // Two exception pointers are equal when they hold the same exception. Redraws, which happen on
    // every slider move, therefore keep the message and don't scroll to it again; they only renew
    // its wording.
    if (m_failure == m_failureShown) {
        if (m_failureMessage)
            m_failureMessage->render();
        return;
    }
    m_failureShown = m_failure;
    // Deleting a widget also takes it out of its layout. The pointer must be cleared afterwards,
    // or the next redraw would call into the deleted message.
    delete m_failureMessage;
    m_failureMessage = nullptr;
    if (m_failure && !photo) {
        m_failureMessage = new StateMessage(m_failure);
        m_failureMessage->setObjectName(QStringLiteral("photo-failure-message"));
        m_failureSlot->addWidget(m_failureMessage);
        m_failureMessage->show();
        // It stands under the whole editor, below the fold of a short sheet.
        scrollIntoView(m_failureMessage, 16);
    }
}
