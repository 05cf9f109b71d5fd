#pragma once
// Conversations and notifications: the Messages tab and side panel with one conversation as a
// full page above it, and the notifications list of the side panel and the phone's sheet. These
// views call the service through the controller alone; a change of account rebuilds them from the
// root.

#include <QPointer>
#include <QWidget>

#include "core/json.h"
#include "widgets/common.h"

#include <QCoroTask>

#include <exception>
#include <string>

class AppController;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The notification's sentence in `language` ("en", "bn" or "ar"; English for any other), its
// "{name}" filled with the "actor_name" or "page_name" of its "parameters", else "Someone".
QString notificationSentence(const Json& notification, const QString& language);

// The list of conversations, filtered by name as the user types.
class MessagesPage : public QWidget
{
    Q_OBJECT

public:
    explicit MessagesPage(AppController& controller, QWidget* parent = nullptr);

    // Reads the list again (the refresh button, and the return from a conversation).
    void reload();
    int reloadKey() const { return m_reloadKey; }
    const QString& filter() const { return m_filter; }
    // The texts in the interface language.
    void render();

private:
    QWidget* row(const Json& thread);
    QCoro::Task<void> open(Json thread);

    AppController& m_controller;
    int m_reloadKey = 0;
    QString m_filter;
    QLabel* m_heading;
    QToolButton* m_refresh;
    QLineEdit* m_search;
    RemoteList* m_list;
};

// One conversation: its messages, the answer to a message request, and the field to write in.
class ConversationPage : public AppPage
{
    Q_OBJECT

public:
    ConversationPage(AppController& controller, Json thread, QWidget* parent = nullptr);

    // Reads the messages and marks the conversation read; the messages shown stay until the new
    // ones arrive.
    QCoro::Task<void> load();
    // Sends the written text, then reads the conversation again. A send that may have arrived
    // though it failed reads it again too, and keeps the text.
    QCoro::Task<void> send();
    // Accepts the message request, which makes sending possible.
    QCoro::Task<void> accept();
    // The conversation's service path.
    std::string path() const;

    const Json& thread() const { return m_thread; }
    const Json& messages() const { return m_messages; }
    bool loading() const { return m_loading; }
    bool sending() const { return m_sending; }
    bool accepting() const { return m_accepting; }
    const std::exception_ptr& error() const { return m_error; }

    void render();

private:
    bool awaiting() const;
    QWidget* bubble(const Json& message);
    // The list of bubbles, drawn anew only when more than new messages at its end changed.
    void renderMessages();
    void addBubble(const Json& message);

    AppController& m_controller;
    Json m_thread;
    Json m_messages = Json::array();
    bool m_loading = true;
    bool m_sending = false;
    // An accept is under way: a second press would answer the request twice.
    bool m_accepting = false;
    bool m_mayHaveSent = false;
    std::exception_ptr m_error;
    QToolButton* m_refresh;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_shown = nullptr;
    QVBoxLayout* m_bubbles = nullptr;
    // What the list shows: the messages, and whether it was loading, failed and in which look.
    Json m_drawn = Json::array();
    bool m_drawnLoading = false;
    std::exception_ptr m_drawnError;
    QString m_drawnLook;
    QPushButton* m_accept;
    QLabel* m_uncertain;
    QPlainTextEdit* m_messageText;
    QToolButton* m_send;
};

// What the service has to tell the user, one sentence a row, with marking read and opening.
class NotificationsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit NotificationsPanel(AppController& controller, QWidget* parent = nullptr);

    // Sends the mark-read request of one notification; the list reads again when it succeeds.
    QCoro::Task<void> markRead(Json notification);
    int reloadKey() const { return m_reloadKey; }
    const std::exception_ptr& error() const { return m_error; }

    void render();

private:
    QWidget* row(const Json& notification);

    AppController& m_controller;
    int m_reloadKey = 0;
    std::exception_ptr m_error;
    QLabel* m_heading;
    RemoteList* m_list;
    MessageSlot* m_errorSlot;
};
