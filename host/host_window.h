#pragma once
// The program's one top-level window. It owns the window-protection handler, which lives exactly
// as long as the window is open: closing or destroying the window ends it (stopping a playing
// adhan) before the application's views go.

#include "windows_protection_handler.h"

#include <QMainWindow>

#include <functional>
#include <memory>

// Makes Qt read the system's fonts again, so that a font installed while the program runs is
// found.
void reloadSystemFonts();

// Creates the native window of `window` (hidden) and lets `placeNatively` move and size it behind
// Qt's back; then the widget takes the rectangle the native window now has, so that showing it
// keeps that placement. False, with the widget left as it was, when there is no native window or
// `placeNatively` refused.
bool keepNativePlacement(QWidget& window, const std::function<bool()>& placeNatively);

class HostWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int originX = 10;
    static constexpr int originY = 10;
    static constexpr int width = 1280;
    static constexpr int height = 720;

    HostWindow();
    ~HostWindow() override;

    // Creates the native window (hidden) and the handler over it; false when it cannot be made.
    // On Windows the whole window, frame included, is placed at the origin with the size, both
    // scaled by the DPI of the monitor nearest the origin, and the user's text size is read.
    bool createWindow();

    // The channel "tavrinapp/windows_protection" served by this window's handler.
    std::shared_ptr<PlatformChannel> windowsProtectionChannel();
    WindowsProtectionHandler* protectionHandler() const { return m_handler.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    std::unique_ptr<WindowsProtectionHandler> m_handler;
};
