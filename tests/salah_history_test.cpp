// The Calendar & Qada panel: its four reads, the month grid and each day's state, the open Qada
// items, the ledger's five cards, removing and ending a period, and revealing a private reason.

#include "core/strings.h"
#include "core/theme.h"
#include "core/vault.h"
#include "screens/salah_history.h"

#include "support/fit_check.h"
#include "support/largest_text.h"
#include "support/salah_panel_bench.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "widgets/common.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

namespace {

// Opens the Calendar & Qada panel against scripted replies and a clock that stands still, then
// reads its widgets and the requests it sent. HistoryBench scripts one month of records, four
// periods and one Qada count, and many expected values below follow from that data. A test adds or
// replaces replies, sets the language and the window, and then calls openHistory(), which returns
// once the reads have ended. The interface language outlives a bench, so tests that change it set
// it back to English.
const Json profile{{"timezone", "Asia/Dhaka"}};

// One prayer record in the shape the service sends. The same helper builds the expected result
// when a Qada item is chosen, so replies and checks cannot drift apart.
Json record(const char* day, const char* prayer, const char* state)
{
    return {{"prayer_date", day}, {"prayer", prayer}, {"state", state}};
}

// The languages and text sizes at which the panel is tried on a phone, in "language" and "scale"
// columns.
void largeTextRows()
{
    // Twice the normal text size is tried in each of the three languages, and Bengali once more at
    // one and a half times.
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("scale");
    QTest::newRow("en 2") << "en" << 2.0;
    QTest::newRow("bn 2") << "bn" << 2.0;
    QTest::newRow("ar 2") << "ar" << 2.0;
    QTest::newRow("bn 1.5") << "bn" << 1.5;
}

// The common setting of the tests. Replies are scripted in the constructor, before a panel exists,
// so a test can still replace one of them between building the bench and opening the panel.
struct HistoryBench : SalahPanelBench
{
    // Midnight UTC plus six hours is 06:00 UTC, which is noon in Dhaka, so the day is 10 March in
    // both zones. A smaller height makes the sheet scroll.
    explicit HistoryBench(int height = 800)
        : SalahPanelBench(1100, height)
        // 10 March 2025, 12:00 in Dhaka.
        , clock(Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 10))
              + std::chrono::hours(6))
    {
        // Each day stands for one case: the 2nd has all five prayed, the 3rd four made up and one
        // missed, the 4th a single record, the 5th a record that is not tracked, and the 6th a
        // missed prayer inside a period.
        Json month = Json::array();
        for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
            month.push_back(record("2025-03-02", prayer, "completed"));
        for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib"})
            month.push_back(record("2025-03-03", prayer, "qada_completed"));
        month.push_back(record("2025-03-03", "isha", "missed"));
        month.push_back(record("2025-03-04", "fajr", "completed"));
        month.push_back(record("2025-03-05", "fajr", "not_tracked"));
        month.push_back(record("2025-03-06", "fajr", "missed"));
        // One handler serves both reads of this address, told apart by their start date. The month
        // is captured by value, because the handler runs after the constructor has returned.
        run.fake.on("GET", "/api/v1/worship/salah", [month](const FakeRequest& request) {
            const QUrlQuery query(request.query);
            if (query.queryItemValue("start") == "2025-03-01")
                return FakeReply::json(200, month);
            // The reply for every other start date, another month included. Two of its three
            // records are still open, one missed and one due; the completed one must not be
            // listed.
            return FakeReply::json(200,
                Json::array({record("2025-03-03", "isha", "missed"),
                    record("2025-02-20", "asr", "completed"), record("2025-02-21", "asr", "qada_due")}));
        });
        // The slash in p/1 tests how an id is put into an address. p2 is ongoing since the 8th, p3
        // does not cover salah and so must excuse no day, and p4 starts on the 20th, after the
        // clock's day.
        run.fake.on("GET", "/api/v1/worship/exemptions",
            FakeReply::json(200, Json::parse(R"([
                {"id": "p/1", "start_date": "2025-03-06", "end_date": "2025-03-07", "covers_salah": true},
                {"id": "p2", "start_date": "2025-03-08", "covers_salah": true},
                {"id": "p3", "start_date": "2025-03-02", "end_date": null, "covers_salah": false},
                {"id": "p4", "start_date": "2025-03-20", "covers_salah": true}])")));
        // Only asr has a count. The other four prayers have to appear in the ledger with zeros.
        run.fake.on("GET", "/api/v1/worship/qada",
            FakeReply::json(200, Json::parse(
                R"([{"obligation_type": "salah_asr", "outstanding_count": 4, "completed_count": 1}])")));
    }

    // A phone's window, 600 wide, in the language's faces at the application's text size, with
    // the window's style sheet.
    void dressAsAPhone(const QString& language)
    {
        window.resize(600, 800);
        const AppTheme theme = AppPalette::from(Json::object(), QStringLiteral("green")).theme();
        window.setStyleSheet(theme.styleSheet());
        QFont font = theme.font(language);
        // The theme's font brings a size of its own, which would hide the text scale a test has
        // set on the application.
        font.setPointSizeF(QApplication::font().pointSizeF());
        window.setFont(font);
        run.controller->chooseLocale(language);
    }

    void openHistory()
    {
        // The clock is passed by address, so the panel's idea of today comes from the bench and
        // not from the machine.
        history = new SalahHistory(*run.controller, profile, QDate(2025, 3, 10), &clock);
        opened.emplace(open(history, 928));
        // Waits for the first reads to end, whether they succeeded or not; a test of a failed read
        // goes through here too.
        QTRY_VERIFY(!history->loading());
    }

    FakeClock clock;
    // Null until openHistory() has run.
    SalahHistory* history = nullptr;
    // Empty until openHistory() has run, then the task of the open panel, whose value is what the
    // panel closes with. A test that awaits the result moves it out, so it can be used once per
    // bench.
    std::optional<QCoro::Task<Json>> opened;
};

} // namespace

