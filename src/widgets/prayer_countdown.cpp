/*
 * Shows how long until a prayer window starts or ends, counting down once a second. Each update
 * follows one path: read() samples the clock into m_value, render() draws from that value, and
 * schedule() or refresh() decides whether the timer should live. The timer runs only in the
 * foreground, while the banner is current and there are seconds to count. schedule() relies on the
 * value read() left behind, so read() has to come first. When a refresh finds a new phase, the
 * owner is told through a callback.
 */
#include "widgets/prayer_countdown.h"

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/date_format.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/zone_db.h"
#include "widgets/common.h"
#include "widgets/scaled_style.h"

#include <QFrame>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int tickMilliseconds = 1000;
constexpr int lineGap = 12;

// The label at the leading edge and the duration at the trailing one, on one line when both fit
// and one under the other otherwise.
class CountdownLine : public ArrangedBox
{
public:
    // The labels arrive without a parent; taking them as children gives this widget their
    // ownership and makes its coordinates the ones they are placed in.
    CountdownLine(QLabel* label, QLabel* duration, QWidget* parent)
        : ArrangedBox(parent)
        , m_label(label)
        , m_duration(duration)
    {
        label->setParent(this);
        duration->setParent(this);
    }

    // Places the two again after a change of their texts, which no resize announces.
    void relayout()
    {
        // Placing alone is not enough: the new text may need another height, so the surrounding
        // layout is told to ask again.
        arrange(width(), true);
        updateGeometry();
    }

protected:
    // Measures and places with the same arithmetic, so the reported height matches the result;
    // with `place` false no label is moved.
    int arrange(int width, bool place) const override
    {
        const QSize label = m_label->sizeHint();
        // isHidden() tells an explicit hide() from a parent not shown yet. isVisible() would be
        // false in both cases and drop the duration from a layout done before the window appears.
        const QSize duration = m_duration->isHidden() ? QSize() : m_duration->sizeHint();
        const auto put = [&](QWidget* view, QRect area) {
            // The areas are computed as for left to right and mirrored here. In a width of 300, a
            // duration 80 wide is given x = 220 and lands at x = 0 in a right-to-left layout.
            if (place)
                view->setGeometry(QStyle::visualRect(layoutDirection(), rect(), area));
        };
        if (duration.isEmpty()) {
            const int height = m_label->heightForWidth(width);
            put(m_label, QRect(0, 0, width, height));
            return height;
        }
        // With a label of 90 and a duration of 100 the line needs 90 + 12 + 100 = 202, so at a
        // width of 200 the two are stacked.
        if (label.width() + lineGap + duration.width() <= width) {
            const int height = std::max(label.height(), duration.height());
            put(m_label, QRect(0, (height - label.height()) / 2, label.width(), label.height()));
            put(m_duration,
                QRect(width - duration.width(), (height - duration.height()) / 2, duration.width(),
                    duration.height()));
            return height;
        }
        const int labelHeight = m_label->heightForWidth(width);
        put(m_label, QRect(0, 0, width, labelHeight));
        put(m_duration, QRect(0, labelHeight + 4, duration.width(), duration.height()));
        return labelHeight + 4 + duration.height();
    }

private:
    QLabel* m_label;
    QLabel* m_duration;
};

QString label(PrayerCountdownPhase phase)
{
    switch (phase) {
    case PrayerCountdownPhase::waiting:
        return ::tr(QStringLiteral("Starts in"));
    case PrayerCountdownPhase::active:
        return ::tr(QStringLiteral("Window ends in"));
    case PrayerCountdownPhase::ended:
        return ::tr(QStringLiteral("Prayer window ended"));
    case PrayerCountdownPhase::unavailable:
        break;
    }
    // Reached by the unavailable phase and by any value outside the enum. Having no default case
    // lets the compiler warn when a new phase is left out.
    return ::tr(QStringLiteral("Prayer time unavailable"));
}

} // namespace

