#include "widgets/plain_text.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>

#include "core/strings.h"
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
    const std::optional<Qt::LayoutDirection> own = strongDirection(text);
    return buttonText(own && *own != direction ? isolated(text) : text);
}

namespace {

// Holds the text that its button shows alone and gives it again when the button turns round.
class OwnText final : public QObject
{
public:
    explicit OwnText(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
        setObjectName(QStringLiteral("own-text"));
        button->installEventFilter(this);
    }

    void show(const QString& text)
    {
        m_text = text;
        m_button->setText(ownDirectionText(m_text, m_button->layoutDirection()));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            show(m_text);
        return false;
    }

private:
    QAbstractButton* m_button;
    QString m_text;
};

} // namespace

void setOwnText(QAbstractButton* button, const QString& text)
{
    auto* own = static_cast<OwnText*>(
        button->findChild<QObject*>(QStringLiteral("own-text"), Qt::FindDirectChildrenOnly));
    if (!own)
        own = new OwnText(button);
    own->show(text);
}
