// The reminder manager against the fake service and a recording notification service: the
// per-account records and the route id, a week's refresh and its failures, quieting, the sounds a
// refresh prepares, the user's own audio, and opened reminders.

#include "core/api.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/prayer_alarms.h"
#include "core/prayer_sound.h"
#include "core/preferences.h"
#include "core/zone_db.h"

#include "support/fake_service.h"
#include "support/prayer_fixtures.h"
#include "support/recording_platform_channel.h"
#include "support/settle.h"
#include "support/test_store.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString profilePath = QStringLiteral("/api/v1/prayer/profile");
const QString plansPath = QStringLiteral("/api/v1/worship/prayer-plans");
const QString soundsPath = QStringLiteral("/api/v1/prayer/alarm-sounds");
const QString adhanPath = QStringLiteral("/api/v1/prayer/alarm-sounds/adhan/audio");

// Two views of the same device: scheduled is what it would hold now, while cancelled is a log of
// each cancel call. Tests read the fields directly between refreshes.
class RecordingNotifications final : public LocalNotificationService
{
public:
    QCoro::Task<void> initialize(OpenedHandler handler) override
    {
        // Kept so that a test can play the device and hand a payload back to the manager, as
        // onlyThisAccountsRouteOpens does.
        opened = std::move(handler);
        co_return;
    }
    QCoro::Task<AlarmPermission> permission(bool, bool, bool) override { co_return granted; }
    QCoro::Task<void> schedule(LocalNotification notification) override
    {
        // Checked before the insert: with a limit of 10, ten reminders are taken and the eleventh
        // call throws. Once full, a call for an id already held throws as well.
        if (limit && int(scheduled.size()) >= *limit)
            throw PlatformFailure("alarm_limit");
        // Scheduling an id again replaces its entry, so the map's size counts distinct reminders
        // and not calls.
        scheduled.insert_or_assign(notification.id, std::move(notification));
        co_return;
    }
    QCoro::Task<void> cancel(std::int32_t id) override
    {
        // Logged even when nothing is held under the id. The sign-out test depends on this: it
        // expects a cancel for id 5, which came from the registry and was not scheduled here.
        cancelled.push_back(id);
        scheduled.erase(id);
        co_return;
    }
    QCoro::Task<std::map<std::int32_t, std::optional<std::string>>> pending() override
    {
        std::map<std::int32_t, std::optional<std::string>> listed;
        for (const auto& [id, notification] : scheduled)
            listed.emplace(id, notification.payload);
        co_return listed;
    }

    AlarmPermission granted{true, true, true, false, false};
    std::optional<int> limit;
    std::map<std::int32_t, LocalNotification> scheduled;
    std::vector<std::int32_t> cancelled;
    OpenedHandler opened;
};

// Builds one manager over fakes. Members are destroyed in reverse order of declaration, so alarms
// has to stay below the api, clock, notifications and audio it was built on; backend likewise has
// to stay above store, which is initialised from it.
struct Harness
{
    explicit Harness(bool supported = true, bool reachable = true,
        std::chrono::milliseconds replanLook = std::chrono::minutes(1))
    {
        ApiOptions options = fake.apiOptions();
        // A loopback port where no service is expected, so requests fail to connect whatever
        // replies the fake has been given.
        if (!reachable)
            options.origin = QStringLiteral("https://127.0.0.1:1");
        api = std::make_unique<Api>(store, options);
        // The stored name is derived from the key, so a test can work out which sound a reminder
        // should carry: key k gives "stored-k", and equal keys give the same name.
        audio->script("prepare", [](const Json& arguments) {
            return Json("stored-" + arguments["key"].get<std::string>());
        });
        for (const char* method : {"play", "stop", "clear", "remove"})
            audio->answer(method, nullptr);
        audio->answer("exists", true);
        AlarmDevice device;
        // Only the notification service is left out; the audio channel is still supplied. A null
        // service is what marks a device without reminders.
        if (supported)
            device.notifications = notifications;
        // The recorder answers at once; a held "prepare" answers a turn of the event loop later.
        device.audioChannel = std::make_shared<LocalPlatformChannel>(audio->name(),
            [this](std::string method, Json arguments) -> QCoro::Task<Json> {
                if (method == "prepare" && holdPrepare) {
                    QTimer turn;
                    turn.setSingleShot(true);
                    turn.start(0);
                    co_await qCoro(&turn, &QTimer::timeout);
                }
                // Reached after the hold, so a held "prepare" does not show up in the recorder
                // until the event loop has turned.
                QCoro::Task<Json> answer = audio->invokeMethod(method, arguments);
                co_return co_await std::move(answer);
            });
        // Passed by address: moving the harness clock also moves it for a manager that already
        // exists.
        device.clock = &clock;
        device.replanLook = replanLook;
        // The first callback merely counts the requests for a refresh. Nothing runs by itself, so
        // a test answers each request by calling sync().
        alarms = std::make_unique<PrayerAlarms>(
            *api, [this] { ++refreshes; },
            [this](const PrayerAlarmRoute& route) { opened.push_back(route); }, device);
    }

