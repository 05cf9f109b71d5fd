#pragma once
// The signed-in user's own profile (the Profile tab) and the account forms that the settings page
// opens: the profile form, the password form and the sessions list.

#include "widgets/common.h"

#include <functional>

class AppController;

// Its "My worship activity" row opens the Salah view through `openSalah`. Not on the desktop yet:
// the page says so.
class ProfilePage : public PlaceholderView
{
    Q_OBJECT

public:
    ProfilePage(
        AppController& controller, std::function<void()> openSalah, QWidget* parent = nullptr);

private:
    std::function<void()> m_openSalah;
};

// The profile edit form; `inlineForm` false gives the panel form titled "Edit profile".
class ProfileForm : public PlaceholderView
{
    Q_OBJECT

public:
    ProfileForm(AppController& controller, bool inlineForm, QWidget* parent = nullptr);

private:
    bool m_inline;
};

class PasswordForm : public PlaceholderView
{
    Q_OBJECT

public:
    explicit PasswordForm(AppController& controller, QWidget* parent = nullptr);
};

// The sessions and devices of the account, with revoking.
class SessionsPanel : public PlaceholderView
{
    Q_OBJECT

public:
    explicit SessionsPanel(AppController& controller, QWidget* parent = nullptr);
};
