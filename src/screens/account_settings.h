#pragma once
// The desktop's account panel (the user, the registry's account links, the colour palette and
// signing out) and the settings page it leads to.

#include <QString>
#include <QWidget>

#include "core/app_registry.h"
#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppController;
class QVBoxLayout;

// The content of the side panel titled "Account". Its links, the user row included, go through
// `open` (the shell's accountOpen).
class DesktopAccountPanel : public QWidget
{
    Q_OBJECT

public:
    using Open = std::function<void(const QString& path)>;

    DesktopAccountPanel(AppController& controller, Open open,
        const AssetReader& assets = bundledAssets(), QWidget* parent = nullptr);

    // Asks first; on yes signs out, and shows the failure when that fails.
    QCoro::Task<void> signOut();

private:
    QWidget* build(const AppRegistry& registry, QWidget* parent);
    QWidget* makeUserRow(QWidget* parent);
    QWidget* makePalettes(QWidget* parent);

    AppController& m_controller;
    Open m_open;
};

// "Settings": the profile form, the password, sessions and devices, protection (when the
// application holds a protection controller) and the notices.
class NativeAccountSettings : public AppPage
{
    Q_OBJECT

public:
    explicit NativeAccountSettings(AppController& controller, QWidget* parent = nullptr);

private:
    AppController& m_controller;
};

// The palette chips ("palette-chip-" + key), the current one checked; a chip chooses its palette.
ChipRow* paletteChips(AppController& controller, QWidget* parent, int gap = 8);

// Asks "Are you sure?" and on yes signs out; a failure shows as a snack bar while `context` lives.
QCoro::Task<void> confirmSignOut(QWidget* context, AppController& controller);

// An account's handle as the "/u/" path of its public profile, encoded as one path component.
QString personPath(const QString& handle);
