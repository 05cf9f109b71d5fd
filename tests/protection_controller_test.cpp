// The protection controller against its files, a recording window-protection channel, the fake
// service and a fake clock: applying changes, the trusted clock across restarts, prayer-lock
// windows, prayer-time retries, the filter on loopback and synchronisation.

#include <QTest>

#ifndef Q_MOC_RUN
#include "core/assets.h"
#include "core/protection/protection_host_io.h"

#include "support/protection_run.h"
#include "support/settle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace std::chrono;

namespace {

// Returns the change rather than making it: `apply` calls the lambda later with the current state
// and the moment to count from. Text and duration are captured by value, because both parameters
// are gone by then. A text that is no host name comes back from `apply` as a refusal, as "example"
// does below.
ProtectionMutation addSite(std::string text, LockDuration duration = LockDuration::week)
{
    return [text, duration](const ProtectionState& state, Instant now) {
        return state.addSite(text, duration, now);
    };
}

// Starts from the state's own prayer settings and changes just the enabled flag, the mode and the
// adhan, so whatever else those settings hold is carried over. As in `addSite`, the captures are
// copies, since the lambda runs after this function has returned.
ProtectionMutation enablePrayer(LockMode mode, std::optional<std::string> adhan = "owner_adhan_1")
{
    return [mode, adhan](const ProtectionState& state, Instant) {
        PrayerLockSettings settings = state.prayer().copyWith({.enabled = true, .mode = mode});
        settings = adhan ? settings.copyWith({.adhan = *adhan}) : settings.copyWith({.clearAdhan = true});
        return state.updatePrayer(settings, std::nullopt);
    };
}

// Names come out in the order the calls were recorded, repeats included, so the tests can compare
// a run of steps with `mid`, count them, or check which of two came last.
QStringList methods(const RecordingPlatformChannel& channel)
{
    QStringList names;
    for (const auto& call : channel.calls())
        names.append(QString::fromStdString(call.method));
    return names;
}

// A DNS query for a name (type A), as a resolver client sends it.
QByteArray query(const std::string& name, std::uint16_t id)
{
    return buildQuery(name, 1, id);
}

// Asks the filter on loopback and waits for its answer.
std::optional<QByteArray> ask(std::uint16_t port, const QByteArray& message)
{
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, to which the filter then sends its answer.
    socket.bind(QHostAddress::LocalHost, 0);
    socket.writeDatagram(message, QHostAddress::LocalHost, port);
    // At most 200 rounds of 20 ms, about four seconds, before the question counts as unanswered
    // and nullopt is returned.
    for (int i = 0; i < 200; ++i) {
        if (socket.waitForReadyRead(20)) {
            // Sized from the waiting datagram, because `readDatagram` drops whatever does not fit
            // the buffer.
            QByteArray reply(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(reply.data(), reply.size());
            return reply;
        }
        // `waitForReadyRead` watches just this socket. Other sockets served by this thread's event
        // loop get their turn here; without it a filter living on the same thread could not
        // answer.
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

} // namespace

// Each test builds its own run or scratch folder, so none relies on another having gone first.
// Time moves only when a test moves the fake clock, mostly through `tickFor`, which makes exact
// comparisons of moments possible. `settle` drives a task to its end; a test that needs something
// to happen in the middle keeps the task and settles it later.
class ProtectionControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void aMissingFileLoadsTheDefaultStateWithoutTheFilter()
    {
        ProtectionRun run;
        run.load();
        QVERIFY(run.protection->loaded());
        QCOMPARE(run.protection->state(), ProtectionState());
        QVERIFY(!run.protection->anyProtection());
        // With no stored moment to resume from, the trusted clock begins at the device clock.
        // Exact equality is fair, since the fake clock stands still between the two readings.
        QCOMPARE(run.protection->trusted(), run.clock.now());
    }

    void anAppliedSiteIsWrittenThroughTheTemporaryFileAndSentOnce()
    {
        ProtectionRun run;
        run.load();
        // The outer value is the task's result, the inner optional the refusal: empty means the
        // change was accepted. The spaces and capitals are there to be normalised, so the key
        // looked up below is "example.com".
        const auto refusal = settle(run.protection->apply(addSite(" Example.COM "))).value();
        QVERIFY(!refusal);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(QFileInfo(run.statePath()).absolutePath())
                     .entryList({QStringLiteral("*.part"), QStringLiteral("*.tmp")},
                         QDir::Files | QDir::Hidden),
            QStringList());
        const Json file = run.stateFile();
        QVERIFY(file["sites"].contains("example.com"));
        QVERIFY(file["sites"]["example.com"]["lock"]["duration"] == "week");
        // `apply` does not wait for the synchronisation it starts, so the request has to be polled
        // for.
        QTRY_COMPARE(run.account.fake.requests("PUT", "/api/v1/protection/settings").size(), 1);
        const Json sent = run.account.fake.requests("PUT", "/api/v1/protection/settings")[0].json();
        // No revision has been stored yet, so the first write expects 0. The service's answer
        // makes it 1, which is what the sync file holds further down.
        QVERIFY(sent["expected_revision"] == 0);
        QVERIFY(sent["state"]["sites"].contains("example.com"));
        QTRY_VERIFY(run.protection->lastSynced().has_value());
        QVERIFY(run.syncFile()["revision"] == 1);
        QVERIFY(run.syncFile()["owner"] == "42");
        QStringList keys;
        const Json meta = run.syncFile();
        for (const auto& [key, value] : meta.items())
            keys.append(QString::fromStdString(key));
        // Compares the whole list, so an additional key or a different order fails as well as a
        // missing one.
        QCOMPARE(keys, QStringList({"catalogue", "revision", "owner"}));

        // A refusal neither writes nor sends.
        const QByteArray before = [&] {
            QFile f(run.statePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // From here the list holds only what the refused change and the probe cause, which lets
        // the count below be exactly 1.
        run.account.fake.clearRequests();
        const auto refused = settle(run.protection->apply(addSite("example"))).value();
        QVERIFY(refused == std::optional(Refusal::notAHost));
        QFile f(run.statePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // A call made after the refusal through the same client, once answered, shows that
        // nothing the refusal might have sent is still on its way.
        run.account.fake.on("GET", "/api/v1/probe", FakeReply::empty(204));
        QVERIFY(settle(run.account.api->request("GET", "/probe")).ok());
        QCOMPARE(run.account.fake.requests().size(), 1);
        QCOMPARE(run.account.fake.requests().first().path, QStringLiteral("/api/v1/probe"));
    }

    void theTrustedTimeIsKeptEveryMinuteAndResumedAfterAnOfflineRestart()
    {
        ProtectionRun run(false);
        run.load();
        run.tickFor(minutes(5));
        const Instant trusted = run.protection->trusted();
        const auto latest = parseInstant(run.stateFile()["latest_trusted"].get<std::string>());
        QVERIFY(latest);
        // Five minutes of ticks must have renewed the stored moment at least once a minute. It may
        // lag behind the running clock by less than a minute but may not be ahead of it.
        QVERIFY(trusted - *latest < minutes(1));
        QVERIFY(*latest <= trusted);

        // The device clock is put back two days; the restart starts from the stored moment.
        run.clock.setNow(run.clock.now() - days(2));
        run.restart();
        run.load();
        // Following the device clock would give a moment about two days before the stored one.
        // Resuming from the stored one loses less than the minute between two writes.
        QVERIFY(run.protection->trusted() >= *latest);
        QVERIFY(run.protection->trusted() - *latest < minutes(1));
    }

    void aLockedWorkstationWindowRunsItsWholeCourse()
    {
        ProtectionRun run(false);
        // The run's clock stands at 11:59:50, ten seconds before dhuhr, so dhuhr is the upcoming
        // window and asr stays out of reach for the whole test.
        run.times = PrayerInstants{{"dhuhr", run.at(12, 0)}, {"asr", run.at(15, 0)}};
        run.channel->answer("playAdhan", true);
        run.channel->answer("lockWorkstation", true);
        run.channel->answer("present", nullptr);
        run.channel->answer("taskbar", nullptr);
        run.channel->answer("stopAdhan", nullptr);
        run.load();
        QVERIFY(settle(run.protection->apply(enablePrayer(LockMode::windowsLock))).value() == std::nullopt);
        QCOMPARE(run.protection->upcomingWindow()->prayer(), "dhuhr");
        // Drops the calls made while loading and applying, so that the first four recorded next
        // are the window's opening steps.
        run.channel->clearCalls();

        run.tickFor(seconds(10)); // 12:00:00 begins the window
        QVERIFY(run.protection->currentWindow());
        QCOMPARE(methods(*run.channel).mid(0, 4),
            QStringList({"playAdhan", "present", "lockWorkstation", "taskbar"}));
        const Json played = run.channel->argumentsOf("playAdhan")[0];
        // The host is given a path and not the sound itself, so the recording must already be on
        // disk when the call is made.
        QVERIFY(QFile::exists(QString::fromStdString(played["path"].get<std::string>())));
        QCOMPARE(dumpJson(run.channel->argumentsOf("present")[0]), dumpJson(Json({{"mode", "cover"}})));
        QVERIFY(run.protection->adhanPlaying());
        // No site was added in this run: the window alone blocks example.org, and the reason says
        // so.
        QVERIFY(run.protection->decide("example.org").reason == std::optional(BlockReason::prayer));

        run.channel->clearCalls();
        run.tickFor(seconds(3));
        // One taskbar call for each one-second tick. After three of them 900 - 3 = 897 of 900
        // seconds remain.
        QCOMPARE(run.channel->argumentsOf("taskbar").size(), 3u);
        QCOMPARE(dumpJson(run.channel->argumentsOf("taskbar").back()), dumpJson(Json({{"remaining", 15 * 60 - 3}, {"total", 15 * 60}, {"title", "Tavrin"}})));

        run.channel->clearCalls();
        // Three seconds have already gone, so the window ends 897 seconds into this stretch and
        // the last three ticks fall outside it. The zeros checked below must therefore still be
        // the last taskbar call after those ticks.
        run.tickFor(minutes(15));
        QVERIFY(!run.protection->currentWindow());
        QVERIFY(!run.protection->adhanPlaying());
        const QStringList calls = methods(*run.channel);
        const qsizetype stop = calls.indexOf("stopAdhan");
        QVERIFY(stop >= 0);
        // The sound stops first, then the cover is lifted, then the taskbar is reset. Searching
        // for "stopAdhan" skips the countdown calls that came before the end.
        QCOMPARE(calls.mid(stop, 3), QStringList({"stopAdhan", "present", "taskbar"}));
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()), dumpJson(Json({{"mode", "normal"}})));
        QCOMPARE(dumpJson(run.channel->argumentsOf("taskbar").back()), dumpJson(Json({{"remaining", 0}, {"total", 0}, {"title", "Tavrin"}})));
        QVERIFY(run.protection->decide("example.org") == Decision::allow());
    }

    // A run with no host program (a test, an embedding) has no window-protection channel.
    void withoutAChannelTheCallsDoNothingAndAnswerFalse()
    {
        QTemporaryDir scratch;
        const QString adhanFolder = scratch.filePath(QStringLiteral("adhan"));
        // The null pointer stands for the absent channel. Each call must still complete without a
        // failure; the two that report an outcome answer false.
        WindowsProtectionPlatform platform(nullptr, bundledAssets(), adhanFolder);
        QVERIFY(settle(platform.present("cover")).ok());
        QVERIFY(settle(platform.taskbar(30, 120)).ok());
        const auto playing = settle(platform.playAdhan("owner_adhan_1"));
        QVERIFY(playing.ok());
        QCOMPARE(playing.value(), false);
        QVERIFY(settle(platform.stopAdhan()).ok());
        const auto locked = settle(platform.lockWorkstation());
        QVERIFY(locked.ok());
        QCOMPARE(locked.value(), false);
        QVERIFY(settle(platform.present("normal")).ok());
        // Nothing could play it, so no copy of the recording is written.
        QVERIFY(!QFileInfo::exists(QDir(adhanFolder).filePath(QStringLiteral("tq-owner_adhan_1.mp3"))));
    }

    void aBrowsingWindowPlaysTheAdhanButNeitherCoversNorLocks()
    {
        ProtectionRun run(false);
        run.times = PrayerInstants{{"dhuhr", run.at(12, 0)}};
        // The host declines to play. The call is still made once, but `adhanPlaying` follows the
        // host's answer and so stays false.
        run.channel->answer("playAdhan", false);
        run.channel->answer("taskbar", nullptr);
        run.load();
        settle(run.protection->apply(enablePrayer(LockMode::browsing)));
        run.channel->clearCalls();
        // Eleven seconds end at 12:00:01, one tick past the beginning, so a count of 1 also shows
        // that the second tick does not ask for the adhan again.
        run.tickFor(seconds(11));
        QVERIFY(run.protection->currentWindow());
        QCOMPARE(methods(*run.channel).count("playAdhan"), 1);
        QCOMPARE(methods(*run.channel).count("present"), 0);
        QCOMPARE(methods(*run.channel).count("lockWorkstation"), 0);
        QVERIFY(!run.protection->adhanPlaying());
        // Mini has no effect in browsing mode.
        settle(run.protection->setMini(true));
        QVERIFY(!run.protection->mini());
    }

    void aFailedPrayerTimesFetchIsRetried()
    {
        ProtectionRun run(false);
        // nullopt makes the fetch fail. The settings change below is still accepted; only the
        // times are lacking.
        run.times = std::nullopt;
        run.channel->answer("present", nullptr);
        run.channel->answer("taskbar", nullptr);
        run.channel->answer("playAdhan", true);
        run.load();
        settle(run.protection->apply(enablePrayer(LockMode::overlay)));
        QCOMPARE(run.fetches, 1);
        run.times = PrayerInstants{{"dhuhr", run.at(12, 1)}};
        run.tickFor(seconds(30));
        QCOMPARE(run.fetches, 1); // not before a minute
        // 30 + 40 = 70 seconds bring the clock from 11:59:50 to 12:01:00. The retry falls due
        // after sixty of them, in time for the window to begin on the last tick.
        run.tickFor(seconds(40));
        QCOMPARE(run.fetches, 2);
        QVERIFY(run.protection->currentWindow());
        QCOMPARE(run.protection->currentWindow()->prayer(), "dhuhr");
        // Long enough to outlast the fifteen-minute window as well, so neither the passing minutes
        // nor the window's end cause another fetch.
        run.tickFor(minutes(20));
        QCOMPARE(run.fetches, 2); // answered: asked no more that day
    }

    void rehearsalBlocksForTwoMinutesOnlyOutsideAWindow()
    {
        ProtectionRun run(false);
        run.channel->answer("present", nullptr);
        run.channel->answer("taskbar", nullptr);
        run.load();
        // Prayer lock has not been enabled here; a rehearsal needs neither that nor any prayer
        // times.
        QVERIFY(settle(run.protection->rehearse()).ok());
        QCOMPARE(run.protection->currentWindow()->prayer(), "rehearsal");
        QVERIFY(run.protection->decide("example.org").blocked);
        const Instant end = run.protection->currentWindow()->end();
        // A second request during the trial succeeds but changes nothing. Were it to restart the
        // trial, the end would no longer equal the first one.
        QVERIFY(settle(run.protection->rehearse()).ok());
        QCOMPARE(run.protection->currentWindow()->end(), end);
        settle(run.protection->setMini(true));
        QVERIFY(run.protection->mini());
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()), dumpJson(Json({{"mode", "mini"}})));
        // One second beyond the two minutes. Mini belongs to the window and must fall with it, so
        // that a later window does not open already shrunk.
        run.tickFor(seconds(121));
        QVERIFY(!run.protection->currentWindow());
        QVERIFY(!run.protection->mini());
    }

