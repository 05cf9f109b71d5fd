/*
 * Builds a centred column with two inputs and a button, and runs one login at a time through the
 * controller. A press of the button or Return in the password starts submit, which raises the busy
 * flag, redraws, awaits the login and keeps a thrown exception for the next redraw. render derives
 * what is shown from that flag and the kept failure, so it can be repeated at will, and the
 * controller's changed signal calls it too.
 */
#include "screens/auth.h"

#include "core/controller.h"
#include "core/strings.h"
#include "widgets/common.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

AuthPage::AuthPage(AppController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("auth-page"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    column->setMinimumWidth(280);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    outer->addStretch();
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch();

    layout->addWidget(brand(), 0, Qt::AlignLeft);
    layout->addSpacing(8);
    m_heading = heading(QString(), std::nullopt, 32);
    layout->addWidget(m_heading);
    m_identifier = new QLineEdit;
    m_identifier->setObjectName(QStringLiteral("auth-identifier"));
    layout->addWidget(m_identifier);
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("auth-password"));
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("auth-error"));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);
    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("auth-submit"));
    m_submit->setProperty("variant", QStringLiteral("filled"));
    layout->addWidget(m_submit);

    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(&controller, &AppController::changed, this, &AuthPage::render);
    // Comes last because render writes to the widgets made above. They were created without texts,
    // so this call also gives them their first ones.
    render();
}

void AuthPage::render()
{
    m_heading->setText(::tr(QStringLiteral("Sign in")));
    m_identifier->setPlaceholderText(::tr(QStringLiteral("Email or phone")));
    m_password->setPlaceholderText(::tr(QStringLiteral("Password")));
    m_error->setVisible(bool(m_failure));
    m_error->setText(m_failure ? failureText(m_failure) : QString());
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(0xBA, 0x1A, 0x1A));
    m_error->setPalette(palette);
    m_submit->setEnabled(!m_busy);
    m_submit->setText(::tr(QStringLiteral("Sign in")));
}

QCoro::Task<void> AuthPage::submit()
{
    // The flag goes up before the first suspension, so a second Return while a login is pending
    // ends here instead of starting another.
    if (m_busy)
        co_return;
    m_busy = true;
    m_failure = nullptr;
    render();
    // Turns null if the page is destroyed during the wait, which is tested before a member is
    // touched again.
    QPointer<AuthPage> self(this);
    // Lives in the coroutine's own frame, since m_failure may no longer exist when the exception
    // is caught.
    std::exception_ptr failure;
    try {
        const QString identifier = m_identifier->text();
        const QString password = m_password->text();
        const QString noCode;
        co_await m_controller.login(identifier, password, noCode);
    } catch (...) {
        failure = std::current_exception();
    }
    // A successful sign-in replaces this page.
    if (!self)
        co_return;
    m_busy = false;
    m_failure = failure;
    render();
}
