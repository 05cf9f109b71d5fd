#pragma once
// The sign-in page that the root shows while no account is signed in: an identifier (e-mail or
// phone) and a password, with the failure of the last attempt above the button.

#include <QWidget>

#include <QCoroTask>

#include <exception>

class AppController;
class QLabel;
class QLineEdit;
class QPushButton;

class AuthPage : public QWidget
{
    Q_OBJECT

public:
    explicit AuthPage(AppController& controller, QWidget* parent = nullptr);
    void render();

private:
    QCoro::Task<void> submit();

    AppController& m_controller;
    bool m_busy = false;
    std::exception_ptr m_failure;
    QLabel* m_heading;
    QLineEdit* m_identifier;
    QLineEdit* m_password;
    QLabel* m_error;
    QPushButton* m_submit;
};