    void theFilterAnswersFromTheStateOnLoopback()
    {
        // Stands in for the upstream resolver. It receives but never replies, so an answer that
        // reaches a client here was made by the filter itself.
        QUdpSocket upstreamSocket;
        QVERIFY(upstreamSocket.bind(QHostAddress::LocalHost, 0));
        ProtectionRun run(false, {{QHostAddress(QHostAddress::LocalHost), upstreamSocket.localPort()}});
        run.load();
        settle(run.protection->apply(addSite("example.com")));
        run.protection->startFilter();
        QVERIFY(run.protection->filterRunning());
        QVERIFY(!run.protection->filterError());
        const std::uint16_t port = run.protection->filterPort();
        QVERIFY(port != 53 && port != 0);

        // Only example.com is listed, so this also shows that the rule covers names beneath it.
        const auto blocked = ask(port, query("www.example.com", 0x1111));
        QVERIFY(blocked);
        // The address is the last field of the single A record, so the reply's final four bytes
        // are enough to read it.
        QCOMPARE(blocked->right(4), QByteArray(4, '\0')); // 0.0.0.0
        QCOMPARE(run.protection->refusedCount(), 1u);

        // Anything else goes to the upstream on loopback.
        QUdpSocket client;
        client.bind(QHostAddress::LocalHost, 0);
        // Sent by hand and not through `ask`, which would wait out its four seconds for a reply
        // the silent upstream never gives.
        client.writeDatagram(query("example.org", 0x2222), QHostAddress::LocalHost, port);
        QTRY_VERIFY(upstreamSocket.hasPendingDatagrams());
        QByteArray forwarded(int(upstreamSocket.pendingDatagramSize()), '\0');
        upstreamSocket.readDatagram(forwarded.data(), forwarded.size());
        QCOMPARE(readQuestion(forwarded)->name, "example.org");

        // A site added meanwhile blocks the next query.
        settle(run.protection->apply(addSite("example.org")));
        // The same name was forwarded a moment ago. The filter was not restarted in between, so it
        // has to consult the current state for each query, and the refusal count goes from 1 to 2.
        QVERIFY(ask(port, query("example.org", 0x3333)));
        QCOMPARE(run.protection->refusedCount(), 2u);

        // Another filter on the same port fails with the system's text.
        ProtectionRun other(false);
        other.load();
        // The first filter still holds this port. Starting does not throw: the failure shows only
        // in `filterRunning` and `filterError`.
        other.protection->startFilter(port);
        QVERIFY(!other.protection->filterRunning());
        QVERIFY(other.protection->filterError().has_value());
        QVERIFY(!other.protection->filterError()->empty());
    }

