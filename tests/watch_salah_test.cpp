// The watch snapshot service: inert on the desktop; once started, the snapshots it publishes for
// signed-out users, for a day of records, offline and across changes of account or language.

#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/prayer.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/watch_salah.h"

#include "support/controller_run.h"
#include "support/prayer_fixtures.h"
#include "support/recording_platform_channel.h"
#include "support/settle.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

// Lets a test table hold a column of optional ints. The macro specialises a Qt template, so it has
// to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

const QString profilePath = QStringLiteral("/api/v1/prayer/profile");
const QString salahPath = QStringLiteral("/api/v1/worship/salah");
const QString exemptionsPath = QStringLiteral("/api/v1/worship/exemptions");

// 1 March 2025, 09:00 in Dhaka (03:00 UTC).
const Instant morning = *parseInstant("2025-03-01T03:00:00Z");

// The audio_scope has to name the signed-in account, 42: with another value the snapshot turns
// into a sign_in error, as failuresBecomeErrorSnapshots shows.
Json dhaka()
{
    return {{"latitude", 23.8103}, {"longitude", 90.4125}, {"timezone", "Asia/Dhaka"},
        {"city_label", "Dhaka"}, {"calculation_method", "karachi"}, {"audio_scope", "42"}};
}

// Snapshots carry times as seconds in a double. Dividing by 1000.0 and not by 1000 keeps the
// milliseconds.
double secondsOf(Instant instant)
{
    return double(millisecondsOf(instant)) / 1000.0;
}

struct WatchRun
{
    // A service on a platform with a watch, started unless told otherwise.
    explicit WatchRun(bool watchPlatform = true)
        : clock(morning)
    {
        // Publishing succeeds unless a test sets another outcome, as aFailingWatchChannelIsIgnored
        // does.
        channel->answer("publish", nullptr);
        WatchSalahOptions options;
        options.watchPlatform = watchPlatform;
        options.channel = channel;
        options.clock = &clock;
        options.lifecycle = &lifecycle;
        service = std::make_unique<WatchSalahService>(*run.controller, options);
        QVERIFY(settle(service->start()).ok());
    }

    // Signed in as account 42 with a day of records in Dhaka.
    void serveDay(Json records = Json::array(), Json exemptions = Json::array())
    {
        // This sets replies and nothing more; the test signs in itself through run.signIn(). A
        // test that wants another reply for one of these paths must set it after this call, or it
        // is overwritten here.
        run.fake.on("GET", profilePath, FakeReply::json(200, dhaka()));
        run.fake.on("GET", salahPath, FakeReply::json(200, std::move(records)));
        run.fake.on("GET", exemptionsPath, FakeReply::json(200, std::move(exemptions)));
    }

    Json refresh()
    {
        const auto result = settle(service->refresh());
        // QVERIFY contains a bare return, which would not compile in a function that returns Json,
        // hence the lambda. It leaves the lambda alone, so the next line still has to deal with a
        // failed result and gives a null Json.
        [&] { QVERIFY(result.ok()); }();
        return result.ok() ? result.value() : Json();
    }

    // Snapshots in the order they were sent to the watch, so index 0 is the oldest. The service's
    // return values are not counted here, which lets tests tell a computed snapshot from a
    // published one.
    std::vector<Json> published() const { return channel->argumentsOf("publish"); }

    ControllerRun run;
    FakeClock clock;
    AppLifecycle lifecycle;
    std::shared_ptr<RecordingPlatformChannel> channel
        = std::make_shared<RecordingPlatformChannel>(NativeWatchSalahPort::channelName);
    // Declared last so that it is destroyed first: it was given the controller and raw pointers to
    // the clock and the lifecycle, which must outlive it.
    std::unique_ptr<WatchSalahService> service;
};

} // namespace

class WatchSalahTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theDesktopNeverReadsOrPublishes()
    {
        WatchRun w(false);
        w.run.signIn();
        w.serveDay();
        // Requests made by signing in are dropped here, so the empty list at the end speaks for
        // the service alone.
        w.run.fake.clearRequests();
        QVERIFY(!w.service->started());
        // Asked again, it answers the same empty snapshot: nothing was handed away.
        QCOMPARE(dumpJson(w.refresh()), "{}");
        QCOMPARE(dumpJson(w.refresh()), "{}");
        // The same two steps make a started service load and publish in
        // returningToTheForegroundRefreshes. Here they must have no effect.
        w.lifecycle.setState(LifecycleState::hidden);
        w.lifecycle.setState(LifecycleState::resumed);
        QVERIFY(w.run.fake.requests().isEmpty());
        QVERIFY(w.channel->calls().empty());
    }

    void signedOutPublishesSignIn()
    {
        WatchRun w;
        const Json snapshot = w.refresh();
        const double issued = secondsOf(morning);
        // The generation differs from run to run, so its form is checked, 32 lowercase hex digits,
        // and the value is then copied into the expected snapshot.
        const std::string generation = snapshot.value("generation", "");
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                    .match(qstr(generation))
                    .hasMatch());
        // The first snapshot has sequence 1 and is valid for 900 seconds, a quarter of an hour.
        // Both sides are compared as dumped text, so the order of the fields counts too.
        const Json expected = {{"ready", false}, {"error", "sign_in"}, {"generation", generation},
            {"sequence", 1}, {"issuedAt", issued}, {"expiresAt", issued + 900}, {"locale", "en"}};
        QCOMPARE(dumpJson(snapshot), dumpJson(expected));
        QCOMPARE(w.published().size(), size_t(1));
        QCOMPARE(dumpJson(w.published()[0]), dumpJson(expected));
        QVERIFY(w.run.fake.requests().isEmpty());
    }

    void aDayOfRecords()
    {
        WatchRun w;
        w.run.signIn();
        // The first record of a prayer counts.
        w.serveDay(Json::array({{{"prayer", "fajr"}, {"state", "completed"}},
            {{"prayer", "fajr"}, {"state", "missed"}},
            {{"prayer", "asr"}, {"state", "qada_due"}}}));
        const Json snapshot = w.refresh();

        QStringList keys;
        for (const auto& item : snapshot.items())
            keys.append(qstr(item.key()));
        // The list is compared in order, so a field that is added, dropped or moved fails here. A
        // successful load has no "error" field.
        QCOMPARE(keys,
            QStringList({"ready", "cached", "fetchedAt", "day", "zone", "city", "prayers",
                "generation", "sequence", "issuedAt", "expiresAt", "locale"}));
        QVERIFY(snapshot["ready"] == true);
        QVERIFY(snapshot["cached"] == false);
        QCOMPARE(snapshot["fetchedAt"].get<double>(), secondsOf(morning));
        QCOMPARE(textOf(snapshot["day"]), "2025-03-01");
        QCOMPARE(textOf(snapshot["zone"]), "Asia/Dhaka");
        QCOMPARE(textOf(snapshot["city"]), "Dhaka");

        // In the order of prayerKeys. Fajr has two records, completed and then missed, and shows
        // completed; asr comes third with qada_due; the prayers without a record become
        // not_tracked.
        const QStringList states
            = {"completed", "not_tracked", "qada_due", "not_tracked", "not_tracked"};
        QCOMPARE(snapshot["prayers"].size(), size_t(5));
        for (size_t i = 0; i < 5; ++i) {
            const Json& row = snapshot["prayers"][i];
            QCOMPARE(textOf(row["key"]), std::string(prayerKeys[i]));
            const std::string clock = textOf(row["clock"]);
            QCOMPARE(clock.size(), size_t(5));
            // Turning the five-character clock text back into an instant proves that clock and at
            // describe the same moment. This works because none of these Dhaka times leaves the
            // day; the next test covers those that do.
            const auto at = alarmLocalInstant("2025-03-01", clock, "Asia/Dhaka");
            QVERIFY(at);
            QCOMPARE(row["at"].get<double>(), secondsOf(*at));
            QCOMPARE(qstr(textOf(row["state"])), states[int(i)]);
        }
        // Times of a Dhaka day, in order.
        QVERIFY(snapshot["prayers"][0]["at"].get<double>()
            < snapshot["prayers"][4]["at"].get<double>());

        // The range starts and ends on the same date, so one day is asked for, and it is the date
        // in Dhaka.
        const FakeRequest salah = w.run.fake.requests("GET", salahPath).value(0);
        QCOMPARE(salah.query, "start=2025-03-01&end=2025-03-01");
        QCOMPARE(w.run.fake.requests("GET", exemptionsPath).value(0).query, "include_closed=true");
    }

    // Each row carries its time's own instant, also where that instant lies on another date
    // than the snapshot's day or in an hour that the clock shows twice.
    void timesAcrossMidnightAndTheRepeatedHour_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("prayer");
        // Minutes after the day's midnight that the time is moved to by the profile's offset;
        // none leaves it where it is computed.
        QTest::addColumn<std::optional<int>>("target");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("clock");
        // Oslo is two hours ahead of UTC in summer, so 22:00 UTC on 31 May is 00:00 on 1 June
        // there. The row still belongs to the snapshot of 31 May.
        QTest::newRow("Oslo Isha after midnight")
            << "oslo"
            << "2021-05-31"
            << "isha" << std::optional<int>() << "2021-05-31T22:00:00.000Z"
            << "00:00";
        // Thirty minutes before the midnight that opens 31 May is 23:30 on 30 May in Oslo, or
        // 21:30 UTC. The row's instant lies on the day before the snapshot's.
        QTest::newRow("Oslo Fajr before midnight")
            << "oslo"
            << "2021-05-31"
            << "fajr" << std::optional<int>(-30) << "2021-05-30T21:30:00.000Z"
            << "23:30";
        // British clocks went back from 02:00 to 01:00 that night, so 01:30 came twice, at 00:30
        // and at 01:30 UTC. The clock text cannot tell them apart; the row must carry the later
        // instant.
        QTest::newRow("London Fajr in the repeated hour")
            << "london"
            << "2020-10-25"
            << "fajr" << std::optional<int>(90) << "2020-10-25T01:30:00.000Z"
            << "01:30";
    }
    void timesAcrossMidnightAndTheRepeatedHour()
    {
        QFETCH(QString, place);
        QFETCH(QString, day);
        QFETCH(QString, prayer);
        QFETCH(std::optional<int>, target);
        QFETCH(QString, instant);
        QFETCH(QString, clock);
        Json profile = place == u"oslo"
            ? Json{{"latitude", 59.9139}, {"longitude", 10.7522}, {"timezone", "Europe/Oslo"},
                {"city_label", "Oslo"}, {"calculation_method", "mwl"},
                {"high_latitude_rule", "angle_based"}, {"audio_scope", "42"}}
            : Json{{"latitude", 51.5074}, {"longitude", -0.1278}, {"timezone", "Europe/London"},
                {"city_label", "London"}, {"calculation_method", "mwl"},
                {"high_latitude_rule", "angle_based"}, {"audio_scope", "42"}};
        const year_month_day date = parseIsoDateTime(utf8(day))->civil.date();
        const std::string key = utf8(prayer);
        if (target) {
            // The time is first computed without an offset, because the offset needed depends on
            // where it falls by itself.
            const auto unmoved = prayerForProfile(profile, date, shippedPrayerMethods());
            QVERIFY(unmoved && unmoved->time(key));
            const auto minutesIn
                = duration_cast<minutes>(unmoved->time(key)->time() - CivilDateTime(date).time());
            // The offset is the distance in minutes from the computed time to the target. A time
            // computed at 04:10, 250 minutes into the day, would need -160 to reach a target of 90
            // and -280 to reach -30.
            profile["offsets"] = {{key, *target - int(minutesIn.count())}};
        }

        WatchRun w;
        // Noon of the day where the profile is.
        w.clock.setNow(*parseInstant(utf8(day) + "T10:00:00Z"));
        w.run.signIn();
        w.serveDay();
        // Replaces the Dhaka profile that serveDay has just set, so it has to come after that
        // call.
        w.run.fake.on("GET", profilePath, FakeReply::json(200, profile));
        const Json snapshot = w.refresh();
        // 10:00 UTC is 12:00 in Oslo and 10:00 in London on these dates, well away from midnight,
        // so the snapshot's day is the row's day in both places.
        QCOMPARE(qstr(textOf(snapshot["day"])), day);
        const auto row = std::find_if(snapshot["prayers"].begin(), snapshot["prayers"].end(),
            [&](const Json& each) { return each["key"] == key; });
        QVERIFY(row != snapshot["prayers"].end());
        QCOMPARE(qstr(textOf((*row)["clock"])), clock);
        QCOMPARE((*row)["at"].get<double>(), secondsOf(*parseInstant(utf8(instant))));
    }

    void notRequiredPeriods_data()
    {
        // Today is 1 March 2025 and both ends of a period are inclusive: one that ends or starts
        // today exempts, one that ended on 28 February or starts on 2 March does not. An end date
        // that is null or left out means the period is still open.
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("exempt");
        // clang-format off
        QTest::newRow("open, from before") << R"({"covers_salah":true,"start_date":"2025-02-25","end_date":null})" << true;
        QTest::newRow("ends today") << R"({"covers_salah":true,"start_date":"2025-02-25","end_date":"2025-03-01"})" << true;
        QTest::newRow("starts today") << R"({"covers_salah":true,"start_date":"2025-03-01"})" << true;
        QTest::newRow("ended yesterday") << R"({"covers_salah":true,"start_date":"2025-02-25","end_date":"2025-02-28"})" << false;
        QTest::newRow("starts tomorrow") << R"({"covers_salah":true,"start_date":"2025-03-02"})" << false;
        QTest::newRow("not for Salah") << R"({"covers_salah":false,"start_date":"2025-02-25"})" << false;
        // clang-format on
    }
    void notRequiredPeriods()
    {
        QFETCH(QString, period);
        QFETCH(bool, exempt);
        WatchRun w;
        w.run.signIn();
        w.serveDay(Json::array({{{"prayer", "fajr"}, {"state", "completed"}}}),
            Json::array({*parseJson(period.toUtf8())}));
        const Json snapshot = w.refresh();
        for (const Json& row : snapshot["prayers"]) {
            // A period that applies covers every prayer of the day and outranks a record: fajr was
            // completed, yet shows exempt. Without one, the records decide as usual.
            const std::string expected
                = exempt ? "exempt" : (row["key"] == "fajr" ? "completed" : "not_tracked");
            QCOMPARE(textOf(row["state"]), expected);
        }
    }

    void aPlaceWithoutTimes()
    {
        WatchRun w;
        w.run.signIn();
        w.serveDay();
        Json profile = dhaka();
        // Without a latitude no times can be computed. The snapshot stays ready, and its rows have
        // an empty clock and an instant of 0.
        profile.erase("latitude");
        w.run.fake.on("GET", profilePath, FakeReply::json(200, profile));
        const Json snapshot = w.refresh();
        QVERIFY(snapshot["ready"] == true);
        for (const Json& row : snapshot["prayers"]) {
            QCOMPARE(textOf(row["clock"]), "");
            // The type is checked by itself because get<int>() would also turn a 0.0 into 0.
            QVERIFY(row["at"].is_number_integer());
            QCOMPARE(row["at"].get<int>(), 0);
        }
    }

    void failuresBecomeErrorSnapshots_data()
    {
        // Each row pairs one disturbance with the error code the watch is given. A server error
        // and a reply of the wrong shape both count as offline, while a refusal and an unknown
        // zone have codes of their own.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("error");
        QTest::newRow("another account's profile") << "scope"
                                                   << "sign_in";
        QTest::newRow("refused") << "403"
                                 << "not_available";
        QTest::newRow("a server error") << "500"
                                        << "offline";
        QTest::newRow("records that are not a list") << "shape"
                                                     << "offline";
        QTest::newRow("an unknown zone") << "zone"
                                         << "unavailable";
    }
    void failuresBecomeErrorSnapshots()
    {
        QFETCH(QString, what);
        QFETCH(QString, error);
        WatchRun w;
        w.run.signIn();
        w.serveDay();
        Json profile = dhaka();
        if (what == "scope")
            profile["audio_scope"] = "7";
        if (what == "zone")
            profile["timezone"] = "Mars/Olympus";
        // The profile is sent as a copy, so the edits above have to be made before this line. The
        // 403 reply below then replaces it.
        w.run.fake.on("GET", profilePath, FakeReply::json(200, profile));
        if (what == "403")
            w.run.fake.on("GET", profilePath, FakeReply::json(403, {{"code", "forbidden"}}));
        if (what == "500")
            w.run.fake.on("GET", salahPath, FakeReply::json(500, {{"code", "boom"}}));
        if (what == "shape")
            w.run.fake.on("GET", salahPath, FakeReply::json(200, {{"items", Json::array()}}));
        const Json snapshot = w.refresh();
        QVERIFY(snapshot["ready"] == false);
        QCOMPARE(qstr(textOf(snapshot["error"])), error);
        // The same seven fields as the signed-out snapshot: ready, error, generation, sequence,
        // issuedAt, expiresAt and locale. Nothing of the day is left in it.
        QCOMPARE(snapshot.size(), size_t(7));
        QCOMPARE(w.published().size(), size_t(1));
    }

    void offlineKeepsTheSameDaysSnapshot_data()
    {
        // A snapshot lasts 900 seconds. After 600 it may still be shown, after 901 it is one
        // second too old.
        QTest::addColumn<int>("laterSeconds");
        QTest::addColumn<bool>("cached");
        QTest::newRow("minutes later") << 600 << true;
        QTest::newRow("after it expired") << 901 << false;
    }
    void offlineKeepsTheSameDaysSnapshot()
    {
        QFETCH(int, laterSeconds);
        QFETCH(bool, cached);
        WatchRun w;
        w.run.signIn();
        w.serveDay(Json::array({{{"prayer", "fajr"}, {"state", "completed"}}}));
        const Json fresh = w.refresh();

        w.clock.advance(seconds(laterSeconds));
        w.run.fake.on("GET", profilePath, FakeReply::hangUp());
        const Json snapshot = w.refresh();
        QVERIFY(snapshot["sequence"] == 2);
        QCOMPARE(snapshot["issuedAt"].get<double>(), secondsOf(w.clock.now()));
        QCOMPARE(textOf(snapshot["error"]), "offline");
        if (cached) {
            // The kept snapshot goes out again with a new sequence and issue time. As the text is
            // compared, "error" must be the last field, where this assignment appends it.
            Json expected = fresh;
            expected["cached"] = true;
            expected["sequence"] = 2;
            expected["issuedAt"] = secondsOf(w.clock.now());
            expected["error"] = "offline";
            QCOMPARE(dumpJson(snapshot), dumpJson(expected));
            // The expiry stays that of the fresh load. If it moved with every offline refresh, old
            // records could be shown without end.
            QVERIFY(snapshot["expiresAt"] == fresh["expiresAt"]);
        } else {
            QVERIFY(snapshot["ready"] == false);
            QVERIFY(!snapshot.contains("prayers"));
        }
    }

    void offlineAfterMidnightIsAnError()
    {
        WatchRun w;
        // 23:55 in Dhaka.
        w.clock.setNow(*parseInstant("2025-03-01T17:55:00Z"));
        w.run.signIn();
        w.serveDay();
        QCOMPARE(textOf(w.refresh()["day"]), "2025-03-01");
        // It is now 00:05 on 2 March in Dhaka. Only 600 of the 900 seconds have passed, so it is
        // the change of date that rules out the earlier snapshot, not its age.
        w.clock.advance(minutes(10));
        w.run.fake.on("GET", profilePath, FakeReply::hangUp());
        const Json snapshot = w.refresh();
        QVERIFY(snapshot["ready"] == false);
        QCOMPARE(textOf(snapshot["error"]), "offline");
    }

    void aLanguageChangeMidLoadStartsANewGeneration()
    {
        WatchRun w;
        w.run.signIn();
        w.serveDay();
        const Json first = w.refresh();
        QVERIFY(first["sequence"] == 1);

        FakeHold late;
        w.run.fake.on("GET", profilePath, FakeReply::json(200, dhaka()).heldBy(late));
        QCoro::Task<Json> loading = w.service->refresh();
        // Waits until the profile request is really in flight. A language chosen earlier would
        // belong to the load itself and overtake nothing.
        QTRY_COMPARE(late.waiting(), 1);
        w.run.controller->chooseLocale(QStringLiteral("bn"));
        late.release();
        // The overtaken task still has to finish without a failure, although its snapshot is not
        // published.
        const auto overtaken = settle(std::move(loading));
        QVERIFY(overtaken.ok());
        // Nothing of the overtaken load went out.
        QCOMPARE(w.published().size(), size_t(1));

        const Json next = w.refresh();
        QVERIFY(next["generation"] != first["generation"]);
        // The sequence runs on from 1 to 2 across the new generation, and the overtaken load has
        // used up no number.
        QVERIFY(next["sequence"] == 2);
        QCOMPARE(textOf(next["locale"]), "bn");
        QVERIFY(next["ready"] == true);
    }

    void oneLoadAtATime()
    {
        WatchRun w;
        w.run.signIn();
        w.serveDay();
        FakeHold late;
        w.run.fake.on("GET", profilePath, FakeReply::json(200, dhaka()).heldBy(late));
        QCoro::Task<Json> first = w.service->refresh();
        // Called while the first load is held. It must join that load: a single profile request
        // and a single publication serve both callers, who get equal snapshots.
        QCoro::Task<Json> second = w.service->refresh();
        QTRY_COMPARE(late.waiting(), 1);
        late.release();
        const auto a = settle(std::move(first));
        const auto b = settle(std::move(second));
        QCOMPARE(dumpJson(a.value()), dumpJson(b.value()));
        QCOMPARE(w.run.fake.requests("GET", profilePath).size(), 1);
        QCOMPARE(w.published().size(), size_t(1));
    }

    void aSalahWriteOvertakesTheLoadInFlight()
    {
        WatchRun w;
        w.run.signIn();
        w.serveDay(Json::array({{{"prayer", "fajr"}, {"state", "completed"}}}));
        FakeHold late;
        // The held reply is given once, to the first load. The load started by salahChanged gets
        // the ordinary reply from serveDay; if it were held too, settling it would wait for a
        // release that comes later.
        w.run.fake.once("GET", profilePath, FakeReply::json(200, dhaka()).heldBy(late));
        QCoro::Task<Json> stale = w.service->refresh();
        QTRY_COMPARE(late.waiting(), 1);
        const auto written = settle(w.service->salahChanged());
        QCOMPARE(textOf(written.value()["prayers"][0]["state"]), "completed");
        // The older load now finishes after the newer one. Its task is settled before the checks,
        // so a late publication or a change of lastSnapshot by it would be seen.
        late.release();
        settle(std::move(stale));
        // Only the load after the write was published.
        QCOMPARE(w.published().size(), size_t(1));
        QCOMPARE(textOf(w.service->lastSnapshot()["prayers"][0]["state"]), "completed");
    }

    void returningToTheForegroundRefreshes()
    {
        WatchRun w;
        w.run.signIn();
        w.serveDay();
        w.lifecycle.setState(LifecycleState::hidden);
        // Going to the background alone publishes nothing; the refresh belongs to the return.
        QVERIFY(w.published().empty());
        w.lifecycle.setState(LifecycleState::resumed);
        // The lifecycle change starts a load and hands back no task to settle, so the test polls
        // until the snapshot arrives.
        QTRY_COMPARE(w.published().size(), size_t(1));
        QVERIFY(w.published()[0]["ready"] == true);
    }

    void aFailingWatchChannelIsIgnored()
    {
        WatchRun w;
        // Replaces the successful answer set in WatchRun. The snapshot must still be returned and
        // kept as the last one, with the error of being signed out and not that of the channel.
        w.channel->fail("publish", PlatformFailure("watch_unreachable"));
        const Json snapshot = w.refresh();
        QCOMPARE(textOf(snapshot["error"]), "sign_in");
        QCOMPARE(dumpJson(w.service->lastSnapshot()), dumpJson(snapshot));
    }

    void aMissingWatchHandlerCountsAsDone()
    {
        // The channel lives on the stack, so the shared pointer below gets a deleter that does
        // nothing. It is declared before the port and therefore outlives it.
        RecordingPlatformChannel unanswered(NativeWatchSalahPort::channelName);
        NativeWatchSalahPort port(
            std::shared_ptr<PlatformChannel>(&unanswered, [](PlatformChannel*) {}));
        QVERIFY(settle(port.publish(Json::object())).ok());
        // The call did reach the channel, so the success above does not come from skipping it.
        QCOMPARE(unanswered.calls().size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(WatchSalahTest)
#include "watch_salah_test.moc"
