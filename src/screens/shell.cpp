#include "screens/shell.h"

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HomeShell::HomeShell(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("home-shell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("home-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 12, 20, 12);
    headerRow->addWidget(brand());
    headerRow->addStretch();
    m_signOut = new QPushButton(header);
    m_signOut->setObjectName(QStringLiteral("home-sign-out"));
    m_signOut->setProperty("variant", QStringLiteral("text"));
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_controller.logout(); });
    headerRow->addWidget(m_signOut);
    layout->addWidget(header);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("home-offline-banner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("#home-offline-banner { background: #FFF4D6; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(20, 6, 12, 6);
    m_bannerText = new QLabel(m_banner);
    m_bannerText->setObjectName(QStringLiteral("home-offline-text"));
    bannerRow->addWidget(m_bannerText, 1);
    m_retry = new QPushButton(m_banner);
    m_retry->setObjectName(QStringLiteral("home-offline-retry"));
    m_retry->setProperty("variant", QStringLiteral("text"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller.retryStartup(); });
    bannerRow->addWidget(m_retry);
    layout->addWidget(m_banner);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("home-content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->addStretch();
    m_greeting = heading(QString(), std::nullopt, 30, content);
    m_greeting->setAlignment(Qt::AlignCenter);
    column->addWidget(m_greeting);
    m_line = new QLabel(content);
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    column->addStretch();
    layout->addWidget(content, 1);

    connect(&controller, &AppController::changed, this, &HomeShell::render);
    render();
}

void HomeShell::render()
{
    m_banner->setVisible(m_controller.startupFailure().has_value());
    m_bannerText->setText(::tr(QStringLiteral("Offline · your session is saved")));
    m_retry->setText(::tr(QStringLiteral("Try again")));
    m_signOut->setText(::tr(QStringLiteral("Sign out")));

    const Json account = object(m_controller.account().value_or(Json()));
    std::string name;
    for (const char* key : {"display_name", "name", "handle"}) {
        if (const auto value = stringAt(account, key); value && !value->empty()) {
            name = *value;
            break;
        }
    }
    m_greeting->setText(name.empty() ? QStringLiteral("Tavrin") : qstr(name));
    m_line->setText(::tr(QStringLiteral("Prayer times, Qibla and your private records.")));
}
