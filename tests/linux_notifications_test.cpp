// Prayer reminders as Linux desktop notifications, against a notification server of the test's
// own on a private session bus: a due reminder is shown once, its action opens the reminder's
// route, and an "ActionInvoked" that another client of the bus forges does nothing. A service
// that the bus starts on demand counts as there; a reminder's adhan sounds on through a refresh
// and the window coming forward, until the user stops it; a session left running plans its
// week again by itself.

#include "linux/linux_notifier.h"
#include "linux/linux_prayer_audio.h"

#include "core/api.h"
#include "core/desktop_reminders.h"
#include "core/platform_channel.h"
#include "core/prayer_alarms.h"
#include "core/prayer_sound.h"
#include "core/prayer_sound_preview.h"
#include "core/zone_db.h"

#include "support/fake_service.h"
#include "support/prayer_fixtures.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
// Serves both as the interface of the signals and as the bus name that the tests register, because
// the notification standard uses one string for the two.
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");

// Exported with ExportAllSlots, so a Notify call on the bus lands in the slot below. The interface
// in Q_CLASSINFO is what such a call is matched against; without it Qt would derive a name from
// the class and callers wouldn't find the method. It sends no signals itself: the tests build
// those by hand and choose the connection that sends them.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        QString summary;
        QStringList actions;
        QVariantMap hints;
    };
    // Kept in order of arrival and never cleared, so an entry's index plus one is the id that
    // Notify returned for it.
    QList<Shown> shown;

public Q_SLOTS:
    // The parameter types have to match the D-Bus signature susssasa{sv}i, or the call finds no
    // slot. The id to replace is ignored: each call appends an entry and returns a new id, 1 for
    // the first and 2 for the second, so 0 never comes back.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(app);
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(body);
        Q_UNUSED(timeout);
        shown.append({summary, actions, hints});
        return uint(shown.size());
    }
};

// Only builds the message. The connection that sends it determines the sender the client sees,
// which lets a test send the very same signal from the server or from a stranger.
QDBusMessage actionInvoked(uint id, const QString& action = QStringLiteral("default"))
{
    QDBusMessage signal = QDBusMessage::createSignal(
        notificationsPath, notificationsInterface, QStringLiteral("ActionInvoked"));
    signal << id << action;
    return signal;
}

// In the notification standard, reason 2 means that the user dismissed the notification.
QDBusMessage notificationClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        notificationsPath, notificationsInterface, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    return signal;
}

