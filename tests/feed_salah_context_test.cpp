// The day's worship summary: today's summary and the plans, loaded together and failing apart,
// checked for a real day, emptied on a change of session and never applied once overtaken.

#include "core/feed_salah_context.h"

#include "support/controller_run.h"
#include "support/settle.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each signed-in test scripts an answer for both paths, because one refresh loads the summary and
// the plans together.
const QString todayPath = QStringLiteral("/api/v1/worship/today");
const QString plansPath = QStringLiteral("/api/v1/worship/prayer-plans");

// Builds a valid reply for the given day. Leaving out the second argument gives an empty map,
// meaning no prayer has a record yet. The next prayer is filler that no check here reads.
Json summary(const std::string& date, Json recorded = Json::object())
{
    return {{"date", date}, {"recorded_today", std::move(recorded)},
        {"next_prayer", {{"prayer", "asr"}, {"time", "15:40"}}}};
}

// Turns a stored failure into text that can be compared. An exception_ptr can only be inspected by
// rethrowing it, and rethrowing a null one is undefined, hence the test before it. A refused
// request reads as "forbidden/403", no failure as "none".
std::string failureCode(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiFailure& caught) {
        return caught.code() + "/" + std::to_string(caught.status());
    } catch (...) {
        return "other";
    }
    return "none";
}

} // namespace

class FeedSalahContextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a session, refresh still completes normally but stays silent. Loading is expected to
    // be true here, as no load has finished yet; after a sign-out that follows a finished load it
    // is false.
    void signedOutRefreshSendsNothing()
    {
        ControllerRun run;
        FeedSalahContext context(*run.controller);
        QSignalSpy changes(&context, &FeedSalahContext::changed);
        QVERIFY(settle(context.refresh()).ok());
        QVERIFY(run.fake.requests().isEmpty());
        QCOMPARE(changes.size(), 0);
        QVERIFY(context.loading());
        QVERIFY(!context.today());
    }

    void todayIsCheckedForARealDay_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        // clang-format off
        QTest::newRow("a plain day") << R"({"date":"2025-03-01","recorded_today":{}})" << true;
        // 2024 is divisible by four and has this day. The same day in 2025 has the right shape but
        // does not exist, so checking the pattern alone would let the next row through.
        QTest::newRow("29 February of a leap year") << R"({"date":"2024-02-29","recorded_today":{}})" << true;
        QTest::newRow("29 February of another year") << R"({"date":"2025-02-29","recorded_today":{}})" << false;
        QTest::newRow("30 February") << R"({"date":"2025-02-30","recorded_today":{}})" << false;
        // This row and the next two name a real day in a form other than exactly YYYY-MM-DD, which
        // a lenient date parser could accept.
        QTest::newRow("a leading blank") << R"({"date":" 2025-03-01","recorded_today":{}})" << false;
        QTest::newRow("no zero padding") << R"({"date":"2025-3-01","recorded_today":{}})" << false;
        QTest::newRow("a time after the day") << R"({"date":"2025-03-01T00:00","recorded_today":{}})" << false;
        QTest::newRow("month 13") << R"({"date":"2025-13-01","recorded_today":{}})" << false;
        // The digits are right but the type is not: the day has to be a string.
        QTest::newRow("a number") << R"({"date":20250301,"recorded_today":{}})" << false;
        QTest::newRow("records as a list") << R"({"date":"2025-03-01","recorded_today":[]})" << false;
        QTest::newRow("no records") << R"({"date":"2025-03-01"})" << false;
        QTest::newRow("not a map") << R"([{"date":"2025-03-01","recorded_today":{}}])" << false;
        // clang-format on
    }
    void todayIsCheckedForARealDay()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        ControllerRun run;
        run.signIn();
        // The parse result is dereferenced unchecked, so every row must be well-formed JSON. The
        // rows vary the shape and values of the reply, not its syntax.
        run.fake.on("GET", todayPath, FakeReply::json(200, *parseJson(reply.toUtf8())));
        run.fake.on("GET", plansPath, FakeReply::json(200, Json::array()));
        FeedSalahContext context(*run.controller);
        // A rejected summary does not make the task fail. The refresh settles normally and the
        // reason is kept in todayFailure.
        QVERIFY(settle(context.refresh()).ok());
        QVERIFY(!context.loading());
        QCOMPARE(context.today().has_value(), accepted);
        // The reply itself arrived with status 200, so a failed check of its content carries
        // status 0 instead of an HTTP status.
        QCOMPARE(failureCode(context.todayFailure()),
            accepted ? std::string("none") : std::string("invalid_today_response/0"));
        // The plans stand on their own either way.
        QVERIFY(context.plans());
    }

    // At 12:00 UTC the calendar date is the same for every offset from -12:00 (midnight) to +11:00
    // (23:00). A null value gives no day at all.
    void aDayIsReadAtNoonUtc()
    {
        const auto day = salahContextDay(Json("2024-02-29"));
        QVERIFY(day);
        QCOMPARE(formatInstant(*day), "2024-02-29T12:00:00.000Z");
        QVERIFY(!salahContextDay(Json()));
    }

    void aPlansFailureLeavesTodayAndReadsAsNotRecorded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        // The two rows cover both kinds of failure: a request that is refused, and one that
        // succeeds with something other than a list.
        QTest::newRow("refused") << 403 << R"({"code":"forbidden"})";
        QTest::newRow("not a list") << 200 << R"({"items":[]})";
    }
    void aPlansFailureLeavesTodayAndReadsAsNotRecorded()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        ControllerRun run;
        run.signIn();
        run.fake.on("GET", todayPath,
            FakeReply::json(200, summary("2025-03-01", {{"fajr", {{"state", "completed"}}}})));
        run.fake.on("GET", plansPath, FakeReply::json(status, *parseJson(reply.toUtf8())));
        FeedSalahContext context(*run.controller);
        QVERIFY(settle(context.refresh()).ok());
        QVERIFY(context.today());
        QVERIFY(!context.plans());
        QVERIFY(context.plansFailure());
        // The failure holds either an exception or the unusable reply, and std::get throws on the
        // wrong alternative, so the branch must follow the row. The reply is compared as compact
        // text, which is why the row is written without spaces.
        if (status == 403)
            QCOMPARE(failureCode(std::get<std::exception_ptr>(*context.plansFailure())),
                "forbidden/403");
        else
            QCOMPARE(dumpJson(std::get<Json>(*context.plansFailure())), reply.toStdString());
        // A recorded state needs no plans, so fajr is still answered.
        QCOMPARE(salahContextState(*context.today(), context.plans(), "fajr"),
            "worship.state.completed");
        // These have no record, and without plans nobody can say whether they were planned. The
        // key therefore differs from the notYet given when a loaded list has no matching plan.
        for (const char* prayer : {"dhuhr", "asr", "maghrib", "isha"})
            QCOMPARE(salahContextState(*context.today(), context.plans(), prayer),
                "worship.state.notRecordedYet");
    }

    // Every row is judged for asr on 2025-03-01. A record of "null" leaves asr out of the summary,
    // and plans of "null" stand for plans that did not load, which is not the same as an empty
    // list.
    void statesOfOnePrayer_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("plans");
        QTest::addColumn<QString>("key");
        // clang-format off
        const QString daily = R"([{"prayer_key":"asr","recurrence":"daily","start_date":"2025-02-01","end_date":null}])";
        // The daily plan began on 2025-02-01 and has no end, so it covers the day; the record
        // still wins over it.
        QTest::newRow("prayed") << R"({"state":"completed"})" << daily << "worship.state.completed";
        QTest::newRow("qada done") << R"({"state":"qada_completed"})" << daily << "worship.state.qada_completed";
        QTest::newRow("qada due") << R"({"state":"qada_due"})" << "[]" << "worship.state.qada_due";
        QTest::newRow("missed") << R"({"state":"missed"})" << "[]" << "worship.state.missed";
        QTest::newRow("not required") << R"({"state":"exempt"})" << "[]" << "worship.state.exempt";
        // Not tracked counts like no record here: the plan decides.
        QTest::newRow("not tracked with a daily plan") << R"({"state":"not_tracked"})" << daily << "worship.dashboard.planned";
        QTest::newRow("no record with a daily plan") << "null" << daily << "worship.dashboard.planned";
        QTest::newRow("no record, no plans") << "null" << "null" << "worship.state.notRecordedYet";
        QTest::newRow("no record, a plan of another prayer") << "null" << R"([{"prayer_key":"isha","recurrence":"daily","start_date":"2025-02-01"}])" << "worship.dashboard.notYet";
        QTest::newRow("a plan from tomorrow") << "null" << R"([{"prayer_key":"asr","recurrence":"daily","start_date":"2025-03-02"}])" << "worship.dashboard.notYet";
        // The plan ended on 2025-02-28, one day before the summary's day.
        QTest::newRow("a plan that ended") << "null" << R"([{"prayer_key":"asr","recurrence":"daily","start_date":"2025-02-01","end_date":"2025-02-28"}])" << "worship.dashboard.notYet";
        // A one-off plan counts on its start date alone; the next row starts on 2025-02-20 and no
        // longer applies on 2025-03-01.
        QTest::newRow("a one-off plan for today") << "null" << R"([{"prayer_key":"asr","recurrence":"once","start_date":"2025-03-01"}])" << "worship.dashboard.planned";
        QTest::newRow("a one-off plan of another day") << "null" << R"([{"prayer_key":"asr","recurrence":"once","start_date":"2025-02-20"}])" << "worship.dashboard.notYet";
        // A state outside the known ones is not built into a key; it falls back as if nothing were
        // recorded.
        QTest::newRow("an unknown state") << R"({"state":"upcoming"})" << "[]" << "worship.dashboard.notYet";
        // clang-format on
    }
    void statesOfOnePrayer()
    {
        QFETCH(QString, record);
        QFETCH(QString, plans);
        QFETCH(QString, key);
        Json recorded = Json::object();
        const Json entry = *parseJson(record.toUtf8());
        if (!entry.is_null())
            recorded["asr"] = entry;
        const Json planList = *parseJson(plans.toUtf8());
        const std::optional<Json> given
            = planList.is_null() ? std::nullopt : std::optional<Json>(planList);
        QCOMPARE(qstr(salahContextState(summary("2025-03-01", recorded), given, "asr")), key);
    }

    void onlyTheNewestOfOverlappingRefreshesApplies_data()
    {
        QTest::addColumn<bool>("firstIsSlower");
        QTest::newRow("the first answers last") << true;
        QTest::newRow("the first answers first") << false;
    }
    void onlyTheNewestOfOverlappingRefreshesApplies()
    {
        QFETCH(bool, firstIsSlower);
        ControllerRun run;
        run.signIn();
        // Either way the first is still under way when the second starts; each answer goes out
        // when the test releases it.
        FakeHold firstAnswer;
        FakeHold secondAnswer;
        // The one-time answers are used up in order, so the first load gets 1 March and the second
        // 2 March. The date in the context then tells which load was applied.
        run.fake.once(
            "GET", todayPath, FakeReply::json(200, summary("2025-03-01")).heldBy(firstAnswer));
        run.fake.once(
            "GET", todayPath, FakeReply::json(200, summary("2025-03-02")).heldBy(secondAnswer));
        run.fake.on("GET", plansPath, FakeReply::json(200, Json::array()));
        FeedSalahContext context(*run.controller);

        // The coroutine starts running at the call; the task is kept so that the test can settle
        // it later.
        QCoro::Task<void> older = context.refresh();
        // The replies go out in the order the requests arrive.
        QTRY_COMPARE(firstAnswer.waiting(), 1);
        QCoro::Task<void> newer = context.refresh();
        // Both requests must be held before either is released, otherwise the loads might not
        // overlap.
        QTRY_COMPARE(secondAnswer.waiting(), 1);
        (firstIsSlower ? secondAnswer : firstAnswer).release();
        if (!firstIsSlower) {
            QVERIFY(settle(std::move(older)).ok());
            // The overtaken load leaves the loading state to the newer one.
            QVERIFY(context.loading());
            QVERIFY(!context.today());
            secondAnswer.release();
        }
        QVERIFY(settle(std::move(newer)).ok());
        // The older answer arrives after the newer one was applied and must not put 1 March back.
        if (firstIsSlower) {
            firstAnswer.release();
            QVERIFY(settle(std::move(older)).ok());
        }
        QVERIFY(!context.loading());
        QCOMPARE(textOf(valueAt(*context.today(), "date")), "2025-03-02");
        // Two requests show that the second refresh started a load of its own instead of joining
        // the first.
        QCOMPARE(run.fake.requests("GET", todayPath).size(), 2);
    }

    void aChangeOfSessionEmptiesAndReloads()
    {
        ControllerRun run;
        run.signIn();
        run.fake.on("GET", todayPath, FakeReply::json(200, summary("2025-03-01")));
        run.fake.on("GET", plansPath, FakeReply::json(200, Json::array({Json::object()})));
        FeedSalahContext context(*run.controller);
        QVERIFY(settle(context.refresh()).ok());
        QCOMPARE(dumpJson(*context.plans()), "[{}]");

        // A notification that leaves the account and the session as they were changes nothing.
        QSignalSpy changes(&context, &FeedSalahContext::changed);
        // Cleared so that the count further down sees only the reload, not the first load.
        run.fake.clearRequests();
        Q_EMIT run.controller->changed();
        QCOMPARE(changes.size(), 0);
        QVERIFY(context.today());

        // Signing in again renews the session: the old data goes at once, the new loads.
        FakeHold renewedToday;
        run.fake.on(
            "GET", todayPath, FakeReply::json(200, summary("2025-03-02")).heldBy(renewedToday));
        bool emptied = false;
        // The emptied state may last only until the reload begins, so it is caught inside the
        // signal and remembered in a flag.
        connect(&context, &FeedSalahContext::changed, this, [&] {
            if (!context.today() && !context.plans() && !context.loading())
                emptied = true;
        });
        run.signIn();
        QVERIFY(emptied);
        QTRY_COMPARE(renewedToday.waiting(), 1);
        // The new answer is still held, so the previous day must not be showing.
        QVERIFY(!context.today());
        renewedToday.release();
        QTRY_VERIFY(context.today() && !context.loading());
        QCOMPARE(textOf(valueAt(*context.today(), "date")), "2025-03-02");
        QCOMPARE(run.fake.requests("GET", todayPath).size(), 1);

        // Signed out: emptied and nothing loads.
        run.fake.clearRequests();
        run.signOut();
        QVERIFY(!context.today());
        QVERIFY(!context.plans());
        QVERIFY(!context.loading());
        QVERIFY(run.fake.requests("GET", todayPath).isEmpty());
    }

    void nothingIsAppliedOrNotifiedAfterDispose()
    {
        ControllerRun run;
        run.signIn();
        FakeHold late;
        run.fake.on("GET", todayPath, FakeReply::json(200, summary("2025-03-01")).heldBy(late));
        run.fake.on("GET", plansPath, FakeReply::json(200, Json::array()));
        FeedSalahContext context(*run.controller);
        QCoro::Task<void> load = context.refresh();
        context.dispose();
        // The spy is attached after dispose, so it counts only what the late answer or the
        // sign-out might still emit.
        QSignalSpy changes(&context, &FeedSalahContext::changed);
        // Disposing does not call the request back: it still arrives and is answered, and the
        // result has to be dropped.
        QTRY_COMPARE(late.waiting(), 1);
        late.release();
        QVERIFY(settle(std::move(load)).ok());
        run.signOut();
        QCOMPARE(changes.size(), 0);
        QVERIFY(!context.today());
    }

    // The load outlives its context here. When the answer resumes it, the coroutine must notice
    // that the context is gone before touching any member, and still finish without an error.
    void aContextDestroyedMidLoadIsLeftAlone()
    {
        ControllerRun run;
        run.signIn();
        FakeHold late;
        run.fake.on("GET", todayPath, FakeReply::json(200, summary("2025-03-01")).heldBy(late));
        run.fake.on("GET", plansPath, FakeReply::json(200, Json::array()));
        auto context = std::make_unique<FeedSalahContext>(*run.controller);
        QCoro::Task<void> load = context->refresh();
        context.reset();
        QTRY_COMPARE(late.waiting(), 1);
        late.release();
        QVERIFY(settle(std::move(load)).ok());
    }
};

// Runs the tests with an event loop but no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FeedSalahContextTest)
#include "feed_salah_context_test.moc"
