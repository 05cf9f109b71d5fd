#pragma once
// Stand-in for the prayer countdown banner until the alarms side's own arrives: it names the
// phase of the window and calls back when the phase changes.

#include "core/prayer_timing.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class QLabel;

class PrayerCountdownBanner : public QWidget
{
    Q_OBJECT

public:
    PrayerCountdownBanner(std::optional<PrayerWindow> window, QString zoneLabel,
        AppController& controller, std::function<bool()> sameSession,
        std::function<void()> onPhase, QWidget* parent = nullptr);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void render();

    std::optional<PrayerWindow> m_window;
    QString m_zoneLabel;
    std::function<bool()> m_sameSession;
    std::function<void()> m_onPhase;
    std::string m_phase;
    QLabel* m_text;
};
