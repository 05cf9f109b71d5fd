/*
 * Runs the start callback, then shows the window and enters the event loop; an exception from the
 * callback is logged and returns 1.
 */
#include "host_start.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMainWindow>

#include <exception>

namespace {

const QLoggingCategory lcHost("tavrin.host");

} // namespace

int runHost(HostChannels channels, const ApplicationStart& start)
{
    // Saved first, since channels is moved from before the window is shown.
    QMainWindow* window = channels.window;
    try {
        start(std::move(channels));
    } catch (const std::exception& failure) {
        qCCritical(lcHost) << "Tavrin could not start:" << failure.what();
        return 1;
    } catch (...) {
        qCCritical(lcHost) << "Tavrin could not start: an unknown failure";
        return 1;
    }
    window->show();
    QApplication::exec();
    return 0;
}
