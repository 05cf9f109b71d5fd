#pragma once
// The prayer focus page: a timer length per prayer saved on this device, and a confirmed in-app
// timer for one prayer. It belongs to the account and session that were current when it opened;
// any change of them hides everything and leaves only closing.

#include "core/prayer_focus.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

class AppController;
class AppLifecycle;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SecureSessionStore;

// `english` in the interface language from the page's own table; English for another language,
// and the shared translation (tr) for a text the table lacks.
QString focusCopy(const QString& english);

class PrayerFocusPage : public QWidget
{
    Q_OBJECT

public:
    // Without a lifecycle the page follows the application's own; without a clock, the system's.
    explicit PrayerFocusPage(AppController& controller, AppLifecycle* lifecycle = nullptr,
        const Clock* clock = nullptr, QWidget* parent = nullptr);
    ~PrayerFocusPage() override;

    PrayerFocus& model() const { return *m_model; }

    // Whether the page's owner, session and store are still the current ones.
    bool scopeCurrent() const;
    void checkSession();
    // "Fajr" … through the focus copy; empty for an empty key.
    static QString prayerText(const std::string& prayer);
    // Asks to start the prayer's timer in a dialog over the page.
    QCoro::Task<void> confirm(std::string prayer);
    void close();
    void render();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lifecycleChanged();
    // The window left the foreground or lost the focus to another program: a running timer is
    // interrupted and an open start dialog's ticket goes stale.
    void left();
    void top();
    // Whether the panels stand side by side at the content area's width now.
    void chooseColumns();
    QWidget* lockedPanel();
    QWidget* loadingPanel();
    QWidget* choicesPanel();
    QWidget* explanationPanel();
    QWidget* timerPanel();
    QString shape() const;

    QPointer<AppController> m_controller;
    std::optional<std::string> m_owner;
    int m_epoch;
    SecureSessionStore* m_store;
    AppLifecycle* m_lifecycle;
    PrayerFocus* m_model;
    QLabel* m_title;
    QToolButton* m_close;
    QScrollArea* m_scroll;
    QVBoxLayout* m_slot;
    QWidget* m_content = nullptr;
    QLabel* m_countdown = nullptr;
    QString m_shape;
    bool m_wide = false;
};
