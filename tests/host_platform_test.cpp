// The host on Linux: its window and channel, the entry arguments, the system fonts read again, and
// the Linux ports of window protection (window flags and geometry, the screensaver lock and the
// launcher progress over a private session bus, the adhan player's failing paths).

#include "core/protection/protection_controller.h"
#include "core/strings.h"
#include "host_arguments.h"
#include "host_window.h"
#include "core/theme.h"
#include "linux/linux_audio_port.h"
#include "linux/linux_session_port.h"
#include "linux/linux_window_port.h"
#include "windows_protection.h"

#include "screens/prayer_lock_overlay.h"
#include "support/largest_text.h"
#include "support/protection_run.h"
#include "support/settle.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Name under which Qt keeps the test's second bus connection. connectToBus hands back the existing
// connection when the name is already known, so the rows of screensaverLock and launcherProgress
// share one connection, and cleanupTestCase closes it by this name.
constexpr char fakeBusName[] = "tavrin-test-fake";

// Waits for a one-shot port answer while the event loop runs.
std::optional<bool> awaitAnswer(const std::function<void(PortAnswer)>& ask, int timeoutMs = 30000)
{
    // Stays empty until the port calls back, so a timeout (nullopt) can be told from a port that
    // answered false.
    std::optional<bool> answer;
    ask([&answer](bool value) { answer = value; });
    // The wait spins the event loop, which port answers and the fake D-Bus objects in this thread
    // need in order to run. An answer given inside ask itself ends the wait at once.
    if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, timeoutMs))
        return std::nullopt;
    return answer;
}

QString reply(QCoro::Task<Json> task)
{
    // The answer is compared as JSON text, which keeps a null answer ("null") apart from a refusal
    // ("false").
    return QString::fromStdString(finish(std::move(task)).dump());
}

QRect qrect(const ScreenRect& rect)
{
    // Built from origin and size, because QRect::right() is left + width - 1 and would not match
    // an exclusive right edge.
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

} // namespace

// Stands in for the desktop's screensaver on the private bus.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // Makes Lock() answer with a D-Bus error; set it before the object is registered.
    bool refuse = false;
    int locks = 0;

public Q_SLOTS:
    void Lock()
    {
        // Counted before the refusal, so a refused call still shows that the request reached the
        // bus.
        ++locks;
        if (refuse)
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
    }
};

// Collects the arguments of each launcher signal in order of arrival. The slot takes the whole
// message, so a map argument stays in its marshalled form and has to be unpacked with qdbus_cast.
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    QList<QVariantList> updates;

public Q_SLOTS:
    void update(const QDBusMessage& message) { updates << message.arguments(); }
};