    // The run ends as completed: this computer is the account's, and the next run tries again.
    void threeConflictsInARowEndTheRunAsCompleted()
    {
        ProtectionRun run;
        run.account.fake.on("PUT", "/api/v1/protection/settings",
            FakeReply::json(409, Json{{"code", "protection_revision_conflict"}}));
        run.load();
        settle(run.protection->apply(addSite("example.com")));
        // Counts as synchronised although no write was accepted, which is why this is the signal
        // to wait for before counting the attempts.
        QTRY_VERIFY(run.protection->lastSynced().has_value());
        QCOMPARE(run.account.fake.requests("PUT", "/api/v1/protection/settings").size(), 3);
        // Read before each attempt, and not again after the last conflict.
        QCOMPARE(run.account.fake.requests("GET", "/api/v1/protection/settings").size(), 3);
        QVERIFY(!run.protection->syncProblem());
        QVERIFY(run.syncFile()["owner"] == "42");
        // A revision is stored only once the service has accepted or supplied one to agree on. The
        // owner is recorded regardless, and the site stays in the local file.
        QVERIFY(!run.syncFile().contains("revision"));
        QVERIFY(run.stateFile()["sites"].contains("example.com"));

        // Puts back the answers that accept a write, replacing the 409.
        run.serveSettings();
        QVERIFY(settle(run.protection->sync()).ok());
        QVERIFY(run.syncFile()["revision"] == 1);
        // The requests were not cleared, so this is the three refused attempts plus the one that
        // succeeded.
        QCOMPARE(run.account.fake.requests("PUT", "/api/v1/protection/settings").size(), 4);
    }

