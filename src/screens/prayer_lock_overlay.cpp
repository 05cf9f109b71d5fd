/*
 * Lays a prayer window's countdown over the app's pages and keeps the keyboard away from them
 * while it is up. PrayerLockHost holds the pages in its layout and floats a layer above them; each
 * change in the ProtectionController runs its render, which hides the layer or fills one of two
 * views, the full Cover or the small MiniTimer. Both views draw their countdown with a Ring and
 * keep no lock state: their buttons call the controller, and the result is seen at the next
 * render. An application-wide event filter turns keys and focus back to the layer.
 */
#include "screens/prayer_lock_overlay.h"

#include "core/protection/protection_controller.h"
#include "core/strings.h"
#include "screens/protection_copy.h"
#include "widgets/common.h"
#include "widgets/scaled_style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace prayer_lock_views {

namespace {

// These code points lie in Unicode's private use area, so they stand for an icon only in a font
// that draws them.
constexpr char16_t stopGlyph = 0xE047; // stop
constexpr char16_t stopCircleGlyph = 0xEF71; // stop_circle
constexpr char16_t pictureInPictureGlyph = 0xE8AA; // picture_in_picture_alt
constexpr char16_t openInFullGlyph = 0xF1CE; // open_in_full

// Built from one 0xAARRGGBB number. QColor ignores the alpha byte in this form and makes the
// colour opaque.
const QColor coverGreen(0xFF073B22);
const QColor arcGreen(0xFF7EE08F);

// Time comes from the controller's clock, not straight from the system, so the views count by the
// same clock as the controller.
Instant deviceNow(const ProtectionController& protection)
{
    return protection.clock().now();
}

// The ring's value and text for a window at the present moment.
void showProgress(Ring* ring, const PrayerLockWindow& window, Instant now)
{
    // The ring shows what is left, not what has passed: a progress of 0.25 gives 0.75, and the arc
    // shrinks as the window runs out.
    ring->setValue(1.0 - window.progress(now));
    ring->setText(clockText(window.remaining(now)));
}

// A Jumuah window is named by its own key in place of the key of its prayer.
QString nameOf(const PrayerLockWindow& window)
{
    return prayerName(window.isJumuah() ? std::string_view("jumuah") : window.prayer());
}

} // namespace

// A rehearsal shows its name alone, as no prayer time has begun. For Asr in English the title is
// "Asr time has begun".
QString windowTitle(const PrayerLockWindow& window)
{
    const QString name = nameOf(window);
    if (window.prayer() == "rehearsal")
        return name;
    if (interfaceLanguage() == QLatin1String("en"))
        return name + QStringLiteral(" time has begun");
    // Joined without a space, unlike the English above, so any space before the words has to come
    // from the translated text.
    return name + pc(QStringLiteral("time has begun"));
}

// The given size is a lower limit: neededSize may ask for more but never for less. The size is
// fixed so that a layout cannot stretch the ring, and the label is placed by hand in placeLabel.
Ring::Ring(int size, int stroke, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
    , m_label(new QLabel(this))
{
    setFixedSize(size, size);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setObjectName(QStringLiteral("prayer-lock-ring-text"));
    m_label->setStyleSheet(QStringLiteral("color: white;"));
    // A new text size (the label's style sheet made again) measures the text anew.
    m_label->installEventFilter(this);
}

void Ring::setText(const QString& text)
{
    m_label->setText(text);
    // Grown only: a ring that changed its size with every second's digits would jump.
    if (const int size = neededSize(); size > width())
        setFixedSize(size, size);
}

// With a size of 200 and a stroke of 12, a text up to 160 wide fits, since 160 + 24 + 16 = 200; a
// text 180 wide asks for 220.
int Ring::neededSize() const
{
    // A style sheet's font reaches the label only when it is polished. Measured earlier, the text
    // could be given the width of the default font.
    m_label->ensurePolished();
    const int text = m_label->fontMetrics().horizontalAdvance(m_label->text());
    // Room on either side between the text and the stroke.
    return std::max(m_size, text + 2 * m_stroke + 16);
}

bool Ring::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        // Unlike setText, this may also shrink the ring, because a new font makes the old width
        // meaningless. A changed size places the label through resizeEvent; with the size
        // unchanged no resize comes, yet the font's height may differ, so the label is placed
        // directly.
        const int size = neededSize();
        if (size != width())
            setFixedSize(size, size);
        else
            placeLabel();
    }
    return QWidget::eventFilter(watched, event);
}

// The value is kept as given; paintEvent limits it to 0 to 1 when it draws.
void Ring::setValue(double value)
{
    // Repainted only when the arc changes.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void Ring::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

void Ring::placeLabel()
{
    // A band across the middle, inside the stroke: the text stands on the cover's colour, never
    // on the arc, whatever share of the ring the arc has drawn.
    const int inside = m_stroke + 2;
    // For a ring of 200 with a stroke of 12, the inset is 14 and the band 172 wide. A font 36 high
    // gives a band 40 high, starting 80 from the top. The upper limit keeps a very tall font
    // within the stroke.
    const int height = std::min(m_label->fontMetrics().height() + 4, this->height() - 2 * inside);
    m_label->setGeometry(inside, (this->height() - height) / 2, width() - 2 * inside, height);
}

void Ring::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen draws centred on its path, so the box is drawn in by half the stroke; otherwise the
    // outer half of the line would be cut off at the widget's edge.
    const qreal half = m_stroke / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    QColor track = Qt::white;
    track.setAlphaF(0.14);
    painter.setPen(QPen(track, m_stroke));
    painter.drawEllipse(box);
    const double share = std::clamp(m_value, 0.0, 1.0);
    if (share <= 0)
        return;
    QPen arc(arcGreen, m_stroke);
    arc.setCapStyle(Qt::RoundCap);
    // The minus sign makes the arc run clockwise. A share of 0.25 gives -1440, a quarter turn from
    // twelve o'clock to three; a full ring gives -5760.
    painter.setPen(arc);
    // Qt counts angles anticlockwise in sixteenths of a degree: from the top, clockwise.
    painter.drawArc(box, 90 * 16, -int(std::lround(share * 360 * 16)));
}

