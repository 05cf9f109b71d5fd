// The shared plumbing: JSON coercions, ISO-8601 instants, time zones and the address encoders.

#include "core/errors.h"
#include "core/json.h"
#include "core/url_encoding.h"
#include "core/zone_db.h"

#include <QTest>

#include <unicode/basictz.h>
#include <unicode/strenum.h>
#include <unicode/timezone.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono;

// Checks the value-level helpers directly, with no window, service or shared fixture: JSON
// readers, the instant parser and its formatter, the zone tables, and the percent encoders. Where
// a slot has a twin ending in `_data`, Qt calls the twin first to fill a table and then runs the
// slot once per row, with QFETCH reading the columns by name. The class has no fields, so a row
// hands nothing to the next one through it. The zone tests compare ZoneDb both with hand-worked
// offsets and with ICU's own answers, while the others compare with literals in their tables.
class PlumbingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A value of the wrong shape becomes an empty container instead of an error. Results are
    // compared as dumped text, so key order counts too: `{"b":1,"a":2}` has to come back with `b`
    // first.
    void objectCoercions()
    {
        QCOMPARE(dumpJson(object(Json::parse("[1,2]"))), std::string("{}"));
        QCOMPARE(
            dumpJson(object(Json::parse(R"({"b":1,"a":2})"))), std::string(R"({"b":1,"a":2})"));
        QCOMPARE(dumpJson(objects(Json::parse(R"({"a":1})"))), std::string("[]"));
        // An element that is no object is kept as `{}`, not dropped, so the count and the
        // positions hold: the object at index 1 is still at index 1.
        QCOMPARE(dumpJson(objects(Json::parse(R"([1,{"a":2}])"))), std::string(R"([{},{"a":2}])"));
        QCOMPARE(dumpJson(objects(nullptr)), std::string("[]"));
    }

    void jsonKeepsOrderAndNumberKinds()
    {
        // The text holds what a careless round trip would lose: keys out of alphabetical order,
        // and 2 beside 2.0, which would look alike if integers and floats were merged.
        const auto value = parseJson(std::string_view(R"({"z":2,"a":2.0,"m":[1]})"));
        QVERIFY(value);
        QCOMPARE(dumpJson(*value), std::string(R"({"z":2,"a":2.0,"m":[1]})"));
        // A bare scalar counts as a whole document, while an HTML page in place of JSON gives an
        // empty result the caller can test.
        QVERIFY(parseJson(std::string_view("\"scalar\"")));
        QVERIFY(!parseJson(std::string_view("<html>")));
        // A string comes out without its quotes; other kinds come out as their JSON text, so 2.0
        // keeps its fraction and null reads "null".
        QCOMPARE(textOf(Json(2.0)), std::string("2.0"));
        QCOMPARE(textOf(Json("x")), std::string("x"));
        QCOMPARE(textOf(Json(nullptr)), std::string("null"));
    }

    // Whole numbers from replies: only a JSON integer within the asked range reads as one; a
    // fraction, a float (even 2.0 or 1e20), text or a number beyond the range never converts.
    void integerReader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("max");
        // -1: none.
        QTest::addColumn<qint64>("expected");
        // `expected` is the strict reading and `clamped` the one moved to the nearest end of the
        // range. For 31 in 1..30 the first is none and the second 30.
        QTest::addColumn<qint64>("clamped");
        // -1 marks "no value" in both result columns, so a row must not use -1 as a real result;
        // the test could not tell the two apart.
        constexpr qint64 none = -1;
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        constexpr qint64 highest = std::numeric_limits<qint64>::max();
        QTest::newRow("integer") << "12" << qint64(0) << qint64(30) << qint64(12) << qint64(12);
        QTest::newRow("lowest end") << "1" << qint64(1) << qint64(30) << qint64(1) << qint64(1);
        QTest::newRow("highest end") << "30" << qint64(1) << qint64(30) << qint64(30) << qint64(30);
        QTest::newRow("past the end") << "31" << qint64(1) << qint64(30) << none << qint64(30);
        QTest::newRow("below") << "0" << qint64(1) << qint64(30) << none << qint64(1);
        QTest::newRow("negative") << "-5" << qint64(0) << qint64(30) << none << qint64(0);
        QTest::newRow("fraction") << "2.5" << qint64(0) << qint64(30) << none << none;
        QTest::newRow("whole float") << "2.0" << qint64(0) << qint64(30) << none << none;
        // The kind decides before the size does: this float is refused by the clamping reader as
        // well, whereas an integer too large for the range is brought to its end.
        QTest::newRow("huge float") << "1e20" << lowest << highest << none << none;
        // This is 2^64 - 1, which only fits unsigned. Converted to signed before the range check
        // it would become -1 and pass as a value between `lowest` and `highest`.
        QTest::newRow("beyond 64 bits signed")
            << "18446744073709551615" << lowest << highest << none << highest;
        QTest::newRow("widest") << "9223372036854775807" << lowest << highest << highest
                                << highest;
        QTest::newRow("narrowest")
            << "-9223372036854775808" << lowest << highest << lowest << lowest;
        QTest::newRow("text") << "\"7\"" << qint64(0) << qint64(30) << none << none;
        QTest::newRow("null") << "null" << qint64(0) << qint64(30) << none << none;
        QTest::newRow("true") << "true" << qint64(0) << qint64(30) << none << none;
        // Both bounds are below zero. If -2 were compared as unsigned it would be 2^64 - 2, and 3
        // would seem to lie under it; compared by value, 3 is above the range and clamps to -2.
        QTest::newRow("all negative range, positive value")
            << "3" << qint64(-10) << qint64(-2) << none << qint64(-2);
    }

    // Sends one value through four readers that have to agree: `integerOf` and `integerAt` give
    // the same optional, `clampedIntegerOf` differs only by moving an integer to the range's end,
    // and `replyInteger` throws just where the strict reading is empty.
    void integerReader()
    {
        QFETCH(QString, json);
        QFETCH(qint64, min);
        QFETCH(qint64, max);
        QFETCH(qint64, expected);
        QFETCH(qint64, clamped);
        // The result is dereferenced without a check, so the `json` column of a new row must hold
        // valid JSON.
        const Json value = *parseJson(utf8(json));
        const auto read = integerOf(value, min, max);
        QCOMPARE(read.has_value(), expected != -1);
        if (read)
            QCOMPARE(qint64(*read), expected);
        QCOMPARE(integerAt(Json{{"n", value}}, "n", min, max), read);
        const auto brought = clampedIntegerOf(value, min, max);
        QCOMPARE(brought.has_value(), clamped != -1);
        if (brought)
            QCOMPARE(qint64(*brought), clamped);
        // A reply that must hold one is bad without it.
        try {
            // Both outcomes are tied to `read`. If a refused row returned a number here,
            // QVERIFY(read) would still fail it, and if an accepted row threw, the check in the
            // catch block would.
            QCOMPARE(qint64(replyInteger(value, min, max)), expected);
            QVERIFY(read);
        } catch (const ApiFailure& failure) {
            QVERIFY(!read);
            // To the caller a malformed number looks like a bad answer from the service: a fixed
            // code with status 502, whatever was wrong with the value.
            QCOMPARE(failure.code(), std::string("invalid_response"));
            QCOMPARE(failure.status(), 502);
        }
    }

    void parseInstants_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("utc"); // empty: refused
        QTest::newRow("zulu ms") << "2024-03-01T10:20:30.123Z"
                                 << "2024-03-01T10:20:30.123Z";
        QTest::newRow("micro") << "2024-03-01T10:20:30.123456Z"
                               << "2024-03-01T10:20:30.123456Z";
        // Digits after the sixth are cut, not rounded: .1234569 rounded would give .123457.
        QTest::newRow("nanos dropped") << "2024-03-01T10:20:30.1234569Z"
                                       << "2024-03-01T10:20:30.123456Z";
        QTest::newRow("offset") << "2024-03-01T10:20:30+05:30"
                                << "2024-03-01T04:50:30.000Z";
        // Seconds may be left out and the offset may lack its colon. A negative offset is added to
        // reach UTC: 10:20 plus 1:30 is 11:50.
        QTest::newRow("offset compact") << "2024-03-01T10:20-0130"
                                        << "2024-03-01T11:50:00.000Z";
        QTest::newRow("basic form") << "20240301T102030Z"
                                    << "2024-03-01T10:20:30.000Z";
        QTest::newRow("space") << "2024-03-01 10:20:30Z"
                               << "2024-03-01T10:20:30.000Z";
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z"
                                  << "2024-02-29T00:00:00.000Z";
        // The day is checked against the calendar and not just against 31: 2023 is no leap year,
        // so this date is refused where the row for 2024 passes.
        QTest::newRow("no leap day") << "2023-02-29T00:00:00Z"
                                     << "";
        QTest::newRow("hour 24") << "2024-03-01T24:00:00Z"
                                 << "";
        QTest::newRow("minute 60") << "2024-03-01T10:60:00Z"
                                   << "";
        QTest::newRow("trailing") << "2024-03-01T10:00:00Zx"
                                  << "";
        QTest::newRow("empty fraction") << "2024-03-01T10:00:00.Z"
                                        << "";
        QTest::newRow("short year") << "24-03-01"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("six-digit year") << "+012024-03-01T10:00:00Z"
                                        << "+012024-03-01T10:00:00.000Z";
        QTest::newRow("negative year") << "-000044-03-15T12:00:00Z"
                                       << "-000044-03-15T12:00:00.000Z";
        // 32767 is the largest year std::chrono::year can hold, so this row and the next stand on
        // either side of the limit.
        QTest::newRow("latest year held") << "+032767-12-31T00:00:00Z"
                                          << "+032767-12-31T00:00:00.000Z";
        QTest::newRow("year beyond") << "+032768-01-01T00:00:00Z"
                                     << "";
        // 65536 is 2^16, so a year cut to 16 bits would turn into 0 and look valid. The range has
        // to be checked before the year is narrowed.
        QTest::newRow("year wrapping to 0") << "+065536-01-01T00:00:00Z"
                                            << "";
        QTest::newRow("year far back") << "-999999-01-01T00:00:00Z"
                                       << "";
        QTest::newRow("words") << "yesterday"
                               << "";
    }

    // Accepted texts are formatted again, so a row covers both directions. The output is in UTC
    // with three decimals, or six when there are microseconds to show.
    void parseInstants()
    {
        QFETCH(QString, text);
        QFETCH(QString, utc);
        const auto instant = parseInstant(text.toStdString());
        if (utc.isEmpty()) {
            QVERIFY(!instant);
        } else {
            QVERIFY(instant);
            QCOMPARE(QString::fromStdString(formatInstant(*instant)), utc);
        }
    }

    void zoneOffsetsAndTransitions()
    {
        const Zone london = ZoneDb::zone("Europe/London");
        const Instant summer = *parseInstant("2024-07-01T12:00:00Z");
        QCOMPARE(london.offsetAt(summer), seconds(3600));
        QCOMPARE(london.toCivil(summer).toIsoString(), std::string("2024-07-01T13:00:00.000"));

        // 01:30 on 31 March 2024 does not exist in London; 01:30 on 27 October exists twice.
        QVERIFY(london.instantsOf(CivilDateTime(2024, 3, 31, 1, 30)).empty());
        // A time inside the gap is read with the offset from before the change. That offset is
        // zero, so 01:30 becomes 01:30Z, which London's clocks show as 02:30.
        QCOMPARE(formatInstant(london.resolve(CivilDateTime(2024, 3, 31, 1, 30))),
            std::string("2024-03-31T01:30:00.000Z"));
        // The two instants come earliest first: 01:30 under summer time is 00:30Z, and the second
        // 01:30, under winter time, is 01:30Z.
        const auto twice = london.instantsOf(CivilDateTime(2024, 10, 27, 1, 30));
        QCOMPARE(twice.size(), size_t(2));
        QCOMPARE(formatInstant(twice[0]), std::string("2024-10-27T00:30:00.000Z"));
        QCOMPARE(formatInstant(twice[1]), std::string("2024-10-27T01:30:00.000Z"));

        const Zone dhaka = ZoneDb::zone("Asia/Dhaka");
        QCOMPARE(dhaka.instantsOf(CivilDateTime(2024, 1, 1, 5, 0)).size(), size_t(1));
    }

    void zoneTableBuiltOnceForManyThreads()
    {
        // Zones are used from any thread; the first to ask builds the table while others wait.
        const Zone zone = ZoneDb::zone("Asia/Kathmandu");
        // 20,000 days from here reach into 2034, so the samples lie on both sides of the 1986
        // change.
        const Instant start = *parseInstant("1980-01-01T00:00:00Z");
        // The threads only count mismatches, and the one comparison is made after they end. A
        // failing QCOMPARE returns from the function it stands in, which inside a thread would be
        // the lambda and not the test.
        std::atomic<int> wrong = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int day = 0; day < 20'000; day += 7) {
                    const Instant at = start + days(day);
                    const bool before1986 = at < *parseInstant("1986-01-01T00:00:00Z");
                    // Nepal went from +5:30 (330 minutes) to +5:45 (345) at local midnight, which
                    // is 18:30Z on 31 December 1985. Samples fall at 00:00Z, so none lands between
                    // that moment and the boundary used here.
                    if (zone.offsetAt(at) != (before1986 ? minutes(330) : minutes(345)))
                        ++wrong;
                }
            });
        }
        // A std::thread destroyed while joinable ends the process, and `wrong` is final only once
        // the threads are done.
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    // Offsets come from a table of each zone's changes, the database being asked only near a
    // change: both must answer as the database does, for every zone it knows, inside the
    // table's years and outside them.
    void zoneOffsetsAsTheDatabaseGivesThem()
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> ids(icu::TimeZone::createEnumeration(status));
        QVERIFY(U_SUCCESS(status));
        const sys_days first = sys_days(year(1750) / 1 / 1);
        const sys_days last = sys_days(year(2250) / 1 / 1);
        int zones = 0;
        for (const char* id = ids->next(nullptr, status); id; id = ids->next(nullptr, status)) {
            const Zone zone = ZoneDb::zone(id);
            std::unique_ptr<icu::TimeZone> database(
                icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
            // The lookup by local time used below is called through BasicTimeZone, not the plain
            // TimeZone that createTimeZone returns, hence the cast.
            const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(database.get());
            QVERIFY(basic);
            // Every day for a few zones, every 37th at a changing hour for the others.
            const bool everyDay = std::string_view(id) == "Europe/London"
                || std::string_view(id) == "America/Sao_Paulo"
                || std::string_view(id) == "Australia/Lord_Howe";
            int hour = 0;
            for (sys_days day = first; day < last; day += days(everyDay ? 1 : 37)) {
                // 7 and 24 share no factor, so the hour runs through all 24 values before it
                // repeats: 7, 14, 21, 4 and so on. A fixed hour could miss changes made at other
                // times of day.
                hour = (hour + 7) % 24;
                const CivilDateTime civil(year_month_day(day), hours(hour) + minutes(30));
                // The local clock reading is counted in milliseconds as though it were UTC, which
                // is the form ICU expects for local times.
                const double ms
                    = double(duration_cast<milliseconds>(civil.time().time_since_epoch()).count());
                int32_t raw = 0;
                int32_t dst = 0;
                // The two options settle skipped and repeated local times, in that order.
                // `offsetAtLocal` is held to the same choice, so changing one of them changes what
                // the table has to answer.
                basic->getOffsetFromLocal(
                    ms, UCAL_TZ_LOCAL_LATTER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
                const auto local = duration_cast<seconds>(milliseconds(raw + dst));
                database->getOffset(ms, false, raw, dst, status);
                const auto atInstant = duration_cast<seconds>(milliseconds(raw + dst));
                // The same figures are now read as a UTC instant, so a sample tests both lookups.
                const Instant instant(civil.time().time_since_epoch());
                if (zone.offsetAtLocal(civil) != local || zone.offsetAt(instant) != atInstant)
                    QFAIL(qPrintable(
                        QStringLiteral("%1 at %2")
                            .arg(QLatin1String(id), QString::fromStdString(civil.toIsoString()))));
            }
            ++zones;
        }
        // ICU calls leave an error status in place and do nothing further once it is set, so one
        // check after the loop covers the calls inside it.
        QVERIFY(U_SUCCESS(status));
        // An enumeration that ended early would let the loop pass with little or nothing compared.
        QVERIFY(zones > 400);
    }

    void unknownZones()
    {
        QVERIFY(!ZoneDb::contains("Mars/Olympus"));
        // `find` reports an unknown name through its result, while `zone` throws, so callers with
        // unchecked names have a way without exceptions.
        QVERIFY(!ZoneDb::find(""));
        QVERIFY_THROWS_EXCEPTION(UnknownTimeZone, ZoneDb::zone("Mars/Olympus"));
        QVERIFY(ZoneDb::contains("America/New_York"));
    }

    void checkedZonesAreTheDatabases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::newRow("zone") << "Asia/Dhaka" << true;
        QTest::newRow("link") << "Asia/Calcutta" << true;
        QTest::newRow("UTC") << "UTC" << true;
        // This is a named zone of the database, unlike "GMT+5" below, which ICU would build as a
        // custom offset. The two look alike but only one passes.
        QTest::newRow("fixed offset zone") << "Etc/GMT+5" << true;
        QTest::newRow("zone of three letters") << "EST" << true;
        QTest::newRow("offset") << "GMT+5" << false;
        QTest::newRow("offset in lower case") << "gmt-3" << false;
        QTest::newRow("offset with minutes") << "GMT+05:30" << false;
        QTest::newRow("the unknown zone") << "Etc/Unknown" << false;
        QTest::newRow("zone in lower case") << "asia/dhaka" << false;
        QTest::newRow("a name only ICU has") << "PST" << false;
        QTest::newRow("an old ICU zone") << "SystemV/EST5" << false;
        QTest::newRow("empty") << "" << false;
    }

    // Only the IANA database's zones and links pass a check; what ICU reads besides (offsets,
    // its stand-in for unknown zones, names of its own) does not.
    void checkedZonesAreTheDatabases()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QCOMPARE(ZoneDb::contains(name.toStdString()), known);
    }

    void encoders_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("query");
        QTest::newRow("plain") << "abc-1_2.~"
                               << "abc-1_2.~"
                               << "abc-1_2.~";
        QTest::newRow("slash") << "a/b"
                               << "a%2Fb"
                               << "a%2Fb";
        // A path segment made only of dots means "here" or "one level up" and would change the
        // address, so it is encoded. In a query dots have no such meaning and stay; dots within a
        // longer segment stay too, as the first row shows.
        QTest::newRow("dots") << ".."
                              << "%2E%2E"
                              << "..";
        QTest::newRow("dot") << "."
                             << "%2E"
                             << ".";
        QTest::newRow("query chars") << "a?b#c&d=e"
                                     << "a%3Fb%23c%26d%3De"
                                     << "a%3Fb%23c%26d%3De";
        // A bare plus is read as a space by form decoders, so it is encoded, and the space itself
        // becomes %20 and not a plus.
        QTest::newRow("plus and space") << "a+b c"
                                        << "a%2Bb%20c"
                                        << "a%2Bb%20c";
        // The encoding works on UTF-8 bytes: four code points of three bytes each give twelve
        // escapes.
        QTest::newRow("utf8") << QString::fromUtf8("ঢাকা") << "%E0%A6%A2%E0%A6%BE%E0%A6%95%E0%A6%BE"
                              << "%E0%A6%A2%E0%A6%BE%E0%A6%95%E0%A6%BE";
    }

    void encoders()
    {
        QFETCH(QString, input);
        QFETCH(QString, segment);
        QFETCH(QString, query);
        QCOMPARE(QString::fromStdString(encodePathSegment(input.toStdString())), segment);
        QCOMPARE(QString::fromStdString(encodeQueryComponent(input.toStdString())), query);
    }
};

QTEST_GUILESS_MAIN(PlumbingTest)
#include "plumbing_test.moc"
