// Progress periods, their counts and labels, and which prayer plans stay in the list of a date.

#include "core/errors.h"
#include "core/prayer_timing.h"
#include "core/salah_progress.h"

#include <QTest>

using namespace std::chrono;

namespace {

// The parse result is dereferenced without a check, so the text must be a date that parses; a date
// without a time is enough, as the rows below use it.
year_month_day dateOf(const char* text)
{
    return parseIsoDateTime(text)->civil.date();
}

// "Today 2024-05-15..2024-05-15, This Week …"
QString periodsText(const SalahPeriodMap<SalahProgressRange>& periods)
{
    // The parts follow the map's own iteration order, so an expected text fixes the order of the
    // periods as well as their dates.
    QStringList parts;
    // Both ends of a range go through prayerDate, which drops the time of day; a range is compared
    // by its first and last date.
    for (const auto& [name, range] : periods)
        parts << qstr(name) + QLatin1Char(' ') + qstr(prayerDate(range.start))
                + QStringLiteral("..") + qstr(prayerDate(range.end));
    return parts.join(QStringLiteral(", "));
}

// The window's text, or the message of its format error.
QString windowText(const char* start, const char* end, const char* rows, const char* exemptions)
{
    // FormatError is the one exception turned into text. Any other type leaves the function and
    // fails the row, so a wrong kind of error cannot pass as an expected message.
    try {
        // The dumped text is compared as a whole, which makes the key order (start, end,
        // completed, applicable, percent) and the absence of spaces part of what the rows check.
        // Rows and exemptions are dereferenced straight after parsing, so they must be valid JSON
        // even where the window is meant to reject their content.
        return qstr(dumpJson(salahProgressWindow(dateOf(start), dateOf(end),
            *parseJson(std::string_view(rows)), *parseJson(std::string_view(exemptions)))));
    } catch (const FormatError& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

// Qt Test calls a slot named with the suffix _data first and then runs the slot of the same name
// once per row. No state is kept between slots, and today's date is passed in as an argument, so
// the results don't depend on the day the tests run.
class SalahProgressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The anchor is a Wednesday and today the Monday after it. The week of the anchor, Sunday 12
    // to Saturday 18, is already over and keeps its full length, while the month and the year are
    // still running and are cut at today, the 20th.
    void periodsOfAPastDay()
    {
        const auto periods = salahProgressPeriods(dateOf("2024-05-15"), dateOf("2024-05-20"));
        // QVERIFY returns from the slot when the result is empty, so the dereference in the next
        // statement is not reached without a value.
        QVERIFY(periods);
        QCOMPARE(periodsText(*periods),
            QStringLiteral("Today 2024-05-15..2024-05-15, This Week 2024-05-12..2024-05-18, "
                           "This Month 2024-05-01..2024-05-20, This Year 2024-01-01..2024-05-20"));
    }

    // Today lies more than a year after the anchor, so nothing is cut: February 2023 ends on the
    // 28th and the year on 31 December. Together with the test above this shows that the end is
    // the earlier of the period's own end and today.
    void periodsEndAtTheirNaturalEnd()
    {
        const auto periods = salahProgressPeriods(dateOf("2023-02-10"), dateOf("2024-05-20"));
        QCOMPARE(periodsText(*periods),
            QStringLiteral("Today 2023-02-10..2023-02-10, This Week 2023-02-05..2023-02-11, "
                           "This Month 2023-02-01..2023-02-28, This Year 2023-01-01..2023-12-31"));
    }

    void sundayStartsItsOwnWeek()
    {
        // A Sunday is its own week start; a week counted from Monday would give the 13th here.
        const auto starts = salahProgressStarts(dateOf("2024-05-19"));
        // The starts are read by position, with the week second after the day. Checking the name
        // first keeps a change of order from looking like a wrong date.
        QCOMPARE(starts[1].first, std::string("This Week"));
        QCOMPARE(prayerDate(starts[1].second), std::string("2024-05-19"));
        // A Saturday belongs to the week that began six days before.
        QCOMPARE(prayerDate(salahProgressStarts(dateOf("2024-05-18"))[1].second),
            std::string("2024-05-12"));
        // Weeks cross the year.
        QCOMPARE(prayerDate(salahProgressStarts(dateOf("2025-01-01"))[1].second),
            std::string("2024-12-29"));
    }

    // The limit is the day itself: an anchor one day past today has no periods, an anchor equal to
    // today has them.
    void noPeriodsAfterToday()
    {
        QVERIFY(!salahProgressPeriods(dateOf("2024-05-21"), dateOf("2024-05-20")));
        QVERIFY(salahProgressPeriods(dateOf("2024-05-20"), dateOf("2024-05-20")));
    }

    // The first four columns are the arguments of windowText. The last is either the window's JSON
    // or the message of the FormatError, so good and bad input share one table.
    void windows_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("exemptions");
        QTest::addColumn<QString>("result");
        // A date without a row still counts five prayers, so two dates give 2 × 5 = 10 applicable.
        QTest::newRow("no activity counts five a day")
            << "2024-05-01"
            << "2024-05-02"
            << "[]"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-02","completed":0,"applicable":10,)"
               R"("percent":0})";
        // A tracked count replaces the default of five: 2 of 3 is 66.7, shown as 67.
        QTest::newRow("two of three")
            << "2024-05-01"
            << "2024-05-01"
            << R"([{"day":"2024-05-01","salah_tracked":3,"salah_completed":2}])"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-01","completed":2,"applicable":3,)"
               R"("percent":67})";
        // The second day has no completed count, which reads as 0, so the sums are 1 of 5 + 3 = 8.
        // That is 12.5 percent: cutting the fraction or rounding half to even would give 12, not
        // 13.
        QTest::newRow("one of eight rounds half up")
            << "2024-05-01"
            << "2024-05-02"
            << R"([{"day":"2024-05-01","salah_tracked":5,"salah_completed":1},{"day":"2024-05-02",)"
               R"("salah_tracked":3}])"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-02","completed":1,"applicable":8,)"
               R"("percent":13})";
        // A null count acts like a missing one: 5 tracked and 0 completed.
        QTest::newRow("nulls take the defaults")
            << "2024-05-01"
            << "2024-05-01"
            << R"([{"day":"2024-05-01","salah_tracked":null,"salah_completed":null}])"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-01","completed":0,"applicable":5,)"
               R"("percent":0})";
        // Rows for one day are neither added up nor is the first one kept. The sum would be 5 of 5
        // and the first row 20 percent; the last row gives 4 of 5, which is 80.
        QTest::newRow("a later row for the day wins")
            << "2024-05-01"
            << "2024-05-01"
            << R"([{"day":"2024-05-01","salah_completed":1},{"day":"2024-05-01",)"
               R"("salah_completed":4}])"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-01","completed":4,"applicable":5,)"
               R"("percent":80})";
        // Both ends of an exemption are included, so the 1st and the 2nd drop out and the 3rd
        // alone gives 5 applicable. The five completed on the 2nd go with their day, otherwise the
        // result would read 5 of 5.
        QTest::newRow("covered days count nothing")
            << "2024-05-01"
            << "2024-05-03"
            << R"([{"day":"2024-05-02","salah_completed":5}])"
            << R"([{"covers_salah":true,"start_date":"2024-05-01","end_date":"2024-05-02"}])"
            << R"({"start":"2024-05-01","end":"2024-05-03","completed":0,"applicable":5,)"
               R"("percent":0})";
        // A null end date leaves the exemption open. With nothing applicable the percent is null,
        // not 0, so that "nothing was due" stays apart from "nothing was done" and there is no
        // division by zero.
        QTest::newRow("fully covered")
            << "2024-05-01"
            << "2024-05-03"
            << "[]"
            << R"([{"covers_salah":true,"start_date":"2024-04-01","end_date":null}])"
            << R"({"start":"2024-05-01","end":"2024-05-03","completed":0,"applicable":0,)"
               R"("percent":null})";
        // The same open period with covers_salah false takes no day away, and the date keeps its
        // five.
        QTest::newRow("a period not covering Salah")
            << "2024-05-01"
            << "2024-05-01"
            << "[]"
            << R"([{"covers_salah":false,"start_date":"2024-04-01","end_date":null}])"
            << R"({"start":"2024-05-01","end":"2024-05-01","completed":0,"applicable":5,)"
               R"("percent":0})";
        // Five is the most a day can track; a count above it is an error and is not lowered to
        // five.
        QTest::newRow("six tracked") << "2024-05-01"
                                     << "2024-05-01"
                                     << R"([{"day":"2024-05-01","salah_tracked":6}])"
                                     << "[]"
                                     << "Inconsistent prayer counts";
        // Each count is within 0 to 5 here; it is their relation that fails, as 4 completed cannot
        // come out of 3 tracked.
        QTest::newRow("more completed than tracked")
            << "2024-05-01"
            << "2024-05-01"
            << R"([{"day":"2024-05-01","salah_tracked":3,"salah_completed":4}])"
            << "[]"
            << "Inconsistent prayer counts";
        // Text is not converted to a number, even when it holds a digit that would be in range.
        QTest::newRow("count as text") << "2024-05-01"
                                       << "2024-05-01"
                                       << R"([{"day":"2024-05-01","salah_completed":"3"}])"
                                       << "[]"
                                       << "Inconsistent prayer counts";
        // The JSON type decides: 3.0 is a real number and is refused although its value is whole.
        QTest::newRow("count as real") << "2024-05-01"
                                       << "2024-05-01"
                                       << R"([{"day":"2024-05-01","salah_completed":3.0}])"
                                       << "[]"
                                       << "Inconsistent prayer counts";
        QTest::newRow("negative") << "2024-05-01"
                                  << "2024-05-01"
                                  << R"([{"day":"2024-05-01","salah_completed":-1}])"
                                  << "[]"
                                  << "Inconsistent prayer counts";
        // Nine tracked would be refused inside the window. The row lies in June and the window in
        // May, so its counts are passed over and the date takes the default five.
        QTest::newRow("a bad row outside the range is not read")
            << "2024-05-01"
            << "2024-05-01"
            << R"([{"day":"2024-06-01","salah_tracked":9}])"
            << "[]"
            << R"({"start":"2024-05-01","end":"2024-05-01","completed":0,"applicable":5,)"
               R"("percent":0})";
        // The longest window accepted, with both ends counted: 366 days of the leap year 2024, 31
        // of January and 4 of February make 401, and 401 × 5 = 2005.
        QTest::newRow("401 dates")
            << "2024-01-01"
            << "2025-02-04"
            << "[]"
            << "[]"
            << R"({"start":"2024-01-01","end":"2025-02-04","completed":0,"applicable":2005,)"
               R"("percent":0})";
        // One date more than the row above passes the limit and is an error; the window is not
        // shortened to fit.
        QTest::newRow("402 dates") << "2024-01-01"
                                   << "2025-02-05"
                                   << "[]"
                                   << "[]"
                                   << "Unsupported progress range";
        // An end before the start gives the same message as a range that is too long, not an empty
        // window.
        QTest::newRow("backwards") << "2024-01-02"
                                   << "2024-01-01"
                                   << "[]"
                                   << "[]"
                                   << "Unsupported progress range";
    }

    void windows()
    {
        // QFETCH looks a column up by the variable's name and type, so both must match the
        // addColumn calls in windows_data.
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, rows);
        QFETCH(QString, exemptions);
        QFETCH(QString, result);
        // The byte arrays made by toUtf8 live until the end of the whole call, which is as long as
        // windowText reads their pointers.
        QCOMPARE(windowText(start.toUtf8().constData(), end.toUtf8().constData(),
                     rows.toUtf8().constData(), exemptions.toUtf8().constData()),
            result);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("label");
        // Today is Monday 20 May 2024.
        QTest::newRow("today") << "Today"
                               << "2024-05-20"
                               << "Today";
        // Of the days before today, the one directly before has a label of its own; the row after
        // this one shows an older day.
        QTest::newRow("yesterday") << "Today"
                                   << "2024-05-19"
                                   << "Yesterday";
        QTest::newRow("an earlier day") << "Today"
                                        << "2024-05-15"
                                        << "This day";
        // The current week began on Sunday the 19th, so the 15th is in the week before, although
        // it is less than seven days back.
        QTest::newRow("last week") << "This Week"
                                   << "2024-05-15"
                                   << "Selected Week";
        // The anchor is yesterday but falls in the same Sunday week as today. The comparison is
        // between weeks, not days.
        QTest::newRow("this week") << "This Week"
                                   << "2024-05-19"
                                   << "This Week";
        QTest::newRow("this month") << "This Month"
                                    << "2024-05-15"
                                    << "This Month";
        // The last day of April against a today in May: one day outside the month is enough for
        // the other label.
        QTest::newRow("last month") << "This Month"
                                    << "2024-04-30"
                                    << "Selected Month";
        QTest::newRow("last year") << "This Year"
                                   << "2023-05-15"
                                   << "Selected Year";
        QTest::newRow("lifetime") << "Lifetime"
                                  << "2020-01-01"
                                  << "Lifetime";
        // A name that is none of the day, week, month or year periods comes back unchanged,
        // whatever the anchor.
        QTest::newRow("another name") << "Ramadan"
                                      << "2020-01-01"
                                      << "Ramadan";
    }