// Builds the widgets once and leaves the changing texts to render. The controller is held by
// reference and must outlive the cover. The column sits in a scroll area so that large text on a
// small screen can still be reached, and the equal stretches at its two ends centre it when there
// is room.
Cover::Cover(ProtectionController& protection, QWidget* parent)
    : QWidget(parent)
    , m_protection(protection)
{
    setObjectName(QStringLiteral("prayer-lock-cover"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(20);
    column->addStretch(1);

    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("prayer-lock-title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    setScaledStyleSheet(
        m_title, QStringLiteral("color: white; font-size: 30px; font-weight: bold;"));
    column->addWidget(m_title);

    m_ring = new Ring(200, 12, content);
    m_ring->label()->setObjectName(QStringLiteral("prayer-lock-remaining"));
    // This replaces the plain white style set by Ring. The font change reaches the ring's event
    // filter, which measures the text again.
    setScaledStyleSheet(
        m_ring->label(), QStringLiteral("color: white; font-size: 30px; font-weight: bold;"));
    column->addWidget(m_ring, 0, Qt::AlignHCenter);

    m_line = new QLabel(content);
    m_line->setObjectName(QStringLiteral("prayer-lock-line"));
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    setScaledStyleSheet(m_line, QStringLiteral("color: rgba(255,255,255,0.78); font-size: 16px;"));
    column->addWidget(m_line);

    auto* buttons = new ChipRow(content, 12);
    m_stopAdhan = new QPushButton;
    m_stopAdhan->setObjectName(QStringLiteral("prayer-lock-stop-adhan"));
    m_stopAdhan->setIcon(glyphIcon(stopGlyph, Qt::white));
    m_stopAdhan->setStyleSheet(QStringLiteral("QPushButton { background: #1F9D4C; color: white;"
                                              " border: none; border-radius: 20px;"
                                              " padding: 10px 20px; font-weight: 600; }"));
    connect(m_stopAdhan, &QPushButton::clicked, this, [this] { m_protection.stopAdhan(); });
    buttons->add(m_stopAdhan);
    m_toCorner = new QPushButton;
    m_toCorner->setObjectName(QStringLiteral("prayer-lock-mini"));
    m_toCorner->setIcon(glyphIcon(pictureInPictureGlyph, Qt::white));
    m_toCorner->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: white;"
                                             " border: 1px solid white; border-radius: 20px;"
                                             " padding: 10px 20px; font-weight: 600; }"));
    // Only tells the controller; the host swaps the views when it next renders.
    connect(m_toCorner, &QPushButton::clicked, this, [this] { m_protection.setMini(true); });
    buttons->add(m_toCorner);
    // Centred by the row itself, on every line and whichever buttons are shown: the row is
    // wider than the buttons it holds.
    buttons->setCentred(true);
    column->addWidget(buttons);

    m_note = new QLabel(content);
    m_note->setObjectName(QStringLiteral("prayer-lock-note"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    setScaledStyleSheet(m_note, QStringLiteral("color: rgba(255,255,255,0.6); font-size: 12px;"));
    column->addWidget(m_note);
    column->addStretch(1);
    // setWidget takes ownership of the content and switches its background filling on, so the call
    // that switches it off has to come afterwards.
    scroll->setWidget(content);
    // The scroll area gives what it holds a background of its own; the cover's green must show
    // through. (Making the content translucent instead clears the green beneath it.)
    content->setAutoFillBackground(false);
}

void Cover::render(const PrayerLockWindow& window)
{
    // Read once for the whole render, so that the arc, the digits and the sentence below them
    // describe the same moment.
    const Instant now = deviceNow(m_protection);
    m_title->setText(prayer_lock_views::windowTitle(window));
    showProgress(m_ring, window, now);
    m_line->setText(pc(QStringLiteral("Browsing is closed for")) + QLatin1Char(' ')
        + remainingText(window.remaining(now)));
    m_stopAdhan->setText(pc(QStringLiteral("Stop adhan")));
    m_stopAdhan->setVisible(m_protection.adhanPlaying());
    m_toCorner->setText(pc(QStringLiteral("To the corner")));
    m_note->setText(pc(QStringLiteral("Stopping the adhan stops the sound only.")) + QLatin1Char(' ')
        + pc(QStringLiteral("Emergency calls and accessibility stay available.")));
    // The words may have changed with the language, so each button is fitted to its new text.
    m_stopAdhan->adjustSize();
    m_toCorner->adjustSize();
}

void Cover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), coverGreen);
    // A soft glow a little above the middle.
    const QPointF centre(width() / 2.0, height() * 0.4);
    // On a cover 400 by 800 the glow is centred at (200, 320) with a radius of 440. It fades to
    // full transparency in the same green, so no edge shows where it ends.
    QRadialGradient glow(centre, std::max(width(), height()) * 0.55);
    glow.setColorAt(0, QColor(0x2E, 0x9E, 0x5B, 110));
    glow.setColorAt(1, QColor(0x2E, 0x9E, 0x5B, 0));
    painter.fillRect(rect(), glow);
}