// Each test makes its own bench. Where a language is changed, it is set back either before the
// first check or by a scope guard, because a failed check leaves the test function at once.
class SalahHistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The tests below measure text, and the widths mean something
    // only in the faces the application uses.
    void initTestCase() { registerApplicationFonts(); }

    void ledgerCountsInBengaliDigits()
    {
        HistoryBench bench;
        bench.run.controller->chooseLocale(QStringLiteral("bn"));
        bench.openHistory();
        const QString counts = bench.find<QLabel>("history-ledger-asr-counts")->text();
        // Set back before the check, so a failure cannot leave Bengali behind for the tests that
        // follow.
        bench.run.controller->chooseLocale(QStringLiteral("en"));
        // The scripted counts are 4 outstanding and 1 completed. Both Bengali digits must be
        // there, and no Western 4 may be left.
        QVERIFY2(counts.contains(QStringLiteral("৪")) && counts.contains(QStringLiteral("১"))
                && !counts.contains(QLatin1Char('4')),
            qPrintable(counts));
    }

    void weekdayNamesFitTheirColumns_data()
    {
        addLanguageRows();
    }
    void weekdayNamesFitTheirColumns()
    {
        QFETCH(QString, language);
        HistoryBench bench;
        bench.window.resize(1280, 800);
        const AppTheme theme = AppPalette::from(Json::object(), QStringLiteral("green")).theme();
        bench.window.setStyleSheet(theme.styleSheet());
        bench.window.setFont(theme.font(language));
        bench.run.controller->chooseLocale(language);
        bench.openHistory();
        // Gives the layout a turn of the event loop, so the widths read below are the final ones.
        SalahPanelBench::turn();
        QStringList shown;
        int abbreviated = 0;
        for (int i = 0; i < 7; ++i) {
            auto* name = bench.find<QLabel>(QStringLiteral("history-weekday-") + QString::number(i));
            QVERIFY(name);
            shown << name->text();
            // Counts the shortened names; the total is compared after the loop, when all seven are
            // known.
            abbreviated += name->property("abbreviated").toBool() ? 1 : 0;
            // Room to spare on both sides, so that neighbouring names do not run together.
            QVERIFY2(name->fontMetrics().horizontalAdvance(name->text()) + 4 <= name->width(),
                qPrintable(name->text()));
        }
        // One form for the whole week, never "Mo" beside "Tue".
        QVERIFY2(abbreviated == 0 || abbreviated == 7, qPrintable(shown.join(u' ')));
        bench.run.controller->chooseLocale(QStringLiteral("en"));
        // The English row also fixes the start of the week: the first column is Sunday, on which
        // the counts of empty cells in monthGrid() rest.
        if (language == QLatin1String("en"))
            QCOMPARE(shown.first(), QStringLiteral("Sun"));
    }

    void theMonthFitsAPhoneColumnAtLargeText_data()
    {
        largeTextRows();
    }
    void theMonthFitsAPhoneColumnAtLargeText()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        // Declared before the bench, so the scale is in force while the widgets are built and ends
        // after they have been destroyed.
        const ScopedTextScale text(scale, true);
        HistoryBench bench;
        bench.dressAsAPhone(language);
        bench.openHistory();
        SalahPanelBench::turn();
        // English is set back before this function's first check, which could return early.
        bench.run.controller->chooseLocale(QStringLiteral("en"));

        // A search by name can also meet a hidden calendar, which has no useful geometry, so the
        // visible one is taken.
        QWidget* calendar = nullptr;
        for (QWidget* widget : bench.window.findChildren<QWidget*>("history-calendar"))
            if (widget->isVisible())
                calendar = widget;
        QVERIFY(calendar);
        auto* body = bench.find<QScrollArea>("salah-form-body");
        QVERIFY(body);
        // Content wider than the viewport would make the reader scroll sideways.
        QVERIFY2(body->widget()->width() <= body->viewport()->width(),
            qPrintable(QStringLiteral("%1 in %2")
                           .arg(body->widget()->width())
                           .arg(body->viewport()->width())));
        // The two arrows and the last weekday name stand near the sides, where a month that is too
        // wide is cut first.
        QStringList names{QStringLiteral("history-previous-month"),
            QStringLiteral("history-next-month"), QStringLiteral("history-weekday-6")};
        // The day is padded to two digits, as in the service's dates: 7 gives
        // history-day-2025-03-07.
        for (int day = 1; day <= 31; ++day)
            names << QStringLiteral("history-day-2025-03-%1").arg(day, 2, 10, QLatin1Char('0'));
        const QRect room = body->viewport()->rect();
        for (const QString& name : names) {
            QWidget* view = calendar->findChild<QWidget*>(name);
            QVERIFY2(view && view->isVisible(), qPrintable(name));
            // Brought into the viewport's coordinates, since a widget's own position is relative
            // to its parent. Left and right alone are compared, because the sheet may well scroll
            // up and down.
            const QRect box(view->mapTo(body->viewport(), QPoint(0, 0)), view->size());
            QVERIFY2(box.left() >= room.left() && box.right() <= room.right(),
                qPrintable(QStringLiteral("%1 %2-%3").arg(name).arg(box.left()).arg(box.right())));
            // The day's number is drawn whole inside its cell.
            if (auto* number = view->findChild<QLabel*>(); number && name.contains("-day-"))
                QVERIFY2(number->fontMetrics().horizontalAdvance(number->text())
                        <= number->contentsRect().width(),
                    qPrintable(name));
        }
    }

    // On a phone at a large text size the not-required tab stands inside its sheet: an ongoing
    // period's three actions go one under another where a row of them is wider than the sheet.
    void theNotRequiredTabFitsAPhoneAtLargeText_data()
    {
        largeTextRows();
    }
    void theNotRequiredTabFitsAPhoneAtLargeText()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const ScopedTextScale text(scale, true);
        HistoryBench bench;
        // Replaces the four scripted periods with a single one that is ongoing and has a reason,
        // so its row carries all three actions.
        bench.run.fake.on("GET", "/api/v1/worship/exemptions",
            FakeReply::json(200, Json::parse(R"([{"id": "p1", "start_date": "2025-03-08",
                "covers_salah": true, "has_encrypted_reason": true}])")));
        bench.dressAsAPhone(language);
        // Arabic is measured mirrored, since a row that is too wide would stick out at the other
        // side.
        bench.window.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        bench.openHistory();
        // At phone width the periods stand behind a tab, and its actions have no place on the
        // screen until it is chosen.
        bench.click("history-tab-periods");
        SalahPanelBench::turn();
        // Sets English back on every way out of the test, a failed check included, while the panel
        // is still measured in the row's language. Declared after the bench, it runs before the
        // bench is destroyed.
        const auto english = qScopeGuard(
            [&bench] { bench.run.controller->chooseLocale(QStringLiteral("en")); });

        QScrollArea* body = nullptr;
        for (auto* area : bench.window.findChildren<QScrollArea*>("salah-form-body"))
            if (area->isVisible())
                body = area;
        QVERIFY(body);
        QVERIFY2(body->widget()->width() <= body->viewport()->width(),
            qPrintable(QStringLiteral("%1 in %2")
                           .arg(body->widget()->width())
                           .arg(body->viewport()->width())));
        const QRect room = body->viewport()->rect();
        for (const char* action : {"end", "reason", "remove"}) {
            const QString name = QStringLiteral("history-period-0-") + QString::fromLatin1(action);
            auto* button = bench.find<QPushButton>(name);
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            const QRect box(button->mapTo(body->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(box.left() >= room.left() && box.right() <= room.right(),
                qPrintable(QStringLiteral("%1 %2-%3").arg(name).arg(box.left()).arg(box.right())));
            // A button narrower than its size hint would stand inside the sheet and yet cut its
            // own text.
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(name));
        }
    }

    // Phone tabs, the calendar above the lists, or beside them: whatever the width is now.
    void theArrangementFollowsTheWidth()
    {
        HistoryBench bench;
        bench.window.resize(1280, 800);
        bench.openHistory();
        // Returns null when no visible widget has the name, so an arrangement that is merely
        // hidden counts as absent.
        const auto shown = [&bench](const QString& name) -> QWidget* {
            for (QWidget* widget : bench.window.findChildren<QWidget*>(name))
                if (widget->isVisible())
                    return widget;
            return nullptr;
        };
        // The calendar is exactly 304 wide when it stands beside the lists; above them it has
        // another width, which is how the two arrangements are told apart.
        const auto beside = [&] {
            QWidget* calendar = shown(QStringLiteral("history-calendar"));
            return calendar && calendar->width() == 304;
        };
        const auto tabs = [&] { return shown(QStringLiteral("history-tab-qada")) != nullptr; };
        // The arrangement may change in a later turn of the event loop, so each one is awaited.
        // The widths go down through all three arrangements and then straight back to the widest.
        QTRY_VERIFY(beside() && !tabs());
        bench.window.resize(700, 800);
        QTRY_VERIFY(shown(QStringLiteral("history-calendar")) && !beside() && !tabs());
        bench.window.resize(600, 800);
        QTRY_VERIFY(tabs());
        bench.window.resize(1280, 800);
        QTRY_VERIFY(beside() && !tabs());
    }

    void reads()
    {
        HistoryBench bench;
        bench.openHistory();
        const auto salah = bench.run.fake.requests("GET", "/api/v1/worship/salah");
        QCOMPARE(salah.size(), 2);
        QStringList queries{salah[0].query, salah[1].query};
        // The two reads may be sent in either order, so they are sorted before the comparison.
        queries.sort();
        // One read covers the whole month shown, and the other the three months up to today, from
        // 10 December to 10 March; the open Qada items come from the second.
        QCOMPARE(queries, QStringList({"start=2024-12-10&end=2025-03-10",
                              "start=2025-03-01&end=2025-03-31"}));
        // Closed periods are asked for too, because their days in the calendar still have to read
        // as not required.
        QCOMPARE(bench.run.fake.requests("GET", "/api/v1/worship/exemptions").first().query,
            "include_closed=true");
        // The open Qada items keep the service's order; the ledger has all five prayers.
        QCOMPARE(bench.history->openQada().size(), 2u);
        COMPARE_JSON(bench.history->openQada()[1]["state"], Json("qada_due"));
        QCOMPARE(bench.history->ledger().size(), 5u);
        // The service sent nothing for fajr, so its card shows zeros instead of being left out.
        QCOMPARE(bench.find<QLabel>("history-ledger-fajr-counts")->text(),
            "Outstanding: 0 · Completed: 0");
        QCOMPARE(bench.find<QLabel>("history-ledger-asr-counts")->text(),
            "Outstanding: 4 · Completed: 1");
    }

    void dayStates_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("state");
        // A period that does not cover salah includes this day, yet the day keeps the state of its
        // records.
        QTest::newRow("five prayed") << "2025-03-02" << "All prayed";
        // One missed prayer outweighs the four that were made up.
        QTest::newRow("one missed of five") << "2025-03-03" << "Missed";
        // The four prayers without a record keep the day from counting as all prayed, but do not
        // make it missed.
        QTest::newRow("one of five") << "2025-03-04" << "Partial";
        // A record that is not tracked counts the same as having none.
        QTest::newRow("only not tracked") << "2025-03-05" << "No data";
        // The period of the 6th and 7th is looked at before the records, so the missed fajr does
        // not show.
        QTest::newRow("missed inside a period") << "2025-03-06" << "Not required";
        // The end date belongs to the period.
        QTest::newRow("a period's last day") << "2025-03-07" << "Not required";
        // A period without an end date runs on past today, here to the end of the month shown.
        QTest::newRow("an ongoing period") << "2025-03-31" << "Not required";
        QTest::newRow("no record") << "2025-03-01" << "No data";
    }
    void dayStates()
    {
        QFETCH(QString, day);
        QFETCH(QString, state);
        HistoryBench bench;
        bench.openHistory();
        QCOMPARE(bench.history->dayState(day.toStdString()), state);
        // The cell must carry the same state that dayState() works out, so that the calendar and
        // the rule cannot differ.
        QCOMPARE(bench.find("history-day-" + day)->property("dayState").toString(), state);
    }

    void monthGrid()
    {
        // The empty cells counted here are those before the 1st, with Sunday as the first column.
        // The cells left over after the last day are not counted: March would have five of them.
        HistoryBench bench;
        bench.openHistory();
        // March 2025 starts on a Saturday.
        QCOMPARE(bench.window.findChildren<QWidget*>("history-empty-cell").size(), 6);
        QVERIFY(bench.find("history-day-2025-03-31"));
        bench.click("history-previous-month");
        QTRY_VERIFY(!bench.history->loading());
        QCOMPARE(bench.history->month(), QDate(2025, 2, 1));
        // 1 February 2025 is a Saturday too, hence six again.
        QCOMPARE(bench.window.findChildren<QWidget*>("history-empty-cell").size(), 6);
        bench.history->showMonth(QDate(2024, 2, 1));
        QTRY_VERIFY(!bench.history->loading());
        // 2024 is a leap year, so the 29th must have a cell; its 1 February is a Thursday, which
        // leaves four empty cells before it.
        QVERIFY(bench.find("history-day-2024-02-29"));
        QCOMPARE(bench.window.findChildren<QWidget*>("history-empty-cell").size(), 4);
        bench.history->showMonth(QDate(2025, 6, 1));
        QTRY_VERIFY(!bench.history->loading());
        // 1 June 2025 is a Sunday, so the grid begins with the 1st and has no empty cell.
        QCOMPARE(bench.window.findChildren<QWidget*>("history-empty-cell").size(), 0);
    }

    void dayAndQadaItemResults()
    {
        HistoryBench bench;
        bench.openHistory();
        // Choosing a day closes the panel with that date alone. The 12th lies after the clock's
        // day and can still be chosen.
        bench.click("history-day-2025-03-12");
        COMPARE_JSON(settle(std::move(*bench.opened)).value(), Json({{"prayer_date", "2025-03-12"}}));

        // The first panel has closed with its result, so the second case needs a bench of its own.
        HistoryBench second;
        second.openHistory();
        second.click("history-qada-1");
        // A Qada item gives back its whole record, so whoever opened the panel learns the prayer
        // and the state as well as the date. Index 1 is the asr of 21 February.
        COMPARE_JSON(settle(std::move(*second.opened)).value(), record("2025-02-21", "asr", "qada_due"));
    }

    // In Arabic a Qada row leads on to the left: its chevron stands at the row's end, its left,
    // and points that way; a not-required period's service dates keep their order inside the
    // right-to-left line.
    void rightToLeftRows()
    {
        setInterfaceLanguage(QStringLiteral("ar"));
        // Declared before the bench, so English returns only after the panel has been destroyed.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        HistoryBench bench;
        bench.run.controller->chooseLocale(QStringLiteral("ar"));
        bench.window.setLayoutDirection(Qt::RightToLeft);
        bench.openHistory();
        QWidget* row = bench.find("history-qada-0");
        QVERIFY(row);
        const auto* title = row->findChild<QLabel*>("history-qada-0-title");
        const QLabel* chevron = nullptr;
        // The chevron has no name to search for, so it is known by its glyph. Finding the left one
        // already shows that it points the right way for Arabic.
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == QString(QChar(Icons::chevronLeft)))
                chevron = label;
        QVERIFY(title && chevron);
        // The chevron has to end before the title begins, with no overlap.
        QVERIFY(chevron->geometry().right() < title->geometry().left());

        const QList<QLabel*> period = bench.find("history-period-0")->findChildren<QLabel*>();
        QVERIFY(!period.isEmpty());
        const QString dates = period.first()->text();
        // The line is set right to left by U+200F, and the date stands in a left-to-right isolate
        // opened by U+2066. That alone is not enough: next to Arabic-Indic digits a hyphen is
        // treated as right-to-left, which would show the day first. The U+200E marks on both sides
        // of each hyphen keep year, month and day in order.
        QVERIFY2(dates.startsWith(QStringLiteral("\u200F\u2066٢٠٢٥\u200E-\u200E٠٣\u200E-\u200E")),
            qPrintable(dates));
    }

    void periodActions()
    {
        HistoryBench bench;
        bench.openHistory();
        // The first period already has an end date, so there is nothing to end; the second is
        // ongoing and can be ended.
        QVERIFY(!bench.find("history-period-0-end"));
        QVERIFY(bench.find("history-period-1-end"));
        // The fourth period in the reply starts on 20 March, after today, so an end date between
        // its start and today does not exist.
        QVERIFY(!bench.find("history-period-3-end"));
        // No button for a reason where the service sent none.
        QVERIFY(!bench.find("history-period-0-reason"));
    }

    void removingAPeriod()
    {
        HistoryBench bench;
        bench.run.fake.onPrefix("DELETE", "/api/v1/worship/exemptions/",
            [](const FakeRequest&) { return FakeReply::json(200, Json::object()); });
        bench.openHistory();
        // Counts requests of all kinds, so that cancelling is shown to send nothing at all,
        // neither the removal nor a reload.
        const qsizetype before = bench.run.fake.requests().count();
        bench.click("history-period-0-remove");
        QTRY_VERIFY(bench.find("confirm-dialog-cancel"));
        bench.click("confirm-dialog-cancel");
        // Gives a request sent by mistake the time to arrive before the count is compared.
        SalahPanelBench::turn();
        QCOMPARE(bench.run.fake.requests().count(), before);

        bench.click("history-period-0-remove");
        QTRY_VERIFY(bench.find("confirm-dialog-confirm"));
        bench.click("confirm-dialog-confirm");
        // The slash in the id is sent as %2F, so p/1 stays a single part of the path and does not
        // name another address.
        QTRY_COMPARE(bench.run.fake.requests("DELETE", "/api/v1/worship/exemptions/p%2F1").size(), 1);
        // The removal carries an empty JSON object as its body.
        COMPARE_JSON(bench.run.fake.requests("DELETE", "/api/v1/worship/exemptions/p%2F1").first().json(),
            Json::object());
        QTRY_VERIFY(!bench.history->busy());
        // One read from opening and one after the removal: the panel loads again instead of
        // changing its lists by itself.
        QCOMPARE(bench.run.fake.requests("GET", "/api/v1/worship/qada").size(), 2);
    }

    void endingAPeriod()
    {
        HistoryBench bench;
        // The service refuses on purpose, so this test covers the request as well as what the
        // panel does after a failure.
        bench.run.fake.on("POST", "/api/v1/worship/exemptions/p2/close",
            FakeReply::json(500, {{"code", "server_error"}}));
        bench.openHistory();
        bench.click("history-period-1-end");
        QTRY_VERIFY(bench.find("date-picker-calendar"));
        auto* calendar = bench.find<QCalendarWidget>("date-picker-calendar");
        // The choice runs from the period's own start to today by the bench's clock, so a period
        // cannot end before it began or in the future.
        QCOMPARE(calendar->minimumDate(), QDate(2025, 3, 8));
        QCOMPARE(calendar->maximumDate(), QDate(2025, 3, 10));
        // Emits the signal a click on a day would give, which spares the test from finding the
        // day's place in the calendar.
        Q_EMIT calendar->clicked(QDate(2025, 3, 9));
        QTRY_COMPARE(bench.run.fake.requests("POST", "/api/v1/worship/exemptions/p2/close").size(), 1);
        QCOMPARE(bench.run.fake.requests("POST", "/api/v1/worship/exemptions/p2/close").first().query,
            "end_date=2025-03-09");
        QTRY_VERIFY(!bench.history->busy());
        // After the failure the period is still ongoing, so its button must work again for another
        // try.
        QVERIFY(bench.find("history-period-1-end")->isEnabled());
    }

    // A save reloads the sheet; the reader stays at the section worked in, not at its top.
    void aSaveKeepsTheReadersPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("confirm");
        // Each row names the button that begins a save and the one that confirms it. Two change a
        // Qada count and one removes a period, so both kinds of dialog are covered.
        QTest::newRow("starting estimate") << "history-ledger-asr-opening"
                                           << "qada-editor-confirm";
        QTest::newRow("Qada completed") << "history-ledger-asr-complete"
                                        << "qada-editor-confirm";
        QTest::newRow("removing a period") << "history-period-0-remove"
                                           << "confirm-dialog-confirm";
    }
    void aSaveKeepsTheReadersPlace()
    {
        QFETCH(QString, action);
        QFETCH(QString, confirm);
        // A window 450 tall, so the sheet is longer than what can be seen and has a place to lose.
        HistoryBench bench(450);
        // One reply for all three kinds of save; each row uses the one it needs.
        const auto done = [](const FakeRequest&) { return FakeReply::json(200, Json::object()); };
        bench.run.fake.onPrefix("PUT", "/api/v1/worship/qada/", done);
        bench.run.fake.onPrefix("POST", "/api/v1/worship/qada/", done);
        bench.run.fake.onPrefix("DELETE", "/api/v1/worship/exemptions/", done);
        bench.openHistory();
        auto* scroll = bench.history->findChild<QScrollArea*>(QStringLiteral("salah-form-body"));
        QVERIFY(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Enough to scroll is a condition of the test: with no range the bar would stay at 0 and
        // the last check would prove nothing.
        QTRY_VERIFY(bar->maximum() > 100);
        auto* button = bench.find<QWidget>(action);
        QVERIFY(button);
        // Worked in below the top of the sheet.
        bar->setValue(bar->maximum());
        // From the bottom the sheet moves up just as far as the button needs. The click then
        // happens at a known place, which must not be the top.
        scroll->ensureWidgetVisible(button);
        const int place = bar->value();
        QVERIFY(place > 0);
        // Counted before the save, so the reload can be awaited. Without it the place could be
        // compared before the sheet was built again, and the test would pass without testing
        // anything.
        const qsizetype reads = bench.run.fake.requests("GET", "/api/v1/worship/qada").size();

        bench.click(action);
        QTRY_VERIFY(bench.find(confirm));
        bench.click(confirm);
        QTRY_COMPARE(bench.run.fake.requests("GET", "/api/v1/worship/qada").size(), reads + 1);
        QTRY_VERIFY(!bench.history->loading() && !bench.history->busy());
        // One more turn, so a scroll position set late by the new layout is seen as well.
        SalahPanelBench::turn();
        QCOMPARE(bar->value(), place);
    }

    void revealingAReason()
    {
        HistoryBench bench;
        // Uses the store and the account id the panel itself works with, so a reason encrypted
        // here can be opened there.
        const DeviceVault vault(bench.run.api->store(), "42");
        Json sealed = settle(vault.encrypt("<b>x</b>")).value();
        // The period's own fields are added to the encrypted ones, as the service would return
        // them together.
        sealed["id"] = "p9";
        sealed["start_date"] = "2025-03-01";
        sealed["end_date"] = "2025-03-02";
        sealed["covers_salah"] = true;
        // Encrypted for another account on the same store, so account 42 cannot open it.
        Json foreign = settle(DeviceVault(bench.run.api->store(), "7").encrypt("y")).value();
        foreign["id"] = "p10";
        foreign["start_date"] = "2025-03-01";
        foreign["covers_salah"] = true;
        foreign["has_encrypted_reason"] = true;
        bench.run.fake.on("GET", "/api/v1/worship/exemptions",
            FakeReply::json(200, Json::array({sealed, foreign})));
        bench.openHistory();
        bench.click("history-period-0-reason");
        QTRY_VERIFY(bench.find("history-reason-text"));
        auto* text = bench.find<QLabel>("history-reason-text");
        // The reason contains markup on purpose: it has to be shown letter for letter. A label
        // left to detect the format would show a bold x.
        QCOMPARE(text->text(), "<b>x</b>");
        QCOMPARE(text->textFormat(), Qt::PlainText);
        bench.click("history-reason-close");
        // The first dialog has to be gone before the second opens, since both texts are found by
        // the same name.
        QTRY_VERIFY(!bench.find("history-reason-text"));
        bench.click("history-period-1-reason");
        QTRY_VERIFY(bench.find("history-reason-text"));
        // A reason that cannot be opened is answered with a sentence in the same dialog, not with
        // an error or an empty text.
        QCOMPARE(bench.find<QLabel>("history-reason-text")->text(),
            "This reason is locked or was written on another device.");
    }

    // At double text in a window 600 wide, a reason holding a word longer than the dialog's
    // line shows every letter, broken across lines, and its last line inside the dialog.
    void aLongReasonShowsWholeInItsDialog_data()
    {
        QTest::addColumn<QString>("reason");
        // The middle word has 111 letters without a space, so breaking between words is not
        // enough. The Bengali row repeats one word four times for the same effect.
        QTest::newRow("english") << QStringLiteral(
            "Travelling abcdefghijklmnopqrstuvwxyzABCDEFGHIJabcdefghijklmnopqrstuvwxyzABCDEFGHIJ"
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJEnd and home again on the third day");
        QTest::newRow("bengali")
            << QStringLiteral(u"অসুস্থতা ") + QStringLiteral(u"স্বাস্থ্যকেন্দ্রেচিকিৎসা").repeated(4);
    }

    void aLongReasonShowsWholeInItsDialog()
    {
        QFETCH(QString, reason);
        const ScopedTextScale scale(2.0, true);
        HistoryBench bench;
        const DeviceVault vault(bench.run.api->store(), "42");
        Json sealed = settle(vault.encrypt(reason)).value();
        sealed["id"] = "p9";
        sealed["start_date"] = "2025-03-01";
        sealed["end_date"] = "2025-03-02";
        sealed["covers_salah"] = true;
        bench.run.fake.on(
            "GET", "/api/v1/worship/exemptions", FakeReply::json(200, Json::array({sealed})));
        bench.openHistory();
        bench.click("history-period-0-reason");
        QTRY_VERIFY(bench.find("history-reason-text"));
        auto* text = bench.find<QLabel>("history-reason-text");
        QTRY_VERIFY(text->isVisible());
        // The dialog is laid out again for the narrower window.
        const QSize size(600, 800);
        // Narrowed with the dialog already open, so the break and the height must be worked out
        // afresh, not just once at opening.
        bench.window.resize(size);
        SalahPanelBench::turn();
        // The label's text must still equal the reason exactly, so line breaks may not be written
        // into it in a way that shows in text().
        QCOMPARE(text->text(), reason);
        // A label lower than its wrapped text needs would cut the last lines without any other
        // sign.
        QVERIFY2(text->height() >= text->heightForWidth(text->width()),
            qPrintable(QStringLiteral("%1 of %2").arg(text->height()).arg(
                text->heightForWidth(text->width()))));
        QStringList past = overhangs(&bench.window, size);
        // The whole window is searched, and whatever does not belong to the reason's dialog is
        // left out, since the panel behind it has tests of its own.
        past.removeIf([](const QString& found) { return !found.contains(u"history-reason"); });
        QVERIFY2(past.isEmpty(), qPrintable(past.join(u'\n')));
    }

    void failedLoadOffersRetry()
    {
        HistoryBench bench;
        // Fails one read and then falls back to the reply scripted in the bench, so the retry
        // succeeds without further setting up.
        bench.run.fake.once("GET", "/api/v1/worship/qada", FakeReply::json(503, {{"code", "down"}}));
        bench.openHistory();
        // One failed read out of four is enough to show the failure.
        QVERIFY(bench.find("history-failure"));
        bench.click("state-message-retry");
        QTRY_VERIFY(!bench.history->loading());
        // A card of the ledger shows that the retry brought back the content the failed read had
        // kept away.
        QVERIFY(bench.find("history-ledger-fajr"));
    }
};

QTEST_MAIN(SalahHistoryTest)
#include "salah_history_test.moc"