PrayerCountdownBanner::PrayerCountdownBanner(std::optional<PrayerWindow> window, QString zone,
    AppController& controller, Current current, PhaseChanged phaseChanged, const Clock* clock,
    AppLifecycle* lifecycle, QWidget* parent)
    : QWidget(parent)
    , m_window(std::move(window))
    , m_zone(std::move(zone))
    , m_controller(&controller)
    , m_current(std::move(current))
    , m_phaseChanged(std::move(phaseChanged))
    , m_clock(clock ? *clock : systemClock())
    , m_lifecycle(lifecycle ? lifecycle : new AppLifecycle(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("prayer-countdown"));
    m_card->setProperty("variant", QStringLiteral("card"));
    auto* inside = new QVBoxLayout(m_card);
    inside->setContentsMargins(16, 12, 16, 12);
    inside->setSpacing(4);

    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("prayer-countdown-label"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_duration = new QLabel;
    m_duration->setObjectName(QStringLiteral("prayer-countdown-duration"));
    // Clock digits read left to right in every language; the bundled faces' default figures are
    // tabular, so the ticking text does not shift.
    m_duration->setLayoutDirection(Qt::LeftToRight);
    QFont durationFont = m_duration->font();
    durationFont.setWeight(QFont::Bold);
    m_duration->setFont(durationFont);
    setScaledPixelSize(m_duration, 22);
    m_line = new CountdownLine(m_label, m_duration, m_card);
    inside->addWidget(m_line);

    m_windowLine = new QLabel(m_card);
    m_windowLine->setObjectName(QStringLiteral("prayer-countdown-window"));
    m_windowLine->setTextFormat(Qt::PlainText);
    m_windowLine->setWordWrap(true);
    inside->addWidget(m_windowLine);
    column->addWidget(m_card);

    // Has to be known before schedule() below, or a banner created in the background would start
    // ticking.
    m_foreground = m_lifecycle->resumed();
    connect(
        m_lifecycle, &AppLifecycle::stateChanged, this, &PrayerCountdownBanner::lifecycleChanged);
    connect(m_controller, &AppController::changed, this, &PrayerCountdownBanner::refresh);
    read();
    schedule();
    render();
}

PrayerCountdownBanner::~PrayerCountdownBanner() = default;

// A phase that changes because of new inputs is not reported through the callback: the value is
// read here, and the next refresh() compares against it.
void PrayerCountdownBanner::setInputs(
    std::optional<PrayerWindow> window, QString zone, AppController& controller)
{
    m_window = std::move(window);
    m_zone = std::move(zone);
    // Connecting again to the same controller would make each change refresh twice, and a
    // connection left on the old one would keep refreshing for a controller no longer in use.
    if (m_controller != &controller) {
        if (m_controller)
            disconnect(m_controller, nullptr, this, nullptr);
        m_controller = &controller;
        connect(m_controller, &AppController::changed, this, &PrayerCountdownBanner::refresh);
    }
    read();
    schedule();
    render();
}

bool PrayerCountdownBanner::ticking() const
{
    return m_timer && m_timer->isActive();
}

QString PrayerCountdownBanner::digits(std::int64_t number, const QString& language)
{
    return formatInteger(number, language, 2);
}

PrayerCountdownValue PrayerCountdownBanner::read()
{
    // The phase and the seconds come from one clock reading, so label and digits cannot disagree
    // at a boundary.
    m_value = PrayerCountdownValue::at(m_window, m_clock.now());
    return m_value;
}

// Drops any running timer and starts a new one only if all the conditions hold, so it can be
// called repeatedly and also serves to stop the ticking.
void PrayerCountdownBanner::schedule()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (!m_foreground || !current() || !m_value.seconds())
        return;
    // Each tick reads the clock again, so a late or missed tick never adds up; a second is also
    // far below QTimer's limit however distant the boundary is.
    m_timer = new QTimer(this);
    m_timer->setInterval(tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &PrayerCountdownBanner::refresh);
    m_timer->start();
}

void PrayerCountdownBanner::refresh()
{
    // Kept before read() overwrites the value, as it is the only record of the previous phase.
    const PrayerCountdownPhase before = m_value.phase();
    read();
    render();
    const bool isCurrent = current();
    if ((!isCurrent || !m_value.seconds()) && m_timer) {
        // This often runs inside the timer's own timeout signal, where deleting it directly would
        // destroy the sender; deleteLater() waits for the event loop. Starting a timer is left to
        // schedule().
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    // The callback comes last, when value, labels and timer already agree, so the owner may call
    // setInputs() from it.
    if (isCurrent && m_value.phase() != before && m_phaseChanged)
        m_phaseChanged();
}

bool PrayerCountdownBanner::current() const
{
    // Without a callback the banner counts as not current, and so stays hidden and does not tick.
    return m_current && m_current();
}

void PrayerCountdownBanner::lifecycleChanged()
{
    m_foreground = m_lifecycle->resumed();
    // On return the time spent in the background is caught up first, so schedule() judges a fresh
    // value. On leaving, it just stops the timer.
    if (m_foreground)
        refresh();
    schedule();
}

void PrayerCountdownBanner::render()
{
    if (!current()) {
        m_card->hide();
        return;
    }
    const QString language = interfaceLanguage();
    m_label->setText(label(m_value.phase()));
    if (const auto seconds = m_value.seconds()) {
        // 3725 seconds split into 3725 / 3600 = 1 hour, 3725 / 60 % 60 = 2 minutes and 3725 % 60 =
        // 5 seconds. Hours are not wrapped at 24, so 90000 seconds show 25 hours.
        m_duration->setText(digits(*seconds / 3600, language) + QLatin1Char(':')
            + digits(*seconds / 60 % 60, language) + QLatin1Char(':')
            + digits(*seconds % 60, language));
        m_duration->show();
    } else {
        m_duration->clear();
        m_duration->hide();
    }
    const QString line = windowLine();
    m_windowLine->setText(line);
    m_windowLine->setVisible(!line.isEmpty());
    m_card->show();
    // Comes after the duration was shown or hidden, because the arrangement depends on it. The
    // cast is sound as the constructor creates m_line as a CountdownLine.
    static_cast<CountdownLine*>(m_line)->relayout();
}

QString PrayerCountdownBanner::windowLine() const
{
    // An empty result makes render() hide the line; the same happens below for a zone name the
    // database does not know.
    if (!m_window || m_value.phase() == PrayerCountdownPhase::unavailable)
        return {};
    const auto zone = ZoneDb::find(m_zone.toStdString());
    if (!zone)
        return {};
    const QString language = interfaceLanguage();
    const auto time = [&](Instant instant) {
        const CivilDateTime civil = zone->toCivil(instant);
        return formatTimeOfDay(civil.hour(), civil.minute(), language);
    };
    try {
        return ::tr(QStringLiteral("Prayer window")) + partSeparator()
            + time(m_window->start()) + QStringLiteral(" – ") + time(m_window->end());
    } catch (const std::exception&) {
        // A zone the database cannot convert in: the countdown stands without the line.
        return {};
    }
}
