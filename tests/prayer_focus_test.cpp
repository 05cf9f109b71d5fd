// Prayer focus on this device: the stored record and its checks, saving without overwriting what
// another writer stored, the confirmation ticket, and the timer measured by the stopwatch alone.

#include "core/clock.h"
#include "core/errors.h"
#include "core/prayer_focus.h"
#include "core/session_store.h"

#include "support/settle.h"
#include "support/test_store.h"

#include <QTest>

using namespace std::chrono;

namespace {

// Shared by the models here. Together with the owner id "42" it decides the record key, so two
// models built from both address the same stored record.
const QString origin = QStringLiteral("https://tavrin.example");

// One model wired to a backend, clock and owner flag that the test can steer. The model is
// declared last, so what it refers to is built before it and destroyed after it. Its owner
// callback captures this, which ties it to the object's address.
struct FocusRun
{
    FocusRun()
        : model(
            "42", [this] { return ownerCurrent; }, store, origin, &clock)
    { }

    // The name under which the backend holds the record: focusRecordKey() gives the part after the
    // prefix. Tests seed and look up entries with this full name, since a bare record key would
    // miss them.
    std::string key() const { return "tq.mobile." + focusRecordKey(origin, "42"); }
    // True means only that the operation settled without an error result. An unreadable record or
    // a failed write still gives true and shows in model.error(), so tests check both.
    bool load(bool preserveDraft = false) { return settle(model.load(preserveDraft)).ok(); }
    bool save() { return settle(model.save()).ok(); }

    // Shared with the store, so a test can still seed entries, make reads or writes fail and
    // inspect the log after the model is built.
    std::shared_ptr<TestStore> backend = std::make_shared<TestStore>();
    SecureSessionStore store{backend};
    FakeClock clock;
    // The model asks for this through its callback; setting it to false plays a change of owner.
    bool ownerCurrent = true;
    PrayerFocus model;
};

// The exact bytes a save of Fajr 5 must produce: no spaces, all five prayers in this order, zeros
// written out. Tests compare it as text, so a different key order fails.
const std::string fajrFive
    = R"({"v":1,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})";

} // namespace

