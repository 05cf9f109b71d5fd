// The foreground state on the desktop, from real windows on the offscreen platform: a minimised or
// hidden window leaves it and a restored one comes back; focus moving to another window, or Qt
// calling the application inactive, is no leaving (the latter is told apart, as a focus loss).
// The Salah page reloads only on a real return.

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "screens/salah.h"

#include "support/salah_service.h"
#include "support/signed_in.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

using Step = std::function<void(QWidget& window, QWidget& other)>;

void minimise(QWidget& window, QWidget&) { window.showMinimized(); }
void restore(QWidget& window, QWidget&)
{
    window.showNormal();
    window.activateWindow();
}
void hide(QWidget& window, QWidget&) { window.hide(); }
void show(QWidget& window, QWidget&) { window.show(); }
void focusOther(QWidget&, QWidget& other)
{
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), other.windowHandle());
}
void focusBack(QWidget& window, QWidget&)
{
    window.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window.windowHandle());
}
// What Qt reports when another program takes the keyboard focus.
void anotherProgram(QWidget&, QWidget&)
{
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
}

} // namespace

Q_DECLARE_METATYPE(Step)

class WindowLifecycleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsDecideTheForeground_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("minimised") << Step(minimise) << true;
        QTest::newRow("hidden") << Step(hide) << true;
        QTest::newRow("focus in another window") << Step(focusOther) << false;
        QTest::newRow("another program focused") << Step(anotherProgram) << false;
    }
    void windowsDecideTheForeground()
    {
        QFETCH(Step, step);
        QFETCH(bool, leaves);
        QWidget window;
        QWidget other;
        window.resize(400, 300);
        other.resize(200, 100);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppLifecycle lifecycle;
        QTRY_VERIFY(lifecycle.resumed());
        QSignalSpy changes(&lifecycle, &AppLifecycle::stateChanged);

        step(window, other);
        if (leaves) {
            QTRY_COMPARE(lifecycle.state(), LifecycleState::hidden);
            restore(window, other);
            if (window.isHidden())
                show(window, other);
            QTRY_VERIFY(lifecycle.resumed());
            QCOMPARE(changes.size(), 2);
            return;
        }
        // Whatever the step did has been judged by the time a minimise is: it changed nothing.
        // (The other window shown would still hold the application in the foreground.)
        focusBack(window, other);
        other.hide();
        minimise(window, other);
        QTRY_COMPARE(lifecycle.state(), LifecycleState::hidden);
        QCOMPARE(changes.size(), 1);
    }

    // Only another program taking the focus is told apart, for the views that count it as
    // leaving; focus moving between the application's own windows is not.
    void onlyAnotherProgramTakesTheFocus_data()
    {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("lost");
        QTest::newRow("focus in another window") << Step(focusOther) << false;
        QTest::newRow("another program focused") << Step(anotherProgram) << true;
    }
    void onlyAnotherProgramTakesTheFocus()
    {
        QFETCH(Step, step);
        QFETCH(bool, lost);
        QWidget window;
        QWidget other;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        AppLifecycle lifecycle;
        QSignalSpy losses(&lifecycle, &AppLifecycle::focusLost);
        step(window, other);
        QCoreApplication::processEvents();
        QCOMPARE(losses.size(), lost ? 1 : 0);
        // The state says nothing of it: the window is still in the foreground.
        QVERIFY(lifecycle.resumed());
        // Qt's state comes back with the focus; the next loss is told again.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    }

    void aLockedSessionLeavesTheForeground()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppLifecycle lifecycle;
        QTRY_VERIFY(lifecycle.resumed());
        AppLifecycle::setSessionLocked(true);
        QCOMPARE(lifecycle.state(), LifecycleState::hidden);
        // The window shown again while the session is locked changes nothing.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QCOMPARE(lifecycle.state(), LifecycleState::hidden);
        AppLifecycle::setSessionLocked(false);
        QVERIFY(lifecycle.resumed());
    }

    void aWindowDestroyedLeavesTheStateAlone()
    {
        // Each view opened later (the next test, the next window) starts in the foreground.
        AppLifecycle lifecycle;
        {
            QWidget window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QWidget next;
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        next.showMinimized();
        QTRY_COMPARE(lifecycle.state(), LifecycleState::hidden);
        next.showNormal();
        QTRY_VERIFY(lifecycle.resumed());
    }

    void theSalahPageReloadsOnlyOnARealReturn()
    {
        FakeClock clock(*parseInstant("2026-03-14T10:00:00Z"));
        SignedIn run(Json{{"id", 42}, {"display_name", "Amina Rahman"}}, QSize(1280, 800));
        SalahServiceDay().serve(run.fake);
        SalahPageOptions options;
        options.clock = &clock;
        QPointer<SalahPage> page = run.place(new SalahPage(run.controller, {}, {}, options));
        run.window.activateWindow();
        QTRY_VERIFY(page && !page->loading());
        const int loads = page->refreshCount();
        QVERIFY(page->boundaryDue());

        QWidget other;
        focusOther(run.window, other);
        anotherProgram(run.window, other);
        focusBack(run.window, other);
        other.hide();
        // Minimised: the boundary timer stops; restored: one reload.
        minimise(run.window, other);
        QTRY_VERIFY(!page->boundaryDue());
        QCOMPARE(page->refreshCount(), loads);
        restore(run.window, other);
        QTRY_COMPARE(page->refreshCount(), loads + 1);
        QTRY_VERIFY(!page->loading());
        QVERIFY(page->boundaryDue());
    }
};

QTEST_MAIN(WindowLifecycleTest)
#include "window_lifecycle_test.moc"
