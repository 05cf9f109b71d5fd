/*
 * Stacks a label, a row with the input and a message line, and builds the spacers, boxes and
 * buttons of the columns around them. Callers set the public texts and then call render, which
 * translates them and shows or hides the message; setting a text alone changes nothing on screen.
 */
#include "screens/auth/auth_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/strings.h"

AuthField::AuthField(const QString& name, QWidget* input, int gapAfter, QWidget* parent)
    : QWidget(parent)
    , m_input(input)
{
    // The names derive from the one given: "auth-name" yields "auth-name-field", "auth-name-label"
    // and "auth-name-message", while the input takes the bare name.
    setObjectName(name + QStringLiteral("-field"));
    input->setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, gapAfter);
    layout->setSpacing(6);
    m_label = new QLabel(this);
    m_label->setObjectName(name + QStringLiteral("-label"));
    m_label->setBuddy(input);
    layout->addWidget(m_label);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_row->addWidget(input, 1);
    layout->addLayout(m_row);
    m_message = new QLabel(this);
    m_message->setObjectName(name + QStringLiteral("-message"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
}

QLineEdit* AuthField::edit() const
{
    // Null when the input is not a line edit, so callers have to know which kind the field holds.
    return qobject_cast<QLineEdit*>(m_input);
}

void AuthField::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget);
}

void AuthField::render(const QColor& errorColor)
{
    m_label->setText(::tr(label));
    m_message->setVisible(message.has_value());
    m_message->setText(message ? ::tr(*message) : QString());
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, errorColor);
    m_message->setPalette(palette);
}

namespace auth {

QWidget* gap(int height)
{
    auto* spacer = new QWidget;
    spacer->setFixedHeight(height);
    return spacer;
}

QWidget* group(QVBoxLayout*& layout, int gapAfter)
{
    // The layout argument is an output: it is overwritten with the new box's layout, to which the
    // caller adds its widgets.
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, gapAfter);
    layout->setSpacing(0);
    return box;
}

QPushButton* button(const QString& name, const char* variant)
{
    auto* result = new QPushButton;
    result->setObjectName(name);
    result->setProperty("variant", QString::fromLatin1(variant));
    return result;
}

} // namespace auth