// The same countdown in one row, with a ring of 58 that grows if its digits need more. The text
// column takes all the spare width, which keeps the buttons at the far end.
MiniTimer::MiniTimer(ProtectionController& protection, QWidget* parent)
    : QWidget(parent)
    , m_protection(protection)
{
    setObjectName(QStringLiteral("prayer-lock-mini-timer"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    m_ring = new Ring(58, 5, this);
    m_ring->label()->setObjectName(QStringLiteral("prayer-lock-mini-remaining"));
    setScaledStyleSheet(
        m_ring->label(), QStringLiteral("color: white; font-size: 12px; font-weight: bold;"));
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch(1);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("prayer-lock-mini-name"));
    setScaledStyleSheet(
        m_name, QStringLiteral("color: white; font-weight: bold; font-size: 15px;"));
    column->addWidget(m_name);
    m_caption = new QLabel(this);
    setScaledStyleSheet(
        m_caption, QStringLiteral("color: rgba(255,255,255,0.7); font-size: 12px;"));
    column->addWidget(m_caption);
    column->addStretch(1);
    row->addLayout(column, 1);

    m_stopAdhan = iconButton(stopCircleGlyph, QStringLiteral("prayer-lock-mini-stop-adhan"), this);
    m_stopAdhan->setStyleSheet(QStringLiteral("color: white;"));
    connect(m_stopAdhan, &QToolButton::clicked, this, [this] { m_protection.stopAdhan(); });
    row->addWidget(m_stopAdhan, 0, Qt::AlignVCenter);
    m_expand = iconButton(openInFullGlyph, QStringLiteral("prayer-lock-expand"), this);
    m_expand->setStyleSheet(QStringLiteral("color: white;"));
    connect(m_expand, &QToolButton::clicked, this, [this] { m_protection.setMini(false); });
    row->addWidget(m_expand, 0, Qt::AlignVCenter);
}

// The row is short, so it shows the bare name rather than the full title, and the icon buttons
// carry their words as tooltips.
void MiniTimer::render(const PrayerLockWindow& window)
{
    showProgress(m_ring, window, deviceNow(m_protection));
    m_name->setText(nameOf(window));
    m_caption->setText(pc(QStringLiteral("Prayer time")));
    m_stopAdhan->setToolTip(pc(QStringLiteral("Stop adhan")));
    m_stopAdhan->setVisible(m_protection.adhanPlaying());
    m_expand->setToolTip(pc(QStringLiteral("Full screen")));
}

void MiniTimer::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), coverGreen);
}

} // namespace prayer_lock_views

using namespace prayer_lock_views;

// The child goes into the layout, but the layer does not: it has to lie over the child, so render
// and resizeEvent set its geometry by hand.
PrayerLockHost::PrayerLockHost(ProtectionController& protection, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_protection(protection)
    , m_child(child)
{
    setObjectName(QStringLiteral("prayer-lock-host"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    m_layer = new QWidget(this);
    m_layer->setObjectName(QStringLiteral("prayer-lock-layer"));
    // Without a focus policy of its own, the layer would not be a proper place for the focus that
    // render and the event filter send to it.
    m_layer->setFocusPolicy(Qt::StrongFocus);
    auto* stack = new QStackedLayout(m_layer);
    stack->setContentsMargins(0, 0, 0, 0);
    // The cover and the mini timer are made when a window first needs them: most starts never
    // show them, and they are not worth building before the first page is painted.
    m_layer->hide();

    // Nothing in these views runs a timer: the countdown moves on when the controller reports a
    // change. The direct call to render below covers a window that is already open at this point.
    connect(&protection, &ProtectionController::changed, this, &PrayerLockHost::render);
    // Installed on the application, because a key goes to whichever widget has the focus, and a
    // filter on the host alone would not see it.
    qApp->installEventFilter(this);
    render();
}

PrayerLockHost::~PrayerLockHost()
{
    // Detached before the base class deletes the children, as the filter reads m_layer on every
    // event.
    qApp->removeEventFilter(this);
}

// Both conditions are needed: an open window in browsing mode leaves the pages uncovered. A true
// result also promises that there is a current window, and render relies on that when it
// dereferences it.
bool PrayerLockHost::covering() const
{
    return m_protection.currentWindow()
        && m_protection.state().prayer().mode() != LockMode::browsing;
}

// While a view is shown, its own minimum counts instead of that of the pages beneath, which lets
// the window shrink to the corner timer.
QSize PrayerLockHost::minimumSizeHint() const
{
    return m_shown ? m_shown->minimumSizeHint() : QWidget::minimumSizeHint();
}

// Takes the view now on top, or null for the pages. Renders that keep the same view stop at the
// first test and cause no new layout.
void PrayerLockHost::showView(QWidget* view)
{
    if (view == m_shown)
        return;
    // Set before updateGeometry, because minimumSizeHint reads it to answer the layouts.
    m_shown = view;
    updateGeometry();
    // The host program places the window right after this notification (the corner timer in a
    // small box): the window's minimum follows now, or the box would be as wide as the pages.
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        // Activating a layout applies the pending change at once instead of waiting for a later
        // event. The walk goes from the inside out, so each layout sees the new minimum of the one
        // within it, and ends at the window.
        if (QLayout* layout = above->layout())
            layout->activate();
        if (above->isWindow())
            break;
    }
}

void PrayerLockHost::render()
{
    if (!covering()) {
        if (m_layer->isVisible())
            m_layer->hide();
        showView(nullptr);
        return;
    }
    const PrayerLockWindow& window = *m_protection.currentWindow();
    // The cast relies on the constructor having given the layer a QStackedLayout.
    auto* stack = static_cast<QStackedLayout*>(m_layer->layout());
    // The two views are made together, so testing one stands for both. Later windows use them
    // again.
    if (!m_cover) {
        m_cover = new Cover(m_protection, m_layer);
        m_mini = new MiniTimer(m_protection, m_layer);
        stack->addWidget(m_cover);
        stack->addWidget(m_mini);
    }
    if (m_protection.mini()) {
        // Filled before it is brought to the front, so that the text of an earlier state is not
        // shown first.
        m_mini->render(window);
        stack->setCurrentWidget(m_mini);
        showView(m_mini);
    } else {
        m_cover->render(window);
        stack->setCurrentWidget(m_cover);
        showView(m_cover);
    }
    // Runs only when the layer appears, not on every tick; otherwise each update would pull the
    // focus off the button the user had reached.
    if (!m_layer->isVisible()) {
        // Menus and drop-down lists float in windows of their own, above any layer: close them.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            // A popup that refuses to close would stay the active one and keep this loop going for
            // ever.
            if (!popup->close())
                break;
        }
        // The size comes first, as no layout gives the layer one. Raising puts it above the child,
        // and taking the focus moves typing away from the pages.
        m_layer->setGeometry(rect());
        m_layer->show();
        m_layer->raise();
        m_layer->setFocus(Qt::OtherFocusReason);
    }
}

void PrayerLockHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_layer->setGeometry(rect());
}

