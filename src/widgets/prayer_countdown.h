#pragma once
// A small card that counts a prayer's window down to its start or, inside it, to its end, once a
// second while the application is in the foreground, and names the window's local start and end.

#include "core/prayer_countdown.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppController;
class AppLifecycle;
class Clock;
class QLabel;
class QTimer;

class PrayerCountdownBanner : public QWidget
{
    Q_OBJECT

public:
    // Whether the banner still belongs to the caller's session; while false it draws nothing.
    using Current = std::function<bool()>;
    // Run when a refresh sees a new phase while the banner is current.
    using PhaseChanged = std::function<void()>;

    // `zone` is the IANA name the window's times are shown in. Without a clock the system's;
    // without a lifecycle the application's own.
    PrayerCountdownBanner(std::optional<PrayerWindow> window, QString zone,
        AppController& controller, Current current, PhaseChanged phaseChanged,
        const Clock* clock = nullptr, AppLifecycle* lifecycle = nullptr, QWidget* parent = nullptr);
    ~PrayerCountdownBanner() override;

    // New inputs from the caller: the value is read again at once.
    void setInputs(std::optional<PrayerWindow> window, QString zone, AppController& controller);

    const PrayerCountdownValue& value() const { return m_value; }
    bool ticking() const;

    // `number` in the language's digits, with at least two of them ("05", "100").
    static QString digits(std::int64_t number, const QString& language);

private:
    PrayerCountdownValue read();
    void schedule();
    void refresh();
    bool current() const;
    void lifecycleChanged();
    void render();
    QString windowLine() const;

    std::optional<PrayerWindow> m_window;
    QString m_zone;
    QPointer<AppController> m_controller;
    Current m_current;
    PhaseChanged m_phaseChanged;
    const Clock& m_clock;
    AppLifecycle* m_lifecycle;
    PrayerCountdownValue m_value = PrayerCountdownValue::unavailable;
    QTimer* m_timer = nullptr;
    bool m_foreground = true;

    QWidget* m_card;
    QWidget* m_line;
    QLabel* m_label;
    QLabel* m_duration;
    QLabel* m_windowLine;
};