// Each test builds its own FocusRun, so no records, tickets or clock time carry over. The usual
// course is load, choose, then either save, or request a ticket and start with it.
class PrayerFocusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordKey()
    {
        // The origin in origin form: the scheme's own port is left out, another kept.
        const QByteArray plain
            = QByteArray("https://tavrin.example\n42").toBase64(QByteArray::Base64UrlEncoding);
        // The encoded text is origin, newline, owner. Its 25 bytes leave one over after groups of
        // three, so the key ends in "==": this encoding option keeps the padding.
        QCOMPARE(focusRecordKey(QStringLiteral("https://tavrin.example:443"), "42"),
            "focus.device.v1." + plain.toStdString());
        const QByteArray ported
            = QByteArray("https://127.0.0.1:8443\n42").toBase64(QByteArray::Base64UrlEncoding);
        QCOMPARE(focusRecordKey(QStringLiteral("https://127.0.0.1:8443"), "42"),
            "focus.device.v1." + ported.toStdString());
    }

    void emptyOwnerIsRefused()
    {
        MemoryProtectedStore memory;
        // The deleter does nothing because memory lives on the stack; the default one would call
        // delete on it. Declaring memory first also lets it outlive the store.
        SecureSessionStore store(std::shared_ptr<ProtectedStore>(&memory, [](auto*) {}));
        QVERIFY_THROWS_EXCEPTION(ArgumentError,
            PrayerFocus(
                "", [] { return true; }, store, origin));
    }

    void savesOverNoRecord()
    {
        FocusRun run;
        // A missing record is no error: the model counts as loaded, with every prayer off, and can
        // be edited. Compare unreadableRecords, where a record exists but is refused.
        QVERIFY(run.load());
        QVERIFY(run.model.loaded());
        QVERIFY(run.model.error().empty());
        QVERIFY(run.model.canEdit());
        QVERIFY(!run.model.changed());
        // Only the edited copy changes here; saved() follows once the write has succeeded, which
        // is why changed() goes true and then false again.
        run.model.choose("fajr", 5);
        QVERIFY(run.model.changed());
        QVERIFY(run.save());
        QCOMPARE(run.backend->entries.at(run.key()), fajrFive);
        QCOMPARE(run.model.notice(), std::string("saved"));
        QVERIFY(!run.model.changed());
        QCOMPARE(run.model.saved().minutes("fajr"), 5);
    }

    void unreadableRecords_data()
    {
        QTest::addColumn<QString>("record");
        // Trailing spaces are valid JSON, so length is all that sets this record apart from an
        // acceptable one.
        QTest::newRow("4097 bytes")
            << QString::fromStdString(fajrFive + std::string(4097 - fajrFive.size(), ' '));
        QTest::newRow("version 2")
            << R"({"v":2,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})";
        // As a number 1.0 equals 1, so the version check must also look at the type.
        QTest::newRow("version 1.0")
            << R"({"v":1.0,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})";
        QTest::newRow("a sixth prayer")
            << R"({"v":1,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0,"witr":5}})";
        QTest::newRow("four prayers")
            << R"({"v":1,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0}})";
        QTest::newRow("15 minutes")
            << R"({"v":1,"minutes":{"fajr":15,"dhuhr":0,"asr":0,"maghrib":0,"isha":0}})";
        QTest::newRow("an extra key")
            << R"({"v":1,"minutes":{"fajr":5,"dhuhr":0,"asr":0,"maghrib":0,"isha":0},"x":1})";
        QTest::newRow("not JSON") << "{\"v\":1,";
        // Parses without error but is not an object, so a successful parse alone is not enough.
        QTest::newRow("a list") << "[1]";
    }

    void unreadableRecords()
    {
        QFETCH(QString, record);
        FocusRun run;
        run.backend->entries[run.key()] = record.toStdString();
        QVERIFY(run.load());
        QCOMPARE(run.model.error(), std::string("read"));
        QVERIFY(!run.model.loaded());
        QVERIFY(!run.model.canEdit());
        // With editing closed, choose() is dropped silently: the edited value stays 0, and no
        // ticket can be had for it.
        run.model.choose("fajr", 5);
        QCOMPARE(run.model.edited().minutes("fajr"), 0);
        QVERIFY(!run.model.request("fajr"));
        // Never taken for the defaults, so never overwritten.
        QVERIFY(run.save());
        QCOMPARE(QString::fromStdString(run.backend->entries.at(run.key())), record);
    }

    void recordChangedSinceLoad()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("isha", 10);
        run.backend->entries[run.key()] = fajrFive; // another page saved meanwhile
        // Emptied so that the log holds only what save() does from here on.
        run.backend->log.clear();
        // save() reads the record again before writing and compares it with what load() saw. Load
        // saw none and fajrFive is there now, so it stops with "changed".
        QVERIFY(run.save());
        QCOMPARE(run.model.error(), std::string("changed"));
        QVERIFY(run.model.blocked());
        QVERIFY(!run.model.canEdit());
        QCOMPARE(run.backend->entries.at(run.key()), fajrFive);
        // A single read and no write: the conflict is found before the store is touched.
        QCOMPARE(run.backend->log, QStringList{QStringLiteral("read ") + qstr(run.key())});
        // The review takes the stored record as saved and keeps the edits.
        QVERIFY(run.load(true));
        QCOMPARE(run.model.notice(), std::string("reviewed"));
        QVERIFY(!run.model.blocked());
        // The two sides are not merged. Saved Fajr is 5 from the store, while the draft keeps its
        // own Fajr 0 and Isha 10.
        QCOMPARE(run.model.saved().minutes("fajr"), 5);
        QCOMPARE(run.model.edited().minutes("isha"), 10);
        QCOMPARE(run.model.edited().minutes("fajr"), 0);
    }

    void failedWriteIsUncertainUntilReviewed()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("fajr", 5);
        run.backend->failWrites = true;
        QVERIFY(run.save());
        // A write that reports failure may still have reached the store, so the model claims
        // neither outcome and blocks until a load settles it.
        QCOMPARE(run.model.error(), std::string("uncertain"));
        QVERIFY(run.model.blocked());
        // The write landed after all: the review reports it saved and takes it.
        run.backend->entries[run.key()] = fajrFive;
        // Started without settle(), so the test has to run the event loop until busy() clears
        // before it looks at the result.
        run.model.load(true);
        QTRY_VERIFY(!run.model.busy());
        // The stored record equals the draft, so the notice is "saved"; in recordChangedSinceLoad
        // they differ and it is "reviewed".
        QCOMPARE(run.model.notice(), std::string("saved"));
        QCOMPARE(run.model.saved().minutes("fajr"), 5);
        QVERIFY(!run.model.changed());
    }

    void readFailureKeepsChoices()
    {
        FocusRun run;
        run.backend->entries[run.key()] = fajrFive;
        QVERIFY(run.load());
        run.backend->failReads = true;
        // The error is "read" as for an unreadable record, but this model had loaded before, so it
        // stays loaded and keeps Fajr 5.
        QVERIFY(run.load());
        QCOMPARE(run.model.error(), std::string("read"));
        QVERIFY(run.model.loaded());
        QCOMPARE(run.model.saved().minutes("fajr"), 5);
    }

    void staleTicketIsRefused()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("fajr", 5);
        const auto ticket = run.model.request("fajr");
        QVERIFY(ticket);
        // The ticket was for Fajr, yet changing Dhuhr voids it too: any of these later choices
        // makes an earlier confirmation stale.
        run.model.choose("dhuhr", 7);
        QVERIFY(!run.model.start(*ticket));
        QCOMPARE(run.model.phase(), FocusPhase::choices);

        // Each case takes a fresh ticket, so its refusal comes from the one step in between:
        // declining here, leaving the foreground below.
        const auto declined = run.model.request("fajr");
        run.model.cancelConfirmation();
        QVERIFY(!run.model.start(*declined));

        const auto left = run.model.request("fajr");
        run.model.inactive();
        QVERIFY(!run.model.start(*left));
    }

    void offPrayerHasNoTicket()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("asr", 7);
        run.model.choose("asr", 0);
        // Asr went to 7 and back to 0. Only the current choice counts, and a prayer at 0 minutes
        // gets no ticket.
        QVERIFY(!run.model.request("asr"));
        auto forged = run.model.request("asr");
        run.model.choose("fajr", 5);
        forged = run.model.request("fajr");
        // The ticket is a plain value that a caller can alter, so start() must check its prayer
        // and minutes against the model's own state.
        forged->prayer = "asr";
        forged->minutes = 0;
        QVERIFY(!run.model.start(*forged));
        // A ticket of another model never starts this one.
        FocusRun other;
        QVERIFY(other.load());
        other.model.choose("fajr", 5);
        // Both models have the same owner and Fajr at 5, so prayer and minutes match; the ticket
        // must also be bound to the model that issued it.
        QVERIFY(!other.model.start(*run.model.request("fajr")));
    }

    void runsForItsMinutesOfStopwatchTime()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("fajr", 5);
        QVERIFY(run.model.start(*run.model.request("fajr")));
        QCOMPARE(run.model.phase(), FocusPhase::running);
        QCOMPARE(run.model.prayer(), std::string("fajr"));
        QVERIFY(run.model.ticking());
        QCOMPARE(run.model.remaining(), microseconds(minutes(5)));
        QVERIFY(!run.model.canEdit());
        // The wall clock moving changes nothing.
        run.clock.setNow(run.clock.now() + hours(3));
        run.model.tick();
        QCOMPARE(run.model.remaining(), microseconds(minutes(5)));
        // 299 of 300 seconds leave one, and the run still counts as running. The next second
        // brings it to exactly zero, which already means finished.
        run.clock.advance(299s);
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::running);
        QCOMPARE(run.model.remaining(), microseconds(1s));
        run.clock.advance(1s);
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::finished);
        QVERIFY(!run.model.ticking());
        QCOMPARE(run.model.remaining(), microseconds(0));
    }

    void aSuspendCountsTowardTheRun()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("asr", 5);
        QVERIFY(run.model.start(*run.model.request("asr")));
        // The lid closed for four minutes: the run does not pause over it.
        run.clock.suspend(minutes(4));
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::running);
        QCOMPARE(run.model.remaining(), microseconds(minutes(1)));
        // Six minutes have now passed in a run of five. The remaining time stops at zero instead
        // of going to minus one minute.
        run.clock.suspend(minutes(2));
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::finished);
        QCOMPARE(run.model.remaining(), microseconds(0));
    }

    void leavingTheForegroundInterrupts()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("isha", 10);
        QVERIFY(run.model.start(*run.model.request("isha")));
        run.model.inactive();
        QCOMPARE(run.model.phase(), FocusPhase::interrupted);
        QVERIFY(!run.model.ticking());
        // Time and ticks after the interruption change nothing: the run neither resumes nor turns
        // into finished.
        run.clock.advance(1s);
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::interrupted);
    }

    void ownerChangeLocksForGood()
    {
        FocusRun run;
        run.backend->entries[run.key()] = fajrFive;
        QVERIFY(run.load());
        QVERIFY(run.model.start(*run.model.request("fajr")));
        run.ownerCurrent = false;
        run.clock.advance(1s);
        // The tick is where the model notices the change. It locks, stops ticking and drops the
        // loaded choices, so saved Fajr falls from 5 to 0.
        run.model.tick();
        QCOMPARE(run.model.phase(), FocusPhase::locked);
        QVERIFY(!run.model.ticking());
        QCOMPARE(run.model.saved().minutes("fajr"), 0);
        QVERIFY(!run.model.loaded());
        // The lock outlasts its cause. With the owner back, current() stays false, and a load
        // settles without error but takes nothing in.
        run.ownerCurrent = true;
        QVERIFY(!run.model.current());
        QVERIFY(run.load());
        QVERIFY(!run.model.loaded());
    }

    void ownerChangeWhileSaving()
    {
        FocusRun run;
        QVERIFY(run.load());
        run.model.choose("fajr", 5);
        // Holds the backend's operations pending, so the owner changes after save() has begun and
        // before it can finish.
        run.backend->hold();
        auto saving = run.model.save();
        QVERIFY(run.model.busy());
        run.ownerCurrent = false;
        run.backend->release();
        const auto result = settle(std::move(saving));
        // Being locked midway is not reported as a failure: the result is ok and the error empty,
        // and no record was written.
        QVERIFY(result.ok());
        QCOMPARE(run.model.phase(), FocusPhase::locked);
        QVERIFY(run.model.error().empty());
        QVERIFY(!run.backend->entries.count(run.key()));
    }

    void modelsOfOneKeyTakeTurns()
    {
        // Two pages of the same owner: the second model's save waits for the first one's, so it
        // reads the record the first wrote and finds it changed rather than overwriting it.
        FocusRun run;
        // Uses the same store and key as run.model but has its own draft. Declared after run, it
        // is destroyed before the store and clock it refers to.
        PrayerFocus second(
            "42", [] { return true; }, run.store, origin, &run.clock);
        QVERIFY(run.load());
        QVERIFY(settle(second.load()).ok());
        run.model.choose("fajr", 5);
        second.choose("isha", 7);
        // Held before either save starts, so both are under way together and their order is really
        // put to the test.
        run.backend->hold();
        auto first = run.model.save();
        auto next = second.save();
        run.backend->release();
        QVERIFY(settle(std::move(first)).ok());
        QVERIFY(settle(std::move(next)).ok());
        QCOMPARE(run.backend->entries.at(run.key()), fajrFive);
        QCOMPARE(second.error(), std::string("changed"));
    }

    void disposedModelIsSilent()
    {
        FocusRun run;
        QVERIFY(run.load());
        int notes = 0;
        connect(&run.model, &PrayerFocus::modelChanged, this, [&] { ++notes; });
        // After this, calls that would normally notify emit nothing, and current() is false
        // although the owner flag is still true.
        run.model.dispose();
        run.model.choose("fajr", 5);
        run.model.lock();
        QCOMPARE(notes, 0);
        QVERIFY(!run.model.current());
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(PrayerFocusTest)
#include "prayer_focus_test.moc"
