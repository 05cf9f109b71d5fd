/*
 * Builds the application on test stores and a fake service, shows it in a window and drives it
 * through widgets found by object name. The constructor only shows the window; start() runs
 * start-up, so sessions and routes have to be set before it, as signIn() does. Deferred deletions
 * are flushed after start-up and on each turn, so later lookups don't meet widgets already given
 * up.
 */
#include "support/app_run.h"

#include "support/settle.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

namespace {

Json tokens(const std::string& access)
{
    return {{"access_token", access}, {"refresh_token", "r-" + access},
        {"expires_at", "2999-01-01T00:00:00Z"}};
}

} // namespace

AppRun::AppRun(bool reachable, std::chrono::milliseconds deadline, QSize size)
{
    AppServices services;
    services.store = backend;
    services.preferences = preferences;
    services.api = fake.apiOptions();
    services.api.deadline = deadline;
    services.protection.folder = folder.filePath(QStringLiteral("support"));
    services.protection.adhanFolder = folder.filePath(QStringLiteral("adhan"));
    // Nothing in a test may listen on the system's DNS port or ask a public resolver.
    services.protection.filterPort = 0;
    services.protection.upstreams = QList<DnsUpstream>{{QHostAddress(QHostAddress::LocalHost), 9}};
    // Replaces the origin taken from the fake, and must do so before the Application is built from
    // these services.
    if (!reachable)
        services.api.origin = QStringLiteral("https://127.0.0.1:1");
    app = std::make_unique<Application>(services);
    window.resize(size);
    app->show(&window);
    window.show();
}

void AppRun::storeSession(std::optional<Json> account)
{
    backend->entries["tq.mobile.session"] = dumpJson(tokens("a1"));
    // Without an account, an entry cached earlier stays as it is.
    if (account)
        backend->entries["tq.mobile.account"] = dumpJson(*account);
}

bool AppRun::start()
{
    const bool ok = settle(app->start()).ok();
    flush();
    return ok;
}

bool AppRun::signIn(Json account)
{
    storeSession(account);
    // The same account is both cached and served, so start-up finds the two in agreement.
    fake.on("GET", QStringLiteral("/api/v1/account/me"), FakeReply::json(200, account));
    return start();
}

TavrinApp* AppRun::root() const
{
    return qobject_cast<TavrinApp*>(window.centralWidget());
}

bool AppRun::paletteSettled() const
{
    const auto* fade = window.findChild<QWidget*>(QStringLiteral("palette-fade"));
    // A fade that was never created counts as over, as does a hidden one. root() must not be null
    // here.
    return QApplication::palette() == root()->theme().palette() && !(fade && fade->isVisible());
}

QString AppRun::text(const QString& name) const
{
    const QLabel* label = shown<QLabel>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

void AppRun::click(const QString& name)
{
    QAbstractButton* button = shown<QAbstractButton>(name);
    // A failed check returns from click() alone; the calling test runs on to its next line.
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

bool AppRun::clickFirst(const QString& prefix)
{
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && button->objectName().startsWith(prefix)) {
            button->click();
            turns();
            // Return at once: the click may have deleted other buttons in the list, leaving their
            // pointers dangling.
            return true;
        }
    }
    return false;
}

void AppRun::closeOverlays()
{
    if (auto* navigator = window.findChild<Navigator*>())
        navigator->closeAll();
    turns();
}

void AppRun::closeEverything()
{
    closeOverlays();
    // Asked first because click() fails the test when the button isn't visible.
    if (shown(QStringLiteral("desktop-panel-close")))
        click(QStringLiteral("desktop-panel-close"));
    turns();
}

void AppRun::turns(int count)
{
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents();
        // processEvents() alone can leave deletions posted at this loop level pending, so each
        // turn delivers them explicitly.
        flush();
    }
}

void AppRun::flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
