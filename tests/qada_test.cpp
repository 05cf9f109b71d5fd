// Qada counts in any digit system, the ledger rows, default rak'ah counts, the plans of a day and
// wall-clock times turned into instants.

#include "core/assets.h"
#include "core/errors.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_rakat.h"
#include "core/qada.h"

#include "support/settle.h"

#include <QTest>

namespace {

// Turns the asynchronous lookup into a plain call: finish hands back the result or lets the
// failure out as an exception, which rakatRegistryFailures relies on. Waiting inside this function
// also matters for lifetime, because a temporary reader passed as assets lives only until the
// caller's full expression ends.
std::optional<int> rakat(const char* key, const AssetReader& assets = bundledAssets())
{
    return finish(defaultFardRakat(key, assets));
}

// Builds a reader that holds a single asset. The path has to be the one defaultFardRakat reads,
// otherwise the lookup fails like the empty MemoryAssets case instead of testing the JSON. The
// bytes are stored unparsed, so malformed text can be passed too.
MemoryAssets registry(const QByteArray& json)
{
    MemoryAssets assets;
    assets.add(QStringLiteral("assets/data/prayer-registry.json"), json);
    return assets;
}

} // namespace

// Qt Test runs each private slot as a test; a slot whose name ends in _data fills the table first,
// and its partner then runs once per row. The column names and types must match the QFETCH calls
// in the partner. Because the Q_OBJECT class lives in a .cpp file, the generated moc file has to
// be included at the end.
class QadaTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("Bengali") << QString::fromUtf8("১২৩") << "123";
        QTest::newRow("Arabic-Indic") << QString::fromUtf8("٤٥") << "45";
        QTest::newRow("Extended Arabic-Indic") << QString::fromUtf8("۰۹") << "09";
        QTest::newRow("all ten Bengali") << QString::fromUtf8("০১২৩৪৫৬৭৮৯") << "0123456789";
        QTest::newRow("mixed with letters") << QString::fromUtf8("abc ৭ x٣") << "abc 7 x3";
        // These are the code points directly outside the three digit ranges: U+09E5 and U+09F0
        // around the Bengali digits, U+065F and U+066A around Arabic-Indic, U+06EF and U+06FA
        // around the extended set. An off-by-one in a range check would change one of them.
        QTest::newRow("neighbours stay")
            << QString::fromUtf8("\u09E5\u09F0\u065F\u066A\u06EF\u06FA")
            << QString::fromUtf8("\u09E5\u09F0\u065F\u066A\u06EF\u06FA");
        // This digit lies above U+FFFF, so QString stores it as two surrogate units; both must
        // pass through untouched.
        QTest::newRow("outside the plane") << QString::fromUtf8("𝟘1") << QString::fromUtf8("𝟘1");
    }

    void digits()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(normalizeQadaDigits(text), normalised);
    }

    // Accepted counts are never negative, so -1 can stand for an empty optional. Rows that test
    // malformed text mostly set allowZero, so that the zero rule can't be the cause of the
    // rejection.
    void counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowZero");
        QTest::addColumn<int>("count"); // -1 for none
        QTest::newRow("spaces") << "  12 " << false << 12;
        QTest::newRow("Bengali") << QString::fromUtf8("১২") << false << 12;
        QTest::newRow("zero") << "0" << false << -1;
        QTest::newRow("zero allowed") << "0" << true << 0;
        // The limit is inclusive: 100000 is accepted and 100001 in the next row gives none.
        QTest::newRow("upper bound") << "100000" << false << 100000;
        QTest::newRow("over") << "100001" << false << -1;
        QTest::newRow("leading zeros") << "0007" << false << 7;
        // Too long for a 64-bit integer, so the parser must report none on overflow and not a
        // wrapped or clamped number.
        QTest::newRow("huge") << "99999999999999999999999" << true << -1;
        QTest::newRow("fraction") << "1.5" << false << -1;
        QTest::newRow("negative") << "-3" << true << -1;
        QTest::newRow("plus sign") << "+3" << true << -1;
        QTest::newRow("empty") << "" << true << -1;
        QTest::newRow("blank") << "   " << true << -1;
        // Only the outer spaces are trimmed; joining the parts into 12 would be wrong.
        QTest::newRow("inner space") << "1 2" << true << -1;
    }

    void counts()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowZero);
        QFETCH(int, count);
        QCOMPARE(qadaCount(text, allowZero).value_or(-1), count);
    }

    // Checks that the ledger has five rows in a fixed prayer order whatever the input holds. The
    // comparison is on the dumped text, so the order of keys within a row counts as well.
    void ledger()
    {
        QCOMPARE(dumpJson(salahLedger(Json::array())),
            std::string(
                R"([{"obligation_type":"salah_fajr","outstanding_count":0,"completed_count":0,)"
                R"("opening_balance":0},)"
                R"({"obligation_type":"salah_dhuhr","outstanding_count":0,"completed_count":0,)"
                R"("opening_balance":0},)"
                R"({"obligation_type":"salah_asr","outstanding_count":0,"completed_count":0,)"
                R"("opening_balance":0},)"
                R"({"obligation_type":"salah_maghrib","outstanding_count":0,"completed_count":0,)"
                R"("opening_balance":0},)"
                R"({"obligation_type":"salah_isha","outstanding_count":0,"completed_count":0,)"
                R"("opening_balance":0}])"));
        // The input is out of order, has a row that isn't a salah, and names salah_isha twice, so
        // one call exercises sorting, filtering and duplicates.
        const Json rows = *parseJson(std::string_view(
            R"([{"obligation_type":"fast_ramadan","outstanding_count":3},)"
            R"({"obligation_type":"salah_isha","outstanding_count":7,"completed_count":1,)"
            R"("opening_balance":8},)"
            R"({"obligation_type":"salah_isha","outstanding_count":99},)"
            R"({"obligation_type":"salah_fajr","outstanding_count":2}])"));
        const Json ledger = salahLedger(rows);
        QCOMPARE(ledger.size(), size_t(5));
        // A row that was supplied is passed on as it is: the missing completed_count and
        // opening_balance are not filled in with zeros.
        QCOMPARE(dumpJson(ledger[0]),
            std::string(R"({"obligation_type":"salah_fajr","outstanding_count":2})"));
        // Isha is last, at index 4, and the first of its two rows wins: 7, not 99.
        QCOMPARE(ledger[4]["outstanding_count"].get<int>(), 7);
        // Dhuhr was absent from the input, so its row is made up with zeros.
        QCOMPARE(ledger[1]["outstanding_count"].get<int>(), 0);
        for (const auto& row : ledger)
            QVERIFY(row["obligation_type"] != "fast_ramadan");
    }

    // Reads the bundled registry, so a change to that data can fail this test without any code
    // change. A key with no default gives an empty optional, not an exception.
    void shippedRakat()
    {
        QCOMPARE(rakat("fajr"), std::optional(2));
        QCOMPARE(rakat("dhuhr"), std::optional(4));
        QCOMPARE(rakat("asr"), std::optional(4));
        QCOMPARE(rakat("maghrib"), std::optional(3));
        QCOMPARE(rakat("isha"), std::optional(4));
        QCOMPARE(rakat("tahajjud"), std::nullopt);
    }

    // Each entry is raw JSON for the fajr value. The rows pin the accepted range at its edges: 1
    // is refused, 20 accepted and 21 refused, while the 2 in the first row is taken from the front
    // of its list.
    void rakatBounds_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<int>("count"); // -1 for none
        QTest::newRow("first of several") << QByteArray("[2,4]") << 2;
        QTest::newRow("one") << QByteArray("[1]") << -1;
        QTest::newRow("twenty") << QByteArray("[20]") << 20;
        QTest::newRow("twenty-one") << QByteArray("[21]") << -1;
        // Equal to 2 in value, but a JSON real is refused where an integer is required.
        QTest::newRow("real") << QByteArray("[2.0]") << -1;
        QTest::newRow("empty list") << QByteArray("[]") << -1;
        QTest::newRow("not a list") << QByteArray("2") << -1;
    }

    void rakatBounds()
    {
        QFETCH(QByteArray, entry);
        QFETCH(int, count);
        // Splices the entry in as text, so [2,4] becomes {"obligatory_rakat":{"fajr":[2,4]}}.
        const MemoryAssets assets = registry(R"({"obligatory_rakat":{"fajr":)" + entry + "}}");
        QCOMPARE(rakat("fajr", assets).value_or(-1), count);
    }

    // Separates three outcomes: valid JSON of the wrong shape gives none, text that doesn't parse
    // throws FormatError, and an asset that can't be read throws PlatformFailure.
    void rakatRegistryFailures()
    {
        QCOMPARE(rakat("fajr", registry(R"({"obligatory_rakat":[2]})")), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(FormatError, rakat("fajr", registry("{not json")));
        QVERIFY_THROWS_EXCEPTION(PlatformFailure, rakat("fajr", MemoryAssets()));
    }

    // The plans cover both forms of an open end: the once plan has a null end_date, the daily one
    // leaves the key out.
    void planDays_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("applies");
        const QString once = R"({"prayer_key":"duha","start_date":"2024-06-01","end_date":null,)"
                             R"("recurrence":"once"})";
        QTest::newRow("once, its day") << once << "2024-06-01" << true;
        QTest::newRow("once, the day after") << once << "2024-06-02" << false;
        QTest::newRow("once, the day before") << once << "2024-05-31" << false;
        const QString daily
            = R"({"prayer_key":"duha","start_date":"2024-06-01","recurrence":"daily"})";
        QTest::newRow("daily, from its start") << daily << "2024-06-01" << true;
        QTest::newRow("daily, years on") << daily << "2031-02-03" << true;
        QTest::newRow("daily, before") << daily << "2024-05-31" << false;
        const QString ending
            = R"({"prayer_key":"duha","start_date":"2024-06-01","end_date":"2024-06-03",)"
              R"("recurrence":"daily"})";
        // The end date is inclusive, so 2024-06-03 still applies and 2024-06-04 does not.
        QTest::newRow("daily, last day") << ending << "2024-06-03" << true;
        QTest::newRow("daily, ended") << ending << "2024-06-04" << false;
        // The day is exactly a week after the start, so the expected false can't be put down to
        // the date being off the cycle.
        QTest::newRow("other recurrence") << R"({"start_date":"2024-06-01","recurrence":"weekly"})"
                                          << "2024-06-08" << false;
    }

    void planDays()
    {
        QFETCH(QString, plan);
        QFETCH(QString, day);
        QFETCH(bool, applies);
        // The parse result is dereferenced unchecked, so every plan in the table must be valid
        // JSON.
        QCOMPARE(alarmPlanApplies(*parseJson(plan.toUtf8()), day.toStdString()), applies);
    }

    void localInstants_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("instant"); // "none"
        // New York clocks jump from 02:00 to 03:00 on this day, so 02:30 never occurs and gives no
        // instant instead of a shifted one.
        QTest::newRow("skipped hour") << "2024-03-10"
                                      << "02:30"
                                      << "America/New_York"
                                      << "none";
        // 01:30 occurs twice, at 05:30Z in daylight time and at 06:30Z in standard time; the
        // earlier one is chosen.
        QTest::newRow("repeated hour, first") << "2024-11-03"
                                              << "01:30"
                                              << "America/New_York"
                                              << "2024-11-03T05:30:00.000Z";
        QTest::newRow("London repeated hour") << "2024-10-27"
                                              << "01:30"
                                              << "Europe/London"
                                              << "2024-10-27T00:30:00.000Z";
        // The first minute of the gap is already missing: London goes from 00:59 straight to
        // 02:00, which the next row maps to 01:00Z.
        QTest::newRow("London skipped hour") << "2024-03-31"
                                             << "01:00"
                                             << "Europe/London"
                                             << "none";
        QTest::newRow("just after the gap") << "2024-03-31"
                                            << "02:00"
                                            << "Europe/London"
                                            << "2024-03-31T01:00:00.000Z";
        QTest::newRow("UTC") << "2024-03-15"
                             << "04:21"
                             << "UTC"
                             << "2024-03-15T04:21:00.000Z";
        // Dhaka is six hours ahead of UTC, so the instant falls on the previous UTC day.
        QTest::newRow("east") << "2024-03-15"
                              << "04:21"
                              << "Asia/Dhaka"
                              << "2024-03-14T22:21:00.000Z";
        // Lord Howe moves its clocks by only 30 minutes, so 01:45 occurs at UTC+11 and again at
        // UTC+10:30. The first gives 14:45Z, the second would give 15:15Z; code assuming a
        // one-hour shift could miss this.
        QTest::newRow("Lord Howe half hour") << "2024-04-07"
                                             << "01:45"
                                             << "Australia/Lord_Howe"
                                             << "2024-04-06T14:45:00.000Z";
        // The clock format is strictly two digits, a colon and two digits; the next row refuses
        // added seconds as well.
        QTest::newRow("one-digit hour") << "2024-03-15"
                                        << "4:21"
                                        << "UTC"
                                        << "none";
        QTest::newRow("seconds") << "2024-03-15"
                                 << "04:21:00"
                                 << "UTC"
                                 << "none";
        QTest::newRow("hour 24") << "2024-03-15"
                                 << "24:00"
                                 << "UTC"
                                 << "none";
        QTest::newRow("minute 60") << "2024-03-15"
                                   << "10:60"
                                   << "UTC"
                                   << "none";
        // 2023 is not a leap year, and the date must not roll over to 1 March.
        QTest::newRow("no such day") << "2023-02-29"
                                     << "10:00"
                                     << "UTC"
                                     << "none";
        QTest::newRow("short day") << "2024-3-15"
                                   << "10:00"
                                   << "UTC"
                                   << "none";
        QTest::newRow("unknown zone") << "2024-03-15"
                                      << "10:00"
                                      << "Mars/Olympus"
                                      << "none";
        QTest::newRow("empty zone") << "2024-03-15"
                                    << "10:00"
                                    << ""
                                    << "none";
    }

    void localInstants()
    {
        QFETCH(QString, day);
        QFETCH(QString, clock);
        QFETCH(QString, zone);
        QFETCH(QString, instant);
        const auto found
            = alarmLocalInstant(day.toStdString(), clock.toStdString(), zone.toStdString());
        // Comparing formatted text lets "none" share the column with real instants, and it also
        // fixes the output format: UTC with three millisecond digits and a Z.
        QCOMPARE(found ? qstr(formatInstant(*found)) : QStringLiteral("none"), instant);
    }
};

// Supplies a main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(QadaTest)
#include "qada_test.moc"
