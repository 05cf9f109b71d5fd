// The protection state: its file format, locks that only lengthen, the mutations with their
// refusals, the trusted clock and the merge of two states.

// Qt first: moc stumbles over the standard headers unless Qt's configuration comes first.
#include <QTest>

#include "core/clock.h"
#include "core/protection/catalogue.h"
#include "core/protection/policy.h"

using namespace std::chrono;

namespace {

const Instant T = Instant(seconds(1'717'200'000)); // 2024-06-01T00:00:00Z

// Comparing the written text checks the order of members and the format of times along with the
// values.
std::string dumped(const ProtectionState& state)
{
    return dumpJson(state.toJson());
}

// Reads a text and writes it again, so a test sees both what the reader dropped and the form in
// which the rest is kept.
std::string reread(const std::string& text)
{
    return dumped(ProtectionState::fromJson(Json::parse(text)));
}

// Stops the run on a refusal, because Qt's checking macros return without a value and cannot be
// used here. It returns a copy: callers pass temporary changes and bind the result to a const
// reference, which keeps the copy alive; a returned reference would dangle.
ProtectionState stateOf(const Change& change)
{
    if (!change.state())
        qFatal("the change was refused");
    return *change.state();
}

// Doubles as the template for reading_data(), which searches it for the empty "categories" and
// "sites" members, so their spelling here must stay as it is.
const char* const defaultStateText
    = R"({"v":1,"categories":{},"sites":{},"prayer":{"enabled":false,)"
      R"("minutes":{"fajr":10,"dhuhr":15,"asr":15,"maghrib":10,"isha":15},)"
      R"("jumuah_minutes":45,"mode":"overlay","adhan":"owner_adhan_1",)"
      R"("paused_until":null},"latest_trusted":null})";

} // namespace

// Makes std::string known to Qt's type system, as a column type of a data table has to be.
Q_DECLARE_METATYPE(std::string)

class ProtectionPolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. Reading and enabling categories depend on the
    // catalogue, which the whole process shares.
    void init() { resetCatalogue(); }

    void defaultState() { QCOMPARE(dumped(ProtectionState()), std::string(defaultStateText)); }

    void roundTripKeepsOrderAndMicroseconds()
    {
        // Neither music before gambling nor zeta before alpha is alphabetical, so a map that
        // sorted its keys would fail. The times cover both written forms: three decimals for whole
        // milliseconds, such as .007, and six when microseconds remain, such as .123456. An
        // "adhan" of null must also stay null and not turn into the default.
        const std::string text
            = R"({"v":1,"categories":{"music":{"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
              R"("ends_at":"2024-06-01T00:00:00.000Z","duration":"open"},"window":null},)"
              R"("gambling":{"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
              R"("ends_at":"2024-07-01T00:00:00.000Z","duration":"month"},)"
              R"("window":{"start":1320,"end":360}}},)"
              R"("sites":{"zeta.example":{"lock":{"started_at":"2024-06-01T00:00:00.123456Z",)"
              R"("ends_at":"2024-06-02T00:00:00.123456Z","duration":"hours24"},"window":null},)"
              R"("alpha.example":{"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
              R"("ends_at":"2025-06-01T00:00:00.000Z","duration":"year"},"window":null}},)"
              R"("prayer":{"enabled":true,"minutes":{"fajr":5,"dhuhr":20,"asr":30,"maghrib":60,)"
              R"("isha":0},"jumuah_minutes":60,"mode":"windowsLock","adhan":null,)"
              R"("paused_until":"2024-06-03T04:05:06.007Z"},)"
              R"("latest_trusted":"2024-06-01T12:00:00.000001Z"})";
        QCOMPARE(qstr(reread(text)), qstr(text));
    }

    void reading_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<std::string>("expected");

        // The input has no fraction of a second; the written form below has ".000", so the two
        // texts differ on purpose.
        const std::string lock = R"({"started_at":"2024-06-01T00:00:00Z",)"
                                 R"("ends_at":"2024-06-08T00:00:00Z","duration":"week"})";
        const std::string rule = R"({"lock":)" + lock + R"(,"window":null})";
        const std::string written
            = R"({"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
              R"("ends_at":"2024-06-08T00:00:00.000Z","duration":"week"},"window":null})";
        // Builds the expected text from the default one. The counts 15 and 10 are the lengths of
        // the replaced pieces, "categories":{} and "sites":{} with their quotes, so they must
        // change if those pieces do.
        const auto state = [](const std::string& categories, const std::string& sites) {
            std::string text = defaultStateText;
            text.replace(
                text.find(R"("categories":{})"), 15, R"("categories":{)" + categories + "}");
            text.replace(text.find(R"("sites":{})"), 10, R"("sites":{)" + sites + "}");
            return text;
        };
        // Leaves out the other members, so these rows also show that missing ones are filled with
        // the defaults.
        const auto withSites
            = [&](const std::string& sites) { return R"({"v":1,"sites":{)" + sites + "}}"; };

        // Another version discards the whole content, valid site included, and leaves the default
        // state.
        QTest::newRow("version 2") << R"({"v":2,"sites":{"a.com":)" + rule + "}}" << state("", "");
        // The number must be an integer; 1.0 equals 1 but is parsed as a floating-point value and
        // is turned down like version 2.
        QTest::newRow("version 1.0")
            << R"({"v":1.0,"sites":{"a.com":)" + rule + "}}" << state("", "");
        QTest::newRow("array") << std::string("[1]") << state("", "");
        QTest::newRow("text") << std::string(R"("v")") << state("", "");
        QTest::newRow("normal site kept")
            << withSites(R"("example.com":)" + rule) << state("", R"("example.com":)" + written);
        // Names in the file must already be in normal form: the reader drops others, whereas
        // addSite() converts what a user typed. A bad entry does not take its valid neighbour with
        // it.
        QTest::newRow("upper-case site dropped")
            << withSites(R"("Example.com":)" + rule + R"(,"example.org":)" + rule)
            << state("", R"("example.org":)" + written);
        QTest::newRow("www site dropped")
            << withSites(R"("www.example.com":)" + rule) << state("", "");
        QTest::newRow("single label dropped")
            << withSites(R"("localhost":)" + rule) << state("", "");
        QTest::newRow("unknown category dropped") << R"({"v":1,"categories":{"knitting":)" + rule
                + R"(,"gambling":)" + rule + "}}" << state(R"("gambling":)" + written, "");
        // A lock must not end before it starts. Equal instants, as in the next row, are valid
        // because an open lock is stored that way.
        QTest::newRow("ends before start dropped")
            << withSites(R"("a.com":{"lock":{"started_at":"2024-06-02T00:00:00Z",)"
                         R"("ends_at":"2024-06-01T00:00:00Z","duration":"week"}})")
            << state("", "");
        QTest::newRow("equal instants kept")
            << withSites(R"("a.com":{"lock":{"started_at":"2024-06-01T00:00:00Z",)"
                         R"("ends_at":"2024-06-01T00:00:00Z","duration":"open"}})")
            << state("",
                   R"("a.com":{"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
                   R"("ends_at":"2024-06-01T00:00:00.000Z","duration":"open"},)"
                   R"("window":null})");
        QTest::newRow("unknown duration dropped")
            << withSites(R"("a.com":{"lock":{"started_at":"2024-06-01T00:00:00Z",)"
                         R"("ends_at":"2024-06-02T00:00:00Z","duration":"fortnight"}})")
            << state("", "");
        QTest::newRow("lock missing dropped")
            << withSites(R"("a.com":{"window":null})") << state("", "");
        QTest::newRow("rule not an object dropped")
            << withSites(R"("a.com":true)") << state("", "");
        // 06:00 at an offset of six hours is midnight UTC, so this gives the same text as the
        // plain lock.
        QTest::newRow("offset converted to UTC")
            << withSites(R"("a.com":{"lock":{"started_at":"2024-06-01T06:00:00+06:00",)"
                         R"("ends_at":"2024-06-08T06:00:00+06:00","duration":"week"}})")
            << state("", R"("a.com":)" + written);
        // Minutes of the day run from 0 to 1439, so 1440 is one too many. The window is lost but
        // the lock stays, so a damaged window does not release the site.
        QTest::newRow("bad window only drops the window")
            << withSites(R"("a.com":{"lock":)" + lock + R"(,"window":{"start":0,"end":1440}})")
            << state("", R"("a.com":)" + written);
        // As with the version, a bound written as 0.0 is not taken for an integer.
        QTest::newRow("fractional window bound")
            << withSites(R"("a.com":{"lock":)" + lock + R"(,"window":{"start":0.0,"end":60}})")
            << state("", R"("a.com":)" + written);
        // 4294967296 is 2 to the power 32 and would become 0 if cut to 32 bits, which looks like a
        // valid bound. The range has to be checked before the value is narrowed.
        QTest::newRow("huge window bound") << withSites(
            R"("a.com":{"lock":)" + lock + R"(,"window":{"start":4294967296,"end":60}})")
                                           << state("", R"("a.com":)" + written);
        QTest::newRow("window kept")
            << withSites(R"("a.com":{"lock":)" + lock + R"(,"window":{"start":0,"end":1439}})")
            << state("",
                   R"("a.com":{"lock":{"started_at":"2024-06-01T00:00:00.000Z",)"
                   R"("ends_at":"2024-06-08T00:00:00.000Z","duration":"week"},)"
                   R"("window":{"start":0,"end":1439}})");
    }

