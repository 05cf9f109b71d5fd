#include "core/app_lifecycle.h"

#include <QGuiApplication>

LifecycleState lifecycleStateOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleState::resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::paused;
    }
    return LifecycleState::resumed;
}

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // A desktop window that merely lost focus is still in the foreground for our purposes
        // until Qt says otherwise; the offscreen platform never reports activation at all.
        if (QGuiApplication::applicationState() != Qt::ApplicationInactive)
            m_state = lifecycleStateOf(QGuiApplication::applicationState());
        connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setState(lifecycleStateOf(state)); });
    }
}

void AppLifecycle::setState(LifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