// Returning true stops an event from reaching its widget. Widgets are sorted into those in the
// layer, those below it (the host, its pages and the window itself) and the rest, such as a
// separate dialog, whose events pass untouched.
bool PrayerLockHost::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_layer->isVisible() || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inLayer = widget == m_layer || m_layer->isAncestorOf(widget);
    const bool below = !inLayer && (widget == this || isAncestorOf(widget) || widget == window());
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        // The key that arrives here is lost to the page and only moves the focus; the next one
        // goes to the layer.
        if (below) {
            m_layer->setFocus(Qt::OtherFocusReason);
            return true;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (inLayer && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            // Focus goes round the layer's own buttons and never leaves it.
            if (event->type() == QEvent::KeyPress) {
                QList<QWidget*> stops;
                // The buttons of the view not on show are invisible and so drop out, as does a
                // hidden stop button.
                for (QWidget* candidate : m_layer->findChildren<QWidget*>()) {
                    if (candidate->isVisible() && candidate->focusPolicy() & Qt::TabFocus)
                        stops.append(candidate);
                }
                if (!stops.isEmpty()) {
                    // The index is -1 when the focus is on none of the stops, as when the layer
                    // itself holds it just after appearing; the first stop is then taken.
                    const qsizetype at = stops.indexOf(QApplication::focusWidget());
                    // Shift with Tab may arrive as Backtab or as Tab with the modifier, so both
                    // count as going back.
                    const bool back = key->key() == Qt::Key_Backtab
                        || key->modifiers() & Qt::ShiftModifier;
                    // Going back adds the count less one, which keeps the sum from turning
                    // negative. With three stops, back from 0 gives (0 + 2) % 3 = 2, and forward
                    // from 2 gives 3 % 3 = 0.
                    const qsizetype next = at < 0 ? 0
                                                  : (at + (back ? stops.size() - 1 : 1)) % stops.size();
                    stops[next]->setFocus(Qt::TabFocusReason);
                }
            }
            // Release and override events for Tab are swallowed too, but only a press moves the
            // focus, so one press is one step.
            return true;
        }
        // Escape stops here, so it neither dismisses the layer nor travels on to a parent widget.
        if (inLayer && key->key() == Qt::Key_Escape)
            return true;
        return false;
    }
    case QEvent::FocusIn:
        // Catches focus that reaches a page without a key, by a click or from code. The event
        // itself still goes through, and the focus then rests on the layer.
        if (below && widget != window())
            m_layer->setFocus(Qt::OtherFocusReason);
        return false;
    default:
        return false;
    }
}
