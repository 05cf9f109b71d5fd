/*
 * Draws a compass dial for a bearing and builds the scrolling screen around it. The view makes its
 * widgets once, in its constructor and without texts; each render() then fills in the texts,
 * decides what shows and rewires the main button from the reading's mode. render() hands the
 * bearing, the usable heading and the aligned flag to the dial, which stores them and asks for a
 * repaint only when they differ. Both render() and a resize end in arrange(), which puts the two
 * cards side by side or stacked and depends on the locked flag that render() stored.
 */
#include "widgets/qibla_compass.h"

#include "core/number_format.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/theme_follow.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>
#include <numbers>

namespace {

// Upper limit in pixels for the dial's side. The maximum size, the size hint and heightForWidth()
// all use it, so the dial stays square at its largest.
constexpr int largestDial = 300;

// The point at `angle` degrees clockwise from the top, `radius` from the centre.
QPointF polar(QPointF centre, double angle, double radius)
{
    // Screen y grows downwards, so the cosine is subtracted: angle 0 gives (x, y - radius), the
    // top, and 90 gives (x + radius, y), the right. Angles below 0 or above 360 need no wrapping,
    // since sine and cosine repeat.
    const double a = angle * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

QLabel* wrappedLabel(const QString& name, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so that markup characters in a place name or a translation show as they are
    // instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    // A size of 0 keeps the label's own font.
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QFrame* card(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("variant", QStringLiteral("card"));
    // The view's constructor casts layout() of a card back to QVBoxLayout without a check, so the
    // layout made here has to stay of that class.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    return frame;
}

QPushButton* textButton(const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The dial

QiblaCompassPainter::QiblaCompassPainter(QWidget* parent)
    : QWidget(parent)
    , m_scheme(AppPalette::from(Json::object(), QStringLiteral("green")).theme().scheme)
{
    setObjectName(QStringLiteral("qibla-dial"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMaximumSize(largestDial, largestDial);
    // Drawn in the colours of the screen it stands on, from the first frame and after every
    // change of palette.
    followTheme(this, [this](const AppTheme& theme) { setScheme(theme.scheme); });
}

void QiblaCompassPainter::setReading(double bearing, std::optional<double> heading, bool aligned)
{
    // Two empty headings count as equal, and an empty one differs from every number, so both
    // gaining and losing the heading lead to a repaint.
    if (bearing == m_bearing && heading == m_heading && aligned == m_aligned)
        return;
    m_bearing = bearing;
    m_heading = heading;
    m_aligned = aligned;
    update();
}

void QiblaCompassPainter::setScheme(const ColorScheme& scheme)
{
    if (scheme.primary == m_scheme.primary && scheme.onSurface == m_scheme.onSurface
        && scheme.onSurfaceVariant == m_scheme.onSurfaceVariant
        && scheme.outlineVariant == m_scheme.outlineVariant)
        return;
    m_scheme = scheme;
    update();
}

// The rose turns against the device, so the mark stands at bearing minus heading: bearing 120 with
// heading 90 gives 30, a little right of the top, and without a heading it stays 120. The result
// may be negative: bearing 20 with heading 50 gives -30, which polar() places where 330 would be.
double QiblaCompassPainter::kaabaAngle() const
{
    return m_bearing - m_heading.value_or(0);
}

double QiblaCompassPainter::needleAngle() const
{
    // With a heading the needle marks where the device points (the top); without one it points
    // at the Kaaba itself.
    return m_heading ? 0.0 : kaabaAngle();
}

// Square up to the limit: a width of 200 asks for a height of 200, a width of 500 for 300.
int QiblaCompassPainter::heightForWidth(int width) const
{
    return std::min(width, largestDial);
}

QSize QiblaCompassPainter::sizeHint() const
{
    return {largestDial, largestDial};
}

// At this size the radius in paintEvent() is 120 / 2 - 12 = 48, still above the 20 at or below
// which nothing is drawn.
QSize QiblaCompassPainter::minimumSizeHint() const
{
    return {120, 120};
}

// Later shapes cover earlier ones, so the order counts: the Kaaba mark lies over the alignment
// arc, which has the same radius, and the hub drawn last covers the notch of the needle at the
// centre.
void QiblaCompassPainter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The 12 pixels outside the ring leave room for its pen and for the Kaaba mark: centred at r -
    // 10, with corners about 17 pixels from its middle, the mark reaches at most r + 7.
    const double r = side / 2.0 - 12;
    // A widget whose shorter side is 64 pixels or less stays blank, since 64 / 2 - 12 = 20.
    if (r <= 20)
        return;
    const double h = m_heading.value_or(0);
    const QColor ink = m_scheme.onSurface;
    const QColor muted = m_scheme.onSurfaceVariant;
    const QColor highlight = m_scheme.primary;

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_scheme.outline, 3));
    painter.drawEllipse(centre, r, r);

    // The alignment arc at the top: 0.3 radian, lit while the device points at the Kaaba.
    const double arcRadius = r - 10;
    // 0.3 radian is about 17.2 degrees. Half of it is taken from 90, so the arc runs from about
    // 81.4 to 98.6 degrees in Qt's count and is centred on the top.
    const double spanDegrees = 0.3 * 180.0 / std::numbers::pi;
    // The arc does not turn with the heading; only its colour changes. Flat caps keep the 10-pixel
    // pen from lengthening it at both ends.
    painter.setPen(
        QPen(m_aligned ? highlight : m_scheme.outlineVariant, 10, Qt::SolidLine, Qt::FlatCap));
    const QRectF arcBox(
        centre.x() - arcRadius, centre.y() - arcRadius, 2 * arcRadius, 2 * arcRadius);
    // Qt counts sixteenths of a degree anticlockwise from three o'clock.
    painter.drawArc(arcBox, int((90 - spanDegrees / 2) * 16), int(spanDegrees * 16));

    // The ticks stand 5 degrees apart and every sixth, one each 30 degrees, is longer and thicker.
    // Subtracting the heading turns the ring: with heading 90, the tick of north is drawn at -90,
    // on the left.
    for (int tick = 0; tick < 72; ++tick) {
        const bool major = tick % 6 == 0;
        const double angle = tick * 5.0 - h;
        painter.setPen(QPen(muted, major ? 2 : 1));
        painter.drawLine(
            polar(centre, angle, r - 20), polar(centre, angle, r - 20 - (major ? 10 : 5)));
    }

    QFont letters = font();
    letters.setBold(true);
    letters.setPixelSize(14);
    painter.setFont(letters);
    painter.setPen(ink);
    const QStringList cardinals = cardinalLetters(interfaceLanguage());
    for (int i = 0; i < 4; ++i) {
        // The letters travel round with the ticks but stay upright, each centred in a 24-pixel box
        // on its point. With heading 90, the letter of east (i = 1) comes to 90 - 90 = 0, the top.
        const QPointF at = polar(centre, i * 90.0 - h, r - 43);
        painter.drawText(QRectF(at.x() - 12, at.y() - 12, 24, 24), Qt::AlignCenter, cardinals[i]);
    }

    // The Kaaba: a dark block with a gold band across it.
    const QPointF kaaba = polar(centre, kaabaAngle(), r - 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(kaaba.x() - 11.5, kaaba.y() - 12.5, 23, 25), 3, 3);
    painter.setBrush(QColor(0xC8, 0x9B, 0x3C));
    painter.drawRect(QRectF(kaaba.x() - 2, kaaba.y() - 4 - 12.5, 4, 25));

    const double needle = needleAngle();
    QPainterPath arrow;
    // A dart: its tip lies at half the radius, its two tail points 145 degrees to either side at
    // 0.22 of the radius, and the centre between them cuts the notch. The pen is still off from
    // the Kaaba mark, so only the fill shows.
    arrow.moveTo(polar(centre, needle, r / 2));
    arrow.lineTo(polar(centre, needle + 145, 0.22 * r));
    arrow.lineTo(centre);
    arrow.lineTo(polar(centre, needle - 145, 0.22 * r));
    arrow.closeSubpath();
    painter.setBrush(m_heading ? highlight : muted);
    painter.drawPath(arrow);

    painter.setBrush(ink);
    painter.drawEllipse(centre, 6, 6);
}

// Languages other than these two get the English letters. paintEvent() reads entries 0 to 3 and
// places entry i at i * 90 degrees, so each list needs four entries.
QStringList QiblaCompassPainter::cardinalLetters(const QString& language)
{
    // The first letters of the four directions as a compass in that language marks them.
    if (language == QLatin1String("bn"))
        return {QStringLiteral("উ"), QStringLiteral("পূ"), QStringLiteral("দ"), QStringLiteral("প")};
    if (language == QLatin1String("ar"))
        return {QStringLiteral("ش"), QStringLiteral("ق"), QStringLiteral("ج"), QStringLiteral("غ")};
    return {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("S"), QStringLiteral("W")};
}

// ---------------------------------------------------------------------------------------------
// The view

QiblaCompassView::QiblaCompassView(Copy copy, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_copy(std::move(copy))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("qibla-compass-view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = plainScrollArea(this);
    outer->addWidget(scroll);

    // Made without a parent: setWidget() at the end of the constructor gives it, with everything
    // in it, to the scroll area.
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(20, 16, 20, 24);
    list->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    m_title = heading(QString(), std::nullopt, 28, column);
    m_title->setObjectName(QStringLiteral("qibla-title"));
    titleRow->addWidget(m_title, 1);
    m_close = iconButton(Icons::close, QStringLiteral("qibla-close"), column);
    // Each action may be left empty, and calling an empty std::function throws, hence the test
    // before the call here and in the handlers below.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });
    titleRow->addWidget(m_close);
    list->addLayout(titleRow);

    m_unsupported = wrappedLabel(QStringLiteral("qibla-unsupported"), 0, column);
    list->addWidget(m_unsupported);

    // A widget rather than a bare layout, so that render() can hide the icon and the text with one
    // call.
    m_location = new QWidget(column);
    m_location->setObjectName(QStringLiteral("qibla-location"));
    auto* locationRow = new QHBoxLayout(m_location);
    locationRow->setContentsMargins(0, 0, 0, 0);
    locationRow->setSpacing(10);
    locationRow->addWidget(
        iconLabel(Icons::location, 22, std::nullopt, m_location), 0, Qt::AlignTop);
    m_locationText = wrappedLabel(QStringLiteral("qibla-location-text"), 0, m_location);
    locationRow->addWidget(m_locationText, 1);
    list->addWidget(m_location);

    m_statusCard = card(QStringLiteral("qibla-status-card"), column);
    auto* status = static_cast<QVBoxLayout*>(m_statusCard->layout());
    m_status = wrappedLabel(QStringLiteral("qibla-status"), 22, m_statusCard);
    m_status->setAlignment(Qt::AlignCenter);
    QFont strong = m_status->font();
    strong.setWeight(QFont::DemiBold);
    m_status->setFont(strong);
    status->addWidget(m_status);
    m_dial = new QiblaCompassPainter(m_statusCard);
    status->addWidget(m_dial, 0, Qt::AlignHCenter);
    m_bearing = wrappedLabel(QStringLiteral("qibla-bearing"), 32, m_statusCard);
    m_bearing->setAlignment(Qt::AlignCenter);
    // Degrees read left to right in every language.
    m_bearing->setLayoutDirection(Qt::LeftToRight);
    status->addWidget(m_bearing);
    m_bearingNote = wrappedLabel(QStringLiteral("qibla-bearing-note"), 0, m_statusCard);
    m_bearingNote->setAlignment(Qt::AlignCenter);
    m_bearingNote->setForegroundRole(QPalette::PlaceholderText);
    status->addWidget(m_bearingNote);
    m_turn = wrappedLabel(QStringLiteral("qibla-turn"), 0, m_statusCard);
    m_turn->setAlignment(Qt::AlignCenter);
    status->addWidget(m_turn);
    m_timedOutHint = wrappedLabel(QStringLiteral("qibla-timed-out"), 0, m_statusCard);
    status->addWidget(m_timedOutHint);
    m_action = new QPushButton(m_statusCard);
    m_action->setObjectName(QStringLiteral("qibla-action"));
    m_action->setProperty("variant", QStringLiteral("filled"));
    // The glyph is drawn in a fixed colour, so the icon has to be made again when the theme
    // changes.
    followTheme(m_action, [action = m_action](const AppTheme& theme) {
        action->setIcon(glyphIcon(Icons::explore, theme.buttonForeground));
    });
    status->addWidget(m_action);
    m_manual = textButton(QStringLiteral("qibla-manual"), m_statusCard);
    connect(m_manual, &QPushButton::clicked, this, [this] {
        if (m_actions.manual)
            m_actions.manual();
    });
    status->addWidget(m_manual, 0, Qt::AlignHCenter);
    m_settings = textButton(QStringLiteral("qibla-settings"), m_statusCard);
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_actions.settings)
            m_actions.settings();
    });
    status->addWidget(m_settings, 0, Qt::AlignHCenter);

    m_helpCard = card(QStringLiteral("qibla-help"), column);
    auto* help = static_cast<QVBoxLayout*>(m_helpCard->layout());
    m_helpTitle = wrappedLabel(QStringLiteral("qibla-help-title"), 16, m_helpCard);
    QFont bold = m_helpTitle->font();
    bold.setWeight(QFont::DemiBold);
    m_helpTitle->setFont(bold);
    help->addWidget(m_helpTitle);
    m_helpUse = wrappedLabel(QStringLiteral("qibla-help-use"), 0, m_helpCard);
    help->addWidget(m_helpUse);
    m_helpPermission = wrappedLabel(QStringLiteral("qibla-help-permission"), 0, m_helpCard);
    help->addWidget(m_helpPermission);
    m_helpApproximate = wrappedLabel(QStringLiteral("qibla-help-approximate"), 0, m_helpCard);
    help->addWidget(m_helpApproximate);
    help->addStretch();

    // The stretch factors 3 and 2 share out the width once arrange() turns this layout to left to
    // right.
    m_cards = new QBoxLayout(QBoxLayout::TopToBottom);
    m_cards->setSpacing(16);
    m_cards->addWidget(m_statusCard, 3, Qt::AlignTop);
    m_cards->addWidget(m_helpCard, 2, Qt::AlignTop);
    list->addLayout(m_cards);
    // Takes up the spare height, so that the cards stay under the title in a tall window.
    list->addStretch();
    scroll->setWidget(column);
}

// May be called again for each new reading. Visibility is decided afresh every time, so a text
// that is not updated, such as an old bearing, stays only in a hidden label.
void QiblaCompassView::render(
    const QiblaReading& reading, const QString& cityLabel, bool liveSupported)
{
    // The literals are read as UTF-8 because some hold characters outside ASCII, such as the
    // middle dot in the location text.
    const auto copy = [this](const char* english) { return m_copy(QString::fromUtf8(english)); };
    const QiblaMode mode = reading.mode();
    // Kept in a member because a resize calls arrange() without a reading. While locked, only the
    // title row and the status line remain, joined by the help card in a wide view.
    m_locked = mode == QiblaMode::locked;
    const bool usable = reading.usableHeading();
    const std::optional<double> bearing = reading.bearing();
    const std::optional<double> turn = reading.turn();
    const QString status = m_copy(qstr(qiblaStatusLine(reading)));
    const QString language = interfaceLanguage();

    m_title->setText(copy("Qibla"));
    m_close->setToolTip(copy("Close"));
    m_close->setAccessibleName(copy("Close"));

    m_unsupported->setText(copy("Live compass is unavailable on this device."));
    m_unsupported->setVisible(!liveSupported && !m_locked);

    m_locationText->setText(reading.deviceLocation()
            ? copy("Current location · device only")
            : isolated(cityLabel) + QLatin1Char('\n') + copy("Saved prayer location"));
    m_location->setVisible(!m_locked);

    m_status->setText(status);
    // The flag also guards the reads of *bearing below, which need a value.
    const bool showDial = !m_locked && bearing.has_value();
    m_dial->setVisible(showDial);
    m_bearing->setVisible(showDial);
    m_bearingNote->setVisible(showDial);
    if (showDial) {
        const QString degrees = formatDecimal(*bearing, language, 1, false) + QStringLiteral("°");
        m_dial->setReading(*bearing, usable ? reading.heading() : std::nullopt, reading.aligned());
        m_dial->setScheme(currentTheme(this).scheme);
        // The dial is a painted picture, so its bearing and status are given to assistive tools as
        // text.
        m_dial->setAccessibleName(copy("Qibla") + QLatin1Char(' ')
            + degrees + QStringLiteral(". ") + status);
        m_bearing->setText(degrees);
        m_bearingNote->setText(copy("Clockwise from true north"));
    }
    // Nothing to turn when aligned or when the reading gives no turn. The amount is shown without
    // its sign after the status: a turn of -37 reads as 37 degrees.
    const bool showTurn = showDial && turn && !reading.aligned();
    m_turn->setVisible(showTurn);
    if (showTurn)
        m_turn->setText(status + partSeparator(language)
            + formatDecimal(std::abs(*turn), language, 0, false) + QStringLiteral("°"));

    m_timedOutHint->setVisible(mode == QiblaMode::timedOut);
    m_timedOutHint->setText(
        copy("Check location access or try near a window. You can also use the manual bearing."));

    const bool showAction = !m_locked && reading.hasBearing() && liveSupported;
    m_action->setVisible(showAction);
    // render() connects the button again on each call. Without this, the connections would pile up
    // and one click would run the action of every earlier reading too.
    m_action->disconnect(this);
    if (showAction) {
        std::function<void()> run;
        // The order decides: denied leads to the settings before the heading is looked at, a
        // usable heading offers to stop, and what is left starts the live compass. While locating,
        // the button stays in view but disabled.
        if (mode == QiblaMode::denied) {
            m_action->setText(copy("Open device settings"));
            run = m_actions.settings;
        } else if (usable) {
            m_action->setText(copy("Stop compass"));
            run = m_actions.manual;
        } else {
            m_action->setText(copy(mode == QiblaMode::manual ? "Use live compass" : "Try again"));
            run = m_actions.start;
        }
        m_action->setEnabled(mode != QiblaMode::locating);
        // The chosen action is copied into the handler, as `run` ends with this call.
        connect(m_action, &QPushButton::clicked, this, [run] {
            if (run)
                run();
        });
    }
    // Left out in manual mode, where it would change nothing, and with a usable heading, where the
    // main button's "Stop compass" runs the same action.
    m_manual->setVisible(!m_locked && !usable && mode != QiblaMode::manual);
    m_manual->setText(copy("Use manual bearing"));
    // Only after a time-out: when access is denied, the main button itself opens the settings.
    m_settings->setVisible(!m_locked && liveSupported && mode == QiblaMode::timedOut);
    m_settings->setText(copy("Open device settings"));

    m_helpTitle->setText(copy("How to use"));
    m_helpUse->setText(usable
            ? copy("Hold the phone flat, away from magnets. Follow the top edge of the screen.")
            : copy("Without live sensors, use a compass set to true north with this bearing."));
    m_helpPermission->setText(copy(
        "Live mode needs location permission. It does not change your saved prayer location."));
    m_helpApproximate->setText(
        copy("Approximate guidance. Check your surroundings if the reading jumps."));
    // Comes last because the help card's visibility depends on the m_locked set above.
    arrange();
}

void QiblaCompassView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void QiblaCompassView::arrange()
{
    const bool wide = width() >= wideFrom;
    m_cards->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, AlignTop lets the shorter card keep its own height instead of being stretched
    // to the taller one; stacked, there is no neighbour to match and the alignment is cleared.
    m_cards->setAlignment(m_statusCard, wide ? Qt::AlignTop : Qt::Alignment());
    m_cards->setAlignment(m_helpCard, wide ? Qt::AlignTop : Qt::Alignment());
    // At 700 pixels or more the help shows even while locked; below that, locking hides it.
    m_helpCard->setVisible(wide || !m_locked);
}