    // A profile of account 42 and the service's other replies.
    void serve(Json profile = reminderProfile("42"),
        FakeReply plans = FakeReply::json(200, Json::array()),
        FakeReply sounds = FakeReply::json(200, Json::array({{{"kind", "adhan"}}})))
    {
        // A later call replaces the earlier replies, which is how a test changes the profile
        // between two refreshes.
        fake.on("GET", profilePath, FakeReply::json(200, profile));
        fake.on("GET", plansPath, plans);
        fake.on("GET", soundsPath, sounds);
    }

    // Passing std::nullopt signs the account out.
    bool activate(std::optional<std::string> account = "42")
    {
        return settle(alarms->activate(account)).ok();
    }
    // The task settles without failure even when the refresh could not be completed. Tests read
    // that outcome from lastErrorCode().
    void sync(QString locale = QStringLiteral("en")) { QVERIFY(settle(alarms->sync(locale)).ok()); }

    // Turns the stored exception into text by rethrowing it: "code/status" for a service failure,
    // such as "not_found/404", with status 0 when no reply came, as in "offline/0". Other
    // exceptions give their message, and no error gives "none".
    QString lastErrorCode() const
    {
        try {
            if (alarms->lastError())
                std::rethrow_exception(alarms->lastError());
        } catch (const ApiFailure& failure) {
            return qstr(failure.code()) + "/" + QString::number(failure.status());
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("none");
    }

    // Reads the persisted record and not the manager's own state. A missing or unparsable record
    // yields null, which differs from an empty array: the paused case expects [], a record that
    // was written and holds no ids.
    Json registryIds() const
    {
        const auto found = backend->entries.find("tq.mobile.alarm.registry");
        return found == backend->entries.end() ? Json()
                                               : parseJson(found->second).value_or(Json())["ids"];
    }

    FakeService fake;
    // Shared with the session store, so a test can plant records before activate() and inspect
    // what the manager wrote afterwards.
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    std::unique_ptr<Api> api;
    // Midnight in Dhaka.
    FakeClock clock{*parseInstant("2025-03-01T00:00:00+06:00")};
    std::shared_ptr<RecordingNotifications> notifications
        = std::make_shared<RecordingNotifications>();
    std::shared_ptr<RecordingPlatformChannel> audio
        = std::make_shared<RecordingPlatformChannel>("tavrinapp/prayer_audio");
    std::unique_ptr<PrayerAlarms> alarms;
    std::vector<PrayerAlarmRoute> opened;
    int refreshes = 0;
    // Read at each "prepare" call, so it can be set after the harness is built.
    bool holdPrepare = false;
};

// Works on its own copy of the profile. A lead above zero gives the prayer a second notification:
// one ahead of time and one at the prayer time.
Json withSound(Json profile, const char* prayer, const char* sound, int lead = 0)
{
    profile["alarm_sounds"][prayer] = sound;
    profile["reminder_lead_minutes"][prayer] = lead;
    return profile;
}

// The "ID3" tag at the front is what makes the filler look like an MP3. Equal sizes give identical
// bytes, and the tests use that to obtain the same sound key twice.
QByteArray mp3(qsizetype size)
{
    QByteArray bytes(size, '\x55');
    bytes.replace(0, 3, "ID3");
    return bytes;
}

} // namespace

class PrayerAlarmsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ZoneDb::initialize(); }

    void signingOutForgetsTheAccountAndItsRoute()
    {
        Harness h;
        QVERIFY(h.activate("42"));
        // Copied now, because signing out discards the id and the end of the test compares the
        // next one with it.
        const std::string route = *h.alarms->routeId();
        QVERIFY(isRouteId(route));
        QCOMPARE(h.backend->entries["tq.mobile.alarm.account"], "42");
        QCOMPARE(h.backend->entries["tq.mobile.alarm.route.42"], route);
        for (const char* record : {"profile", "plans", "sounds", "device", "fajr"})
            h.backend->entries[std::string("tq.mobile.alarm.") + record + ".42"] = "{}";
        // Id 5 is known from the registry alone, so the cancel expected below shows that sign-out
        // works from the stored list and not from what this manager scheduled itself.
        h.backend->entries["tq.mobile.alarm.registry"] = R"({"account":"42","ids":[5]})";

        QVERIFY(h.activate(std::nullopt));
        // Matches on the prefix and not on a list of keys, so a new kind of record that sign-out
        // forgets to delete fails here too.
        for (const auto& [key, value] : h.backend->entries)
            QVERIFY2(!key.starts_with("tq.mobile.alarm."), key.c_str());
        QCOMPARE(h.notifications->cancelled, std::vector<std::int32_t>{5});
        QVERIFY(h.audio->argumentsOf("clear").size() >= 1);

        QVERIFY(h.activate("42"));
        // The same account gets a new route after signing in again, so a reminder left from the
        // earlier session no longer matches.
        QVERIFY(*h.alarms->routeId() != route);
    }

    void aRestartKeepsAWellFormedRouteId()
    {
        Harness h;
        h.backend->entries["tq.mobile.alarm.account"] = "42";
        // This id has 22 characters and is kept. The one below has 21 and is replaced by a fresh,
        // well-formed one.
        h.backend->entries["tq.mobile.alarm.route.42"] = "AbCdEfGhIjKlMnOpQrStU_";
        QVERIFY(h.activate("42"));
        QCOMPARE(*h.alarms->routeId(), "AbCdEfGhIjKlMnOpQrStU_");

        Harness shortId;
        shortId.backend->entries["tq.mobile.alarm.account"] = "42";
        shortId.backend->entries["tq.mobile.alarm.route.42"] = "AbCdEfGhIjKlMnOpQrStU";
        QVERIFY(shortId.activate("42"));
        QVERIFY(isRouteId(*shortId.alarms->routeId()));
        QVERIFY(*shortId.alarms->routeId() != "AbCdEfGhIjKlMnOpQrStU");
    }

    void withoutDeviceRemindersSyncOnlyNotifies()
    {
        Harness h(false);
        h.serve();
        QVERIFY(h.activate("42"));
        QVERIFY(isRouteId(*h.alarms->routeId()));
        QSignalSpy changed(h.alarms.get(), &PrayerAlarms::changed);
        h.sync(QStringLiteral("bn"));
        QCOMPARE(changed.count(), 1);
        // The manager stops before any request: without a device to schedule on, sync() stores the
        // locale and emits changed once. The route id is still created, as it belongs to the
        // account and not to the device.
        QVERIFY(h.fake.requests().isEmpty());
        QVERIFY(!h.alarms->refreshing());
        QCOMPARE(h.alarms->locale(), QStringLiteral("bn"));
        QCOMPARE(h.alarms->permission(), AlarmPermission());
        // The bytes would pass as an MP3, so the refusal comes from the missing device support.
        QVERIFY(settle(h.alarms->importCustom("fajr", "a.mp3", mp3(100))).failedWith<FormatError>());
    }

    void aRefreshSchedulesTheWeek()
    {
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        h.sync(QStringLiteral("bn"));
        QCOMPARE(h.lastErrorCode(), "none");
        QVERIFY(h.alarms->notices().empty());
        // Five prayers on seven days. The clock stands at local midnight, so the first day still
        // has its five prayers ahead.
        QCOMPARE(h.alarms->scheduledCount(), 35);
        QCOMPARE(int(h.notifications->scheduled.size()), 35);
        QCOMPARE(h.registryIds().size(), size_t(35));
        // Looks up a registered id on the device; at() throws if the registry names a reminder
        // that the device does not hold.
        const LocalNotification& first = h.notifications->scheduled.at(h.registryIds()[0].get<int>());
        QCOMPARE(first.title, QStringLiteral("আপনার নির্ধারিত একটি রিমাইন্ডার"));
        QCOMPARE(first.channel, "tq_prayer_browser");
        QCOMPARE(first.payload.substr(0, 12), "tq.salah:v2:");
        QVERIFY(h.alarms->lastRefreshed());
        QVERIFY(!h.alarms->refreshing());
        QCOMPARE(h.backend->entries.count("tq.mobile.alarm.profile.42"), size_t(1));

        // Paused: nothing is scheduled, and the refresh still counts as done.
        h.backend->entries["tq.mobile.alarm.device.42"] = R"({"paused":true})";
        // The paused flag was written straight into the store, so this refresh has to read the
        // device settings again for the flag to count.
        h.sync();
        QCOMPARE(h.alarms->scheduledCount(), 0);
        QVERIFY(h.notifications->scheduled.empty());
        QVERIFY(h.registryIds() == Json::array());
    }

    void refusedPlansStillLeaveTheProfileReminders()
    {
        Harness h;
        h.serve(reminderProfile("42"), FakeReply::json(403, {{"code", "forbidden"}}));
        h.backend->entries["tq.mobile.alarm.plans.42"] = "[]";
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.alarms->notices(),
            std::vector<QString>{QStringLiteral("Saved plans could not be loaded.")});
        // A 403 is an answer, unlike a lost connection, so the stored plans are deleted and cannot
        // be used by a later offline refresh. The refusal is reported as a notice, not as an
        // error.
        QCOMPARE(h.backend->entries.count("tq.mobile.alarm.plans.42"), size_t(0));
        QCOMPARE(h.alarms->scheduledCount(), 35);
        QCOMPARE(h.lastErrorCode(), "none");
    }

    void anotherAccountsProfileCancelsEverything()
    {
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(int(h.notifications->scheduled.size()), 35);
        // Drops the calls made so far, so the single "clear" counted below belongs to the refresh
        // that met the other account's profile.
        h.audio->clearCalls();
        h.serve(reminderProfile("7"));
        h.sync();
        QCOMPARE(h.lastErrorCode(), "session_changed/401");
        QVERIFY(h.notifications->scheduled.empty());
        QCOMPARE(h.audio->argumentsOf("clear").size(), size_t(1));
        // Trying again would not help while the service answers for another account, so no retry
        // is planned.
        QVERIFY(!h.alarms->retryDelay());
    }

    void quiescingWhileASoundDownloadsSchedulesNothing()
    {
        Harness h;
        h.serve(withSound(reminderProfile("42"), "fajr", "adhan", 15));
        // The recording arrives after the refresh was quieted; what it carries is dropped.
        FakeHold late;
        h.fake.on("GET", adhanPath, FakeReply::raw(200, mp3(64)).heldBy(late));
        QVERIFY(h.activate("42"));
        QCoro::Task<void> refresh = h.alarms->sync();
        // Waits until the download is really pending. Quieting earlier would stop the refresh
        // before it reached the sound, and the late recording would not be tested.
        QTRY_COMPARE(late.waiting(), 1);
        QVERIFY(h.alarms->refreshing());
        QVERIFY(settle(h.alarms->quiesce()).ok());
        // The state changes as soon as quiesce() settles, although the refresh coroutine is still
        // suspended on the held reply.
        QVERIFY(!h.alarms->refreshing());
        late.release();
        // An overtaken refresh ends quietly: it settles without failure and leaves no notice or
        // prepared sound behind.
        QVERIFY(settle(std::move(refresh)).ok());
        QVERIFY(h.notifications->scheduled.empty());
        QVERIFY(!h.alarms->refreshing());
        QVERIFY(h.alarms->notices().empty());
        QVERIFY(h.audio->argumentsOf("prepare").empty());
    }

    void aDownloadedAdhanBecomesTheReminderSound_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("a small recording") << qsizetype(4096) << true;
        // The size limit is inclusive, so this row is one byte past it. The recording is then not
        // prepared and a notice is added, but the reminder itself is kept with the standard sound.
        QTest::newRow("one byte too many") << qsizetype(maxPrayerAudioBytes + 1) << false;
    }
    void aDownloadedAdhanBecomesTheReminderSound()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, prepared);
        Harness h;
        h.serve(withSound(reminderProfile("42"), "fajr", "adhan", 15));
        h.fake.on("GET", adhanPath, FakeReply::raw(200, mp3(size)));
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.audio->argumentsOf("prepare").size(), size_t(prepared ? 1 : 0));
        QCOMPARE(h.alarms->notices().empty(), prepared);
        // The sounding at the prayer time carries the stored adhan, or the standard sound.
        int sounding = 0;
        for (const auto& [id, notification] : h.notifications->scheduled) {
            if (notification.silent)
                continue;
            // An unset sound stands for the standard one, so this counts just the Fajr reminders
            // that carry a prepared recording.
            if (notification.payload.ends_with(":fajr") && notification.sound) {
                QVERIFY(prepared);
                QCOMPARE(*notification.sound, "stored-" + prayerSoundKey("42", mp3(size)));
                ++sounding;
            }
        }
        QCOMPARE(sounding, prepared ? 7 : 0);
        // The 15-minute lead gives Fajr an early reminder besides the one at the prayer time,
        // which adds seven to the usual 35. The total is the same whether or not the recording was
        // usable.
        QCOMPARE(h.alarms->scheduledCount(), 35 + 7);
    }

    void theDeviceLimitKeepsWhatItAccepted()
    {
        Harness h;
        h.serve();
        // The device throws on the eleventh reminder. The manager keeps the ten accepted ones and
        // sets truncated() without recording an error.
        h.notifications->limit = 10;
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.lastErrorCode(), "none");
        QCOMPARE(h.alarms->scheduledCount(), 10);
        QVERIFY(h.alarms->truncated());
    }

    void refreshesThatMissTheServiceAreRetried()
    {
        // Nothing is stored for this account, so the refresh has no copy to fall back on and ends
        // as an error.
        Harness h(true, false);
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.lastErrorCode(), "offline/0");
        // The wait grows with consecutive failures: one minute after the first and five after the
        // second. Quieting drops it.
        QCOMPARE(h.alarms->retryDelay(), std::optional(std::chrono::milliseconds(1min)));
        h.sync();
        QCOMPARE(h.alarms->retryDelay(), std::optional(std::chrono::milliseconds(5min)));
        QVERIFY(settle(h.alarms->quiesce()).ok());
        QVERIFY(!h.alarms->retryDelay());

        Harness refused;
        // The service was reached and refused, so unlike the lost connection above this plans no
        // retry.
        refused.fake.on("GET", profilePath, FakeReply::json(404, {{"code", "not_found"}}));
        QVERIFY(refused.activate("42"));
        refused.sync();
        QCOMPARE(refused.lastErrorCode(), "not_found/404");
        QVERIFY(!refused.alarms->retryDelay());
    }

    void aReminderDueWithinTheMarginSurvivesARefresh()
    {
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.alarms->scheduledCount(), 35);
        const Instant fajr = prayerInstant(reminderProfile("42"), "2025-03-01", "fajr");
        const auto fajrReminder
            = std::find_if(h.notifications->scheduled.begin(), h.notifications->scheduled.end(),
                [&](const auto& entry) { return entry.second.at == fajr; });
        QVERIFY(fajrReminder != h.notifications->scheduled.end());
        const std::int32_t id = fajrReminder->first;

        // A refresh one second before Fajr neither drops Fajr's reminder nor schedules it anew.
        h.clock.setNow(fajr - 1s);
        // Cleared so that the check below sees the cancels of the second refresh alone.
        h.notifications->cancelled.clear();
        h.sync();
        QCOMPARE(h.lastErrorCode(), "none");
        QVERIFY(h.notifications->scheduled.contains(id));
        QCOMPARE(h.notifications->scheduled.at(id).at, fajr);
        // Being present afterwards is not enough, since a reminder cancelled and scheduled again
        // would look the same. The log shows that this id was left untouched.
        QVERIFY(std::find(h.notifications->cancelled.begin(), h.notifications->cancelled.end(), id)
            == h.notifications->cancelled.end());
        QCOMPARE(h.alarms->scheduledCount(), 35);
        const Json registered = h.registryIds();
        // The kept reminder must stay registered as well, because sign-out cancels by the registry
        // and would otherwise leave it on the device.
        QVERIFY(std::find(registered.begin(), registered.end(), Json(id)) != registered.end());

        // One that was never scheduled is still not scheduled that close to its time.
        Harness fresh;
        fresh.serve();
        fresh.clock.setNow(fajr - 1s);
        QVERIFY(fresh.activate("42"));
        fresh.sync();
        // The Fajr one second away is left out: 35 less one. In the first harness it survived
        // because the device already held it.
        QCOMPARE(fresh.alarms->scheduledCount(), 34);
        QVERIFY(!fresh.notifications->scheduled.contains(id));
    }

    void anOvertakenRefreshLeavesTheStateAlone_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("plans refused") << false;
        QTest::newRow("service gone") << true;
    }

    void anOvertakenRefreshLeavesTheStateAlone()
    {
        QFETCH(bool, offline);
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.alarms->scheduledCount(), 35);

        // The refresh is quieted while its request is on the way; what the request then finds
        // (a refusal that would add a notice, no service so that the stored copy would be used)
        // must not show.
        h.fake.on("GET", offline ? profilePath : plansPath, [&h, offline](const FakeRequest&) {
            // The task is not awaited. QCoro tasks start running when called, so the refresh is
            // already overtaken when the reply is built.
            h.alarms->quiesce();
            if (offline)
                h.fake.goAway();
            return offline ? FakeReply::silence() : FakeReply::json(403, {{"code", "forbidden"}});
        });
        QVERIFY(settle(h.alarms->sync()).ok());
        QVERIFY(!h.alarms->refreshing());
        // The first refresh stored a profile, so a refresh still in charge would have fallen back
        // on it and set offline().
        QVERIFY(!h.alarms->offline());
        QVERIFY(h.alarms->notices().empty());
        QCOMPARE(h.lastErrorCode(), "none");
    }

    void aSessionLeftRunningPlansAgainBeforeThePlanEnds()
    {
        // The one-millisecond replanLook lets the manager notice the moved clock within the few
        // seconds that QTRY_COMPARE waits.
        Harness h(true, true, 1ms);
        h.serve();
        QVERIFY(h.activate("42"));
        h.sync();
        QCOMPARE(h.refreshes, 0);
        QVERIFY(h.alarms->replanAt());
        // The next plan is due a day after the last refresh, while more than another day of
        // reminders is still in hand.
        QCOMPARE(*h.alarms->replanAt(), *h.alarms->lastRefreshed() + 24h);
        QVERIFY(*h.alarms->replanAt() < *h.alarms->scheduledUntil() - 24h);

        // Two weeks without touching the window, the timer asking for each refresh (as the
        // account controller's refresh would run it): the reminders never run out.
        for (int day = 1; day <= 14; ++day) {
            const int before = h.refreshes;
            h.clock.setNow(*h.alarms->replanAt());
            QTRY_COMPARE(h.refreshes, before + 1);
            // Asking for a refresh uses up the planned time. The sync() that follows sets the next
            // one, so a day without a refresh would leave nothing to wait for in the next round.
            QVERIFY(!h.alarms->replanAt());
            h.sync();
            QCOMPARE(h.alarms->scheduledCount(), 35);
            QVERIFY(*h.alarms->scheduledUntil() > h.clock.now() + 6 * 24h);
        }

        // Quieting drops the waiting re-plan; the next refresh plans one again.
        QVERIFY(settle(h.alarms->quiesce()).ok());
        QVERIFY(!h.alarms->replanAt());
        h.sync();
        QVERIFY(h.alarms->replanAt());
    }

    void offlineUsesTheStoredCopies()
    {
        Harness h(true, false);
        // Only the profile is planted. Missing copies of the plans and the sound list do not count
        // as errors.
        h.backend->entries["tq.mobile.alarm.profile.42"] = dumpJson(reminderProfile("42"));
        QVERIFY(h.activate("42"));
        h.sync();
        QVERIFY(h.alarms->offline());
        QCOMPARE(h.lastErrorCode(), "none");
        QCOMPARE(h.alarms->scheduledCount(), 35);
    }

    void onlyThisAccountsRouteOpens()
    {
        Harness h;
        QVERIFY(h.activate("42"));
        const auto day = std::chrono::year_month_day(
            std::chrono::year(2025), std::chrono::March, std::chrono::day(1));
        const PrayerAlarmRoute own{*h.alarms->routeId(), "asr", false, day};
        // Three payloads that must be ignored: a well-formed route that belongs to someone else,
        // the older form without a route, and no payload at all.
        h.alarms->notificationOpened(PrayerAlarmRoute{"AbCdEfGhIjKlMnOpQrStU_", "asr", false, day}
                                         .payload());
        h.alarms->notificationOpened("tq.salah:2025-03-01:asr");
        h.alarms->notificationOpened(std::nullopt);
        QVERIFY(h.opened.empty());
        // The device hands an opened reminder to the handler the manager registered.
        h.notifications->opened(own.payload());
        QCOMPARE(h.opened, std::vector<PrayerAlarmRoute>{own});
    }

    // A file's name is kept to its first 120 characters, never half of one.
    void aSoundsNameKeepsWholeCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        // The limit counts UTF-16 units, and this emoji takes two: 119 + 2 = 121 does not fit and
        // the emoji is dropped whole, while 118 + 2 = 120 just fits.
        const QString lead(119, QLatin1Char('n'));
        const QString emoji = QString::fromUtf16(u"\U0001F54C");
        const QString flag = QString::fromUtf16(u"\U0001F1E7\U0001F1E9");
        QTest::newRow("emoji across the limit") << lead + emoji + ".mp3" << lead;
        QTest::newRow("emoji at the limit")
            << lead.left(118) + emoji + ".mp3" << lead.left(118) + emoji;
        // A flag is two code points of two units each, so 117 + 4 = 121 is too long. Cutting
        // between the code points would fit at 119 but leave half a flag, so the name ends at 117.
        QTest::newRow("flag across the limit") << lead.left(117) + flag + ".mp3" << lead.left(117);
    }
    void aSoundsNameKeepsWholeCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        QVERIFY(settle(h.alarms->importCustom("fajr", name, mp3(64))).ok());
        QCOMPARE(qstr(h.alarms->customNames()["fajr"].get<std::string>()), kept);
    }

    void theUsersOwnAudio()
    {
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        QByteArray wav = prayerChime();
        QVERIFY(settle(h.alarms->importCustom("fajr", "a.wav", wav)).failedWith<FormatError>());
        // The format is checked before the device is involved, so a refused file leaves nothing to
        // take back.
        QVERIFY(h.audio->argumentsOf("prepare").empty());

        const QString longName(200, QLatin1Char('n'));
        QVERIFY(settle(h.alarms->importCustom("fajr", longName, mp3(64))).ok());
        QVERIFY(settle(h.alarms->importCustom("asr", "same.mp3", mp3(64))).ok());
        QCOMPARE(qstr(h.alarms->customNames()["fajr"].get<std::string>()), longName.left(120));
        const Json name = h.alarms->soundRefs()["custom:fajr"];
        // Identical bytes for one account give one key and so one stored file, shared by both
        // prayers.
        QVERIFY(h.alarms->soundRefs()["custom:asr"] == name);
        QVERIFY(parseJson(h.backend->entries["tq.mobile.alarm.sounds.42"]).value()["custom:fajr"]
            == name);

        QVERIFY(settle(h.alarms->removeCustom("fajr")).ok());
        // Asr still refers to the shared file, so removing Fajr's entry must not delete it. The
        // file goes with its last reference, below.
        QVERIFY(h.audio->argumentsOf("remove").empty());
        QVERIFY(settle(h.alarms->removeCustom("asr")).ok());
        QVERIFY(h.audio->argumentsOf("remove") == std::vector<Json>({Json{{"name", name}}}));
        QVERIFY(!h.alarms->customNames().contains("fajr"));
    }

    void alarmModeRemindersGoOverTheAlarmChannel()
    {
        auto device = std::make_shared<RecordingNotifications>();
        auto channel = std::make_shared<RecordingPlatformChannel>("tavrinapp/prayer_alarm");
        channel->answer("schedule", nullptr);
        OsPrayerAlarmPort port(device, channel);
        PrayerAlarmEvent event(instantFromMilliseconds(2250), "2025-03-01",
            "42:prayer:2025-03-01:fajr:sound", "sound", "fajr", std::nullopt, false, "adhan");
        QVERIFY(settle(port.schedule(event, true, true, "bn", std::string("n1"), "T")).ok());
        const Json sent = channel->argumentsOf("schedule").at(0);
        // The channel takes the time in seconds with a fraction: 2250 ms becomes 2.25.
        QCOMPARE(sent["at"].get<double>(), 2.25);
        QCOMPARE(sent["stop"].get<std::string>(), "থামান");
        QCOMPARE(sent["open"].get<std::string>(), "সালাত খুলুন");
        QCOMPARE(sent["payload"].get<std::string>(), "tq.salah:2025-03-01:fajr");
        QVERIFY(device->scheduled.empty());

        // A silent reminder never goes that way.
        event.silent = true;
        QVERIFY(settle(port.schedule(event, true, true, "bn", std::string("n1"), "T")).ok());
        // Still one call, the one from before: the silent reminder went to the notification
        // service instead.
        QCOMPARE(channel->argumentsOf("schedule").size(), size_t(1));
        QCOMPARE(device->scheduled.at(event.id).channel, "tq_prayer_silent");

        OsPrayerAlarmPort unsupported(nullptr, channel);
        QVERIFY(!unsupported.supported());
        QCOMPARE(settle(unsupported.permission(true, true, true)).value(), AlarmPermission());
    }

    // A prayer write quiets the reminders first; one that the service refuses changed nothing,
    // so the same reminders are planned again.
    void aRefusedProfileWritePlansTheSameRemindersAgain()
    {
        Harness h;
        h.serve();
        h.fake.on("POST", "/api/v1/auth/login",
            FakeReply::json(200,
                {{"access_token", "a1"}, {"refresh_token", "r1"},
                    {"expires_at", "2999-01-01T00:00:00Z"}}));
        // The numeric id 42 has to match the "42" of the served profile, or the refresh would end
        // as a changed session.
        h.fake.on("GET", "/api/v1/account/me", FakeReply::json(200, {{"id", 42}}));
        h.fake.on("PATCH", profilePath, FakeReply::json(422, {{"code", "invalid_location"}}));
        AlarmDevice device;
        device.notifications = h.notifications;
        device.audioChannel = h.audio;
        device.clock = &h.clock;
        MemoryPreferences preferences;
        // The controller runs a manager of its own, reached through controller.alarms(). The
        // harness's manager is not activated here, so what appears in h.notifications comes from
        // the controller's.
        AppController controller(*h.api, preferences, device);
        QVERIFY(settle(controller.login("a@b.org", "pw", "")).ok());
        const auto planned = [&h] {
            std::vector<std::int32_t> ids;
            for (const auto& [id, notification] : h.notifications->scheduled)
                ids.push_back(id);
            return ids;
        };
        QTRY_COMPARE(int(h.notifications->scheduled.size()), 35);
        // The 35th reminder can appear before the refresh has ended, so the ids are noted once it
        // is no longer running.
        QTRY_VERIFY(!controller.alarms().refreshing());
        const std::vector<std::int32_t> before = planned();

        const auto written
            = settle(controller.write("PATCH", "/prayer/profile", {{"calculation_method", "mwl"}}));
        QCOMPARE(written.failureCode(), "invalid_location");
        // The write was preceded by quieting every reminder.
        QVERIFY(h.notifications->cancelled.size() >= before.size());
        // The ids come out in map order, so the lists are equal exactly when the same set of ids
        // is scheduled again.
        QTRY_COMPARE(planned(), before);
        QTRY_VERIFY(!controller.alarms().refreshing());
        QCOMPARE(controller.alarms().scheduledCount(), 35);
    }

    // Taking back the user's own audio quiets the reminders; when the device store refuses the
    // change, they are planned again from what is stored.
    void aFailedRemovalOfTheUsersAudioPlansTheRemindersAgain()
    {
        Harness h;
        h.serve();
        QVERIFY(h.activate("42"));
        QVERIFY(settle(h.alarms->importCustom("fajr", "a.mp3", mp3(64))).ok());
        h.sync();
        QCOMPARE(int(h.notifications->scheduled.size()), 35);
        h.audio->fail("remove", PlatformFailure("remove_failed"));
        QVERIFY(!settle(h.alarms->removeCustom("fajr")).ok());
        QVERIFY(!h.notifications->cancelled.empty());
        // Checked without waiting: the new plan is already complete when the failed removal
        // settles.
        QCOMPARE(int(h.notifications->scheduled.size()), 35);
        QVERIFY(!h.alarms->refreshing());
    }

    void aSwitchOfAccountDuringAnImportTakesTheFileBack()
    {
        Harness h;
        // Without the hold the import could finish before activate() is called, and there would be
        // nothing to interrupt.
        h.holdPrepare = true;
        QVERIFY(h.activate("42"));
        QCoro::Task<void> importing = h.alarms->importCustom("fajr", "a.mp3", mp3(64));
        // The channel answers at once; the account changes before the import looks again.
        QCoro::Task<void> switching = h.alarms->activate(std::string("43"));
        const auto imported = settle(std::move(importing));
        QVERIFY(settle(std::move(switching)).ok());
        QCOMPARE(imported.failureCode(), "session_changed");
        // The file had already reached the device store when the import noticed the new account,
        // so the import deletes it before failing.
        QCOMPARE(h.audio->argumentsOf("remove").size(), size_t(1));
    }
};

// The tests need an event loop for timers and network replies but no display, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(PrayerAlarmsTest)
#include "prayer_alarms_test.moc"
