#pragma once
// The application's entry: the host creates the Qt application and its main window, then hands
// them to runApp, which builds the application inside the window and starts it. The host runs the
// event loop.

#include "core/platform_channel.h"

#include <memory>

class QMainWindow;

struct HostChannels
{
    // The host's main window; the application places its root view in it.
    QMainWindow* window = nullptr;
    // "tavrinapp/windows_protection", served by the host.
    std::shared_ptr<PlatformChannel> windowsProtection;
};

// The host's command-line arguments after the program's own name, as UTF-8; they are not used.
void runApp(int argc, char** argv, HostChannels channels);
