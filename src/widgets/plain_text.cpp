/*
 * Turns text from outside the application into what a widget must be given to show it literally:
 * labels are fixed to plain text, buttons get their ampersands doubled, and tool tips are escaped
 * only when Qt would take them for markup.
 */
#include "widgets/plain_text.h"

#include <QAbstractButton>
#include <QLabel>

#include "core/strings.h"
#include "widgets/follow_language.h"
#include "widgets/typed_direction.h"

QLabel* plainTextLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QString buttonText(const QString& text)
{
    // A copy, because replace changes the string in place: "A & B" becomes "A && B".
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

QString ownDirectionText(const QString& text, Qt::LayoutDirection direction)
{
    // Where strongDirection finds none, the text goes in without an isolate.
    const std::optional<Qt::LayoutDirection> own = strongDirection(text);
    return buttonText(own && *own != direction ? isolated(text) : text);
}

void setOwnText(QAbstractButton* button, const QString& text)
{
    // Given again whenever the button turns round; a later text replaces the earlier.
    followLayoutDirection(
        button,
        [button, text] { button->setText(ownDirectionText(text, button->layoutDirection())); },
        QStringLiteral("own-text"));
}