    void anotherOwnersComputerSendsNothing()
    {
        ProtectionRun run;
        // Must be written before `load`, which is when the controller learns whose computer this
        // is. The run's account is "42", so owner "7" is somebody else.
        QFile meta(run.syncPath());
        QVERIFY(meta.open(QIODevice::WriteOnly));
        meta.write(R"({"revision":3,"owner":"7"})");
        meta.close();
        run.load();
        run.account.fake.clearRequests();
        settle(run.protection->apply(addSite("example.com")));
        QTRY_VERIFY(run.protection->syncProblem() == std::optional<std::string>("other_account"));
        // Not even a read goes out. The change itself is still kept locally, as the next check
        // shows.
        QCOMPARE(run.account.fake.requests().size(), 0);
        QVERIFY(run.stateFile()["sites"].contains("example.com"));
    }

    void aLaterRemoteLockWinsAndASameRevisionStateSendsNothing()
    {
        ProtectionRun run;
        Json remote = ProtectionState().toJson();
        remote["sites"]["example.com"] = Json{{"lock", {{"started_at", "2030-01-01T00:00:00.000Z"},
                                                          {"ends_at", "2031-01-01T00:00:00.000Z"},
                                                          {"duration", "year"}}},
            {"window", nullptr}};
        // The service holds revision 5 with a year's lock that the local state knows nothing of.
        run.serveSettings(remote, 5);
        run.load();
        QVERIFY(settle(run.protection->sync()).ok());
        QCOMPARE(run.protection->state().sites().find("example.com")->lock.duration(), LockDuration::year);
        QVERIFY(run.syncFile()["revision"] == 5);
        // After merging, the local state equals what the service already has. Its revision is
        // taken over and there is nothing to write back.
        QCOMPARE(run.account.fake.requests("PUT", "/api/v1/protection/settings").size(), 0);
    }

