#include "core/app_lifecycle.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

const char watcherName[] = "tavrin-window-lifecycle";

// The application's own windows (main windows and dialogs), not its menus and tool tips.
bool ownWindow(const QWindow* window)
{
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

bool topLevel(const QObject* object)
{
    return object->isWindowType()
        || (object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow());
}

// Hands the show, hide and minimise events of top-level windows to a judgement on the next turn
// of the event loop, by when a window being destroyed has left the application's list.
class WindowEvents : public QObject
{
public:
    explicit WindowEvents(QTimer* judge)
        : QObject(judge)
        , m_judge(judge)
    { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (topLevel(watched))
                m_judge->start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QTimer* m_judge;
};

} // namespace

AppLifecycle::AppLifecycle(QObject* parent)
    : QObject(parent)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    AppLifecycle* watching = watcher();
    if (!watching)
        watching = new AppLifecycle(Watching(), app);
    m_state = watching->state();
    connect(watching, &AppLifecycle::stateChanged, this, &AppLifecycle::setState);
    connect(watching, &AppLifecycle::focusLost, this, &AppLifecycle::loseFocus);
}

AppLifecycle* AppLifecycle::watcher()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->findChild<AppLifecycle*>(
               QString::fromLatin1(watcherName), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void AppLifecycle::setSessionLocked(bool locked)
{
    if (AppLifecycle* watching = watcher())
        watching->screenSaverActiveChanged(locked);
}

void AppLifecycle::screenSaverActiveChanged(bool active)
{
    if (active == m_sessionLocked)
        return;
    m_sessionLocked = active;
    judgeWindows();
}

AppLifecycle::AppLifecycle(Watching, QObject* application)
    : QObject(application)
{
    setObjectName(QString::fromLatin1(watcherName));
    auto* judge = new QTimer(this);
    judge->setSingleShot(true);
    judge->setInterval(0);
    connect(judge, &QTimer::timeout, this, &AppLifecycle::judgeWindows);
    application->installEventFilter(new WindowEvents(judge));
    // Focus moving to another program makes Qt's state inactive, which says nothing of the
    // foreground (only focusLost tells it); a hidden or suspended application has left the
    // foreground whatever its windows show.
    auto* app = qobject_cast<QGuiApplication*>(application);
    m_applicationState = QGuiApplication::applicationState();
    connect(app, &QGuiApplication::applicationStateChanged, judge, qOverload<>(&QTimer::start));
    connect(app, &QGuiApplication::applicationStateChanged, this,
        &AppLifecycle::applicationStateChanged);
#ifdef Q_OS_LINUX
    // Desktops that lock the session with their screen saver announce it from any service name;
    // without a session bus nothing is heard, and only the windows decide.
    QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"), this,
        SLOT(screenSaverActiveChanged(bool)));
#endif
}

void AppLifecycle::applicationStateChanged(Qt::ApplicationState state)
{
    // Only the step out of the active state is a loss: an application that was never active
    // (started behind another program) has nothing to lose yet.
    const bool lost = m_applicationState == Qt::ApplicationActive && state != Qt::ApplicationActive;
    m_applicationState = state;
    if (lost)
        loseFocus();
}

void AppLifecycle::loseFocus()
{
    Q_EMIT focusLost();
}

void AppLifecycle::judgeWindows()
{
    if (m_sessionLocked) {
        setState(LifecycleState::hidden);
        return;
    }
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationSuspended:
        setState(LifecycleState::paused);
        return;
    case Qt::ApplicationHidden:
        setState(LifecycleState::hidden);
        return;
    case Qt::ApplicationActive:
    case Qt::ApplicationInactive:
        break;
    }
    bool anyWindow = false;
    bool shown = false;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* window : windows) {
        if (!ownWindow(window))
            continue;
        anyWindow = true;
        shown = shown || (window->isVisible() && window->visibility() != QWindow::Minimized);
    }
    // With no window at all (before the first, after the last) there is nothing to judge by.
    if (anyWindow)
        setState(shown ? LifecycleState::resumed : LifecycleState::hidden);
}

void AppLifecycle::setState(LifecycleState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
