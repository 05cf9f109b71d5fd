/*
 * Shows a post's attachments one at a time, with a pager, the alternative text and a line about
 * those still waiting. setMedia() splits the list and picks the index, while showItem() and
 * reveal() each change one piece of state; all of them end in render(), which deletes the current
 * page and has item() build the next. AspectBox holds that page and gives the carousel its height
 * from the item's proportions. Pictures and videos open on pages pushed to the navigator, and the
 * `settled` signal of NetworkImage takes down the progress rings.
 */
#include "widgets/post_media.h"

#include "core/controller.h"
#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/post_record.h"
#include "core/profile_media.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/feed_bits.h"
#include "widgets/navigator.h"
#include "widgets/profile_image.h"
#include "widgets/theme_follow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Serves both as the decode width asked for pictures and posters and as the width assumed for an
// item that states none.
constexpr int carouselWidth = 1600;
constexpr char16_t videocam = 0xE04B;
constexpr char16_t pictureGlyph = 0xE3F4;
constexpr char16_t headphones = 0xE310;
constexpr char16_t document = 0xE873;
constexpr char16_t play = 0xE037;

std::string itemId(const Json& media)
{
    return textOf(valueAt(media, "id"));
}

std::string kindOf(const Json& media)
{
    return stringAt(media, "media_kind").value_or("");
}

QString altText(const Json& media)
{
    return qstr(stringAt(media, "alt_text").value_or(""));
}

// Only an image uses "feed_url", and only when it is not null; everything else goes by "url". When
// no address comes back, item() shows a message in place of the media.
std::optional<QUrl> addressOf(AppController& controller, const Json& media)
{
    const Json& feed = valueAt(media, "feed_url");
    const Json& reference
        = kindOf(media) == "image" && !feed.is_null() ? feed : valueAt(media, "url");
    return profileImageUri(controller.api(), reference);
}

// Installs the layout on the widget, so the widget must not have one yet.
QVBoxLayout* bare(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

// `front` stands over `back`, centred on it: both share the one cell of a grid that `back`
// fills, and `front`, made later, draws on top.
QWidget* overlaid(QWidget* back, QWidget* front)
{
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(back, 0, 0);
    grid->addWidget(front, 0, 0, Qt::AlignCenter);
    return holder;
}

// A box that stands `message` in its middle, across its width: what stands in for a picture
// keeps to the picture's room, the room to spare above and below it.
QWidget* inTheMiddle(StateMessage* message)
{
    auto* box = new QWidget;
    bare(box)->addWidget(message, 0, Qt::AlignVCenter);
    return box;
}

// Passed as a function to NetworkImage, which can then make the message only when a picture fails.
QWidget* imageUnavailable()
{
    auto* message = new StateMessage(nullptr, {}, ::tr(QStringLiteral("Image unavailable")));
    message->setObjectName(QStringLiteral("media-image-unavailable"));
    return inTheMiddle(message);
}

// A network picture that fits inside its box, with a progress ring while it loads and a message
// when it fails.
QWidget* fittedPicture(AppController& controller, const QUrl& address, const QString& alt,
    std::optional<int> width, bool fallbackMessage)
{
    // One flag rules both extras: without the message there is no ring either, and the caller gets
    // the bare picture instead of a holder.
    NetworkImage::Fallback fallback;
    if (fallbackMessage)
        fallback = imageUnavailable;
    auto* picture = new NetworkImage(controller, address, fallback);
    picture->setFitInside(true);
    picture->setDecodeWidth(width);
    picture->setAccessibleName(alt);
    if (!fallbackMessage)
        return picture;
    auto* spinner = new ProgressIndicator(36);
    spinner->setObjectName(QStringLiteral("media-loading"));
    // `settled` comes after a failure as well as a success, so the ring goes away in both cases.
    QObject::connect(picture, &NetworkImage::settled, spinner, &QWidget::deleteLater);
    QWidget* holder = overlaid(picture, spinner);
    holder->setObjectName(QStringLiteral("media-picture"));
    return holder;
}

} // namespace