    void requestsDuringASyncCauseExactlyOneMoreRun()
    {
        ProtectionRun run;
        run.load();
        run.account.fake.clearRequests();
        // All three are started before any is awaited. The first runs at once; the second and
        // third arrive while it is busy and share a single following run.
        auto first = run.protection->sync();
        auto second = run.protection->sync();
        auto third = run.protection->sync();
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(second)).ok());
        QVERIFY(settle(std::move(third)).ok());
        // Each run reads the catalogue once, so this counts runs: two for three requests.
        QCOMPARE(run.account.fake.requests("GET", "/api/v1/protection/catalogue").size(), 2);
    }

    // Another program holds the file, or the disk fails: the locks in it are neither written
    // over nor sent away as "no protection", and come back with the first read that succeeds.
    void anUnreadableStateFileKeepsItsBytesAndItsLocks()
    {
        ProtectionRun run;
        run.load();
        QVERIFY(settle(run.protection->apply(addSite("example.com"))).value() == std::nullopt);
        QVERIFY(
            settle(run.protection->apply(enablePrayer(LockMode::overlay))).value() == std::nullopt);
        // Joined: every synchronisation the changes started has ended, and with it every write.
        QVERIFY(settle(run.protection->sync()).ok());
        // Reads the disk directly, past the simulated failure that `stateUnreadable` switches on
        // for the controller, so the bytes can be compared while it cannot read them.
        const auto fileBytes = [&] {
            QFile file(run.statePath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray stored = fileBytes();
        const auto latest = parseInstant(run.stateFile()["latest_trusted"].get<std::string>());
        QVERIFY(latest);

        run.stateUnreadable = true;
        run.account.fake.clearRequests();
        // The device clock set a month ahead ends no lock.
        run.clock.setNow(run.clock.now() + days(30));
        run.restart();
        run.load();
        run.protection->startFilterIfProtected();
        run.followAccount();
        QVERIFY(run.protection->loaded());
        QVERIFY(run.protection->stateUnreadable());
        // The state looks empty because it could not be read, not because there are no locks.
        // `stateUnreadable` is what tells the two apart, and it must hold back writing and
        // sending.
        QVERIFY(run.protection->state().sites().empty());
        QVERIFY(!run.protection->filterRunning());

        // Over two minutes, so the write that normally keeps the trusted time each minute falls
        // due more than once and must be skipped.
        run.tickFor(minutes(2) + seconds(5));
        QVERIFY(settle(run.protection->sync()).ok());
        // A failure and not a refusal: the host name is fine, but a change made on top of the
        // empty state would replace the stored locks.
        QVERIFY(
            settle(run.protection->apply(addSite("example.org"))).failedWith<PlatformFailure>());
        QCOMPARE(fileBytes(), stored);
        QCOMPARE(run.account.fake.requests().size(), 0);
        QVERIFY(run.protection->stateUnreadable());

        run.stateUnreadable = false;
        // A single tick is enough to read the file again; no restart or reload is needed.
        run.tick();
        QVERIFY(!run.protection->stateUnreadable());
        const Rule* site = run.protection->state().sites().find("example.com");
        QVERIFY(site);
        QVERIFY(site->lock.holds(run.protection->trusted()));
        QVERIFY(run.protection->state().prayer().enabled());
        // The trusted clock goes on from the stored moment by the time since the start.
        QCOMPARE(run.protection->trusted(), *latest + minutes(2) + seconds(6));
        // Nobody calls `startFilter` again: the earlier request found no protection, and the
        // recovered locks bring the filter up.
        QVERIFY(run.protection->filterRunning());
        QVERIFY(run.protection->decide("example.com").blocked);
        // What waited is sent now, the locks with it.
        QTRY_COMPARE(run.account.fake.requests("PUT", "/api/v1/protection/settings").size(), 1);
        const Json sent = run.account.fake.requests("PUT", "/api/v1/protection/settings")[0].json();
        QVERIFY(sent["state"]["sites"].contains("example.com"));
        QVERIFY(sent["state"]["prayer"]["enabled"] == true);
    }

    // A host that answers "playAdhan" only after the two-minute trial has ended: the end has the
    // last word, so no sound plays on and no cover stays up.
    void aLateAdhanAnswerAfterTheWindowsEndLeavesNeitherSoundNorCover()
    {
        ProtectionRun run(false);
        for (const char* method : {"present", "taskbar", "stopAdhan", "lockWorkstation"})
            run.channel->answer(method, nullptr);
        run.channel->answer("playAdhan", true);
        run.load();
        QVERIFY(settle(run.protection->apply(enablePrayer(LockMode::windowsLock))).value()
            == std::nullopt);
        run.channel->hold("playAdhan");
        run.channel->clearCalls();

        // Kept and not settled, because it cannot finish while the host's answer is held. It has
        // already opened the window and got as far as "playAdhan".
        QCoro::Task<void> trial = run.protection->rehearse();
        QCOMPARE(run.channel->waiting("playAdhan"), 1);
        QVERIFY(run.protection->currentWindow());
        // The ticks go on while the trial waits, so the window ends and "normal" is presented
        // before its beginning has got past the first step.
        run.tickFor(seconds(121));
        QVERIFY(!run.protection->currentWindow());
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()),
            dumpJson(Json({{"mode", "normal"}})));

        run.channel->release("playAdhan");
        QVERIFY(settle(std::move(trial)).ok());
        QVERIFY(!run.protection->adhanPlaying());
        const QStringList calls = methods(*run.channel);
        // The late answer is true, so the host is now playing. The resumed beginning has to stop
        // that sound itself, after the end has already done its work.
        QVERIFY(calls.lastIndexOf("stopAdhan") > calls.lastIndexOf("present"));
        QCOMPARE(calls.count("lockWorkstation"), 0);
        // Not a single "cover" may appear: the resumed steps must notice that their window is over
        // before presenting or locking.
        for (const Json& present : run.channel->argumentsOf("present"))
            QVERIFY(present["mode"] == "normal");

        // The next trial plays and covers as usual.
        run.channel->clearCalls();
        QVERIFY(settle(run.protection->rehearse()).ok());
        QVERIFY(run.protection->adhanPlaying());
        QCOMPARE(methods(*run.channel).mid(0, 3),
            QStringList({"playAdhan", "present", "lockWorkstation"}));
    }

    // The end's own steps stop once the next window has begun: its cover stays.
    void anEndStillAnsweredWhenTheNextWindowBeginsLeavesItsCover()
    {
        ProtectionRun run(false);
        for (const char* method : {"present", "taskbar", "lockWorkstation"})
            run.channel->answer(method, nullptr);
        run.channel->answer("playAdhan", true);
        run.channel->answer("stopAdhan", nullptr);
        run.load();
        QVERIFY(
            settle(run.protection->apply(enablePrayer(LockMode::overlay))).value() == std::nullopt);
        QVERIFY(settle(run.protection->rehearse()).ok());
        QVERIFY(run.protection->adhanPlaying());

        run.channel->hold("stopAdhan");
        // The clock is moved on its own and followed by one tick whose task is kept, as that tick
        // will be waiting for the held "stopAdhan".
        run.clock.advance(seconds(121));
        QCoro::Task<void> ending = run.protection->tick();
        QCOMPARE(run.channel->waiting("stopAdhan"), 1);
        // The window is already gone while its closing steps are unfinished, which is what allows
        // the next rehearsal to begin now.
        QVERIFY(!run.protection->currentWindow());
        run.channel->clearCalls();
        QVERIFY(settle(run.protection->rehearse()).ok());
        QVERIFY(run.protection->currentWindow());
        run.channel->release("stopAdhan");
        QVERIFY(settle(std::move(ending)).ok());
        QCOMPARE(dumpJson(run.channel->argumentsOf("present").back()),
            dumpJson(Json({{"mode", "cover"}})));
        // The only "present" since the calls were cleared is the new window's cover. A second one
        // would be the old end lifting it.
        QCOMPARE(methods(*run.channel).count("present"), 1);
    }

    void aKilledWriterLeavesTheOldOrTheNewFile()
    {
        QTemporaryDir scratch;
        // Different letters and lengths, so a truncated or mixed file matches neither text. The
        // size gives the kill a fair chance of landing in the middle of a write.
        const std::string oldText(200000, 'a');
        const std::string newText(300000, 'b');
        // Puts a complete file in place first, so even a child killed before its first write
        // leaves something valid to read.
        FileProtectionStore(QStringLiteral("state.json"), scratch.path()).write(oldText);
        // The delay grows from 2 ms to 2000 + 11 * 1500 = 18500 microseconds, so the kills fall at
        // different points of the writing loop.
        for (int round = 0; round < 12; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                FileProtectionStore store(QStringLiteral("state.json"), scratch.path());
                // Never left by the child, which would otherwise go on to run the rest of the
                // tests as a second process. SIGKILL ends it with no chance to tidy up.
                for (;;) {
                    store.write(newText);
                    store.write(oldText);
                }
            }
            ::usleep(useconds_t(2000 + round * 1500));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            // Read through a fresh store once the child has been reaped, so nothing is writing any
            // more.
            const auto text = FileProtectionStore(QStringLiteral("state.json"), scratch.path()).read();
            QVERIFY(text);
            QVERIFY(*text == oldText || *text == newText);
        }
    }
};

// The guiless main supplies the event loop that the sockets and tasks need without requiring a
// display.
QTEST_GUILESS_MAIN(ProtectionControllerTest)
#include "protection_controller_test.moc"
