#include "widgets/feed_context_cards.h"

#include "core/controller.h"
#include "core/strings.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

FeedContextCards::FeedContextCards(
    AppController& controller, OpenSalah openSalah, OpenApp openApp, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_openSalah(std::move(openSalah))
    , m_openApp(std::move(openApp))
{
    setObjectName(QStringLiteral("feed-context-cards"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame(this);
    card->setProperty("variant", QStringLiteral("card"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(6);
    m_title = new QLabel(card);
    m_title->setObjectName(QStringLiteral("feed-context-title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    inside->addWidget(m_title);
    m_text = new QLabel(card);
    m_text->setObjectName(QStringLiteral("feed-context-text"));
    m_text->setWordWrap(true);
    inside->addWidget(m_text);
    column->addWidget(card);
    column->addStretch();
    connect(&controller, &AppController::changed, this, &FeedContextCards::render);
    render();
}

void FeedContextCards::render()
{
    m_title->setText(::tr(QStringLiteral("Today")));
    m_text->setText(
        ::tr(QStringLiteral("This destination is not available in the mobile app yet.")));
}
