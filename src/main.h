#pragma once
// The application's entry: the host creates the Qt application and its main window, then hands
// them to runApp, which builds the application inside the window and starts it. The host runs the
// event loop.
//
// Here too the root view: it turns the account controller's state into the one screen that is
// shown, themes it, puts the prayer-lock host over it and offers the route handler below it.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/api.h"
#include "core/json.h"
#include "core/platform_channel.h"
#include "core/prayer_alarms.h"
#include "core/protection/protection_setup.h"
#include "core/theme.h"
#include "widgets/app_root.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class AppController;
class AssetReader;
class DesktopNotifier;
class DesktopReminderService;
class Navigator;
class Preferences;
class ProtectedStore;
class ProtectionController;
class QLabel;
class QMainWindow;
class QPushButton;
class QTranslator;
class QTimer;
class StateMessage;
class WatchSalahService;

struct HostChannels
{
    // The host's main window; the application places its root view in it.
    QMainWindow* window = nullptr;
    // "tavrinapp/windows_protection", served by the host.
    std::shared_ptr<PlatformChannel> windowsProtection;
    // The desktop's notification service, where the host has one: prayer reminders are shown
    // through it while the application runs. None: no device reminders.
    std::shared_ptr<DesktopNotifier> notifier;
    // "tavrinapp/prayer_audio", the host's store and player of reminder sounds.
    std::shared_ptr<PlatformChannel> prayerAudio;
    // The same store's second player, for the sound of a due reminder alone ("play" and "stop"),
    // so that nothing that stops the panel's preview cuts a reminder off. None: reminders sound
    // through a player of their own over `prayerAudio`.
    std::shared_ptr<PlatformChannel> reminderAudio;
    // The platform's protected store, which the host chooses: the DPAPI-sealed file on Windows,
    // the keyring-sealed one on Linux.
    std::shared_ptr<ProtectedStore> store;
};

// The host's command-line arguments after the program's own name, as UTF-8; they are not used.
// Throws when the application cannot start (see Application); nothing is shown then.
void runApp(int argc, char** argv, HostChannels channels);

// What start-up builds on. Empty members take the real ones: the preferences file, the built-in
// service origin, the bundled assets.
struct AppServices
{
    AppServices() { }

    // The platform's protected store (see HostChannels); required.
    std::shared_ptr<ProtectedStore> store;
    std::shared_ptr<Preferences> preferences;
    ApiOptions api;
    const AssetReader* assets = nullptr;
    std::shared_ptr<PlatformChannel> windowsProtection;
    // Where protection keeps its files and asks the public resolvers (tests aim them at a
    // scratch folder and loopback).
    ProtectionSetup protection;
    // The host's notification service and sound store (see HostChannels); the clock and the
    // reminder device of tests go in `alarms`.
    std::shared_ptr<DesktopNotifier> notifier;
    std::shared_ptr<PlatformChannel> prayerAudio;
    std::shared_ptr<PlatformChannel> reminderAudio;
    AlarmDevice alarms;
};

// The long-lived objects of one run, made in start-up order: the theme tokens, the session store,
// the API client, the account controller and the protection controller.
class Application : public QObject
{
    Q_OBJECT

public:
    // Throws when the theme tokens are missing or are not JSON, or no store is given: the
    // application cannot start.
    explicit Application(AppServices services = AppServices(), QObject* parent = nullptr);
    ~Application() override;

    // Places the root view in the window; the first frame shows the splash.
    void show(QMainWindow* window);
    // The rest of start-up, while the interface is live: the watch service, the account, then
    // protection. Completes when start-up has ended.
    QCoro::Task<void> start();

    const Json& themeTokens() const { return m_themeTokens; }
    SecureSessionStore& sessionStore() const { return *m_sessionStore; }
    Api& api() const { return *m_api; }
    AppController& controller() const { return *m_controller; }
    ProtectionController& protection() const { return *m_protection; }
    WatchSalahService* watch() const { return m_watch.get(); }

private:
    Json m_themeTokens;
    std::shared_ptr<Preferences> m_preferences;
    std::unique_ptr<SecureSessionStore> m_sessionStore;
    std::unique_ptr<Api> m_api;
    std::shared_ptr<DesktopReminderService> m_reminders;
    std::unique_ptr<AppController> m_controller;
    std::shared_ptr<ProtectionController> m_protection;
    std::unique_ptr<WatchSalahService> m_watch;
};

// Shown from the first frame until start-up ends, and again while start-up is retried.
class SplashPage : public QWidget
{
    Q_OBJECT

public:
    explicit SplashPage(QWidget* parent = nullptr);
    void render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_heading;
    QLabel* m_tagline;
    QLabel* m_loading;
    std::shared_ptr<const QImage> m_arch;
};

// Why start-up failed with no account to fall back on, with a retry and a way back to sign-in.
class StartupError : public QWidget
{
    Q_OBJECT

public:
    explicit StartupError(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    StateMessage* m_message;
    QPushButton* m_back;
};

// The root view. Its identity joins the signed-in account, the profile gate and the pending
// notice; when it changes, the navigator and every page, sheet and panel in it are replaced.
class TavrinApp : public QWidget, public AppRoot
{
    Q_OBJECT

public:
    enum class Screen { splash, notice, startupError, signIn, profileCompletion, home };

    TavrinApp(AppController& controller, Json themeTokens, QWidget* parent = nullptr);
    ~TavrinApp() override;

    QString identityKey() const;
    Screen screen() const { return m_screen; }
    Navigator* navigator() const { return m_navigator; }
    // The phone theme is on the screens (phone-sized layout and the "green" palette).
    bool phoneThemed() const { return m_phoneThemed; }
    const AppTheme& theme() const { return m_theme; }
    // The theme the screens are drawn in: the phone theme while it is on, else the theme.
    const AppTheme& screenTheme() const override { return m_phoneThemed ? m_mobileTheme : m_theme; }

    // Brings everything in line with the controller; runs on every change.
    void rebuild();

    // The window's least size: the root's own, not that of the page shown.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Screen chooseScreen() const;
    QWidget* makeScreen(Screen screen, QWidget* holder);
    void applyTheme();
    void applyFont();
    void followTextScale();
    void setThemePalette(const QPalette& palette);
    void applyLanguage();
    void spreadFaces();
    void wrapInLockHost();

    AppController& m_controller;
    Json m_themeTokens;
    QWidget* m_screenFrame;
    Navigator* m_navigator = nullptr;
    AppRouteScope* m_scope = nullptr;
    QWidget* m_lockHost = nullptr;
    QString m_identity;
    Screen m_screen = Screen::splash;
    AppTheme m_theme;
    AppTheme m_mobileTheme;
    bool m_phoneThemed = false;
    bool m_themed = false;
    QString m_themeKey;
    QString m_language;
    // The window fading into a new palette, while it does.
    QPointer<QWidget> m_fade;
    std::unique_ptr<QTranslator> m_qtTranslator;
};
