#pragma once
// The whole application in a window, offscreen, against the fake service: the fixture of the
// root view's and the home shell's tests.
//
//     AppRun run;
//     run.signIn();                       // a stored session and account 42, then start-up
//     run.click("header-messages");
//     QVERIFY(run.shown("desktop-panel-Messages"));

#include "main.h"

#include "core/preferences.h"

#include "support/fake_service.h"
#include "support/shown.h"
#include "support/test_store.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AppRun
{
public:
    // The application's own call deadline unless told otherwise: a test that passes meets no
    // deadline, however slow the machine. One about a call left unanswered makes it short for
    // that call alone (Api::setDeadline), once what comes before it is answered.
    explicit AppRun(bool reachable = true,
        std::chrono::milliseconds deadline = ApiOptions().deadline, QSize size = {1280, 720});

    // A stored token pair and, when given, a cached account.
    void storeSession(std::optional<Json> account);
    // Runs start-up to its end; false when it failed.
    bool start();
    // Stores a session, answers "/account/me" with `account` and starts.
    bool signIn(
        Json account = Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}});

    TavrinApp* root() const;
    // Whether the chosen palette is in and its cross-fade is over: until then a picture of the
    // window shows the fade's mix of the window as it was and as it is, not the views below it.
    bool paletteSettled() const;

    // The first visible widget of that name (and type).
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        return firstShown<T>(window, name);
    }
    // The text of the visible label of that name; "<none>" without one.
    QString text(const QString& name) const;
    // Clicks the visible button of that name; fails the test without one.
    void click(const QString& name);
    // Clicks the first visible, enabled button whose name starts with `prefix` and lets it act;
    // false when there is none.
    bool clickFirst(const QString& prefix);
    // Closes every sheet, panel and page opened over the window.
    void closeOverlays();
    // Closes those and the desktop's side panel (the header's panels).
    void closeEverything();

    // Lets deferred deletions and queued work of the last turn happen.
    static void flush();
    // A few turns of the event loop: what waits for "the next frame" has run by then.
    static void turns(int count = 4);

    FakeService fake;
    // Protection's files and adhan copies, made for this run alone.
    QTemporaryDir folder;
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    QMainWindow window;
    std::unique_ptr<Application> app;
};
