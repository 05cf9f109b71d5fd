#include "host_window.h"

#include "core/text_scale.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPointer>
#include <QWindow>

#ifdef Q_OS_WIN
#include "windows/win32_ports.h"
#include "windows/win32_window.h"

#include <windows.h>

namespace {
constexpr int productIconResource = 101;
} // namespace
#else
#include "linux/linux_audio_port.h"
#include "linux/linux_session_port.h"
#include "linux/linux_window_port.h"
#endif

void reloadSystemFonts()
{
    // Qt reads the system's fonts once and again only after its own list of fonts changed: a
    // font added and taken away again makes it read them all anew at the next use.
    const int added
        = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/NotoSans-Regular.ttf"));
    if (added >= 0)
        QFontDatabase::removeApplicationFont(added);
}

bool keepNativePlacement(QWidget& window, const std::function<bool()>& placeNatively)
{
    window.winId();
    const QWindow* native = window.windowHandle();
    if (!native || !placeNatively())
        return false;
    // Qt hears of a native move only through a queued event. Until it arrives the widget keeps
    // its old geometry, and showing would put the window back there; the native window's own
    // rectangle, which it reports at once, becomes the widget's.
    window.setGeometry(native->geometry());
    return true;
}

HostWindow::HostWindow()
{
    setWindowTitle(QString::fromUtf8(
        WindowsProtection::productName.data(), qsizetype(WindowsProtection::productName.size())));
#ifndef Q_OS_WIN
    // Logical pixels: Qt scales them by the DPI of the screen the window lands on. On Windows the
    // whole window, frame included, takes that size once it exists (createWindow).
    move(originX, originY);
    resize(width, height);
#endif
}

HostWindow::~HostWindow()
{
    m_handler.reset();
}

bool HostWindow::createWindow()
{
    winId();
    if (!windowHandle())
        return false;
#ifdef Q_OS_WIN
    const auto window = reinterpret_cast<HWND>(winId());
    if (!keepNativePlacement(*this, [window] {
            return placeWindow(window, ScreenPoint{originX, originY}, width, height);
        })) {
        move(originX, originY);
        resize(width, height);
    }
    TextScale::instance().setFactorNow(userTextScaleFactor());
    // The product icon of the executable's resources, which Qt's own window class does not load.
    const auto icon = reinterpret_cast<LPARAM>(
        LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(productIconResource)));
    SendMessageW(window, WM_SETICON, ICON_BIG, icon);
    SendMessageW(window, WM_SETICON, ICON_SMALL, icon);
    applyTitleBarTheme(window);
    m_handler
        = std::make_unique<WindowsProtectionHandler>(std::make_unique<Win32WindowPort>(window),
            std::make_unique<Win32AudioPort>(), std::make_unique<Win32SessionPort>());
#else
    m_handler = std::make_unique<WindowsProtectionHandler>(std::make_unique<LinuxWindowPort>(this),
        std::make_unique<LinuxAudioPort>(), std::make_unique<LinuxSessionPort>());
#endif
    return true;
}

std::shared_ptr<PlatformChannel> HostWindow::windowsProtectionChannel()
{
    QPointer<HostWindow> self(this);
    return makeWindowsProtectionChannel([self]() -> WindowsProtectionHandler* {
        return self ? self->protectionHandler() : nullptr;
    });
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        m_handler.reset();
}

#ifdef Q_OS_WIN
bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    handleSystemChange(*static_cast<const MSG*>(message),
        SystemChangeActions{
            reloadSystemFonts, [](double factor) { TextScale::instance().setFactor(factor); }});
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif
