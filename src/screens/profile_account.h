#pragma once
// The two account panels that the profile page and the account settings open in a sheet:
// changing the password (optionally signing out the other devices) and the list of signed-in
// sessions, any but the current one revocable.

#include <QWidget>

#include "core/json.h"
#include "widgets/form_step.h"

#include <QCoroTask>

#include <exception>

class AppController;
class LabelledField;
class MessageSlot;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RemoteList;

class PasswordForm : public QWidget
{
    Q_OBJECT

public:
    explicit PasswordForm(AppController& controller, QWidget* parent = nullptr);

    // Checks the fields and sends the change; closes the sheet after success.
    QCoro::Task<void> save();
    void render();

private:
    bool validate();
    void revealFailure();

    AppController& m_controller;
    FormStep m_step;
    // The failure last brought into sight.
    std::exception_ptr m_revealed;
    bool m_revokeOthers = true;
    bool m_showPasswords = false;

    QLabel* m_heading;
    LabelledField* m_current;
    LabelledField* m_new;
    LabelledField* m_confirm;
    QCheckBox* m_show;
    QCheckBox* m_revoke;
    MessageSlot* m_message;
    QPushButton* m_save;
};

class SessionsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit SessionsPanel(AppController& controller, QWidget* parent = nullptr);

    // Revokes one session and, after success, loads the list again.
    QCoro::Task<void> revoke(std::string id);
    void render();

private:
    QWidget* row(const Json& session);
    void rebuildList();

    AppController& m_controller;
    int m_reloads = 0;
    bool m_busy = false;
    std::exception_ptr m_failure;

    QLabel* m_heading;
    QVBoxLayout* m_listSlot;
    RemoteList* m_list = nullptr;
    MessageSlot* m_message;
};
