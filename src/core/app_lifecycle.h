#pragma once
// The application's foreground state: timers that only run in the foreground and pages that
// reload on return listen to it. On the desktop the application is resumed while one of its
// windows is shown and not minimised; a window that merely lost the keyboard focus to another
// program is still in the foreground, and a locked desktop session has left it.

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

Q_SIGNALS:
    void stateChanged(LifecycleState state);

private:
    struct Watching
    { };
    // The one instance per application that watches its windows; the others follow it.
    AppLifecycle(Watching, QObject* application);
    static AppLifecycle* watcher();
    void judgeWindows();

    LifecycleState m_state = LifecycleState::resumed;
    bool m_sessionLocked = false;

private Q_SLOTS:
    void screenSaverActiveChanged(bool active);
};
