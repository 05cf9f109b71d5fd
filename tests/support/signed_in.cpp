/*
 * Brings up an account controller signed in against the fake service, with a navigator filling a
 * window that is really shown. The constructor builds the page and navigator before signing in,
 * and aborts the run when that fails. Tests then put views on the page and press buttons found by
 * name among the visible widgets.
 */
#include "support/signed_in.h"

#include "widgets/wrapped_text_style.h"

#include "support/settle.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

SignedIn::SignedIn(Json account, QSize size, AlarmDevice alarms)
    : api(store, fake.apiOptions())
    , controller(api, preferences, std::move(alarms))
{
    // The application's style, as its window sets it.
    useWrappedTextStyle();
    m_page = new QWidget;
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    navigator = new Navigator(m_page, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    window.resize(size);
    window.show();
    if (!signIn(account))
        qFatal("signing in failed");
}

SignedIn::~SignedIn()
{
    // Views go before the controller they were made with.
    delete navigator;
}

bool SignedIn::signIn(const Json& account)
{
    // Shared by every SignedIn in the process, so no two sign-ins get the same tokens: the first
    // gives access-1 and r-access-1, the next access-2 and r-access-2.
    static int issued = 0;
    const std::string access = "access-" + std::to_string(++issued);
    fake.once("POST", "/api/v1/auth/login",
        FakeReply::json(200,
            {{"access_token", access}, {"refresh_token", "r-" + access},
                {"expires_at", "2999-01-01T00:00:00Z"}}));
    fake.on("GET", "/api/v1/account/me", FakeReply::json(200, account));
    const bool ok = settle(controller.login("amina@example.org", "pw", "")).ok();
    fake.clearRequests();
    return ok;
}

void SignedIn::putOnPage(QWidget* view)
{
    m_page->layout()->addWidget(view);
    view->show();
}

void SignedIn::click(const QString& name)
{
    QAbstractButton* button = shown<QAbstractButton>(name);
    // Returns from here when the button is null, before the click would dereference it.
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void SignedIn::answerDialog(bool confirm)
{
    QTRY_VERIFY(shown(QStringLiteral("confirm-dialog")));
    click(confirm ? QStringLiteral("confirm-dialog-confirm")
                  : QStringLiteral("confirm-dialog-cancel"));
}
