#include "screens/profile.h"

#include "core/strings.h"

ProfilePage::ProfilePage(
    AppController& controller, std::function<void()> openSalah, QWidget* parent)
    : PlaceholderView(
        controller, Icons::person, QStringLiteral("profile-page"),
        [] { return ::tr(QStringLiteral("Profile")); }, parent)
    , m_openSalah(std::move(openSalah))
{ }

ProfileForm::ProfileForm(AppController& controller, bool inlineForm, QWidget* parent)
    : PlaceholderView(
        controller, Icons::personOutline, QStringLiteral("profile-form"),
        [] { return ::tr(QStringLiteral("Edit profile")); }, parent)
    , m_inline(inlineForm)
{ }

PasswordForm::PasswordForm(AppController& controller, QWidget* parent)
    : PlaceholderView(
        controller, Icons::password, QStringLiteral("password-form"),
        [] { return ::tr(QStringLiteral("Change password")); }, parent)
{ }

SessionsPanel::SessionsPanel(AppController& controller, QWidget* parent)
    : PlaceholderView(
        controller, Icons::devices, QStringLiteral("sessions-panel"),
        [] { return ::tr(QStringLiteral("Sessions and devices")); }, parent)
{ }
