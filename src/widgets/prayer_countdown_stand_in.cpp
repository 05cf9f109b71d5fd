/*
 * Shows one line of text for a prayer window and checks once a second whether the window's phase
 * has changed, telling the caller when it has. Without a window no timer starts.
 */
#include "widgets/prayer_countdown_stand_in.h"

#include "core/clock.h"
#include "core/strings.h"

#include <QLabel>
#include <QVBoxLayout>

PrayerCountdownBanner::PrayerCountdownBanner(std::optional<PrayerWindow> window,
    QString zoneLabel, AppController&, std::function<bool()> sameSession,
    std::function<void()> onPhase, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
    , m_zoneLabel(std::move(zoneLabel))
    , m_sameSession(std::move(sameSession))
    , m_onPhase(std::move(onPhase))
{
    setObjectName(QStringLiteral("prayer-countdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    if (m_window) {
        // Read before the first tick, so the phase already in force is not reported as a change.
        m_phase = m_window->classify(systemClock().now());
        startTimer(1000);
    }
    render();
}

void PrayerCountdownBanner::timerEvent(QTimerEvent*)
{
    // m_phase stays untouched here, so a change missed meanwhile is reported once the session
    // matches again.
    if (!m_window || !m_sameSession())
        return;
    const std::string phase = m_window->classify(systemClock().now());
    if (phase == m_phase)
        return;
    // Stored before the callback, so each change is reported once.
    m_phase = phase;
    render();
    m_onPhase();
}

void PrayerCountdownBanner::render()
{
    if (!m_window) {
        m_text->setText(::tr(QStringLiteral("Prayer time unavailable")));
        return;
    }
    m_text->setText(m_zoneLabel);
}
