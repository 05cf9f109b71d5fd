#include "screens/profile_completion.h"

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A centred column, at most 480 wide, as the signed-out pages lay out their content.
QVBoxLayout* centredColumn(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(page);
    column->setMaximumWidth(480);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();
    return layout;
}

} // namespace

ProfileCompletionNotice::ProfileCompletionNotice(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("profile-completion-notice"));
    QVBoxLayout* layout = centredColumn(this);
    layout->addWidget(brand(), 0, Qt::AlignLeft);
    m_heading = heading(QString());
    m_heading->setObjectName(QStringLiteral("profile-notice-heading"));
    layout->addWidget(m_heading);
    m_line = new QLabel;
    m_line->setObjectName(QStringLiteral("profile-notice-line"));
    m_line->setWordWrap(true);
    layout->addWidget(m_line);
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("profile-notice-sign-in-again"));
    m_button->setProperty("variant", QStringLiteral("filled"));
    connect(m_button, &QPushButton::clicked, this, [this] { m_controller.dismissProfileNotice(); });
    layout->addWidget(m_button);
    connect(&controller, &AppController::changed, this, &ProfileCompletionNotice::render);
    render();
}

void ProfileCompletionNotice::render()
{
    const bool minor = m_controller.completionNotice() == QStringLiteral("minor");
    m_heading->setText(minor ? ::tr(QStringLiteral("This account cannot finish self-registration."))
                             : ::tr(QStringLiteral("Your session ended.")));
    m_line->setText(minor ? ::tr(QStringLiteral(
                        "A parent or guardian must add a child from their family account."))
                          : ::tr(QStringLiteral("Sign in again to continue securely.")));
    m_button->setText(::tr(QStringLiteral("Sign in again")));
}

ProfileCompletionPage::ProfileCompletionPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("profile-completion-page"));
    controller.holdProfileCompletion();
    QVBoxLayout* layout = centredColumn(this);
    layout->addWidget(brand(), 0, Qt::AlignLeft);
    m_heading = heading(QString());
    layout->addWidget(m_heading);
    m_line = new QLabel;
    m_line->setWordWrap(true);
    layout->addWidget(m_line);
    m_signOut = new QPushButton;
    m_signOut->setObjectName(QStringLiteral("profile-completion-sign-out"));
    m_signOut->setProperty("variant", QStringLiteral("outlined"));
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_controller.logout(); });
    layout->addWidget(m_signOut, 0, Qt::AlignLeft);
    connect(&controller, &AppController::changed, this, &ProfileCompletionPage::render);
    render();
}

void ProfileCompletionPage::render()
{
    m_heading->setText(::tr(QStringLiteral("Complete your profile")));
    m_line->setText(::tr(QStringLiteral("A few details are missing from your profile.")));
    m_signOut->setText(::tr(QStringLiteral("Sign out")));
}