// Keeps the carousel at the shown item's proportions, and never lower than its page needs. It has
// no layout of its own: a layout would answer for its height in its place, with the page's.
class AspectBox : public QWidget
{
public:
    explicit AspectBox(QWidget* parent)
        : QWidget(parent)
    {
        // The height-for-width flag makes a parent layout ask for a height that fits the width it
        // gives, instead of using the size hint alone.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The ratio divides the width, so it must be above zero; aspectRatio() keeps it between 0.7
    // and 2.0.
    void setRatio(double ratio)
    {
        m_ratio = ratio;
        updateGeometry();
    }
    // Takes over the page as a child but does not remove an earlier one, which render() deletes
    // first. Changing the parent hides a widget, hence the show().
    void setPage(QWidget* page)
    {
        m_page = page;
        page->setParent(this);
        page->setGeometry(rect());
        page->show();
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // At a width of 480 and a ratio of 1.6 the shape asks for 300. If the page needs 340 for its
    // text and button, the result is 340, so nothing is cut off.
    int heightForWidth(int width) const override
    {
        const int shaped = int(std::lround(width / m_ratio));
        if (!m_page)
            return shaped;
        const int needed = m_page->hasHeightForWidth() ? m_page->heightForWidth(width) : 0;
        // A page without a minimum hint reports -1 here, which never wins against the shaped
        // height.
        return std::max({shaped, needed, m_page->minimumSizeHint().height()});
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    // Zero lets the column grow narrower than the page's own minimum width.
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // With no layout to do it, the page has to be resized by hand each time the box is.
        if (m_page)
            m_page->setGeometry(rect());
    }
    bool event(QEvent* event) override
    {
        // The page's needs changed (a message in place of a picture that failed).
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QWidget::event(event);
    }

private:
    // Turns null by itself when the page is deleted from outside, so a size request before the
    // next setPage() touches no dead page.
    QPointer<QWidget> m_page;
    double m_ratio = 1.6;
};

bool videoPlaybackSupported()
{
    return false;
}

// Builds the parts that stay for the widget's whole life: the box, the pager, the alternative text
// and the waiting line. setMedia() has to come last, because its render() writes to all of them.
FeedMedia::FeedMedia(AppController& controller, Json media, bool lowData, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_lowData(lowData)
    , m_layout(bare(this))
{
    setObjectName(QStringLiteral("post-media"));
    m_box = new AspectBox(this);
    m_box->setObjectName(QStringLiteral("media-carousel"));
    m_layout->addWidget(m_box);

    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("media-pager"));
    auto* row = new QHBoxLayout(m_pager);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    m_previous = iconButton(Icons::chevronLeft, QStringLiteral("media-previous"), m_pager);
    followDirection(m_previous, Icons::chevronLeft);
    m_counter = new QLabel(m_pager);
    m_counter->setObjectName(QStringLiteral("media-counter"));
    // Keeps position and total in the same order when the interface runs from right to left.
    m_counter->setLayoutDirection(Qt::LeftToRight);
    m_next = iconButton(Icons::chevronRight, QStringLiteral("media-next"), m_pager);
    followDirection(m_next, Icons::chevronRight);
    row->addWidget(m_previous);
    row->addWidget(m_counter);
    row->addWidget(m_next);
    row->addStretch();
    m_layout->addWidget(m_pager);
    // The neighbour's index goes unchecked, since showItem() ignores one outside the list.
    connect(m_previous, &QToolButton::clicked, this, [this] { showItem(m_index - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showItem(m_index + 1); });

    m_alt = feedValueLabel(QStringLiteral("media-alt"), this, true);
    m_layout->addWidget(m_alt);
    m_waitingLine = new QLabel(this);
    m_waitingLine->setObjectName(QStringLiteral("media-waiting"));
    m_waitingLine->setWordWrap(true);
    m_waitingLine->setForegroundRole(QPalette::PlaceholderText);
    m_layout->addWidget(m_waitingLine);
    setMedia(std::move(media));
}

// Keeps the reader's place by id, not by position. If b is shown out of a, b and the new list is
// x, a, b, the index moves from 1 to 2; if b is gone, the carousel returns to the first item.
void FeedMedia::setMedia(Json media)
{
    Json list = objects(media);
    // A re-read that left the media as they were changes nothing shown (a picture being fetched
    // keeps going).
    if (list == m_media && m_page && m_language == interfaceLanguage())
        return;
    // Has to be read before m_shown is replaced below. It stays empty when nothing was shown, and
    // the search then keeps index 0.
    const std::string shownId
        = m_index < int(m_shown.size()) ? itemId(m_shown[size_t(m_index)]) : std::string();
    m_media = std::move(list);
    m_shown = Json::array();
    m_waiting = Json::array();
    // The order is kept within each part, and the index counts only the available items.
    for (const Json& item : m_media)
        (flagSet(item, "available") ? m_shown : m_waiting).push_back(item);
    m_index = 0;
    for (size_t i = 0; i < m_shown.size(); ++i) {
        if (!shownId.empty() && itemId(m_shown[i]) == shownId)
            m_index = int(i);
    }
    render();
}

// An item of 4000 by 1000 is held to 2.0 and one of 1000 by 2000 to 0.7, so neither makes a sliver
// or a tower of the carousel. Each missing side gets its own default: a width of 800 with no
// height gives 0.8, and neither side gives 1.6.
double FeedMedia::aspectRatio() const
{
    if (m_shown.empty())
        return 1.6;
    const Json& item = m_shown[size_t(m_index)];
    const double width = numberAt(item, "width").value_or(carouselWidth);
    const double height = numberAt(item, "height").value_or(1000);
    // Catches a height of zero or below and a quotient that is not finite, either of which would
    // break the height computed from the ratio.
    if (height <= 0 || !std::isfinite(width / height))
        return 2.0;
    return std::clamp(width / height, 0.7, 2.0);
}

// The layout adds the lines under the carousel to the box's own height, so a parent gets one
// figure for the whole widget.
int FeedMedia::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// Asking for the item already shown returns early, which spares its page a rebuild and its picture
// a new load.
void FeedMedia::showItem(int index)
{
    if (index < 0 || index >= int(m_shown.size()) || index == m_index)
        return;
    m_index = index;
    render();
}

// The id is remembered, so a revealed item stays revealed when the reader pages away and back or
// the list is read again.
void FeedMedia::reveal(const std::string& id)
{
    m_revealed.insert(id);
    render();
}

// Draws everything that depends on the list, the index or the language, and is safe to repeat.
// With nothing available, the box and the pager are hidden and only the waiting line can remain.
void FeedMedia::render()
{
    m_language = interfaceLanguage();
    const int count = int(m_shown.size());
    m_box->setVisible(count > 0);
    // Deleted on the spot, not later, so a call that starts inside the page must be queued. The
    // pager's buttons stand outside the page and may call directly.
    delete m_page;
    m_page = nullptr;
    if (count > 0) {
        m_box->setRatio(aspectRatio());
        m_page = item(m_shown[size_t(m_index)]);
        m_box->setPage(m_page);
    }
    m_pager->setVisible(count >= 2);
    m_previous->setEnabled(m_index > 0);
    // With three items and index 2 the test is 3 < 3, so the button is off; with no items it is 1
    // < 0, also off.
    m_next->setEnabled(m_index + 1 < count);
    m_previous->setToolTip(ft("media.previousImage"));
    m_next->setToolTip(ft("media.nextImage"));
    m_counter->setText(formatPosition(m_index + 1, count, interfaceLanguage()));
    const QString alt = count > 0 ? altText(m_shown[size_t(m_index)]) : QString();
    m_alt->setText(alt);
    m_alt->setVisible(!alt.isEmpty());

    // One refused item is enough to choose the refused wording for the whole line; the count
    // covers all waiting items either way.
    const bool refused = std::any_of(m_waiting.begin(), m_waiting.end(),
        [](const Json& item) { return stringAt(item, "scan_state") == "refused"; });
    const Json arguments{{"count", m_waiting.size()}};
    m_waitingLine->setText(refused ? ft("common.media.refused", arguments)
                                   : ft("common.media.awaitingCheck", arguments));
    m_waitingLine->setVisible(!m_waiting.empty());
}

// Builds the page for one item, without a parent until AspectBox takes it. The order of the cases
// matters: an item without an address never gets a button, and the low-data case comes before any
// picture is created, so nothing is fetched before the reader asks.
QWidget* FeedMedia::item(const Json& media)
{
    const std::optional<QUrl> address = addressOf(m_controller, media);
    if (!address) {
        auto* message = new StateMessage(nullptr, {}, ft("media.attachmentFallback"));
        message->setObjectName(QStringLiteral("media-attachment"));
        return inTheMiddle(message);
    }
    const std::string kind = kindOf(media);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("media-page"));
    auto* layout = bare(page);
    const std::string id = itemId(media);
    if (m_lowData && !m_revealed.contains(id)) {
        layout->addStretch();
        const bool video = kind == "video";
        layout->addWidget(iconLabel(video ? videocam : pictureGlyph, 32), 0, Qt::AlignHCenter);
        // Shown only when the size is known: 1572864 bytes divided by 1048576 gives 1.5.
        if (const std::optional<double> bytes = numberAt(media, "byte_size")) {
            auto* size = new QLabel(formatDecimal(*bytes / 1048576, interfaceLanguage(), 1)
                + QLatin1Char(' ') + ::tr(QStringLiteral("MB")));
            size->setObjectName(QStringLiteral("media-size"));
            // Keeps the number ahead of its unit in a right-to-left interface.
            size->setLayoutDirection(Qt::LeftToRight);
            layout->addWidget(size, 0, Qt::AlignHCenter);
        }
        auto* button = new QPushButton(ft(video ? "media.showVideo" : "media.showPicture"));
        button->setObjectName(QStringLiteral("media-reveal"));
        button->setProperty("variant", QStringLiteral("outlined"));
        // Queued: the reveal draws the item again, which deletes this page and its button, so it
        // runs once the button's click is over.
        connect(
            button, &QPushButton::clicked, this, [this, id] { reveal(id); }, Qt::QueuedConnection);
        layout->addWidget(button, 0, Qt::AlignHCenter);
        layout->addStretch();
        return page;
    }
    if (kind == "image") {
        // The picture lies inside the button, so a press the picture does not handle goes on to
        // the button and the whole area opens it.
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("media-open-picture"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The whole page is the button, not the height of a line of text.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* inside = bare(button);
        inside->addWidget(image(media, *address));
        const QUrl url = *address;
        const QString alt = altText(media);
        // The address and text are captured as copies, because `media` refers to the list that
        // setMedia() replaces. Without a navigator the click does nothing.
        connect(button, &QPushButton::clicked, this, [this, url, alt] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->push(new FeedPicturePage(m_controller, url, alt));
        });
        layout->addWidget(button);
        return page;
    }
    if (kind == "video") {
        auto* playButton = new QPushButton(ft("media.play"));
        playButton->setObjectName(QStringLiteral("media-play"));
        playButton->setProperty("variant", QStringLiteral("filled"));
        themedGlyphIcon(playButton, play, &ColorScheme::onPrimary, 20);
        const QUrl url = *address;
        const QString caption = altText(media);
        connect(playButton, &QPushButton::clicked, this, [this, url, caption] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->push(new FeedVideo(url, caption));
        });
        // The poster is only a backdrop: it has no failure message and no ring, so the play button
        // stays usable whatever becomes of the picture. Without a poster address the button stands
        // alone.
        if (const std::optional<QUrl> poster
            = profileImageUri(m_controller.api(), valueAt(media, "poster_url"))) {
            // The button stands over the still picture, in its middle.
            QWidget* still = fittedPicture(m_controller, *poster, QString(), carouselWidth, false);
            still->setObjectName(QStringLiteral("media-poster"));
            still->setAccessibleName(QString());
            layout->addWidget(overlaid(still, playButton));
        } else {
            layout->addWidget(playButton, 0, Qt::AlignCenter);
        }
        return page;
    }
    // Audio, documents and any kind not named above end here; only the glyph tells audio from the
    // rest.
    layout->addStretch();
    auto* open = new QPushButton(ft("media.openFile"));
    open->setObjectName(QStringLiteral("media-open-file"));
    open->setProperty("variant", QStringLiteral("outlined"));
    themedGlyphIcon(open, kind == "audio" ? headphones : document, &ColorScheme::primary, 20);
    connect(open, &QPushButton::clicked, this, [this] {
        nativeUnavailable(
            this, ::tr(QStringLiteral("Attachment preview is not available in this version.")));
    });
    layout->addWidget(open, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

QWidget* FeedMedia::image(const Json& media, const QUrl& address)
{
    return fittedPicture(m_controller, address, altText(media), carouselWidth, true);
}

// Built from the inside out: message and caption go into a body, an AppPage wraps the body, and
// that page fills this widget.
FeedVideo::FeedVideo(QUrl uri, QString caption, QWidget* parent)
    : QWidget(parent)
    , m_uri(std::move(uri))
{
    setObjectName(QStringLiteral("feed-video"));
    auto* body = new QWidget;
    auto* column = bare(body);
    column->setContentsMargins(16, 16, 16, 16);
    // No player on this platform: the page says so at once.
    if (!videoPlaybackSupported())
        m_loading = false;
    auto* message = new StateMessage(nullptr, {}, ft("media.videoUnsupported"));
    message->setObjectName(QStringLiteral("video-unsupported"));
    // The page's room above the caption, with the message in its middle.
    column->addWidget(message, 1, Qt::AlignVCenter);
    auto* captionLabel = new QLabel(caption);
    captionLabel->setObjectName(QStringLiteral("video-caption"));
    captionLabel->setWordWrap(true);
    // A label otherwise guesses whether its text is markup; this shows the caption's characters
    // just as they were written.
    captionLabel->setTextFormat(Qt::PlainText);
    column->addWidget(captionLabel);
    auto* page = new AppPage(body, this);
    page->setTitle(ft("media.reelVideo"));
    bare(this)->addWidget(page);
}

namespace {

// The picture at its own size, scaled by the wheel and moved by dragging.
class ZoomView : public QWidget
{
public:
    // `source` does the loading while this view does the drawing, so it starts hidden. It is not
    // owned here and has to outlive the view; FeedPicturePage puts both under the same body.
    explicit ZoomView(NetworkImage* source, QWidget* parent)
        : QWidget(parent)
        , m_source(source)
    {
        setObjectName(QStringLiteral("picture-zoom"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setCursor(Qt::OpenHandCursor);
        source->hide();
        connect(source, &NetworkImage::settled, this, [this] {
            // A picture that failed shows its message in place of the view.
            if (!m_source->loaded()) {
                m_source->show();
                hide();
            }
            update();
        });
    }

    double zoom() const { return m_zoom; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The image is null until the load ends, so the view stays empty under the progress ring.
        const QImage& picture = m_source->image();
        if (picture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Zoom 1 means fitted to the view, whatever the picture's own size. A 1600 by 1000 picture
        // in an 800 by 800 view is drawn at 800 by 500, and at zoom 2 at 1600 by 1000; a smaller
        // picture is enlarged to fit.
        const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio)
            * m_zoom;
        const QPointF centre = QPointF(width() / 2.0, height() / 2.0) + m_offset;
        painter.drawImage(QRectF(centre - QPointF(fitted.width(), fitted.height()) / 2, fitted),
            picture);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // The step multiplies, so equal turns up and down cancel out. A common wheel notch of 120
        // units scales by about 1.2, and the result stays between the fitted size and eight times
        // that.
        m_zoom = std::clamp(m_zoom * std::pow(1.0015, event->angleDelta().y()), 1.0, 8.0);
        // The exact comparison holds because the clamp returns its lower bound itself. Clearing
        // the offset brings the fitted picture back to the centre.
        if (m_zoom == 1.0)
            m_offset = {};
        update();
    }
    void mousePressEvent(QMouseEvent* event) override { m_drag = event->position(); }
    // Without mouse tracking, moves arrive only while a button is held, so each one is part of a
    // drag. At the fitted size they are ignored, which keeps the picture centred.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_zoom <= 1.0)
            return;
        m_offset += event->position() - m_drag;
        // Moves the starting point along, so the next event adds only the distance since this one.
        m_drag = event->position();
        update();
    }

private:
    NetworkImage* m_source;
    double m_zoom = 1.0;
    // How far the picture's centre lies from the view's centre, in view pixels and not scaled by
    // the zoom.
    QPointF m_offset;
    QPointF m_drag;
};

} // namespace

// The column holds the zoom view and, under it, the loader that feeds it. While loading and after
// a success only the view takes room; after a failure the two change places and the loader shows
// its message.
FeedPicturePage::FeedPicturePage(
    AppController& controller, QUrl address, QString altText, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("feed-picture-page"));
    auto* body = new QWidget;
    auto* column = bare(body);
    auto* source = new NetworkImage(controller, address, imageUnavailable, {}, body);
    source->setAccessibleName(altText);
    // The ring stands over the empty view until the picture is shown or its message stands in.
    auto* spinner = new ProgressIndicator(36);
    spinner->setObjectName(QStringLiteral("picture-loading"));
    connect(source, &NetworkImage::settled, spinner, &QWidget::deleteLater);
    QWidget* view = overlaid(new ZoomView(source, body), spinner);
    view->setObjectName(QStringLiteral("picture-view"));
    // ZoomView hides only itself. The holder around it and the ring has to go as well, or its
    // stretch would keep the room that the message needs.
    connect(source, &NetworkImage::settled, view, [source, view] {
        if (!source->loaded())
            view->hide();
    });
    column->addWidget(view, 1);
    column->addWidget(source);
    if (!altText.isEmpty()) {
        auto* alt = new QLabel(altText, body);
        alt->setObjectName(QStringLiteral("picture-alt"));
        // The picture runs to the page's edges; its text keeps off them.
        alt->setContentsMargins(16, 8, 16, 12);
        alt->setWordWrap(true);
        alt->setTextFormat(Qt::PlainText);
        column->addWidget(alt);
    }
    auto* page = new AppPage(body, this);
    page->setTitle(::tr(QStringLiteral("Photo")));
    bare(this)->addWidget(page);
}
