#pragma once
// The application's foreground state, mapped from Qt's: timers that only run in the foreground and
// pages that reload on return listen to it.

#include <QObject>

enum class LifecycleState { resumed, inactive, hidden, paused };

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    // Follows the running QGuiApplication when there is one; starts resumed otherwise.
    explicit AppLifecycle(QObject* parent = nullptr);

    LifecycleState state() const { return m_state; }
    bool resumed() const { return m_state == LifecycleState::resumed; }

    // Sets the state (Qt's notifications land here; tests call it directly).
    void setState(LifecycleState state);

Q_SIGNALS:
    void stateChanged(LifecycleState state);

private:
    LifecycleState m_state = LifecycleState::resumed;
};

LifecycleState lifecycleStateOf(Qt::ApplicationState state);