    void reading()
    {
        QFETCH(std::string, text);
        QFETCH(std::string, expected);
        QCOMPARE(qstr(reread(text)), qstr(expected));
    }

    void prayerMemberWrittenBackInFull()
    {
        const auto state = ProtectionState::fromJson(
            Json::parse(R"({"v":1,"prayer":{"enabled":true},"latest_trusted":"garbage"})"));
        // A prayer member that is present but incomplete gets default minutes and mode, yet its
        // missing "adhan" becomes null. The named default appears when the whole member is absent,
        // as in the reading rows.
        QCOMPARE(dumpJson(state.toJson()["prayer"]),
            std::string(R"({"enabled":true,"minutes":{"fajr":10,"dhuhr":15,"asr":15,)"
                        R"("maghrib":10,"isha":15},"jumuah_minutes":45,"mode":"overlay",)"
                        R"("adhan":null,"paused_until":null})"));
        // An unreadable time counts as no time and does not spoil the rest of the state.
        QVERIFY(!state.latestTrusted());
    }

    void addSiteLengthensOnly()
    {
        const ProtectionState empty;
        const auto added = empty.addSite(" HTTPS://WWW.Example.COM:8080/p ", LockDuration::week, T);
        const auto& state = stateOf(added);
        QCOMPARE(state.sites().size(), size_t(1));
        QCOMPARE(state.sites()[0].first, std::string("example.com"));
        const auto& lock = state.sites()[0].second.lock;
        QCOMPARE(lock.startedAt(), T);
        QCOMPARE(lock.endsAt(), T + days(7));

        const Instant later = T + hours(1);
        // One hour in, a 24-hour lock would end at T + 25 hours, before the present end at T + 168
        // hours, so it is refused. An open lock has no length and is refused for the same reason.
        QCOMPARE(state.addSite("example.com", LockDuration::hours24, later).refusal(),
            std::optional(Refusal::shorter));
        QCOMPARE(state.addSite("example.com", LockDuration::open, later).refusal(),
            std::optional(Refusal::shorter));

        // The capitals are folded before the lookup, so the present rule is lengthened and no
        // second one appears. The start stays at T while the end is counted from the moment of the
        // choice.
        const auto& longer = stateOf(state.addSite("EXAMPLE.com", LockDuration::month, later));
        QCOMPARE(longer.sites().size(), size_t(1));
        QCOMPARE(longer.sites()[0].second.lock.startedAt(), T);
        QCOMPARE(longer.sites()[0].second.lock.endsAt(), later + days(30));
        QCOMPARE(longer.sites()[0].second.lock.duration(), LockDuration::month);

        QCOMPARE(
            longer.removeSite("example.com", later).refusal(), std::optional(Refusal::lockHolds));
        // At the very instant of its end a lock no longer holds, so removal succeeds without an
        // extra microsecond.
        const auto& removed
            = stateOf(longer.removeSite("example.com", longer.sites()[0].second.lock.endsAt()));
        QVERIFY(removed.sites().empty());
        // A host without a rule leaves the state as it is, which is a success.
        QCOMPARE(stateOf(longer.removeSite("other.com", later)), longer);
    }

