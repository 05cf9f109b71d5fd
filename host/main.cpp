// The host program: prepares the process, opens the main window, hands the application its
// channels and runs the event loop until the window closes.

#include "main.h"
#include "host_arguments.h"
#include "host_start.h"
#include "host_window.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "core/session_store.h"
#include "windows/dpapi_store.h"
#include "windows/win32_process.h"
#include "windows/win32_text.h"
#else
#include "core/keyring_sealed_store.h"
#include "linux/linux_audio_port.h"
#include "linux/linux_notifier.h"
#include "linux/linux_prayer_audio.h"
#include "linux/linux_text_scale.h"
#endif

int main(int argc, char** argv)
{
#ifdef Q_OS_WIN
    attachConsole();
    const ComApartment com;
    ArgumentVector entryArguments(commandLineArguments());
#else
    // Taken before QApplication strips the options it knows from argv.
    ArgumentVector entryArguments(utf8Arguments(argc, argv));
    LinuxAudioPort::preferSelfContainedBackend();
#endif

    // Company and product name the application-support folder.
    QApplication::setOrganizationName(QStringLiteral("tavrinapp"));
    QApplication::setApplicationName(QStringLiteral("tavrin"));
    QApplication application(argc, argv);
#ifndef Q_OS_WIN
    // The desktop's text size, and each change of it while the program runs.
    const PortalTextScale textScale;
#endif

    HostWindow window;
    if (!window.createWindow())
        return 1;

    HostChannels channels;
    channels.window = &window;
    channels.windowsProtection = window.windowsProtectionChannel();
#ifdef Q_OS_WIN
    // The user-scope DPAPI file in the folder that the version block's company and product name.
    channels.store = std::make_shared<SealedFileProtectedStore>(
        std::make_shared<DpapiStore>(DpapiStore::defaultPath(L"tavrinapp", L"tavrin")));
#else
    channels.store = std::make_shared<KeyringSealedStore>(KeyringSealedStore::defaultPath());
    // Prayer reminders show as desktop notifications while the application runs; opening one
    // brings the window forward.
    auto notifier = std::make_shared<LinuxDesktopNotifier>();
    QObject::connect(notifier.get(), &DesktopNotifier::actionInvoked, &window,
        [&window](quint32, const QString& action) {
            // Stopping a reminder's sound is not a wish to see the window.
            if (action == QLatin1String(DesktopReminderService::stopAction))
                return;
            window.showNormal();
            window.raise();
            window.activateWindow();
        });
    channels.notifier = notifier;
    auto prayerAudio = std::make_shared<LinuxPrayerAudio>(LinuxPrayerAudio::defaultFolder(),
        std::make_unique<LinuxAudioPort>(), std::make_unique<LinuxAudioPort>());
    channels.prayerAudio = makePrayerAudioChannel(prayerAudio);
    channels.reminderAudio = makeReminderAudioChannel(prayerAudio);
#endif
    return runHost(std::move(channels), [&entryArguments](HostChannels started) {
        runApp(entryArguments.count(), entryArguments.values(), std::move(started));
    });
}
