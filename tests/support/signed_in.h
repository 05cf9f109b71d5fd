#pragma once
// A signed-in account controller against the fake service, and a window holding the application's
// navigator, so that views under test open their sheets, panels and dialogs in it:
//
//     SignedIn run;                          // account 42, signed in
//     auto* card = run.place(new PostCard(run.controller, post, options));
//     run.click("post-menu");
//     QVERIFY(run.shown("confirm-dialog"));

#include "core/api.h"
#include "core/controller.h"
#include "core/preferences.h"
#include "core/session_store.h"
#include "widgets/navigator.h"

#include "support/fake_service.h"
#include "support/shown.h"
#include "support/test_store.h"

#include <QString>
#include <QWidget>

#include <memory>

class SignedIn
{
public:
    // `alarms` is the reminder device of the controller (none by default).
    explicit SignedIn(
        Json account = Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}},
        QSize size = {1280, 800}, AlarmDevice alarms = AlarmDevice());
    ~SignedIn();

    // Signs in as `account` (a new session: the epoch moves on); false when it failed. The
    // requests of signing in are not kept.
    bool signIn(const Json& account);

    // Puts the view on the navigator's root page, in the window, and shows it.
    template <typename T> T* place(T* view)
    {
        putOnPage(view);
        return view;
    }

    // The first visible widget of that name (and type) in the window.
    template <typename T = QWidget> T* shown(const QString& name) const
    {
        return firstShown<T>(window, name);
    }
    // Clicks the visible button of that name; fails the test without one.
    void click(const QString& name);
    // Answers the open confirmation dialog with its confirming (true) or cancelling button.
    void answerDialog(bool confirm);

    FakeService fake;
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    MemoryPreferences preferences;
    Api api;
    AppController controller;
    QWidget window;
    Navigator* navigator;

private:
    void putOnPage(QWidget* view);

    QWidget* m_page;
};