    void addSiteRefusesNonHosts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("single label") << "localhost";
        QTest::newRow("spaces inside") << "exa mple.com";
        QTest::newRow("leading hyphen") << "-example.com";
    }

    void addSiteRefusesNonHosts()
    {
        QFETCH(QString, text);
        // The state is empty, so the refusal can come only from the text itself.
        QCOMPARE(ProtectionState().addSite(text.toStdString(), LockDuration::week, T).refusal(),
            std::optional(Refusal::notAHost));
    }

    void mutationsKeepOrderAndWindow()
    {
        // Both locks are open, with start and end equal, so they stand in the way of neither a
        // change nor a removal. The names are out of alphabetical order and just the first has a
        // window.
        const auto state = ProtectionState::fromJson(
            Json::parse(R"({"v":1,"sites":{"b.com":{"lock":{"started_at":"2024-06-01T00:00:00Z",)"
                        R"("ends_at":"2024-06-01T00:00:00Z","duration":"open"},)"
                        R"("window":{"start":60,"end":120}},)"
                        R"("a.com":{"lock":{"started_at":"2024-06-01T00:00:00Z",)"
                        R"("ends_at":"2024-06-01T00:00:00Z","duration":"open"},"window":null}}})"));
        // A longer lock replaces the old one in place: position and daily window survive.
        const auto& extended = stateOf(state.addSite("b.com", LockDuration::week, T));
        QCOMPARE(extended.sites()[0].first, std::string("b.com"));
        QCOMPARE(extended.sites()[0].second.window, std::optional(DailyWindow(60, 120)));
        QCOMPARE(extended.sites()[1].first, std::string("a.com"));

        const auto& added = stateOf(extended.addSite("c.com", LockDuration::open, T));
        QCOMPARE(added.sites()[2].first, std::string("c.com"));
        // c.com moves up to index 1, while the order of the others is unchanged.
        const auto& removed = stateOf(added.removeSite("a.com", T));
        QCOMPARE(removed.sites().size(), size_t(2));
        QCOMPARE(removed.sites()[1].first, std::string("c.com"));
        QVERIFY(removed.sites().contains("c.com"));
        QVERIFY(!removed.sites().contains("a.com"));
    }

    void lockExtension_data()
    {
        // Durations travel as int, so the enumeration need not be registered as a column type; the
        // test casts them back.
        QTest::addColumn<int>("duration"); // of the present lock
        QTest::addColumn<int>("hoursLater"); // when the new length is chosen
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("startHours"); // startedAt of the answer, hours after T
        QTest::addColumn<int>("endHours"); // endsAt of the answer, hours after T

        const int week = int(LockDuration::week);
        const int open = int(LockDuration::open);
        const int hours24 = int(LockDuration::hours24);
        const int hours72 = int(LockDuration::hours72);
        // An equal end is not a later one, so there is no answer. The last two columns are not
        // read in rows without an answer.
        QTest::newRow("same end") << week << 0 << week << false << 0 << 0;
        // Chosen one hour in, a week of 168 hours ends at hour 169, while the start stays at 0.
        QTest::newRow("later end keeps start") << week << 1 << week << true << 0 << 169;
        // 1 + 24 = 25 hours falls short of the present end at 72.
        QTest::newRow("shorter") << hours72 << 1 << hours24 << false << 0 << 0;
        QTest::newRow("open while holding") << week << 1 << open << false << 0 << 0;
        // The week ended at hour 168. Choosing open at hour 200 returns the expired lock as it
        // was, with neither bound moved.
        QTest::newRow("open after expiry is unchanged") << week << 200 << open << true << 0 << 168;
        // The old lock ended at hour 24, so at hour 30 a new one starts there and ends at 30 + 24
        // = 54.
        QTest::newRow("expired restarts") << hours24 << 30 << hours24 << true << 30 << 54;
        QTest::newRow("open lock to binding") << open << 0 << hours24 << true << 0 << 24;
        // Start and end stay at T even five hours later; choosing open again does not restart an
        // open lock.
        QTest::newRow("open to open") << open << 5 << open << true << 0 << 0;
    }

    void lockExtension()
    {
        QFETCH(int, duration);
        QFETCH(int, hoursLater);
        QFETCH(int, chosen);
        QFETCH(bool, answered);
        QFETCH(int, startHours);
        QFETCH(int, endHours);
        const auto lock = DurationLock::start(LockDuration(duration), T);
        const auto extended = lock.extend(LockDuration(chosen), T + hours(hoursLater));
        QCOMPARE(extended.has_value(), answered);
        // Reached without a lock only in rows that expect none, since the check above returns on a
        // mismatch; reading through the empty optional would be undefined.
        if (!extended)
            return;
        QCOMPARE(extended->startedAt(), T + hours(startHours));
        QCOMPARE(extended->endsAt(), T + hours(endHours));
    }

    void lockHoldsAndRemaining()
    {
        const auto lock = DurationLock::start(LockDuration::hours24, T);
        QVERIFY(lock.binding());
        QVERIFY(lock.holds(T + hours(23)));
        QCOMPARE(lock.remaining(T + hours(23)), microseconds(hours(1)));
        // The end is exclusive: the lock holds at hour 23 and no longer at hour 24. Past the end
        // the remaining time is zero, not negative.
        QVERIFY(!lock.holds(T + hours(24)));
        QCOMPARE(lock.remaining(T + hours(25)), microseconds(0));
        const auto open = DurationLock::start(LockDuration::open, T);
        QVERIFY(!open.binding());
        // Asked for an hour before its start, when "now" is still earlier than its end, so a bare
        // comparison with the end would wrongly say that it holds.
        QVERIFY(!open.holds(T - hours(1)));
        QCOMPARE(parseLockDuration("year"), std::optional(LockDuration::year));
        // Names of durations are matched in exact case.
        QCOMPARE(parseLockDuration("Year"), std::nullopt);
        // A month is a flat 30 days, whatever the calendar says.
        QCOMPARE(lengthOf(LockDuration::month), microseconds(days(30)));
    }

    void categories()
    {
        const ProtectionState empty;
        QCOMPARE(empty.enableCategory("knitting", LockDuration::week, T).refusal(),
            std::optional(Refusal::unknownCategory));
        // Pornography is a managed category and needs a lock that binds; music, a suggested one,
        // is accepted as open just below.
        QCOMPARE(empty.enableCategory("pornography", LockDuration::open, T).refusal(),
            std::optional(Refusal::managedNeedsDuration));

        // Its start and end coincide, so it does not hold even at T and can be switched off at
        // once.
        const auto& music = stateOf(empty.enableCategory("music", LockDuration::open, T));
        const auto& lock = music.categories().find("music")->lock;
        QCOMPARE(lock.startedAt(), lock.endsAt());
        QVERIFY(!lock.holds(T));
        QVERIFY(stateOf(music.disableCategory("music", T)).categories().empty());

        // Continues from the state that still has music; states are not changed in place, so
        // disabling it above left this one as it was.
        const auto& both = stateOf(music.enableCategory("gambling", LockDuration::hours24, T));
        QCOMPARE(both.categories()[1].first, std::string("gambling"));
        QCOMPARE(both.disableCategory("gambling", T + hours(1)).refusal(),
            std::optional(Refusal::lockHolds));
        // T + 24 hours is exactly the end of the lock, the first instant at which disabling is
        // accepted.
        QVERIFY(!stateOf(both.disableCategory("gambling", T + hours(24)))
                     .categories()
                     .contains("gambling"));
    }

    void updatePrayer_data()
    {
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("jumuah");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("dhuhr");
        QTest::addColumn<int>("jumuahMinutes");
        QTest::addColumn<bool>("refused");

        // The present settings: enabled, Dhuhr 15, Jumu'ah 45; the window is Dhuhr's.
        QTest::newRow("off outside a window") << false << false << false << 15 << 45 << false;
        // Outside a window the settings may be weakened freely; the limits below apply during one.
        QTest::newRow("fewer outside a window") << false << false << true << 5 << 5 << false;
        QTest::newRow("off in a window") << true << false << false << 15 << 45 << true;
        QTest::newRow("fewer in a window") << true << false << true << 10 << 45 << true;
        // Lengthening during a window is accepted: 20 is not below the present 15.
        QTest::newRow("more in a window") << true << false << true << 20 << 45 << false;
        // Dhuhr falls from 15 to 0, yet this passes, because a window marked as Jumu'ah compares
        // the Jumu'ah minutes, 45 against 45.
        QTest::newRow("friday compares jumuah") << true << true << true << 0 << 45 << false;
        QTest::newRow("friday fewer jumuah") << true << true << true << 15 << 30 << true;
        // The reverse case: on a weekday Dhuhr's own minutes count, so dropping Jumu'ah to 0 is no
        // weakening of the present window.
        QTest::newRow("weekday ignores jumuah") << true << false << true << 15 << 0 << false;
    }

    void updatePrayer()
    {
        QFETCH(bool, inWindow);
        QFETCH(bool, jumuah);
        QFETCH(bool, enabled);
        QFETCH(int, dhuhr);
        QFETCH(int, jumuahMinutes);
        QFETCH(bool, refused);
        // The default settings are disabled, so the lock is switched on first; otherwise "off in a
        // window" would change nothing.
        const auto present = ProtectionState().copyWith(
            {.prayer = PrayerLockSettings().copyWith({.enabled = true})});
        PrayerMinutes prayerMinutes = present.prayer().minutes();
        // Index 1 is Dhuhr, following the order of the written minutes: fajr, dhuhr, asr, maghrib,
        // isha. The list is a copy, so the present state keeps its 15.
        prayerMinutes[1].second = dhuhr;
        const auto settings = present.prayer().copyWith(
            {.enabled = enabled, .minutes = prayerMinutes, .jumuahMinutes = jumuahMinutes});
        std::optional<PrayerLockWindow> window;
        // The key stays "dhuhr" on a Friday as well; the last argument is what marks the window as
        // Jumu'ah.
        if (inWindow)
            window = PrayerLockWindow("dhuhr", T, T + minutes(15), jumuah);
        const auto change = present.updatePrayer(settings, window);
        QCOMPARE(change.refused(), refused);
        if (refused)
            QCOMPARE(change.refusal(), std::optional(Refusal::lockHolds));
        else
            QCOMPARE(change.state()->prayer(), settings);
    }

    void dailyWindowCovers_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<bool>("covered");
        // When the start is greater than the end, the window runs over midnight: it covers minutes
        // from 1320 on and those before 360. 23:59 is minute 1439 and inside; 05:59 is 359 and
        // also inside.
        QTest::newRow("wrap late") << 1320 << 360 << 23 << 59 << true;
        QTest::newRow("wrap early") << 1320 << 360 << 5 << 59 << true;
        // 06:00 is minute 360, the end itself, which is not covered.
        QTest::newRow("wrap at end") << 1320 << 360 << 6 << 0 << false;
        QTest::newRow("wrap before start") << 1320 << 360 << 21 << 59 << false;
        QTest::newRow("wrap at start") << 1320 << 360 << 22 << 0 << true;
        // Equal bounds mean the whole day, not an empty window.
        QTest::newRow("whole day") << 600 << 600 << 3 << 17 << true;
        QTest::newRow("plain inside") << 60 << 120 << 1 << 0 << true;
        QTest::newRow("plain at end") << 60 << 120 << 2 << 0 << false;
    }

    void dailyWindowCovers()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(bool, covered);
        // The 59 seconds must not matter: 05:59:59 is still covered and 21:59:59 is not yet, so
        // the minute alone decides.
        QCOMPARE(
            DailyWindow(start, end).covers(CivilDateTime(2024, 6, 1, hour, minute, 59)), covered);
    }

    void trustedNow_data()
    {
        QTest::addColumn<qint64>("device");
        QTest::addColumn<qint64>("latest"); // -1: none
        QTest::addColumn<qint64>("monotonic"); // -1: none
        QTest::addColumn<qint64>("server"); // -1: none
        QTest::addColumn<qint64>("expected");
        // Seconds after T.
        QTest::newRow("nothing known: device") << 500LL << -1LL << -1LL << -1LL << 500LL;
        // Elapsed time needs a stored time to be added to; without one it is ignored, giving 500
        // and not 507.
        QTest::newRow("nothing known, monotonic: device") << 500LL << -1LL << 7LL << -1LL << 500LL;
        // A known time replaces the device clock even when it is the earlier of the two.
        QTest::newRow("latest alone") << 500LL << 100LL << -1LL << -1LL << 100LL;
        // 31,536,000 seconds are 365 days. The answer is the latest known time plus the elapsed
        // time, 100 + 60 = 160.
        QTest::newRow("device a year ahead counts not")
            << 31'536'000LL << 100LL << 60LL << -1LL << 160LL;
        QTest::newRow("device behind counts not") << 0LL << 100LL << 60LL << -1LL << 160LL;
        QTest::newRow("later server wins") << 0LL << 100LL << 60LL << 1000LL << 1000LL;
        // With a server time the answer is the later of it and the latest known time, here 50
        // against 100. The elapsed 60 seconds are not added, hence 100 and not 160.
        QTest::newRow("earlier server loses") << 0LL << 100LL << 60LL << 50LL << 100LL;
        QTest::newRow("server, nothing known") << 0LL << -1LL << -1LL << 50LL << 50LL;
    }

    void trustedNow()
    {
        QFETCH(qint64, device);
        QFETCH(qint64, latest);
        QFETCH(qint64, monotonic);
        QFETCH(qint64, server);
        QFETCH(qint64, expected);
        const auto instant = [](qint64 value) {
            return value < 0 ? std::nullopt : std::optional(T + seconds(value));
        };
        const auto elapsed
            = monotonic < 0 ? std::nullopt : std::optional<microseconds>(seconds(monotonic));
        // The :: reaches the function under test; the plain name means this slot.
        QCOMPARE(::trustedNow(T + seconds(device), instant(latest), elapsed, instant(server)),
            T + seconds(expected));
    }

    void trustedClock()
    {
        FakeClock clock(T + days(400));
        TrustedClock trusted(clock);
        // Before start() there is no base, so the device clock answers, unless a server time is
        // passed in as on the next line.
        QCOMPARE(trusted.now(std::nullopt), T + days(400));
        QCOMPARE(trusted.now(T), T);

        // The stored time becomes the base although the device clock is more than 400 days ahead
        // of it; from here on only elapsed time is added.
        trusted.start(T - days(1));
        clock.advance(seconds(10));
        QCOMPARE(trusted.now(std::nullopt), T - days(1) + seconds(10));
        // Setting the device clock back changes nothing, because setNow() does not touch the
        // elapsed time that advance() moves.
        clock.setNow(T - days(30));
        QCOMPARE(trusted.now(std::nullopt), T - days(1) + seconds(10));

        // Two days before T is earlier than the present base, so this observation is ignored and
        // the clock does not step back.
        trusted.observeServer(T - days(2), std::nullopt);
        QCOMPARE(trusted.now(std::nullopt), T - days(1) + seconds(10));
        // T is later than the running time, so it becomes the new base and the elapsed time counts
        // afresh: the 10 seconds from before are not added to the 5.
        trusted.observeServer(T, std::nullopt);
        clock.advance(seconds(5));
        QCOMPARE(trusted.now(std::nullopt), T + seconds(5));

        // Nothing stored: the device clock is the base.
        FakeClock fresh(T);
        TrustedClock first(fresh);
        first.start(std::nullopt);
        fresh.advance(seconds(3));
        QCOMPARE(first.now(std::nullopt), T + seconds(3));
    }

    void observedMovesForwardOnly()
    {
        const auto state = ProtectionState().observed(T);
        QCOMPARE(state.latestTrusted(), std::optional(T));
        // An earlier time leaves the stored one in place; it is neither taken over nor treated as
        // an error.
        QCOMPARE(state.observed(T - seconds(1)).latestTrusted(), std::optional(T));
        QCOMPARE(state.observed(T + seconds(1)).latestTrusted(), std::optional(T + seconds(1)));
    }

    void mergeKeepsHoldingLocks()
    {
        // Builds a rule with a lock begun at a chosen instant, so that expired and holding locks
        // can stand side by side at one "now".
        const auto rule = [](LockDuration duration, Instant start,
                              std::optional<DailyWindow> window = std::nullopt) {
            return Rule{DurationLock::start(duration, start), window};
        };
        RuleMap local;
        local.set("a.com", rule(LockDuration::hours24, T));
        local.set("b.com", rule(LockDuration::week, T));
        local.set("c.com", rule(LockDuration::open, T));
        // Listed in another order than the local map, so the checks by index below tell whose
        // order the result follows.
        RuleMap remote;
        remote.set("d.com", rule(LockDuration::week, T - days(30))); // expired
        remote.set("a.com", rule(LockDuration::week, T, DailyWindow(1, 2))); // later
        remote.set("b.com", rule(LockDuration::hours24, T)); // earlier
        remote.set("c.com", rule(LockDuration::open, T)); // never holds
        remote.set("e.com", rule(LockDuration::hours72, T)); // new

        const Instant now = T + hours(1);
        const RuleMap merged = ProtectionState::keep(local, remote, now);
        // Three local sites plus e.com. The week for d.com began 30 days before T and ended 23
        // days before it, so it is not carried over.
        QCOMPARE(merged.size(), size_t(4));
        QCOMPARE(merged[0].first, std::string("a.com"));
        // The remote lock ends at T + 7 days against T + 24 hours, and the whole remote rule is
        // taken, its daily window included. The site keeps its local position.
        QCOMPARE(merged[0].second, *remote.find("a.com"));
        QCOMPARE(merged[1].second, *local.find("b.com"));
        // Neither open lock holds, so there is nothing to carry over and the local rule stays.
        QCOMPARE(merged[2].second, *local.find("c.com"));
        QCOMPARE(merged[3].first, std::string("e.com"));
        QVERIFY(!merged.contains("d.com"));

        // A holding remote lock replaces a local lock that no longer holds.
        RuleMap expired;
        // Begun 400 days before T, a year's lock is over by "now".
        expired.set("a.com", rule(LockDuration::year, T - days(400)));
        QCOMPARE(ProtectionState::keep(expired, remote, now)[0].second, *remote.find("a.com"));

        const auto localState = ProtectionState().copyWith({.sites = local});
        const auto remoteState = ProtectionState().copyWith({.sites = remote});
        // The method on whole states must give the same sites as keep() on the two maps.
        QCOMPARE(localState.withLocksFrom(remoteState, now).sites(), merged);
    }
};

QTEST_GUILESS_MAIN(ProtectionPolicyTest)
#include "protection_policy_test.moc"