// Qt Test runs the slots in order of declaration, initTestCase first and cleanupTestCase last. The
// private bus started there is shared by the D-Bus tests, which skip themselves when it did not
// come up; the window, font and argument tests run either way.
class HostPlatformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        LinuxAudioPort::preferSelfContainedBackend();
        // A session bus of this test's own, so that nothing depends on (or reaches) a desktop.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        // Returning early here, or below, leaves m_busAddress empty, which is the sign the D-Bus
        // tests look for before they skip.
        if (daemon.isEmpty())
            return;
        // Without --nofork the daemon would detach and m_bus could no longer kill it. The address
        // goes to standard output, descriptor 1, where it is read below.
        m_bus.start(daemon,
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(5000))
            return;
        // The daemon prints the address as a line; the line break must go before the text is used
        // as an address.
        const QByteArray address = m_bus.readLine().trimmed();
        // Has to be set before the session bus is opened, since QtDBus keeps using the session
        // connection it made first.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        m_busAddress = QString::fromUtf8(address);
    }

    void cleanupTestCase()
    {
        // The client connection is closed before the daemon is killed, so it does not see its bus
        // vanish.
        QDBusConnection::disconnectFromBus(QString::fromLatin1(fakeBusName));
        // Covers a daemon that was never found or did not start. Waiting after the kill lets
        // QProcess be destroyed without a child still running.
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
    }

    void entryArguments()
    {
        // Two entries are not valid UTF-8: the bytes ff fe, and c0 af, an overlong form. The
        // Bengali text between them is valid and must come through unchanged.
        const char* argv[] = {"tavrin", "one", "two words", "\xff\xfe", "",
            "\xe0\xa6\xb0\xe0\xa6\xb9\xe0\xa6\xbf\xe0\xa6\xae", "\xc0\xaf"};
        // Seven entries give six arguments: the program name is dropped, while undecodable and
        // empty ones become empty strings, so that later arguments keep their positions.
        const auto arguments = utf8Arguments(7, argv);
        QCOMPARE(arguments,
            (std::vector<std::string>{"one", "two words", "", "",
                "\xe0\xa6\xb0\xe0\xa6\xb9\xe0\xa6\xbf\xe0\xa6\xae", ""}));
        // The vector holds the arguments without a program name, so index 1 is "two words". Index
        // 6, one past the last, must be null, as at the end of an argv array.
        ArgumentVector vector(arguments);
        QCOMPARE(vector.count(), 6);
        QCOMPARE(QByteArray(vector.values()[1]), QByteArray("two words"));
        QCOMPARE(vector.values()[6], nullptr);
    }

    void systemFontsAreReadAgain()
    {
        registerApplicationFonts();
        // The spy starts after the bundled fonts are registered, as adding fonts can emit the same
        // signal and would hide a reload that did nothing.
        QSignalSpy changed(qGuiApp, &QGuiApplication::fontDatabaseChanged);
        reloadSystemFonts();
        // The font database was dropped and is read anew; the bundled faces are still there.
        QVERIFY(!changed.isEmpty());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Noto Sans")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
    }

    void hostWindowServesTheChannelWhileOpen()
    {
        HostWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavrin"));
        QCOMPARE(window.size(), QSize(1280, 720));
        QVERIFY(window.createWindow());
        // Fetched once and used again after the window has closed, to see what a late call gets.
        const auto channel = window.windowsProtectionChannel();
        QCOMPARE(channel->name(), std::string("tavrinapp/windows_protection"));
        window.show();

        // Every method of the channel is answered.
        QCOMPARE(reply(channel->invokeMethod("playAdhan", {{"path", "/nonexistent/adhan.mp3"}})),
            QStringLiteral("false"));
        QCOMPARE(reply(channel->invokeMethod("stopAdhan")), QStringLiteral("null"));
        // The fake screensaver is registered only during screensaverLock, so on the private bus
        // nobody takes this request and the answer is false.
        QCOMPARE(reply(channel->invokeMethod("lockWorkstation")), QStringLiteral("false"));
        // Method names are matched by case: the lower-case spelling counts as an unknown method,
        // not as a refused lock.
        QVERIFY_THROWS_EXCEPTION(
            NotImplementedFailure, finish(channel->invokeMethod("lockworkstation")));
        QCOMPARE(reply(channel->invokeMethod("taskbar", {{"title", "Asr"}, {"total", 60}})),
            QStringLiteral("null"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Asr"));
        finish(channel->invokeMethod("present", {{"mode", "cover"}}));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window.protectionHandler()->protection().mode(), std::string("cover"));

        // Closing the window ends its handler: no call reaches it afterwards.
        QVERIFY(window.close());
        // The same "present" method that worked above now fails as not implemented, because the
        // handler is gone while the channel object is still held here.
        QCOMPARE(window.protectionHandler(), nullptr);
        QVERIFY_THROWS_EXCEPTION(
            NotImplementedFailure, finish(channel->invokeMethod("present", {{"mode", "normal"}})));
    }

    // A placement made on the native window behind Qt's back, as the Windows host makes it,
    // survives showing; a refused one leaves the window where the widget had it.
    void aNativePlacementSurvivesShowing_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<QRect>("shown");
        // Must equal the geometry the test gives the widget before the placement; the refused row
        // expects to find it again.
        const QRect own(30, 40, 300, 200);
        // clang-format off
        QTest::newRow("the host's origin and size") << true << QRect(10, 10, 1280, 720) << QRect(10, 10, 1280, 720);
        QTest::newRow("another place and size") << true << QRect(200, 150, 640, 400) << QRect(200, 150, 640, 400);
        QTest::newRow("refused") << false << QRect(200, 150, 640, 400) << own;
        // clang-format on
    }

    void aNativePlacementSurvivesShowing()
    {
        QFETCH(bool, accepted);
        QFETCH(QRect, placed);
        QFETCH(QRect, shown);
        QWidget window;
        window.setGeometry(30, 40, 300, 200);
        // The widget has not been shown, so it has no native window of its own accord. The
        // callback uses windowHandle(), so keepNativePlacement has to create that window before
        // calling it, and it passes the callback's answer back as its result.
        const bool kept = keepNativePlacement(window, [&window, placed, accepted] {
            if (!accepted)
                return false;
            // The native window moves at once; Qt hears of it through a queued event.
            window.windowHandle()->setGeometry(placed);
            return true;
        });
        QCOMPARE(kept, accepted);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets queued geometry events arrive first; a late one could still move the window away
        // from the expected place.
        QCoreApplication::processEvents();
        const LinuxWindowPort port(&window);
        QCOMPARE(qrect(port.placement().normalPosition), shown);
        QCOMPARE(window.windowHandle()->geometry(), shown);
    }

    void presentation()
    {
        QWidget window;
        window.setGeometry(120, 90, 500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Flags and geometry are taken once the window is exposed, as the state that "normal" has
        // to bring back.
        const Qt::WindowFlags normalFlags = window.windowFlags();
        const QRect normalGeometry = window.geometry();

        // The three ports are declared before the protection that works through them, so they are
        // destroyed after it.
        LinuxWindowPort port(&window);
        LinuxAudioPort audio;
        LinuxSessionPort session;
        WindowsProtection protection(port, audio, session);
        const MonitorAreas areas = port.nearestMonitor();
        QCOMPARE(qrect(areas.monitor), window.screen()->geometry());
        QCOMPARE(qrect(areas.workArea), window.screen()->availableGeometry());

        protection.present("cover");
        QCOMPARE(window.geometry(), window.screen()->geometry());
        QVERIFY(window.windowFlags().testFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
        QVERIFY(!window.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window.isVisible());

        protection.present("mini");
        const QRect work = window.screen()->availableGeometry();
        // QRect::right() and bottom() are the last pixel inside, hence the + 1. The box is 340 by
        // 118 with a 16 pixel margin: in a work area of 1920 by 1080 at the origin it starts at x
        // = 1920 - 16 - 340 = 1564 and y = 1080 - 16 - 118 = 946.
        QCOMPARE(window.geometry(),
            QRect(work.right() + 1 - 16 - 340, work.bottom() + 1 - 16 - 118, 340, 118));
        QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The corner box must not take the focus when shown, while the cover above must be able
        // to. The attribute therefore has to change with each mode.
        QVERIFY(window.testAttribute(Qt::WA_ShowWithoutActivating));

        // Cover went to mini without passing through normal, so this also checks that the first
        // geometry was remembered and not overwritten by the cover's.
        protection.present("normal");
        QCOMPARE(window.windowFlags(), normalFlags);
        QCOMPARE(window.geometry(), normalGeometry);
        QVERIFY(!window.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window.isVisible());

        // A maximised window comes back maximised.
        window.showMaximized();
        // The window system may report the maximised state later, so it is polled. The cover must
        // start from a window that really is maximised.
        QTRY_VERIFY(window.isMaximized());
        protection.present("cover");
        QVERIFY(!window.isMaximized());
        protection.present("normal");
        QTRY_VERIFY(window.isMaximized());
    }

    void theCornerTimerFitsTheScreen_data()
    {
        addLanguageRows();
    }

    // The trial lock sent to the corner: the host window becomes the small box it asks for,
    // however wide the pages below need the window to be, with both of its buttons on screen.
    void theCornerTimerFitsTheScreen()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        // A failed check returns from the function at once; the guard still puts English back, so
        // later tests do not run in this row's language.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });

        ProtectionRun run(false);
        HostWindow window;
        QVERIFY(window.createWindow());
        const auto channel = window.windowsProtectionChannel();
        // These calls are passed on to the real host channel, so the controller's requests
        // actually move and retitle the window. Only playAdhan gets a fixed answer, which keeps
        // the test independent of an audio player.
        for (const char* method : {"present", "taskbar", "stopAdhan"}) {
            run.channel->script(method, [channel, method](const Json& arguments) {
                return finish(channel->invokeMethod(method, arguments));
            });
        }
        run.channel->answer("playAdhan", true);
        run.load();
        QVERIFY(settle(run.protection->apply([](const ProtectionState& state, Instant) {
            return state.updatePrayer(
                state.prayer().copyWith({.enabled = true, .mode = LockMode::overlay}),
                std::nullopt);
        })).value()
            == std::nullopt);

        auto* pages = new QWidget;
        // Wider than the 340 pixel corner box on purpose: if the pages' minimum still applied, the
        // window could not shrink to the box.
        pages->setMinimumSize(582, 400);
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PrayerLockHost(*run.protection, pages));
        window.setCentralWidget(central);
        window.setLayoutDirection(
            language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect normal = window.geometry();

        QVERIFY(settle(run.protection->rehearse()).ok());
        QVERIFY(settle(run.protection->setMini(true)).ok());
        const QRect work = window.screen()->availableGeometry();
        // The same place is expected for Arabic: the box stays at the right edge even when the
        // layout runs from right to left.
        QCOMPARE(window.geometry(),
            QRect(work.right() + 1 - 16 - 340, work.bottom() + 1 - 16 - 118, 340, 118));
        auto* timer = window.findChild<QWidget*>(QStringLiteral("prayer-lock-mini-timer"));
        QVERIFY(timer && timer->isVisible());
        // The timer is nested below the central widget, so its origin is mapped to window
        // coordinates. It has to fill the small window exactly.
        QCOMPARE(QRect(timer->mapTo(&window, QPoint(0, 0)), timer->size()), window.rect());
        for (const char* name : {"prayer-lock-expand", "prayer-lock-mini-stop-adhan"}) {
            auto* button = window.findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY2(button && button->isVisible(), name);
            const QRect shown(button->mapTo(&window, QPoint(0, 0)), button->size());
            QVERIFY2(window.rect().contains(shown), name);
        }
        // The trial's name and its caption are shown whole.
        for (QLabel* label : timer->findChildren<QLabel*>()) {
            // A label narrower than its size hint would cut its text. Hidden and empty labels are
            // left out, as their width says nothing.
            if (label->isVisible() && !label->text().isEmpty())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }

        // Back to full screen, and to the window as it was once the trial has ended.
        window.findChild<QToolButton*>(QStringLiteral("prayer-lock-expand"))->click();
        // The click only starts the change of mode, so the geometry is polled until the cover is
        // back.
        QTRY_COMPARE(window.geometry(), window.screen()->geometry());
        run.tickFor(std::chrono::seconds(121));
        QVERIFY(!run.protection->currentWindow());
        // The geometry has been through mini and cover by now and must still return to the one
        // taken before the trial.
        QCOMPARE(window.geometry(), normal);
    }

    void screensaverLock_data()
    {
        QTest::addColumn<QString>("service"); // "answers", "refuses", "absent", "no bus"
        QTest::addColumn<bool>("accepted");
        QTest::newRow("answers") << "answers" << true;
        QTest::newRow("refuses") << "refuses" << false;
        QTest::newRow("nothing answers") << "absent" << false;
        QTest::newRow("no bus") << "no bus" << false;
    }

    void screensaverLock()
    {
        QFETCH(QString, service);
        QFETCH(bool, accepted);
        // The "no bus" row needs no daemon, so it runs even where the others are skipped.
        if (service != "no bus" && m_busAddress.isEmpty())
            QSKIP("dbus-daemon is not available");

        FakeScreenSaver saver;
        saver.refuse = service == "refuses";
        QDBusConnection fake = QDBusConnection::connectToBus(m_busAddress, fakeBusName);
        // In the other two rows nobody owns the screensaver name, and the port has to report the
        // failed call as false.
        if (service != "absent" && service != "no bus") {
            // The object is exported before the name is claimed, so whoever finds the name also
            // finds the object behind it.
            QVERIFY(fake.registerObject(QString::fromLatin1(LinuxSessionPort::screenSaverPath),
                &saver, QDBusConnection::ExportAllSlots));
            QVERIFY(
                fake.registerService(QString::fromLatin1(LinuxSessionPort::screenSaverService)));
        }

        // The odd row names a connection that this test never opens, which Qt treats as a
        // disconnected bus.
        LinuxSessionPort port(std::chrono::seconds(20),
            service == "no bus" ? QStringLiteral("tavrin-test-no-such-bus") : QString());
        QCOMPARE(awaitAnswer([&](PortAnswer answer) { port.lock(answer); }),
            std::optional<bool>(accepted));
        // "answers" and "refuses" must both have reached the saver exactly once; the result alone
        // could not tell a refusal from a call that was never delivered.
        QCOMPARE(saver.locks, service == "answers" || service == "refuses" ? 1 : 0);

        // The named connection outlives this row while the saver does not, and the "absent" row
        // needs the name to be free again.
        fake.unregisterService(QString::fromLatin1(LinuxSessionPort::screenSaverService));
        fake.unregisterObject(QString::fromLatin1(LinuxSessionPort::screenSaverPath));
    }

    void pendingLockIsAnsweredWhenThePortGoes()
    {
        if (m_busAddress.isEmpty())
            QSKIP("dbus-daemon is not available");
        // Declared outside the inner block, since the callback may still write to it while the
        // port is being destroyed.
        std::optional<bool> answer;
        {
            LinuxSessionPort port;
            // No events are processed before the block ends, so a D-Bus reply cannot be handled in
            // time. Unless lock answers at once, the port's destructor has to give the answer, and
            // it must be false.
            port.lock([&answer](bool value) { answer = value; });
        }
        QCOMPARE(answer, std::optional<bool>(false));
    }

    void launcherProgress()
    {
        if (m_busAddress.isEmpty())
            QSKIP("dbus-daemon is not available");
        LauncherListener listener;
        QDBusConnection fake = QDBusConnection::connectToBus(m_busAddress, fakeBusName);
        // The empty service name accepts the signal from any sender, as the port sends it from a
        // different connection.
        QVERIFY(fake.connect(QString(), QStringLiteral("/"),
            QString::fromLatin1(LinuxWindowPort::launcherEntryInterface), QStringLiteral("Update"),
            &listener, SLOT(update(QDBusMessage))));
        // The bus learns of the match rule asynchronously; a blocking call on the same connection
        // returns only after the bus has taken it, so no update can pass before the rule exists.
        QVERIFY(fake.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));

        QWidget window;
        LinuxWindowPort port(&window);
        WindowsProtection protection(port, m_unusedAudio, m_unusedSession);
        // With 600 in total and 150 left, the progress is (600 - 150) / 600 = 0.75, as checked
        // below. An empty title falls back to the application's name.
        protection.taskbar("", 600, 150);
        QCOMPARE(window.windowTitle(), QStringLiteral("Tavrin"));
        // The first update is awaited before the second is sent, so each index in the list belongs
        // to a known call.
        QTRY_COMPARE_WITH_TIMEOUT(listener.updates.size(), 1, 20000);
        // A total of zero leaves nothing to divide by; the launcher is told to hide the progress.
        protection.taskbar("Maghrib", 0, 0);
        QCOMPARE(window.windowTitle(), QStringLiteral("Maghrib"));
        QTRY_COMPARE_WITH_TIMEOUT(listener.updates.size(), 2, 20000);

        const QVariantList& shown = listener.updates[0];
        QCOMPARE(shown[0].toString(), QStringLiteral("application://tavrin.desktop"));
        const QVariantMap shownProperties = qdbus_cast<QVariantMap>(shown[1]);
        QCOMPARE(shownProperties.value("progress").toDouble(), 0.75);
        QCOMPARE(shownProperties.value("progress-visible").toBool(), true);
        const QVariantMap hidden = qdbus_cast<QVariantMap>(listener.updates[1][1]);
        QCOMPARE(hidden.value("progress-visible").toBool(), false);
    }

    void adhanFailures()
    {
        LinuxAudioPort audio(std::chrono::seconds(3));
        QVERIFY(!audio.open("/nonexistent/adhan.mp3"));

        // Nothing to play: the player never starts, and the answer is false.
        QTemporaryDir folder;
        const QString noise = folder.filePath(QStringLiteral("empty.mp3"));
        QFile file(noise);
        // Opening for writing creates the file, which stays at zero length.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An existing but empty file opens successfully; the failure shows only in the answer to
        // play. A missing file is already refused by open.
        QVERIFY(audio.open(noise.toStdString()));
        QCOMPARE(awaitAnswer([&](PortAnswer answer) { audio.play(answer); }),
            std::optional<bool>(false));

        // A stop before the player answers counts as not started.
        QVERIFY(audio.open(noise.toStdString()));
        std::optional<bool> answer;
        audio.play([&answer](bool value) { answer = value; });
        // The player may have failed within play itself, and then there is nothing left to stop.
        // Otherwise stop must deliver the answer before it returns, as no event loop runs before
        // the check.
        if (!answer) {
            audio.stop();
            QCOMPARE(answer, std::optional<bool>(false));
        }
        audio.close();
    }

private:
    QProcess m_bus;
    // Empty when no private bus could be started.
    QString m_busAddress;
    // launcherProgress needs these two only to construct WindowsProtection; it calls nothing but
    // taskbar.
    LinuxAudioPort m_unusedAudio;
    LinuxSessionPort m_unusedSession;
};

// The tests create widgets, so they need the full application object and a display platform, which
// a main without a GUI would not give them.
QTEST_MAIN(HostPlatformTest)
#include "host_platform_test.moc"
