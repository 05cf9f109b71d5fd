#include "widgets/post_content.h"

#include <QLabel>
#include <QVBoxLayout>

PostContent::PostContent(AppController& controller, PostMap post, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("post-content"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const Json& body = valueAt(*post, "body");
    m_body = new QLabel(body.is_null() ? QString() : qstr(textOf(body)), this);
    m_body->setObjectName(QStringLiteral("post-body"));
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A post reads in its own direction, whatever the interface language.
    m_body->setLayoutDirection(m_body->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    m_body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_body->setVisible(!m_body->text().isEmpty());
    layout->addWidget(m_body);
}
