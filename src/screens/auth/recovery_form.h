#pragma once

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class AuthField;
class QLabel;
class QProgressBar;
class QPushButton;

// Recovery of a forgotten password: ask for instructions to an e-mail address or phone, then set
// a new password with the link or token that came by e-mail, or with the code that came by SMS.
class RecoveryForm : public QWidget
{
    Q_OBJECT

public:
    explicit RecoveryForm(AppController& controller, QWidget* parent = nullptr);

    void render();

    bool requested() const { return m_requested; }
    bool completing() const { return m_completing; }
    const std::optional<QString>& handle() const { return m_handle; }

    // What the token field holds, as the service wants it: the "token" of a pasted link, else
    // the trimmed text.
    static QString recoveryToken(const QString& typed);

private:
    QCoro::Task<void> submit();
    QCoro::Task<void> requestInstructions();
    QCoro::Task<void> completeReset();

    AppController& m_controller;
    bool m_requested = false;
    bool m_completing = false;
    bool m_busy = false;
    std::optional<QString> m_handle;
    std::exception_ptr m_error;

    QLabel* m_heading;
    AuthField* m_identifier;
    QLabel* m_notice;
    QPushButton* m_request;
    QPushButton* m_switch;
    QWidget* m_requestStage;
    QWidget* m_completionStage;
    AuthField* m_token;
    AuthField* m_smsCode;
    AuthField* m_newPassword;
    QPushButton* m_reset;
    QLabel* m_errorLabel;
    QProgressBar* m_progress;
};