    void labels()
    {
        QFETCH(QString, period);
        QFETCH(QString, anchor);
        QFETCH(QString, label);
        QCOMPARE(qstr(salahProgressLabel(period.toStdString(), dateOf(anchor.toUtf8().constData()),
                     dateOf("2024-05-20"))),
            label);
    }

    void planVisibility_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("visible");
        // A plan made once has no end date; its start date is the last day on which it is listed.
        // It already shows on the dates before, so a start in the future does not hide it.
        const QString once
            = R"({"prayer_key":"duha","start_date":"2024-06-01","recurrence":"once"})";
        QTest::newRow("once, before") << once << "2024-05-20" << true;
        QTest::newRow("once, on the day") << once << "2024-06-01" << true;
        QTest::newRow("once, after") << once << "2024-06-02" << false;
        // For a daily plan the end date decides, and that day is still included: the 10th shows
        // the plan, the 11th does not.
        const QString daily
            = R"({"prayer_key":"duha","start_date":"2024-06-01","end_date":"2024-06-10",)"
              R"("recurrence":"daily"})";
        QTest::newRow("daily, last day") << daily << "2024-06-10" << true;
        QTest::newRow("daily, ended") << daily << "2024-06-11" << false;
        // Without an end date a daily plan stays listed, here more than five years after its
        // start. The next row expects a null end to act the same.
        QTest::newRow("daily without end")
            << R"({"prayer_key":"duha","start_date":"2024-06-01","recurrence":"daily"})"
            << "2030-01-01" << true;
        QTest::newRow("daily with null end")
            << R"({"prayer_key":"duha","start_date":"2024-06-01","end_date":null,)"
               R"("recurrence":"daily"})"
            << "2030-01-01" << true;
    }

    void planVisibility()
    {
        QFETCH(QString, plan);
        QFETCH(QString, date);
        QFETCH(bool, visible);
        QCOMPARE(prayerPlanVisible(*parseJson(plan.toUtf8()), dateOf(date.toUtf8().constData())),
            visible);
    }
};

// This main creates a QCoreApplication and no GUI application, so tests added here cannot use
// fonts or widgets. The moc include below is needed because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(SalahProgressTest)
#include "salah_progress_test.moc"
