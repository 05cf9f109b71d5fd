#pragma once
// The pages that the root shows around profile completion: the notice shown before anything else
// while one is pending, and the page that collects the missing profile fields.

#include <QWidget>

class AppController;
class QLabel;
class QPushButton;

// "Your session ended." or, for "minor", why self-registration cannot finish; its button
// dismisses the notice.
class ProfileCompletionNotice : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileCompletionNotice(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    QLabel* m_heading;
    QLabel* m_line;
    QPushButton* m_button;
};

// Holds the profile-completion gate while it is shown. The form itself is not on the desktop yet:
// the page offers signing out.
class ProfileCompletionPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileCompletionPage(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    AppController& m_controller;
    QLabel* m_heading;
    QLabel* m_line;
    QPushButton* m_signOut;
};