// A bus of its own, started from a configuration whose only service folder is `services`.
class PrivateBus
{
public:
    // On failure the address stays empty instead of an error being raised: when the configuration
    // can't be written, the daemon doesn't start, or it prints nothing within ten seconds of
    // starting. Callers have to test the address before connecting.
    explicit PrivateBus(const QString& services)
    {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral(
            "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
            "<servicedir>%2</servicedir><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>")
                         .arg(m_dir.path(), services)
                         .toUtf8());
        // Closing flushes the buffered text to disk, which has to happen before the daemon starts
        // and reads the file.
        config.close();
        m_process.setProgram(QStringLiteral("dbus-daemon"));
        // With --nofork the daemon stays the direct child of m_process, so the destructor can end
        // it. --print-address makes it write its address to standard output, where the constructor
        // reads it as one line.
        m_process.setArguments(
            {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        m_process.start();
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10'000))
            address = QString::fromUtf8(m_process.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }

    QString address;

private:
    // Holds both the configuration and the bus socket. It is declared before m_process and
    // therefore destroyed after it, so the folder outlasts the daemon.
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Lets every message the bus already holds for the client arrive.
void drain(QDBusConnection& from, QDBusConnection& client)
{
    // A blocking round trip whose answer doesn't matter. The bus handles one connection's messages
    // in order, so the reply shows that what `from` sent earlier has been routed; the second call
    // then brings in what was queued for `client` ahead of its own reply. The other way round,
    // that guarantee would be lost.
    from.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    // Signals and calls that came in during the blocking calls are delivered by the event loop,
    // and handling one can queue more events, hence several passes.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Plays nothing; starts whatever was opened.
class SilentAudio final : public AudioPort
{
public:
    bool open(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }
    void play(PortAnswer started) override
    {
        // The answer is given inside the call, so the caller's callback has run by the time play()
        // returns.
        ++plays;
        started(true);
    }
    void stop() override { ++stops; }
    void close() override { ++closes; }

    std::vector<std::string> opened;
    // The counters only grow, and a close isn't counted as a stop. Tests therefore note a value
    // first and compare against it later.
    int plays = 0;
    int stops = 0;
    int closes = 0;
};

// Runs one channel call to its end and returns its answer. A PlatformFailure from the handler
// comes out of here as an exception, which the tests that expect a refusal catch.
Json storeCall(LinuxPrayerAudio& audio, const char* method, Json arguments)
{
    return finish(audio.handleCall(method, std::move(arguments)));
}

} // namespace

class LinuxNotificationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts the one bus that the tests using m_address share. A skip here skips the whole class,
    // since Qt Test runs no test function after initTestCase() has skipped.
    void initTestCase()
    {
        ZoneDb::initialize();
        m_bus.setProgram(QStringLiteral("dbus-daemon"));
        m_bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
        m_bus.start();
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10'000))
            QSKIP("no dbus-daemon to run a private bus");
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void aDueReminderIsShownAndItsActionOpensTheRoute()
    {
        // Each connection has its own unique name on the bus, which is how the client can tell a
        // signal of the server from the same signal sent by the forger.
        QDBusConnection server = QDBusConnection::connectToBus(m_address, "server");
        QDBusConnection client = QDBusConnection::connectToBus(m_address, "client");
        QDBusConnection forger = QDBusConnection::connectToBus(m_address, "forger");
        FakeNotificationServer notifications;
        QVERIFY(server.registerObject(
            notificationsPath, &notifications, QDBusConnection::ExportAllSlots));
        // The object is exported before the name is taken, so whoever sees the name finds Notify
        // already in place.
        QVERIFY(server.registerService(notificationsInterface));

        FakeService fake;
        Json profile = reminderProfile("42");
        // Asr gets a sound of its own and Isha none, while Fajr stays as the profile has it. The
        // hints and the `played` list checked below tell these three cases apart.
        profile["alarm_sounds"] = {{"asr", "ringtone"}};
        profile["silent_prayers"] = {"isha"};
        fake.on("GET", "/api/v1/prayer/profile", FakeReply::json(200, profile));
        fake.on("GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        fake.on("GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        auto backend = std::make_shared<TestStore>();
        SecureSessionStore store(backend);
        Api api(store, fake.apiOptions());
        // Midnight lies before the day's first prayer, so no reminder is past when the week is
        // planned. Time moves only through setNow(), and poll() then acts on it.
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));

        auto notifier = std::make_shared<LinuxDesktopNotifier>(client);
        QVERIFY(settle(notifier->available()).value());
        QStringList played;
        auto reminders = std::make_shared<DesktopReminderService>(
            notifier, [&played](std::string name) { played << qstr(name); }, [] {}, clock);
        // "prepare" answers with a file name, and that same name has to turn up in `played` once
        // Asr is due. Other methods just answer true.
        auto audio = std::make_shared<LocalPlatformChannel>("tavrinapp/prayer_audio",
            [](std::string method, Json) -> QCoro::Task<Json> {
                co_return method == "prepare" ? Json("chime.wav") : Json(true);
            });
        AlarmDevice device;
        device.notifications = reminders;
        device.audioChannel = audio;
        device.clock = &clock;
        // Declared ahead of `alarms`, whose callback holds a reference to it, so that it outlives
        // the manager.
        std::vector<PrayerAlarmRoute> opened;
        PrayerAlarms alarms(
            api, [] {}, [&opened](const PrayerAlarmRoute& route) { opened.push_back(route); },
            device);
        QVERIFY(settle(alarms.activate(std::string("42"))).ok());
        QVERIFY(settle(alarms.sync(QStringLiteral("en"))).ok());
        // Seven days of five prayers, 7 × 5 = 35. Isha is counted although it is silent, since
        // silence takes away the sound and not the reminder.
        QCOMPARE(alarms.scheduledCount(), 35);
        QVERIFY(reminders->nextLookIn() <= 60'000);

        // Nothing is shown before its time; at Fajr, Fajr's reminder is.
        reminders->poll();
        // Gives a Notify call sent too early the chance to arrive; an empty list checked at once
        // would prove little.
        drain(server, client);
        QVERIFY(notifications.shown.isEmpty());
        clock.setNow(prayerInstant(profile, "2025-03-01", "fajr"));
        reminders->poll();
        QTRY_COMPARE(notifications.shown.size(), 1);
        QCOMPARE(notifications.shown[0].summary, QStringLiteral("A reminder you set"));
        // Actions travel as a flat list of pairs, a key and then its label. The key, here
        // "default", is what ActionInvoked carries back.
        QCOMPARE(notifications.shown[0].actions,
            QStringList({QStringLiteral("default"), QStringLiteral("Open Salah")}));
        QVERIFY(!notifications.shown[0].hints.contains(QStringLiteral("suppress-sound")));

        // Another client's signal for that very id opens nothing.
        forger.send(actionInvoked(1));
        // The forged signal has to have reached the client before the check, or the empty list
        // might only mean that it was late.
        drain(forger, client);
        QVERIFY(opened.empty());
        // The same message is accepted from the connection that owns the service name, so it is
        // the sender that makes the difference and not the content.
        server.send(actionInvoked(1));
        QTRY_COMPARE(int(opened.size()), 1);
        QCOMPARE(opened[0].prayer, "fajr");
        QCOMPARE(opened[0].routeId, *alarms.routeId());

        // Asr rings the prepared chime over the sound channel instead of the server's sound;
        // Isha is silent.
        clock.setNow(prayerInstant(profile, "2025-03-01", "asr"));
        reminders->poll();
        // Dhuhr's reminder, long past, is dropped.
        QTRY_COMPARE(notifications.shown.size(), 2);
        QCOMPARE(notifications.shown[1].hints.value(QStringLiteral("suppress-sound")), QVariant(true));
        // The second pair is offered because the application plays this sound itself and can end
        // it; Fajr's reminder had the default pair only.
        QCOMPARE(notifications.shown[1].actions,
            QStringList({QStringLiteral("default"), QStringLiteral("Open Salah"),
                QStringLiteral("stop"), QStringLiteral("Stop")}));
        QTRY_COMPARE(played, QStringList{QStringLiteral("chime.wav")});
        clock.setNow(prayerInstant(profile, "2025-03-01", "isha"));
        reminders->poll();
        QTRY_COMPARE(notifications.shown.size(), 3);
        // The same hint as for Asr but with another meaning: there the sound comes from the
        // application, here there is none, so `played` stays at one entry.
        QCOMPARE(notifications.shown[2].hints.value(QStringLiteral("suppress-sound")), QVariant(true));
        QCOMPARE(played.size(), 1);

        // After a long suspend, reminders hours overdue are dropped unseen.
        clock.setNow(prayerInstant(profile, "2025-03-02", "isha") + 2h);
        reminders->poll();
        drain(server, client);
        QCOMPARE(notifications.shown.size(), 3);
        // Two days of reminders are now past, 2 × 5 = 10 of the 35, which leaves at most 25
        // pending and so fewer than 30.
        QVERIFY(settle(reminders->pending()).value().size() < 30);

        // anAdhanSoundsOnUntilTheUserStopsIt() registers the same name on this bus from another
        // connection, so the name has to be given back.
        server.unregisterService(notificationsInterface);
        server.unregisterObject(notificationsPath);
    }

    void aServiceTheBusStartsOnDemandCountsAsThere()
    {
        QTemporaryDir services;
        // With the folder still empty, this bus has no notification service running and knows of
        // none to start, the case in which available() has to be false.
        PrivateBus empty(services.path());
        if (empty.address.isEmpty())
            QSKIP("no dbus-daemon to run a private bus");
        {
            QDBusConnection client = QDBusConnection::connectToBus(empty.address, "nothing-there");
            QVERIFY(!settle(LinuxDesktopNotifier(client).available()).value());
        }

        // The daemon is never started here: that the bus knows how to start it is enough.
        QFile entry(services.filePath(QStringLiteral("org.freedesktop.Notifications.service")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
        entry.close();
        // A second daemon, started once the entry is in the folder, reads it at start-up, so the
        // test doesn't depend on the first one noticing a new file.
        PrivateBus activatable(services.path());
        QVERIFY(!activatable.address.isEmpty());
        QDBusConnection client = QDBusConnection::connectToBus(activatable.address, "on-demand");
        // The name has no owner yet, so a true answer from available() below can't come from a
        // running service.
        QVERIFY(!client.interface()->isServiceRegistered(notificationsInterface).value());
        auto notifier = std::make_shared<LinuxDesktopNotifier>(client);
        QVERIFY(settle(notifier->available()).value());

        // Reminders are scheduled for it.
        FakeService fake;
        fake.on("GET", "/api/v1/prayer/profile", FakeReply::json(200, reminderProfile("42")));
        fake.on("GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        fake.on("GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        auto backend = std::make_shared<TestStore>();
        SecureSessionStore store(backend);
        Api api(store, fake.apiOptions());
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));
        AlarmDevice device;
        // No sound callbacks are given: this test never polls, so no reminder falls due and
        // nothing would be played or stopped.
        device.notifications
            = std::make_shared<DesktopReminderService>(notifier, nullptr, nullptr, clock);
        device.audioChannel = std::make_shared<LocalPlatformChannel>("tavrinapp/prayer_audio",
            [](std::string, Json) -> QCoro::Task<Json> { co_return true; });
        device.clock = &clock;
        PrayerAlarms alarms(
            api, [] {}, [](const PrayerAlarmRoute&) {}, device);
        QVERIFY(settle(alarms.activate(std::string("42"))).ok());
        QVERIFY(settle(alarms.sync(QStringLiteral("en"))).ok());
        QVERIFY(alarms.permission().notificationsAllowed);
        QCOMPARE(alarms.scheduledCount(), 35);
    }

    void anAdhanSoundsOnUntilTheUserStopsIt()
    {
        // Qt keeps connections by name for the whole process, and connectToBus() with a name in
        // use returns the existing connection, hence other names than in the first test.
        QDBusConnection server = QDBusConnection::connectToBus(m_address, "sound-server");
        QDBusConnection client = QDBusConnection::connectToBus(m_address, "sound-client");
        FakeNotificationServer notifications;
        QVERIFY(server.registerObject(
            notificationsPath, &notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(server.registerService(notificationsInterface));

        FakeService fake;
        Json profile = reminderProfile("42");
        profile["alarm_sounds"] = {{"asr", "ringtone"}};
        fake.on("GET", "/api/v1/prayer/profile", FakeReply::json(200, profile));
        fake.on("GET", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::array()));
        fake.on("GET", "/api/v1/prayer/alarm-sounds", FakeReply::json(200, Json::array()));
        auto backend = std::make_shared<TestStore>();
        SecureSessionStore store(backend);
        Api api(store, fake.apiOptions());
        FakeClock clock(*parseInstant("2025-03-01T00:00:00+06:00"));

        // The host's store with its two players, as the application wires them.
        QTemporaryDir scratch;
        auto previewPort = std::make_unique<SilentAudio>();
        auto reminderPort = std::make_unique<SilentAudio>();
        // Taken before the ports are moved into `audio`, which owns them from then on, so these
        // pointers are good only while it keeps the ports.
        SilentAudio* preview = previewPort.get();
        SilentAudio* sounding = reminderPort.get();
        auto audio = std::make_shared<LinuxPrayerAudio>(scratch.filePath(QStringLiteral("audio")),
            std::move(previewPort), std::move(reminderPort));
        // Two channels lead to the one store: reminder sounds take this one, and the manager gets
        // the one from makePrayerAudioChannel(). Both see the same prepared files, but each has
        // its own player, which the stop counters below rely on.
        auto player = std::make_shared<PrayerAudioPlayback>(
            std::make_shared<NativePrayerSoundStore>(makeReminderAudioChannel(audio)));
        auto notifier = std::make_shared<LinuxDesktopNotifier>(client);
        auto reminders = std::make_shared<DesktopReminderService>(
            notifier,
            [player](std::string name) { player->play(std::move(name), [] { return true; }); },
            [player] { player->stop(); }, clock);
        AlarmDevice device;
        device.notifications = reminders;
        device.audioChannel = makePrayerAudioChannel(audio);
        device.clock = &clock;
        // The fake clock decides whether a new plan is due, and this real interval how soon the
        // manager looks. A millisecond lets the look fall well within the time that QTRY_COMPARE
        // waits.
        device.replanLook = 1ms;
        // The callback needs the very manager it is passed to, so it goes through a pointer that
        // is filled in right after construction. Until then it is null and the callback must not
        // run.
        PrayerAlarms* manager = nullptr;
        int replans = 0;
        PrayerAlarms alarms(
            api,
            [&manager, &replans] {
                ++replans;
                // Started without waiting for the result, so the test has to watch lastRefreshed()
                // and refreshing() to know when the new plan is in place.
                manager->sync();
            },
            [](const PrayerAlarmRoute&) {}, device);
        manager = &alarms;
        QVERIFY(settle(alarms.activate(std::string("42"))).ok());
        QVERIFY(settle(alarms.sync(QStringLiteral("en"))).ok());
        QCOMPARE(alarms.scheduledCount(), 35);

        // Left running, the manager plans again on its own, well before the week runs out.
        QVERIFY(alarms.replanAt());
        QVERIFY(*alarms.replanAt() < *alarms.scheduledUntil() - std::chrono::days(5));
        const Instant last = *alarms.lastRefreshed();
        clock.setNow(*alarms.replanAt());
        QTRY_COMPARE(replans, 1);
        QTRY_VERIFY(*alarms.lastRefreshed() > last && !alarms.refreshing());
        // Again 35 and not just the rest of the old plan, so the week has been filled up from the
        // later time.
        QCOMPARE(alarms.scheduledCount(), 35);
        QVERIFY(*alarms.scheduledUntil() > clock.now() + std::chrono::days(6));

        // Asr's chime starts on the reminders' own player.
        clock.setNow(prayerInstant(profile, "2025-03-02", "asr"));
        reminders->poll();
        QTRY_COMPARE(notifications.shown.size(), 1);
        QTRY_COMPARE(sounding->plays, 1);
        // The fake server counts its ids up from 1, so the length of the list is the id of the
        // latest notification.
        const uint id = uint(notifications.shown.size());
        // Stops so far: only the clearing of the store when the account took the device over.
        const int stops = sounding->stops;
        const int closes = sounding->closes;

        // A refresh, the window going to the back and coming forward, and the user opening the
        // reminder stop the preview player only.
        const int previewStops = preview->stops;
        QVERIFY(settle(alarms.sync()).ok());
        alarms.didChangeAppLifecycleState(LifecycleState::inactive);
        alarms.didChangeAppLifecycleState(LifecycleState::resumed);
        server.send(actionInvoked(id));
        drain(server, client);
        QTRY_VERIFY(!alarms.refreshing());
        // The growing preview count shows that stops were really sent. Only with that do the
        // unchanged counts of the other player mean that it was spared, and not that nothing
        // happened.
        QVERIFY(preview->stops > previewStops);
        QCOMPARE(sounding->stops, stops);
        QCOMPARE(sounding->closes, closes);

        // The notification's own "Stop" ends it; the server closing it afterwards changes nothing.
        server.send(actionInvoked(id, QStringLiteral("stop")));
        QTRY_COMPARE(sounding->stops, stops + 1);
        server.send(notificationClosed(id, 2));
        // Draining first makes sure the close has arrived, so a second stop caused by it would
        // show in the count.
        drain(server, client);
        QCOMPARE(sounding->stops, stops + 1);

        // The next chime, dismissed unopened, stops too; so does the panel's stop.
        clock.setNow(prayerInstant(profile, "2025-03-03", "asr"));
        reminders->poll();
        QTRY_COMPARE(sounding->plays, 2);
        const uint next = uint(notifications.shown.size());
        // No action came before this close, so the close alone has to stop the sound. After "Stop"
        // above, the sound had already been ended and the close had nothing left to do.
        server.send(notificationClosed(next, 2));
        QTRY_COMPARE(sounding->stops, stops + 2);
        // Goes through the manager and still has to reach the reminders' player, which a refresh
        // leaves alone. The stop is passed on and counted even though the dismissal has already
        // ended the sound.
        QVERIFY(settle(alarms.stopSound()).ok());
        QTRY_COMPARE(sounding->stops, stops + 3);

        server.unregisterService(notificationsInterface);
        server.unregisterObject(notificationsPath);
    }

    void theSoundStoreTakesBackOnlyItsOwnNames()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("prayer-audio"));
        auto port = std::make_unique<SilentAudio>();
        SilentAudio* played = port.get();
        LinuxPrayerAudio audio(folder, std::move(port));
        // A well-formed key is the prefix and two runs of 24 characters joined by a dash: 4 + 24 +
        // 1 + 24 = 53 characters.
        const std::string key = "tqp-" + std::string(24, 'a') + "-" + std::string(24, 'b');
        const Json bytes = Json::binary({'I', 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0});

        // Each breaks the shape in its own way: a parent folder in front, a path part behind, and
        // a prefix with nothing after it. The plain key is accepted below, so in the first two it
        // is the added part that is refused.
        for (const std::string& bad : {"../" + key, key + "/x", std::string("tqp-")}) {
            QVERIFY_THROWS_EXCEPTION(PlatformFailure,
                storeCall(audio, "prepare", {{"key", bad}, {"bytes", bytes}}));
        }
        const Json name = storeCall(audio, "prepare", {{"key", key}, {"bytes", bytes}});
        // The returned name is the key with .mp3 added, and this name, not the key, is what the
        // later calls take.
        QVERIFY(name == Json(key + ".mp3"));
        QVERIFY(storeCall(audio, "exists", {{"name", name}}) == Json(true));
        // Only the owner may read, write and enter the folder. Qt reports the rights of the
        // current user a second time through the User flags, so an exact comparison has to list
        // both sets.
        QVERIFY(QFileInfo(folder).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));

        // Names of another shape never reach the player or the file system.
        QFile planted(scratch.filePath(QStringLiteral("planted.mp3")));
        // A real file right above the store's folder: a store that followed the path would find
        // it, so the false from "exists" comes from the shape of the name and not from a missing
        // file.
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        const Json outside = "../planted.mp3";
        // For a name of the wrong shape, "exists" answers false, whereas "play" and "remove" fail.
        QVERIFY(storeCall(audio, "exists", {{"name", outside}}) == Json(false));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, storeCall(audio, "play", {{"name", outside}}));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, storeCall(audio, "remove", {{"name", outside}}));
        QVERIFY(planted.exists());
        QVERIFY(played->opened.empty());

        QVERIFY(storeCall(audio, "play", {{"name", name}}) == Json());
        QCOMPARE(played->opened.size(), size_t(1));
        // Lies inside the store's own folder but under a name the store didn't give, so "clear"
        // has to remove the prepared sound and leave this file.
        QFile other(QDir(folder).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(storeCall(audio, "clear", nullptr) == Json());
        QVERIFY(storeCall(audio, "exists", {{"name", name}}) == Json(false));
        QVERIFY(other.exists());
        QVERIFY(storeCall(audio, "openSettings", nullptr) == Json());
    }

private:
    // Runs from initTestCase() to cleanupTestCase(), so a bus name that one test registers stays
    // visible to the next until it is released.
    QProcess m_bus;
    QString m_address;
};

QTEST_GUILESS_MAIN(LinuxNotificationsTest)
#include "linux_notifications_test.moc"
