#include "widgets/state_message.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/strings.h"
#include "widgets/failure_text.h"
#include "widgets/icons.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>

StateMessage::StateMessage(std::exception_ptr error, std::function<void()> retry,
    std::optional<QString> message, QWidget* parent)
    : QWidget(parent)
    , m_error(std::move(error))
    , m_retry(std::move(retry))
    , m_message(std::move(message))
{
    setObjectName(QStringLiteral("state-message"));
    // Its height follows the lines the text wraps to at the width it is given: a cap at the
    // height of its one-line size would cut them at a large text size or in a narrow column.
    // It asks for no more: room to spare stays with its holder, which places it (a picture box
    // or a page of its own stands it in its middle).
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A holder with no other place for its room to spare may still hand some to the message:
    // the contents keep together at the top, just as tall as they need, and the rest stays
    // below them. Placed so, they never ask for more room of themselves.
    auto* contents = new QWidget(this);
    outer->addWidget(contents, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto* icon = iconLabel(m_error ? Icons::cloudOff : Icons::inbox, 36, std::nullopt, contents);
    icon->setObjectName(m_error ? QStringLiteral("state-message-icon-error")
                                : QStringLiteral("state-message-icon-empty"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_text = new QLabel(contents);
    m_text->setObjectName(QStringLiteral("state-message-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    if (m_retry) {
        layout->addSpacing(12);
        m_button = new QPushButton(contents);
        m_button->setObjectName(QStringLiteral("state-message-retry"));
        m_button->setProperty("variant", QStringLiteral("outlined"));
        connect(m_button, &QPushButton::clicked, this, [this] {
            // The retry may replace this very message; keep the action alive while it runs.
            const std::function<void()> retry = m_retry;
            retry();
        });
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    render();
}

void StateMessage::render()
{
    if (m_message)
        m_text->setText(*m_message);
    else if (m_error)
        m_text->setText(failureText(m_error));
    else
        m_text->setText(::tr(QStringLiteral("Nothing here yet")));
    if (m_button)
        m_button->setText(::tr(QStringLiteral("Try again")));
}

MessageSlot::MessageSlot(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // An empty slot would still take the spacing of the column it stands in.
    hide();
}

StateMessage* MessageSlot::set(const QString& key, std::exception_ptr error,
    std::function<void()> retry, std::optional<QString> message)
{
    clear();
    m_message = new StateMessage(std::move(error), std::move(retry), std::move(message), this);
    m_message->setObjectName(key);
    // At the top and just as tall as its lines, whatever room the slot is given.
    m_layout->addWidget(m_message, 0, Qt::AlignTop);
    show();
    return m_message;
}

void MessageSlot::clear()
{
    // Later: the message's own retry may be what asked for a new one.
    if (m_message) {
        m_message->hide();
        m_message->deleteLater();
        m_message = nullptr;
    }
    hide();
}
