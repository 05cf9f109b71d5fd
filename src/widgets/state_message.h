#pragma once
// The message of an empty or failed list, and a place for one such message at a time.

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

// Stands in for an empty or failed list: an icon, a line of text and, with a retry, "Try again".
// The message, when given, is the text; else the failure's wording; else "Nothing here yet". The
// icon follows the error alone.
class StateMessage : public QWidget
{
    Q_OBJECT

public:
    StateMessage(std::exception_ptr error = nullptr, std::function<void()> retry = {},
        std::optional<QString> message = std::nullopt, QWidget* parent = nullptr);

    // The texts in the current interface language.
    void render();

private:
    std::exception_ptr m_error;
    std::function<void()> m_retry;
    std::optional<QString> m_message;
    QLabel* m_text;
    QPushButton* m_button = nullptr;
};

// A place in a column for one state message at a time, taking no room while it holds none. A
// new message replaces the one shown.
class MessageSlot : public QWidget
{
    Q_OBJECT

public:
    explicit MessageSlot(QWidget* parent = nullptr);

    // Shows a message named `key` (arguments as StateMessage's).
    StateMessage* set(const QString& key, std::exception_ptr error,
        std::function<void()> retry = {}, std::optional<QString> message = std::nullopt);
    void clear();
    StateMessage* message() const { return m_message; }

private:
    QVBoxLayout* m_layout;
    QPointer<StateMessage> m_message;
};
