#pragma once
// The application's foreground state: timers that only run in the foreground and pages that
// reload on return listen to it. On the desktop the application is resumed while one of its
// windows is shown and not minimised; a window that merely lost the keyboard focus to another
// program is still in the foreground, and a locked desktop session has left it. The few views
// that must treat such a focus loss as leaving (a timer the user should be watching) hear it
// apart, as focusLost.

#include <QObject>

enum class LifecycleState { resumed, inactive, hidden, paused };

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    // Follows the running QGuiApplication's windows when there is one; starts resumed otherwise.
    explicit AppLifecycle(QObject* parent = nullptr);

    LifecycleState state() const { return m_state; }
    bool resumed() const { return m_state == LifecycleState::resumed; }

    // Sets the state (the windows' changes land here; tests call it directly).
    void setState(LifecycleState state);

    // The desktop session was locked or unlocked. Linux desktops say so on the session bus (the
    // screen saver's ActiveChanged), which the application follows by itself; a host that learns
    // it otherwise calls this.
    static void setSessionLocked(bool locked);

    // Every window of the application lost the keyboard focus to another program (Qt's inactive
    // application state); the windows' reports land here, tests call it directly. The state stays
    // as it is: a window still shown is still in the foreground.
    void loseFocus();

Q_SIGNALS:
    void stateChanged(LifecycleState state);
    void focusLost();

private:
    struct Watching
    { };
    // The one instance per application that watches its windows; the others follow it.
    AppLifecycle(Watching, QObject* application);
    static AppLifecycle* watcher();
    void judgeWindows();
    void applicationStateChanged(Qt::ApplicationState state);

    LifecycleState m_state = LifecycleState::resumed;
    bool m_sessionLocked = false;
    Qt::ApplicationState m_applicationState = Qt::ApplicationInactive;

private Q_SLOTS:
    void screenSaverActiveChanged(bool active);
};
