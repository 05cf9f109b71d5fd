// The host's start: the application started in the host's window, which is shown and runs until
// the loop ends; a start that fails is reported and ends the program with exit code 1, nothing
// shown.

#include "host_start.h"
#include "host_window.h"

#include "core/assets.h"
#include "core/errors.h"
#include "core/preferences.h"

#include "support/test_store.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

// Checks both outcomes of runHost against a real HostWindow: a start that fails and a start that
// succeeds. Each test creates the window, hands it over through HostChannels, passes a start
// callback and reads the exit code. A zero-delay timer set before the call tells whether the event
// loop ran, since it fires only once events are processed.
class HostStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failedStartIsReportedAndShowsNothing_data()
    {
        QTest::addColumn<bool>("bundled");
        QTest::addColumn<QByteArray>("tokens");
        QTest::addColumn<QString>("report");
        // clang-format off
        QTest::newRow("theme tokens missing") << false << QByteArray()
            << "theme tokens asset is missing";
        QTest::newRow("theme tokens malformed") << false << QByteArray("{\"green\": ")
            << "theme tokens asset is not JSON";
        QTest::newRow("no protected store") << true << QByteArray() << "no protected store";
        // clang-format on
    }
    void failedStartIsReportedAndShowsNothing()
    {
        QFETCH(bool, bundled);
        QFETCH(QByteArray, tokens);
        QFETCH(QString, report);

        HostWindow window;
        QVERIFY(window.createWindow());
        HostChannels channels;
        channels.window = &window;

        MemoryAssets assets;
        // A null array means no asset at all, which gives the "missing" row; the malformed row's
        // bytes are not null, so they are added and reach the parser.
        if (!tokens.isNull())
            assets.add(QStringLiteral("assets/data/web-theme-tokens.json"), tokens);
        ApplicationStart start;
        if (bundled) {
            // The application's own entry, which the host gave no store.
            start = [](HostChannels given) { runApp(0, nullptr, std::move(given)); };
        } else {
            // With a store supplied, the failure these rows meet is the one in the theme tokens.
            channels.store = std::make_shared<TestStore>();
            start = [&assets](HostChannels given) {
                AppServices services;
                services.assets = &assets;
                services.store = given.store;
                services.preferences = std::make_shared<MemoryPreferences>();
                // Parented to qApp because the callback keeps no pointer to it, and it has to
                // outlive the call.
                auto* application = new Application(std::move(services), qApp);
                application->show(given.window);
            };
        }

        // Must be set before runHost: the test also fails if no critical message matches. The
        // report is escaped so that it matches literally.
        QTest::ignoreMessage(QtCriticalMsg,
            QRegularExpression(
                QStringLiteral("could not start.*") + QRegularExpression::escape(report)));
        // Ends a loop that a failed start must never enter.
        bool loopRan = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&loopRan] {
            loopRan = true;
            QApplication::quit();
        });
        // Started before runHost, so a loop entered by mistake quits on an early turn and fails
        // the checks below instead of hanging.
        guard.start(0);
        QCOMPARE(runHost(std::move(channels), start), 1);
        QVERIFY(!loopRan);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.centralWidget());
    }

    void startedApplicationIsShownUntilTheLoopEnds()
    {
        HostWindow window;
        QVERIFY(window.createWindow());
        HostChannels channels;
        channels.window = &window;
        bool started = false;
        bool shownWhileRunning = false;
        // The callback given to runHost only sets a flag, so a window visible here was shown by
        // runHost itself. The quit then ends the loop with code 0.
        QTimer::singleShot(0, qApp, [&] {
            shownWhileRunning = window.isVisible();
            QApplication::quit();
        });
        QCOMPARE(runHost(std::move(channels), [&started](HostChannels) { started = true; }), 0);
        QVERIFY(started);
        QVERIFY(shownWhileRunning);
    }
};

QTEST_MAIN(HostStartTest)
#include "host_start_test.moc"
