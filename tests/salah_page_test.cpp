// The Salah page against the fake service: what one load asks for and shows, stale loads and a
// changed session, the records check, missed prayers, the grid, progress, the cards at the user's
// text size, and following today.

#include "core/assets.h"
#include "core/clock.h"
#include "core/strings.h"
#include "core/theme.h"
#include "screens/salah.h"
#include "support/largest_text.h"
#include "support/salah_service.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/contrast.h"
#include "support/isolates.h"
#include "support/settle.h"
#include "support/shown_order.h"
#include "support/signed_in.h"
#include "support/themed_application.h"
#include "widgets/common.h"
#include "widgets/current_theme.h"
#include "widgets/icons.h"
#include "widgets/salah_dashboard.h"
#include "widgets/salah_record_labels.h"
#include "widgets/salah_tools_strip.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

// Drives a real SalahPage, or single cards and headers taken from it, and reads the outcome off
// the widgets by object name and off the list of requests the fake service received. The Page
// fixture ties the pieces together: the service's data, a clock the test sets, a signed-in session
// with its window, and the page placed in that window. Replies can be held, refused or left
// unanswered, so a test decides what arrives first; waits then run the event loop until the page
// settles. Tests of layout skip the page and build a card from plain inputs at a chosen width.
// Json is made a metatype because two data tables carry it as a column.
Q_DECLARE_METATYPE(Json)

namespace {

// Dereferences the parse result unchecked, so the text must be a valid ISO instant. The callers
// pass literals ending in Z, which puts them in UTC.
Instant at(const char* iso) { return *parseInstant(iso); }

// Everything one page needs, with the clock standing at 10:00 UTC on 14 March 2026, the day the
// tests call today. Member order matters: the page keeps a pointer to the clock, and members are
// destroyed last to first, so run, whose window holds the page, is gone before the clock is.
struct Page
{
    // Without a day the page follows today; with one it stays there. serve = false leaves the
    // Salah routes out, so a test can alter the service's data first and serve it afterwards.
    // reachable = false cuts the connection before the page exists, so it meets the failure on its
    // very first load. The window's width picks the layout: 400 and 600 give the phone page here,
    // 1280 the desktop one.
    explicit Page(std::optional<QDate> day = std::nullopt,
        std::optional<QString> prayer = std::nullopt, bool serve = true, bool reachable = true,
        QSize window = { 1280, 800 })
        : clock(at("2026-03-14T10:00:00Z"))
        , run(Json { { "id", 42 }, { "display_name", "Amina Rahman" } }, window)
    {
        if (serve)
            service.serve(run.fake);
        if (!reachable)
            run.fake.goAway();
        // Forgets what signing in asked for, so the requests a test counts begin with the page's
        // own first load.
        run.fake.clearRequests();
        SalahPageOptions options;
        options.clock = &clock;
        // The page starts its first load without being told to. No reply can reach it before the
        // event loop turns, which is why a test may still edit the service's data and serve it
        // right after this constructor and have the first load see it.
        page = run.place(new SalahPage(run.controller, day, prayer, options));
    }

    // False once the page is deleted, so a wait on it does not follow a dead pointer. It is true
    // after a failed load too: it says that loading has ended, not that it went well, so tests
    // check failure() or the widgets next.
    bool loaded() const { return page && !page->loading(); }

    // Lists the page's own reads in the order the service got them, each with its query. Account
    // requests are left out, so a test can send one as a marker without disturbing the list.
    QStringList gets() const
    {
        QStringList list;
        for (const FakeRequest& request : run.fake.requests()) {
            // Cutting seven characters removes "/api/v1" and keeps the slash after it:
            // "/api/v1/worship/salah" with the query "start=2026-03-14" becomes
            // "/worship/salah?start=2026-03-14".
            if (request.method == u"GET" && request.path.startsWith(u"/api/v1/")
                && !request.path.startsWith(u"/api/v1/account"))
                list << request.path.mid(7) + (request.query.isEmpty() ? QString() : u'?' + request.query);
        }
        return list;
    }

    // What the page shows: the texts of its visible labels and buttons, icons left out.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()
                && !label->objectName().startsWith(u"state-message-icon"))
                texts << label->text();
        }
        // Buttons are added after all the labels, so the list is not in reading order; a caller
        // that compares it whole has to sort it first.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && !button->text().isEmpty())
                texts << button->text();
        }
        return texts;
    }

    QString text(const QString& name) const
    {
        if (auto* label = run.shown<QLabel>(name))
            return label->text();
        if (auto* button = run.shown<QPushButton>(name))
            return button->text();
        return QStringLiteral("<none>");
    }

    // Tests change its fields and then call serve() on run.fake to put the changed answers in
    // place.
    SalahServiceDay service;
    // Moves only when a test calls setNow(), so "today" and which prayer windows are over do not
    // depend on when the tests run.
    FakeClock clock;
    SignedIn run;
    // A guard and not an owner: it turns null when the page is deleted, which the test of a page
    // gone in mid-load relies on.
    QPointer<SalahPage> page;
};

// The progress cards on a day with today's record of 3 prayers of 5.
SalahProgressCards* todaysCards(bool phone, const QString& language, QWidget* holder)
{
    // "Today" is the one period given here. The other cards have no data at all, and callers use
    // that to check a bar and a ring that have no percent to show.
    SalahProgressCards::Inputs inputs;
    inputs.phone = phone;
    inputs.language = language;
    inputs.today = QDate(2026, 3, 5);
    inputs.day = QDate(2026, 3, 5);
    inputs.progress = Json{{"Today",
        {{"start", "2026-03-05"}, {"end", "2026-03-05"}, {"completed", 3}, {"applicable", 5},
            {"percent", 60}}}};
    return new SalahProgressCards(inputs, holder);
}

// The progress cards late in a long-kept year: counts of four and five digits.
SalahProgressCards* busyYearCards(bool phone, const QString& language, QWidget* holder)
{
    // The desktop and phone cards get the same counts, so a count that fits in one layout and not
    // in the other points to the layout.
    SalahProgressCards::Inputs inputs;
    inputs.phone = phone;
    inputs.language = language;
    inputs.today = QDate(2026, 12, 15);
    inputs.day = QDate(2026, 12, 15);
    // The percent is worked out from the two counts, so it cannot disagree with them: 68 of 75
    // gives 90.67. The 100.0 makes the division a floating-point one. applicable must not be zero.
    const auto period = [](const char* start, int completed, int applicable) {
        return Json{{"start", start}, {"end", "2026-12-15"}, {"completed", completed},
            {"applicable", applicable}, {"percent", 100.0 * completed / applicable}};
    };
    // The applicable counts follow from five prayers a day: 13 to 15 December is three days and so
    // 15, and 1 to 15 December is 75. The year's 1,528 / 1,736 is the first count with grouping
    // marks on both sides.
    inputs.progress = Json{{"Today", period("2026-12-15", 4, 5)},
        {"This Week", period("2026-12-13", 13, 15)}, {"This Month", period("2026-12-01", 68, 75)},
        {"This Year", period("2026-01-01", 1528, 1736)}};
    // The lifetime count is given twice, alone and with its period. As 12,874 / 13,320 it has the
    // most digits of the five cards.
    inputs.counts = Json{
        {"lifetime_completed", 12874}, {"lifetime_progress", period("2019-09-02", 12874, 13320)}};
    return new SalahProgressCards(inputs, holder);
}

} // namespace

// QtTest runs each private slot as a test and, where a slot of the same name ending in _data
// exists, runs it once per row of that table. Tests build their own Page or cards, so widgets and
// requests are not shared. The interface language, the application's layout direction, the text
// scale and the desktop effects are shared by the whole process, so a test that changes one has to
// put it back.
class SalahPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One load is checked from both ends: the requests that left the page, and the cards and
    // buttons drawn from the replies. Times are only checked for a colon, so the test does not
    // depend on the exact minute the page works out.
    void aLoadAsksForTheDayAndShowsItsTimes()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        const QStringList gets = page.gets();
        // The profile is the first thing a load reads; other tests hold or fail this request to
        // stop a load at its very start.
        QCOMPARE(gets.first(), QStringLiteral("/prayer/profile"));
        // The records, the voluntary prayers and the counts are asked for the shown day alone,
        // while the activity runs from 1 January to that day. The order of these eight does not
        // matter, so each is looked up in the list.
        for (const char* expected :
            { "/worship/prayer-kinds", "/worship/voluntary-prayer?start=2026-03-14&end=2026-03-14",
                "/worship/prayer-plans", "/worship/salah?start=2026-03-14&end=2026-03-14",
                "/worship/day-activity?start=2026-01-01&end=2026-03-14",
                "/worship/exemptions?include_closed=true",
                "/worship/dashboard-counts?day=2026-03-14",
                "/worship/guidance/salah?locale=en&include_state=true" })
            QVERIFY2(gets.contains(QString::fromUtf8(expected)), expected);
        // The profile and the eight above. Together with the lookups this rules out a request sent
        // twice as well as one not listed.
        QCOMPARE(gets.size(), 9);
        for (const char* prayer : { "fajr", "dhuhr", "asr", "maghrib", "isha" }) {
            QVERIFY2(page.run.shown(QStringLiteral("prayer-card-") + prayer), prayer);
            QVERIFY(page.text(QStringLiteral("prayer-time-") + prayer).contains(u':'));
        }
        // No day was given, so the shown day comes from the clock: 10:00 UTC on the 14th.
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14)));
        QVERIFY(page.page->canRecord());
        // "Calendar & Qada" shows its "&" rather than taking it for a shortcut mark.
        auto* history = page.run.shown<QPushButton>(QStringLiteral("salah-history"));
        QVERIFY(history);
        // Qt takes a single "&" in a button's text for a shortcut mark and "&&" for a plain
        // ampersand, so an empty mnemonic means that the mark was doubled.
        QVERIFY(QKeySequence::mnemonic(history->text()).isEmpty());
        // Taking out "&&" leaves the space before it and the space after it, hence the two spaces
        // in the expected text.
        QCOMPARE(history->text().remove(QStringLiteral("&&")), QStringLiteral("Calendar  Qada"));
        // Guidance from the service is plain text.
        QCOMPARE(page.run.shown<QLabel>(QStringLiteral("salah-guidance-translation"))->textFormat(),
            Qt::PlainText);
    }

    // The scroll area is replaced when the page is drawn anew, so its position has to be carried
    // over from the old one to the new one.
    void aReloadKeepsWhereThePageWasScrolled()
    {
        // A window only 520 high, so that the page is taller than its view and has something to
        // scroll.
        Page page(std::nullopt, std::nullopt, true, true, QSize(1280, 520));
        QTRY_VERIFY(page.loaded());
        // Looks the bar up again on every call: a pointer kept from before the reload would belong
        // to the scroll area that was thrown away. It gives null while the spinner stands in the
        // page's place.
        const auto bar = [&page] {
            auto* scroll = page.run.shown<QScrollArea>(QStringLiteral("salah-dashboard-scroll"));
            return scroll ? scroll->verticalScrollBar() : nullptr;
        };
        QVERIFY(bar());
        // setValue() clamps to the bar's range, so the range has to reach past 120 first.
        // Otherwise the position set here would be smaller than the one checked at the end.
        QTRY_VERIFY(bar()->maximum() > 120);
        bar()->setValue(120);

        // What a saved form runs: the full reload, through a spinner, of a page drawn anew.
        QVERIFY(settle(page.page->load()).ok());
        QVERIFY(page.loaded());
        // Waits, because the new bar can take the old position only after layout has given it a
        // range that reaches that far.
        QTRY_COMPARE(bar()->value(), 120);
    }

    // When the page's own read of the prayer kinds fails, the other-prayers view reads them
    // itself and draws its row of cards only when they come: the row still takes the place the
    // row it replaces was scrolled to.
    void theOtherPrayersRowKeepsItsPlaceWhenItComesLate()
    {
        // Starts without the Salah routes, so the first load ends without a row of cards and the
        // two loads below are the ones that draw it.
        Page page(std::nullopt, std::nullopt, false);
        QTRY_VERIFY(page.loaded());
        // Eight kinds, enough cards to make the row scroll well past 300 pixels even at the
        // desktop width.
        Json kinds = Json::array();
        for (const char* key : { "tahajjud", "duha", "ishraq", "awwabin", "istikhara", "tasbih",
                 "hajah", "tawbah" })
            kinds.push_back({ { "key", key }, { "rakat", 2 }, { "standing", "nafl" },
                { "is_active", true } });
        page.service.kinds = Json { { "voluntary", kinds } };
        page.service.serve(page.run.fake);
        // The count of four reads checked below starts here, without what the first load asked
        // for.
        page.run.fake.clearRequests();
        const QString kindsPath = SalahServiceDay::path("/worship/prayer-kinds");
        // Fails a single read of the kinds. The page's own read takes the 503, and the next read,
        // by the other-prayers view, gets the served answer, which is what makes the row come
        // late.
        const auto failOnce = [&page, &kindsPath] {
            page.run.fake.once("GET", kindsPath,
                FakeReply::json(503, { { "code", "service_unavailable" } }));
        };
        const auto row = [&page] {
            return page.run.shown<QScrollArea>(QStringLiteral("other-salah-carousel"));
        };

        failOnce();
        QVERIFY(settle(page.page->load()).ok());
        QTRY_VERIFY(row());
        // A guard on the first row, so the test can tell when that row is really gone and not read
        // the old row's position as if it were the new one's.
        QPointer<QScrollArea> first = row();
        // The range must reach past 300 before the position is set, since a scroll bar clamps what
        // it is given.
        QTRY_VERIFY(first->horizontalScrollBar()->maximum() > 300);
        first->horizontalScrollBar()->setValue(300);

        failOnce();
        QVERIFY(settle(page.page->load()).ok());
        QVERIFY(page.loaded());
        // Both halves are needed: the old row deleted and a new one shown. Until then a look-up by
        // name could still find the old row, which stands at 300 anyway.
        QTRY_VERIFY(!first && row());
        // Two loads with two reads each: the page's own, which failed, and the view's, which was
        // answered. Fewer would mean that the row did not come by the late path this test is
        // about.
        QCOMPARE(page.run.fake.requests("GET", kindsPath).size(), 4);
        QTRY_COMPARE(row()->horizontalScrollBar()->value(), 300);

        // From then on the row keeps its own place across its own redraws.
        row()->horizontalScrollBar()->setValue(150);
        page.run.controller.chooseLocale(QStringLiteral("bn"));
        // A failed QVERIFY returns from the test at once, so English is restored by a guard and
        // not by a last line. The guard is declared after the page and so runs while the page
        // still exists.
        const auto english
            = qScopeGuard([&page] { page.run.controller.chooseLocale(QStringLiteral("en")); });
        QTRY_VERIFY(row() && row()->horizontalScrollBar()->value() == 150);
    }

    // The two loads are made to answer in the worst order: the reply for the day that was left
    // arrives while the load for the new day is still waiting. A page that took any reply that
    // came would show Fajr of the 13th as prayed.
    void aDelayedLoadOvertakenByADayChangeShowsOnlyTheNewDay()
    {
        Page page(std::nullopt, std::nullopt, true);
        QTRY_VERIFY(page.loaded());
        // The 13th's records come late, with Fajr prayed; the 12th's, with nothing, only once
        // the client has read the stale reply, so the new day cannot finish before it is in.
        FakeHold stale;
        // Holds back the records of every day but the 13th, so the new day's load stays open until
        // the test lets it go.
        FakeHold current;
        // The handler holds copies of the two holds, and releasing the test's own lets the replies
        // go, so a hold and its copies act as one gate. It answers by the query, as both days are
        // asked for on the same path.
        page.run.fake.on("GET", SalahServiceDay::path("/worship/salah"),
            [stale, current](const FakeRequest& request) {
                if (!request.query.contains(u"start=2026-03-13"))
                    return FakeReply::json(200, Json::array()).heldBy(current);
                return FakeReply::json(200,
                    Json::array({ { { "prayer", "fajr" }, { "state", "completed" },
                        { "prayer_date", "2026-03-13" } } }))
                    .closing()
                    .heldBy(stale);
            });
        // Starts the load whose records will come too late.
        page.page->changeDay(QDate(2026, 3, 13));
        // Overtaken while its records are on the way, not before it asked for them.
        QTRY_VERIFY(page.gets().contains(
            QStringLiteral("/worship/salah?start=2026-03-13&end=2026-03-13")));
        page.page->changeDay(QDate(2026, 3, 12));
        // The load of the 12th cannot end yet, as its records are held, so the stale reply below
        // is sure to arrive in the middle of it.
        QVERIFY(page.page->loading());
        stale.release();
        // The stale reply was marked to close its connection, and the client closing it shows that
        // the reply has been read. Releasing the new day's records earlier would let that load
        // finish first and would prove nothing about a stale reply.
        QTRY_COMPARE(page.run.fake.closedByClient(), 1);
        current.release();
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 12)));
        // A record dated the 13th taken into the page of the 12th would count as a failure of the
        // records, so this also shows that the stale reply was dropped.
        QVERIFY(!page.page->recordsFailure());
        // The 12th is over and has no records, so Fajr is missed. Had the late reply been used, it
        // would be completed.
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::missed);
        QCOMPARE(page.text(QStringLiteral("prayer-status-fajr")), QStringLiteral("Missed"));
        QVERIFY(!page.page->followsToday());
    }

    // The user changes while a reply for the earlier user is on its way. The page must neither
    // show that reply nor load again for the new user; it ends with a message, and its retry
    // button sends nothing.
    void aSessionChangeMidLoadEndsThePage()
    {
        Page page(std::nullopt, std::nullopt, true);
        QTRY_VERIFY(page.loaded());
        FakeHold late;
        // Holds up the records of the next load alone, so the session can change while that load
        // is waiting.
        page.run.fake.once("GET", SalahServiceDay::path("/worship/salah"),
            FakeReply::json(200, Json::array()).heldBy(late));
        // The returned task is dropped. A QCoro task runs on without its handle, and loading() is
        // already true when the call returns.
        page.page->load();
        QVERIFY(page.page->loading());
        QVERIFY(page.run.signIn(Json { { "id", 43 }, { "display_name", "Other" } }));
        late.release();
        QTRY_VERIFY(page.run.shown(QStringLiteral("salah-failure")));
        auto* message = page.run.shown(QStringLiteral("salah-failure"));
        QVERIFY(message);
        // The message has several labels, its icon among them, so the text is looked for in all of
        // them.
        const QList<QLabel*> labels = message->findChildren<QLabel*>();
        bool said = false;
        for (QLabel* label : labels)
            said = said
                || label->text()
                    == QStringLiteral("Your session changed. Close this screen and open it again.");
        QVERIFY(said);
        // What the load itself asked for is dropped here, so that whatever is listed below was
        // sent by the click on retry.
        page.run.fake.clearRequests();
        page.run.click(QStringLiteral("state-message-retry"));
        QVERIFY(!page.page->loading());
        // A request of the test's own, sent after the click, marks when anything the retry sent
        // would have arrived too.
        QVERIFY(settle(page.run.api.request("GET", "/account/me")).ok());
        // Shows that the marker request itself arrived. gets() leaves account requests out, so the
        // empty list below speaks of the page alone.
        QCOMPARE(page.run.fake.requests("GET", QStringLiteral("/api/v1/account/me")).size(), 1);
        QVERIFY(page.gets().isEmpty());
    }

    // A reply that came without an error but holds a record of another day. The records are
    // refused as a whole while the rest of the page stands, and recording is blocked, since the
    // state of the day is not known.
    void aRecordOfAnotherDayFailsInPlace()
    {
        Page page(std::nullopt, std::nullopt, false);
        // Dated the 13th, while the page shows the 14th.
        page.service.records = Json::array(
            { { { "prayer", "fajr" }, { "state", "completed" }, { "prayer_date", "2026-03-13" } } });
        page.service.serve(page.run.fake);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->recordsFailure());
        // failure() is for a page that could not be drawn; a fault in the records is reported
        // apart from it, beside the prayer times.
        QVERIFY(!page.page->failure());
        QVERIFY(!page.page->canRecord());
        QVERIFY(page.run.shown(QStringLiteral("salah-records-failure")));
        // Unknown and not missed: at ten o'clock Fajr's window is over, and without the check on
        // the records the page would call it missed.
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::unknown);
    }

    // At 10:00 Fajr's window is over and the service has no record of it, so its card offers to
    // make the prayer up, and "later" stays disabled.
    void aMissedPrayerOffersQada()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::missed);
        QCOMPARE(page.text(QStringLiteral("prayer-status-fajr")), QStringLiteral("Missed"));
        auto* qada = page.run.shown<QPushButton>(QStringLiteral("prayer-qada-fajr"));
        QVERIFY(qada && qada->isEnabled());
        QVERIFY(!page.run.shown<QPushButton>(QStringLiteral("prayer-later-fajr"))->isEnabled());
        // Each icon in the colour of its label: on the primary colour of a filled button, in it
        // on an outlined one.
        const ColorScheme& scheme = currentTheme(page.page).scheme;
        QCOMPARE(iconColour(qada), scheme.onPrimary);
        QCOMPARE(iconColour(page.run.shown<QPushButton>(QStringLiteral("prayer-later-fajr"))),
            scheme.primary);
        qada->click();
        // Waits for the form, which need not be there yet when click() returns.
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-form")));
    }

    // All four rows start from one record of Dhuhr, with a single field changed in each copy, so a
    // difference in the texts comes from that field.
    void cardsOfRecords_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("timing");
        // 12:24:40 less 12:12:00 is 12 minutes and 40 seconds, and the expected text says 12: the
        // seconds are cut off, not rounded up to 13.
        const Json within { { "prayer", "dhuhr" }, { "state", "completed" },
            { "details",
                { { "prayed_at", "2026-03-14T12:24:40Z" },
                    { "timing", { { "start", "2026-03-14T12:12:00Z" }, { "status", "within_window" } } } } } };
        QTest::newRow("12 min 40 s after the start") << within << "Prayed" << "12 min after start";
        // The prayed time is still twelve minutes after the start, yet the expected text is "After
        // prayer window": the status sent with the timing outranks the minutes.
        Json late = within;
        late["details"]["timing"]["status"] = "after_window";
        QTest::newRow("after the window") << late << "Late completion" << "After prayer window";
        // 40 seconds is zero whole minutes, and the card then says "Within prayer time" in place
        // of "0 min after start".
        Json soon = within;
        soon["details"]["prayed_at"] = "2026-03-14T12:12:40Z";
        QTest::newRow("40 s after") << soon << "Prayed" << "Within prayer time";
        // The timing inside still says within_window. The record's state wins over it, so a prayer
        // made up is described as after its window.
        Json qada = within;
        qada["state"] = "qada_completed";
        QTest::newRow("qada") << qada << "Qada completed" << "After prayer window";
    }

    void cardsOfRecords()
    {
        QFETCH(Json, record);
        QFETCH(QString, status);
        QFETCH(QString, timing);
        // The card is built from inputs alone, with no page, service or session, so its texts
        // depend on the record and the time zone given here.
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        in.record = record;
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        SalahPrayerCard card(in);
        QCOMPARE(card.statusLabel(), status);
        QCOMPARE(card.timingText(), timing);
        // Holds for all four rows: a late prayer and one made up count as performed too.
        QVERIFY(card.performed());
    }

    void prayedAtLinesShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("timed");
        // Two rows for each language: a record without a prayed time, and one with a time, which
        // gives the card more to say.
        for (const char* language : {"en", "bn", "ar"}) {
            QTest::addRow("%s, not recorded", language) << QString::fromLatin1(language) << false;
            QTest::addRow("%s, at a time", language) << QString::fromLatin1(language) << true;
        }
    }

    // A card of the desktop grid at the widths of its columns: each wrapped line under the state
    // gets the height of all its lines.
    void prayedAtLinesShowWhole()
    {
        QFETCH(QString, language);
        QFETCH(bool, timed);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Json record{{"prayer", "dhuhr"}, {"state", "completed"}, {"prayer_date", "2026-03-14"},
            {"details", Json::object()}};
        // Without this line the details stay an empty object, the case of a prayer whose time was
        // not recorded.
        if (timed)
            record["details"]["prayed_at"] = "2026-03-14T12:24:40Z";
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        in.record = record;
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        in.locale = language;
        // A new card for each width, so no height worked out for an earlier width can linger in
        // it.
        for (const int width : {160, 200, 240, 300}) {
            SalahPrayerCard card(in);
            // The card has no parent to take a direction from, so it is set by hand. Arabic lines
            // wrap and align from the right.
            card.setLayoutDirection(
                language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
            // The height is asked for the width under test. A card whose height does not depend on
            // its width answers with its size hint instead.
            const int height
                = card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height();
            card.resize(width, height);
            card.show();
            // Lets the pending layout passes run, so the labels below have their final sizes.
            QCoreApplication::processEvents();
            for (const char* key :
                {"prayer-actual-dhuhr", "prayer-timing-dhuhr", "prayer-context-dhuhr"}) {
                // Which of the three lines a card has depends on its record, so one that is absent
                // is passed over and does not fail the test.
                auto* label = card.findChild<QLabel*>(QString::fromLatin1(key));
                if (!label)
                    continue;
                // heightForWidth() counts the lines as wrapped at the label's actual width. A
                // label lower than that would have its last line cut off.
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                    qPrintable(QStringLiteral("%1 at %2: %3 high for \"%4\" in %5")
                                   .arg(QString::fromLatin1(key))
                                   .arg(width)
                                   .arg(label->height())
                                   .arg(label->text())
                                   .arg(label->width())));
                QVERIFY2(label->width() <= width, key);
            }
        }
    }

    // A missed prayer costs a column, five down to four at 1000, and large text costs more. At a
    // scale of 1.4 the rows at 900 and 799 stand on either side of the change from two columns to
    // one.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << 1.0 << false << 5;
        QTest::newRow("700") << 700 << 1.0 << false << 3;
        QTest::newRow("500") << 500 << 1.0 << false << 2;
        QTest::newRow("300") << 300 << 1.0 << false << 1;
        QTest::newRow("1000 with a missed prayer") << 1000 << 1.0 << true << 4;
        QTest::newRow("900 at 1.4") << 900 << 1.4 << false << 2;
        QTest::newRow("799 at 1.4") << 799 << 1.4 << false << 1;
        QTest::newRow("1200 at 1.5 with a missed prayer") << 1200 << 1.5 << true << 2;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, missed);
        QFETCH(int, columns);
        // The rule is a static function of width, scale and missed, so it is checked without a
        // page. theGridLaysOutItsColumns checks that a drawn grid follows it.
        QCOMPARE(SalahPage::gridColumns(width, scale, missed), columns);
    }

    // The page is loaded twice: once online, which leaves a stored profile behind, and once with
    // the service gone. The stored profile is enough to work out the prayer times, but not to know
    // what was prayed, so times are shown and statuses are not.
    void offlineTheStoredProfileShowsTheDayWithoutRecording()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        QVERIFY(!page.run.shown(QStringLiteral("salah-offline")));
        // The first load kept the profile; now the service is out of reach.
        page.run.fake.goAway();
        page.page->load();
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->offline());
        // Being offline with a stored profile is a state of its own and not a failure of the page.
        // Compare offlineWithoutAStoredProfileShowsOnlyTheFailure.
        QVERIFY(!page.page->failure());
        auto* offline = page.run.shown(QStringLiteral("salah-offline"));
        QVERIFY(offline);
        QCOMPARE(offline->findChild<QLabel*>(QStringLiteral("state-message-text"))->text(),
            QStringLiteral("Saved prayer settings · Offline"));
        QVERIFY(!page.page->canRecord());
        for (const char* key : { "fajr", "dhuhr", "asr", "maghrib", "isha" }) {
            const QString prayer = QString::fromLatin1(key);
            QVERIFY2(page.text(QStringLiteral("prayer-time-") + prayer).contains(u':'), key);
            // Not even Fajr is called missed, though its window is over: with no records the page
            // cannot tell.
            QCOMPARE(page.text(QStringLiteral("prayer-status-") + prayer),
                QStringLiteral("Status unavailable"));
            QVERIFY(page.page->slotStatus(prayer) == SalahSlotStatus::unknown);
            // No record action anywhere on the card.
            const auto* place = page.run.shown<QToolButton>(QStringLiteral("prayer-place-") + prayer);
            QVERIFY(!place || !place->isEnabled());
            QVERIFY(!page.run.shown(QStringLiteral("prayer-qada-") + prayer));
            // The menu itself stays available offline, so its editing entry is looked at
            // separately. Entries are matched by their English text, the language this test runs
            // in.
            const QMenu* menu
                = page.run.shown<QToolButton>(QStringLiteral("prayer-more-") + prayer)->menu();
            for (const QAction* action : menu->actions()) {
                if (action->text() == u"Edit prayer")
                    QVERIFY(!action->isEnabled());
            }
        }
        QVERIFY(!page.run.shown(QStringLiteral("salah-settings"))->isEnabled());
        // A click on the body of the card is one more way into the form and must stay shut as
        // well.
        QTest::mouseClick(page.run.shown(QStringLiteral("prayer-card-fajr")), Qt::LeftButton);
        QVERIFY(!page.run.shown(QStringLiteral("prayer-record-form")));
    }

    // Salah is opened anew on every visit and closed when the user leaves: a profile request
    // still on its way then fails into a page that is gone, and must leave it alone.
    void aPageGoneBeforeItsProfileFailsIsLeftAlone_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("the service goes out of reach") << true;
        QTest::newRow("the service refuses") << false;
    }

    void aPageGoneBeforeItsProfileFailsIsLeftAlone()
    {
        QFETCH(bool, offline);
        Page page;
        QTRY_VERIFY(page.loaded());
        FakeHold late;
        // Stops the next load at its first request. Going offline needs a request left without any
        // reply, which goAway() then breaks off; a refusal needs a 503 that is ready but held.
        page.run.fake.once("GET", SalahServiceDay::path("/prayer/profile"),
            offline ? FakeReply::silence()
                    : FakeReply::json(503, { { "code", "unavailable" } }).heldBy(late));
        page.run.fake.clearRequests();
        // The task is kept this time, since the test has to see the load end after its page is
        // gone.
        QCoro::Task<void> loading = page.page->load();
        // The page is deleted only after the service has seen the request, so the load is truly
        // waiting for a reply at that moment.
        QTRY_COMPARE(
            page.run.fake.requests("GET", SalahServiceDay::path("/prayer/profile")).size(), 1);
        // The guard turns null here, and the fixture does not delete the page a second time.
        delete page.page.data();
        QVERIFY(!page.page);
        if (offline)
            page.run.fake.goAway();
        else
            late.release();
        // The reply fails into a load whose page no longer exists. The load must still come to its
        // end, without hanging and without an error; touching a member of the page after the wait
        // would crash here.
        const auto ended = settle(std::move(loading));
        QVERIFY(!ended.timedOut());
        QVERIFY(ended.ok());
    }

    // Nothing was ever read, so there is no profile to fall back on, and the page has only a
    // message and a retry button.
    void offlineWithoutAStoredProfileShowsOnlyTheFailure()
    {
        Page page(std::nullopt, std::nullopt, true, false);
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->failure());
        QVERIFY(page.run.shown(QStringLiteral("salah-failure")));
        QStringList shown = page.shownTexts();
        // shownTexts() gives labels before buttons; sorting makes the comparison independent of
        // that order. Comparing the whole list also shows that no header, card or time is left on
        // the page.
        shown.sort();
        QCOMPARE(shown,
            QStringList({ QStringLiteral("Try again"),
                QStringLiteral("You are offline. Check your connection and try again.") }));
        QVERIFY(!page.page->canRecord());
        // Still out of reach: trying again ends in the same place.
        page.run.click(QStringLiteral("state-message-retry"));
        // The retry starts a real load even while the service is out of reach, so the page can
        // recover as soon as the connection is back.
        QVERIFY(page.page->loading());
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.run.shown(QStringLiteral("salah-failure")));
    }

    // A page that never loaded shows its failure across the page's width, in the middle of its
    // height, only as tall as its lines.
    void theFailureTakesThePagesWidth_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(600, 800);
    }
    // Measures the message against the widget that holds it, so the check stays right whatever the
    // margins of the two layouts are.
    void theFailureTakesThePagesWidth()
    {
        QFETCH(QSize, window);
        Page page(std::nullopt, std::nullopt, true, false, window);
        QTRY_VERIFY(page.loaded());
        QWidget* message = page.run.shown(QStringLiteral("salah-failure"));
        QVERIFY(message);
        QWidget* content = message->parentWidget();
        const QMargins margins = content->layout()->contentsMargins();
        // The message fills the content's width between its margins. The wait allows for the
        // layout pass that follows the change from the spinner to the message.
        QTRY_COMPARE(message->width(), content->width() - margins.left() - margins.right());
        // Keeps the check above from passing inside a narrow column: the content itself has to be
        // nearly as wide as the page.
        QVERIFY(content->width() > page.page->width() - 80);
        // Exactly as tall as its wrapped lines need, so the spare height of the page is left
        // around the message and not inside it.
        QCOMPARE(message->height(), message->heightForWidth(message->width()));
        const int above = message->y();
        const int below = content->height() - above - message->height();
        // An odd number of spare pixels cannot be halved evenly, so a difference of up to two
        // pixels still counts as centred.
        QVERIFY2(std::abs(above - below) <= 2,
            qPrintable(QStringLiteral("%1 above, %2 below").arg(above).arg(below)));
    }

    void backToTodayOnThePhone_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("offered");
        QTest::newRow("phone") << QSize(400, 800) << true;
        QTest::newRow("desktop") << QSize(1280, 800) << false;
    }

    // Opens on the 12th, two days before today. On the phone a button leads back, and using it
    // must also make the page follow today again; the desktop row checks that the button is not
    // shown there.
    void backToTodayOnThePhone()
    {
        QFETCH(QSize, window);
        QFETCH(bool, offered);
        Page page(QDate(2026, 3, 12), std::nullopt, true, true, window);
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 12)));
        QVERIFY(!page.page->followsToday());
        QCOMPARE(bool(page.run.shown(QStringLiteral("salah-back-to-today"))), offered);
        if (!offered)
            return;
        page.run.click(QStringLiteral("salah-back-to-today"));
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14)));
        QVERIFY(page.page->followsToday());
        // A page that follows today has a change of day to expect;
        // withoutADayThePageMovesOnAtMidnight shows what happens when it comes.
        QVERIFY(page.page->boundaryDue());
        // On today there is nothing to go back to.
        QVERIFY(!page.run.shown(QStringLiteral("salah-back-to-today")));
    }

    // The phone header is announced as the heading "Salah"; its bar runs along its bottom edge,
    // six pixels under its row.
    void thePhoneHeaderIsAHeadingWithItsBarAtTheBottom()
    {
        Page page(QDate(2026, 3, 14), std::nullopt, true, true, QSize(400, 800));
        QTRY_VERIFY(page.loaded());
        // The header is a scrolling strip, so the bar measured below is that strip's own
        // horizontal bar.
        auto* header = page.run.shown<SalahToolsStrip>(QStringLiteral("salah-phone-header"));
        QVERIFY(header);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(header);
        QVERIFY(spoken);
        QCOMPARE(spoken->role(), QAccessible::Heading);
        QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Salah"));

        const QScrollBar* bar = header->scrollArea()->horizontalScrollBar();
        QVERIFY(bar->isVisible());
        // The bar sits inside the scroll area, so its position is mapped into the header before it
        // is compared with the header's edges.
        const QRect barArea(bar->mapTo(header, QPoint(0, 0)), bar->size());
        QCOMPARE(barArea.height(), 2);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
        // the lowest row of the header is height() - 1.
        QCOMPARE(barArea.bottom(), header->height() - 1);
        int rowBottom = 0;
        for (const QWidget* control : header->scrollArea()->widget()->findChildren<QWidget*>()) {
            if (control->isVisible())
                rowBottom
                    = std::max(rowBottom, control->mapTo(header, QPoint(0, control->height())).y());
        }
        QCOMPARE(barArea.top() - rowBottom, 6);
    }

    // A long place name is cut short in the phone header: every tool beside it stays in view
    // without scrolling the strip sideways, and the whole name stays its tooltip.
    void aLongPlaceNameLeavesTheToolsInView()
    {
        const QString place = QStringLiteral(
            "Kampung Baru Sungai Buloh Seksyen Tujuh Belas Taman Perindustrian Bukit Rahman Putra");
        // Built without the routes, so the long name can be put into the profile before the first
        // load reads it.
        Page page(std::nullopt, std::nullopt, false, true, QSize(600, 900));
        page.service.profile["city_label"] = utf8(place);
        page.service.serve(page.run.fake);
        QTRY_VERIFY(page.loaded());
        auto* header = page.run.shown<SalahToolsStrip>(QStringLiteral("salah-phone-header"));
        QVERIFY(header);
        const QWidget* viewport = header->scrollArea()->viewport();
        for (const char* key : {"mobile-other-salah", "mobile-salah-plans", "salah-history",
                 "salah-header-qibla", "salah-settings"}) {
            const QWidget* tool = page.run.shown(QString::fromLatin1(key));
            QVERIFY2(tool, key);
            // Mapped to the viewport and not to the strip's content: a tool scrolled out of sight
            // would still lie inside the content.
            const QRect placed(tool->mapTo(viewport, QPoint(0, 0)), tool->size());
            QVERIFY2(viewport->rect().contains(placed), key);
        }
        auto* location = page.run.shown<QPushButton>(QStringLiteral("salah-header-location"));
        QVERIFY(location);
        // Invisible direction marks may enclose the place and would then stand after the ellipsis,
        // so they are taken off before the end is checked. U+2026 is the ellipsis character.
        QVERIFY(withoutFirstStrongIsolates(location->text()).endsWith(QChar(0x2026)));
        QCOMPARE(location->toolTip(), place);
    }

    // A closed section's chevron on the phone page points the way of reading, and turns with
    // the page when the language changes while it is shown.
    void closedSectionsPointTheWayOfReading()
    {
        Page page(std::nullopt, std::nullopt, true, true, QSize(600, 900));
        QTRY_VERIFY(page.loaded());
        const QStringList toggles{QStringLiteral("mobile-other-salah-section-toggle"),
            QStringLiteral("mobile-salah-plans-section-toggle")};
        // Reads the glyphs anew each time. A toggle that is not shown gives -1, which matches no
        // chevron, so the comparison fails instead of crashing.
        const auto glyphs = [&page, &toggles] {
            QList<int> shown;
            for (const QString& key : toggles) {
                const QWidget* toggle = page.run.shown(key);
                shown << (toggle ? toggle->property("glyph").toInt() : -1);
            }
            return shown;
        };
        const int right = Icons::chevronRight;
        const int left = Icons::chevronLeft;
        QCOMPARE(glyphs(), QList<int>({right, right}));
        page.run.window.setLayoutDirection(Qt::RightToLeft);
        // Compared without a wait: setLayoutDirection() tells the widgets of the change before it
        // returns, so the chevrons must have turned by then.
        QCOMPARE(glyphs(), QList<int>({left, left}));
        page.run.window.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(glyphs(), QList<int>({right, right}));
    }

    // The reflection's page dots stand in the order the page reads, the shown one first: on the
    // right in Arabic and back on the left once English is chosen again while the page is shown.
    // The page is drawn anew in the new language before the window takes its new direction, as
    // the application does.
    void theReflectionDotsTurnWithTheLanguage()
    {
        Page page(std::nullopt, std::nullopt, false);
        // A copy of the first passage with another reference, so that there are two items and
        // therefore two dots to put in order.
        Json second = page.service.guidance["items"][0];
        second["reference"] = "Al-Baqarah 2:45";
        page.service.guidance["items"].push_back(second);
        page.service.serve(page.run.fake);
        QTRY_VERIFY(page.loaded());
        // Gives the order as words, so a failure tells which case it met. The two early returns
        // keep a missing dot, or a reflection that has moved on to another item, from being taken
        // for a wrong order.
        const auto order = [&page] {
            const QWidget* first = page.run.shown(QStringLiteral("salah-guidance-item-1"));
            const QWidget* next = page.run.shown(QStringLiteral("salah-guidance-item-2"));
            if (!first || !next)
                return QStringLiteral("<no dots>");
            if (!first->property("current").toBool())
                return QStringLiteral("<another item shown>");
            // Both dots are mapped to the window, so the difference is a distance on the screen
            // and does not depend on how each layout counts its own positions.
            const int gap = next->mapTo(&page.run.window, QPoint(0, 0)).x()
                - first->mapTo(&page.run.window, QPoint(0, 0)).x();
            return gap > 0 ? QStringLiteral("first on the left")
                           : QStringLiteral("first on the right");
        };
        // The locale comes first and the directions after it, so the dots are drawn while the
        // window still has its old direction and have to turn when the new one comes.
        const auto choose = [&page](const QString& language, Qt::LayoutDirection direction) {
            page.run.controller.chooseLocale(language);
            page.run.window.setLayoutDirection(direction);
            QGuiApplication::setLayoutDirection(direction);
        };
        // The application's direction outlives this page and would turn later tests round, so it
        // is restored even when a check fails. The guard uses choose and the page, and being
        // declared after both it runs before either is gone.
        const auto english
            = qScopeGuard([&choose] { choose(QStringLiteral("en"), Qt::LeftToRight); });
        QTRY_COMPARE(order(), QStringLiteral("first on the left"));
        choose(QStringLiteral("ar"), Qt::RightToLeft);
        QTRY_COMPARE(order(), QStringLiteral("first on the right"));
        choose(QStringLiteral("en"), Qt::LeftToRight);
        QTRY_COMPARE(order(), QStringLiteral("first on the left"));
    }

    // The place alone on the location button reads in its own direction, on an Arabic page too:
    // its closing marks stay at its end, and cut short, so does its ellipsis.
    void theLocationButtonReadsThePlaceItsOwnWay_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("shown");
        const QSize desktop(1280, 800);
        const QSize phone(600, 900);
        // Text that looks like markup must appear letter for letter, with its tags and its open
        // quotation mark.
        const QString markup = QStringLiteral("Dhaka <b>hostile</b> <img src=\"");
        const QString brackets = QStringLiteral("Kafr el Sheikh (Nile Delta).");
        const QString longPlace = QStringLiteral("Kafr el Sheikh Governorate ") + QString(40, u'x');
        for (const char* language : {"ar", "en"}) {
            // Starts a row with its name and its language and hands it back, so that each call
            // adds only the window, the place and the expected text. An empty expected text means
            // that the name is to be cut short.
            const auto row = [language](const char* name) -> QTestData& {
                const QString row
                    = QStringLiteral("%1, %2").arg(QLatin1String(language), QLatin1String(name));
                return QTest::newRow(qPrintable(row))
                    << QString::fromLatin1(language);
            };
            row("1280, full stop") << desktop << "Washington, D.C." << "Washington, D.C.";
            row("1280, markup") << desktop << markup << markup;
            row("600, brackets") << phone << brackets << brackets;
            // Cut short: the ellipsis ends what is shown.
            row("600, cut short") << phone << longPlace << QString();
            // The "&" in "R&D" also checks that doubling the ampersand for the button and cutting
            // the text short work together.
            row("600, cut short in markup")
                << phone << QStringLiteral("Dhaka <b>hostile</b> R&D <a href=\"file:///etc/passwd\">link</a>")
                << QString();
        }
    }

    void theLocationButtonReadsThePlaceItsOwnWay()
    {
        QFETCH(QString, language);
        QFETCH(QSize, window);
        QFETCH(QString, place);
        QFETCH(QString, shown);
        // In the faces of the language, as the window gives them (an Arabic face has no "…").
        const ScopedLanguage faces(language);
        const ThemedApplication themed;
        Page page(std::nullopt, std::nullopt, false, true, window);
        // The locale and the direction are both set before the first load has its reply, so the
        // button is drawn once, in the state under test.
        page.run.controller.chooseLocale(language);
        const Qt::LayoutDirection direction
            = language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight;
        page.run.window.setLayoutDirection(direction);
        page.service.profile["city_label"] = utf8(place);
        page.service.serve(page.run.fake);
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->layoutDirection(), direction);
        auto* location = page.run.shown<QPushButton>(QStringLiteral("salah-header-location"));
        QVERIFY(location);
        // Undoes what the button needs and the reader does not see, the direction marks and the
        // doubled "&", so the text can be compared with the place as the service sent it.
        const QString text = withoutFirstStrongIsolates(location->text())
                                 .replace(QStringLiteral("&&"), QStringLiteral("&"));
        // Either form of ellipsis will do, since the one used depends on whether the face has the
        // character.
        if (shown.isEmpty())
            QVERIFY2(text.endsWith(QChar(0x2026)) || text.endsWith(QStringLiteral("...")),
                qPrintable(text));
        else
            QCOMPARE(text, shown);
        QCOMPARE(shownReading(location), QStringLiteral("left to right"));
        // It stands in the page's direction: a button draws its label in the window's direction
        // whatever its own, so one turned round would read the place backwards.
        QCOMPARE(location->layoutDirection(), direction);
        // On the phone the pin follows the place, on the end side.
        if (window.width() < 640) {
            auto* elided = qobject_cast<ElidedButton*>(location);
            QVERIFY(elided);
            // Measured from the icon's centre against the middle of the button: the end side is
            // the left half in Arabic and the right half in English.
            const int pin = elided->iconRect().center().x();
            QVERIFY2(direction == Qt::RightToLeft ? pin < location->width() / 2
                                                  : pin > location->width() / 2,
                qPrintable(QString::number(pin)));
        }
    }

    // The profile may lack coordinates: both layouts draw, without a way to the Qibla.
    void aProfileWithoutCoordinates_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("qibla");
        const QSize desktop(1280, 800);
        const QSize phone(600, 900);
        const QStringList noLatitude{QStringLiteral("latitude")};
        const QStringList noLongitude{QStringLiteral("longitude")};
        const QStringList nothing{
            QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("city_label")};
        QTest::newRow("desktop, no latitude") << desktop << noLatitude << "salah-qibla";
        QTest::newRow("desktop, no longitude") << desktop << noLongitude << "salah-qibla";
        QTest::newRow("desktop, no place") << desktop << nothing << "salah-qibla";
        QTest::newRow("phone, no latitude") << phone << noLatitude << "salah-header-qibla";
        QTest::newRow("phone, no longitude") << phone << noLongitude << "salah-header-qibla";
        QTest::newRow("phone, no place") << phone << nothing << "salah-header-qibla";
    }
    void aProfileWithoutCoordinates()
    {
        QFETCH(QSize, window);
        QFETCH(QStringList, missing);
        QFETCH(QString, qibla);
        Page page(std::nullopt, std::nullopt, false, true, window);
        // Erases the keys from the profile, so they are absent, which is not the same as being
        // sent as null.
        for (const QString& key : missing)
            page.service.profile.erase(utf8(key));
        page.service.serve(page.run.fake);
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->profile());
        // Makes sure that the page really holds a profile without the keys; a value filled in on
        // the way would make the check of the button meaningless.
        for (const QString& key : missing)
            QVERIFY2(!page.page->profile()->contains(utf8(key)), qPrintable(key));
        QWidget* button = page.run.shown(qibla);
        QVERIFY(button);
        // The button stays in its place, disabled, so the row of tools does not shift when the
        // coordinates are missing.
        QVERIFY(!button->isEnabled());
    }

    // The cards' "More options" items are touch targets on both layouts.
    void moreOptionsItemsAreTouchTargets_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("phone") << QSize(600, 900);
    }
    void moreOptionsItemsAreTouchTargets()
    {
        QFETCH(QSize, window);
        Page page(std::nullopt, std::nullopt, true, true, window);
        QTRY_VERIFY(page.loaded());
        auto* more = page.run.shown<QToolButton>(QStringLiteral("prayer-more-asr"));
        QVERIFY(more && more->menu());
        QMenu* menu = more->menu();
        // The menu has not been opened yet. Polishing applies its style now, and without it the
        // item heights would be those of an unstyled menu.
        menu->ensurePolished();
        // Fixes the number of entries, so the loop below cannot pass on an empty menu.
        QCOMPARE(menu->actions().size(), 4);
        for (QAction* item : menu->actions())
            QCOMPARE(menu->actionGeometry(item).height(), 48);
    }

    // Turning the wheel on past the top reloads either layout.
    void pullingReloads_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("scroll");
        QTest::newRow("desktop") << QSize(1280, 800) << "salah-dashboard-scroll";
        QTest::newRow("phone") << QSize(600, 900) << "salah-mobile-scroll";
    }
    // The wheel is turned while the page already stands at its top, so the notches cannot scroll
    // and add up to a pull instead.
    void pullingReloads()
    {
        QFETCH(QSize, window);
        QFETCH(QString, scroll);
        Page page(std::nullopt, std::nullopt, true, true, window);
        QTRY_VERIFY(page.loaded());
        // Counts loads by their reads of the profile, since a load asks for it once.
        const auto profileReads = [&page] {
            return page.run.fake.requests("GET", SalahServiceDay::path("/prayer/profile")).size();
        };
        const qsizetype before = profileReads();
        auto* area = page.run.shown<QScrollArea>(scroll);
        QVERIFY(area);
        QWidget* viewport = area->viewport();
        for (int notch = 0; notch < 3; ++notch) {
            // An angle of 120 is one notch of an ordinary wheel, positive for turning up. The
            // pixel delta is left empty, as a plain mouse sends it.
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        // Three notches give one more load. A reload for each notch would overshoot the count.
        QTRY_COMPARE(profileReads(), before + 1);
        QTRY_VERIFY(page.loaded());
    }

    void theGridLaysOutItsColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("missed");
        QTest::addColumn<int>("columns");
        QTest::newRow("1000") << 1000 << false << 5;
        QTest::newRow("700") << 700 << false << 3;
        QTest::newRow("500") << 500 << false << 2;
        QTest::newRow("300") << 300 << false << 1;
        QTest::newRow("1000 with a missed prayer") << 1000 << true << 4;
    }

    void theGridLaysOutItsColumns()
    {
        QFETCH(int, width);
        QFETCH(bool, missed);
        QFETCH(int, columns);
        Page page(std::nullopt, std::nullopt, false);
        // At ten in the morning only Fajr's window is over.
        if (!missed)
            page.service.records
                = Json::array({ { { "prayer", "fajr" }, { "state", "completed" } } });
        page.service.serve(page.run.fake);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        // Checks the premise first: a wrong status would otherwise show up below as a puzzling
        // number of columns.
        QCOMPARE(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::missed, missed);
        auto* grid = page.run.shown(QStringLiteral("salah-prayer-grid"));
        QVERIFY(grid);
        // The grid is sized directly, whatever the window, so the widths of the table are exactly
        // the widths it lays out.
        grid->resize(width, grid->heightForWidth(width));
        QSet<int> lefts;
        QSet<int> widths;
        for (const char* key : { "fajr", "dhuhr", "asr", "maghrib", "isha" }) {
            const QWidget* card = grid->findChild<QWidget*>(QStringLiteral("prayer-card-") + key);
            lefts.insert(card->x());
            widths.insert(card->width());
        }
        // Cards of the second line have to stand under those of the first, so the number of
        // distinct left edges is the number of columns. With three columns, the five cards still
        // give three edges.
        QCOMPARE(lefts.size(), columns);
        // Twelve pixels lie between columns: at 1000 with five columns (1000 - 48) / 5 gives 190,
        // and at 700 with three (700 - 24) / 3 gives 225. One value in the set means that all five
        // cards are equally wide.
        QCOMPARE(widths, QSet<int>({ (width - 12 * (columns - 1)) / columns }));
    }

    // The shown day, 5 March, is in an earlier week than today, the 14th, but in the same month.
    // So the week's card is named "Selected Week" while the month's keeps "This Month".
    void progressShowsLifetimeAndTheSelectedWeek()
    {
        Page page(QDate(2026, 3, 5));
        QTRY_VERIFY(page.loaded());
        auto* progress = page.run.shown<SalahProgressCards>(QStringLiteral("salah-progress"));
        QVERIFY(progress);
        QCOMPARE(progress->countFor(QStringLiteral("Lifetime")), QStringLiteral("1,234"));
        QCOMPARE(progress->shownLabel(QStringLiteral("This Week")), QStringLiteral("Selected Week"));
        QCOMPARE(progress->shownLabel(QStringLiteral("This Month")), QStringLiteral("This Month"));
        // The ring and the bar show the percent that the count stands for.
        const std::optional<double> percent = progress->percentFor(QStringLiteral("This Week"));
        QVERIFY(percent);
        QWidget* week = progress->findChild<QWidget*>(QStringLiteral("salah-period-This Week"));
        // The ring's text is the percent rounded to a whole number, read from a property because
        // the ring paints it and has no label.
        QCOMPARE(week->findChild<QWidget*>(QStringLiteral("salah-period-ring"))->property("centre"),
            QVariant(QString::number(std::lround(*percent)) + u'%'));
        // The bar counts in tenths of a percent, so 60 percent is 600. One step of difference is
        // allowed for rounding.
        QVERIFY(qAbs(week->findChild<QProgressBar*>(QStringLiteral("salah-period-bar"))->value()
                    - *percent * 10) <= 1);
        // With no dates and the third argument true, the text speaks of the whole record. In the
        // range below the year is written once, after the second date.
        QCOMPARE(salahProgressDates(std::nullopt, std::nullopt, true, false, QStringLiteral("en")),
            QStringLiteral("All recorded dates"));
        QCOMPARE(salahProgressDates(QStringLiteral("2026-12-07"), QStringLiteral("2026-12-13"), false,
                     true, QStringLiteral("en")),
            QStringLiteral("12/7 – 12/13/2026"));
    }

    // The phone strip starts with "Today" at the start edge, the right one in Arabic, where a
    // right-to-left scroll area shows its content first.
    void thePhoneStripStartsAtTheStartEdge()
    {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            // A plain holder stands in for the window: the cards take their direction from it, so
            // the strip can be tested both ways without a page.
            QWidget holder;
            holder.setLayoutDirection(direction);
            SalahProgressCards::Inputs inputs;
            inputs.phone = true;
            inputs.today = QDate(2026, 3, 5);
            auto* cards = new SalahProgressCards(inputs, &holder);
            // At 360 the strip is narrower than its cards together, so which end it shows first
            // can be seen.
            cards->resize(360, cards->heightForWidth(360));
            holder.show();
            const QWidget* today = cards->findChild<QWidget*>(QStringLiteral("salah-period-Today"));
            const QWidget* lifetime
                = cards->findChild<QWidget*>(QStringLiteral("salah-period-Lifetime"));
            QVERIFY(today && lifetime);
            // In Arabic "Today" lies to the right of "Lifetime", in English to the left.
            QCOMPARE(today->x() > lifetime->x(), direction == Qt::RightToLeft);
            const QWidget* row = cards->findChild<QWidget*>(QStringLiteral("salah-progress-periods"));
            const QRect seen(today->mapTo(row, QPoint(0, 0)), today->size());
            // The order of the cards alone would not show a strip scrolled to the wrong end, so
            // the middle of "Today" must also lie within the visible row.
            QVERIFY(QRect(QPoint(0, 0), row->size()).contains(seen.center()));
            // The chevrons point the way their periods lie: turned round right to left.
            const bool mirrored = direction == Qt::RightToLeft;
            // "Previous" points to the left in English and to the right in Arabic, as earlier
            // periods lie on that side.
            QCOMPARE(cards->findChild<QToolButton*>("salah-progress-previous")->text(),
                QString(QChar(mirrored ? Icons::chevronRight : Icons::chevronLeft)));
            QCOMPARE(cards->findChild<QToolButton*>("salah-progress-next")->text(),
                QString(QChar(mirrored ? Icons::chevronLeft : Icons::chevronRight)));
        }
    }

    // The strip's chevrons glide to the next period, or jump there when the desktop asks for no
    // animations.
    void thePhoneStripMoves()
    {
        // The desktop effects are a setting of the whole application, so the value found here is
        // put back however the test ends.
        const bool effects = QApplication::isEffectEnabled(Qt::UI_General);
        const auto restore
            = qScopeGuard([effects] { QApplication::setEffectEnabled(Qt::UI_General, effects); });
        for (const bool animated : {false, true}) {
            QApplication::setEffectEnabled(Qt::UI_General, animated);
            QWidget holder;
            SalahProgressCards::Inputs inputs;
            inputs.phone = true;
            inputs.today = QDate(2026, 3, 5);
            auto* cards = new SalahProgressCards(inputs, &holder);
            cards->resize(360, cards->heightForWidth(360));
            holder.show();
            QScrollBar* bar
                = cards->findChild<QScrollArea*>(QStringLiteral("salah-progress-periods"))
                      ->horizontalScrollBar();
            // Until layout has given the bar a range, the click would have nowhere to go.
            QTRY_VERIFY(bar->maximum() > 0);
            // One step is a card and its gap: 52 percent of 360 is 187, which lies between the
            // limits 156 and 196, and the gap of 10 makes 197. Where the range ends sooner, its
            // end is the target.
            const int target = std::min(bar->maximum(), std::clamp(int(360 * 0.52), 156, 196) + 10);
            cards->findChild<QToolButton*>(QStringLiteral("salah-progress-next"))->click();
            if (animated) {
                // Right after the click a glide has not arrived yet. This tells it from a jump,
                // which would pass the wait below as well.
                QVERIFY(bar->value() < target);
                QTRY_COMPARE(bar->value(), target);
            } else {
                // No wait here: without animations the strip must already be in place when click()
                // returns.
                QCOMPARE(bar->value(), target);
            }
        }
    }

    // A card's bar reads out its percent, in the reader's digits.
    void theBarsReadOutTheirPercent_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("value");
        QTest::newRow("en") << "en"
                            << "60%";
        QTest::newRow("bn") << "bn"
                            << "৬০%";
        QTest::newRow("ar") << "ar"
                            << "٦٠%";
    }
    void theBarsReadOutTheirPercent()
    {
        QFETCH(QString, language);
        QFETCH(QString, value);
        // The bar has to be read out alike in both layouts, so each language is checked on the
        // desktop cards and on the phone strip.
        for (const bool phone : {false, true}) {
            QWidget holder;
            auto* cards = todaysCards(phone, language, &holder);
            // Every card names its bar alike, so the bar is looked up inside the card of its
            // period.
            const auto barOf = [cards](const char* period) {
                return cards->findChild<QWidget*>(QStringLiteral("salah-period-") + period)
                    ->findChild<QProgressBar*>(QStringLiteral("salah-period-bar"));
            };
            QAccessibleInterface* today = QAccessible::queryAccessibleInterface(barOf("Today"));
            QVERIFY(today);
            // Only the digits change with the language; the percent sign stays the same in all
            // three rows.
            QCOMPARE(today->text(QAccessible::Value), value);
            QVERIFY(!today->text(QAccessible::Name).isEmpty());
            QAccessibleInterface* week = QAccessible::queryAccessibleInterface(barOf("This Week"));
            QVERIFY(week);
            // A period without data reads out no value; a zero would claim that nothing was
            // prayed. Its name is compared in English in every row, because the row's language
            // goes to the cards alone and the interface language is not changed here.
            QCOMPARE(week->text(QAccessible::Value), QString());
            QCOMPARE(week->text(QAccessible::Name), QStringLiteral("Not recorded"));
        }
    }

    // Under 600 the desktop's cards scroll in one row, each 210 wide whatever the text size:
    // at double text everything a card holds still fits inside it, none squeezed past its least
    // width.
    void aScrollingRowsCardsHoldTheirPartsAtDoubleText_data()
    {
        addLanguageRows();
    }
    void aScrollingRowsCardsHoldTheirPartsAtDoubleText()
    {
        QFETCH(QString, language);
        // Declared before the widgets, so the text size and language are put back only after the
        // cards have been destroyed.
        const LargestText largest(language);
        // The day before today: its card is named "Yesterday", one word longer than a card's
        // column at double text.
        SalahProgressCards::Inputs inputs;
        inputs.language = language;
        inputs.today = QDate(2026, 3, 5);
        inputs.day = QDate(2026, 3, 4);
        // Only "Today" has data; "This Week" and "Lifetime" are checked without any, so both kinds
        // of card have to fit.
        inputs.progress = Json{{"Today",
            {{"start", "2026-03-04"}, {"end", "2026-03-04"}, {"completed", 3}, {"applicable", 5},
                {"percent", 60}}}};
        QWidget holder;
        auto* cards = new SalahProgressCards(inputs, &holder);
        // At 500 the desktop's cards are in their single scrolling row, where a card cannot grow
        // to make room.
        cards->resize(500, cards->heightForWidth(500));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        for (const char* period : {"Today", "This Week", "Lifetime"}) {
            auto* card = cards->findChild<QWidget*>(QStringLiteral("salah-period-") + period);
            QVERIFY(card);
            QCOMPARE(card->width(), 210);
            // The layout's least width is what its parts cannot go below. If it were more than
            // 210, the layout would squeeze them or let them run over the card's edge.
            QVERIFY2(card->layout()->minimumSize().width() <= card->width(),
                qPrintable(QStringLiteral("%1 needs %2")
                               .arg(period)
                               .arg(card->layout()->minimumSize().width())));
            // A word too long for the column is cut at its own end, never at the card's edge.
            auto* label = card->findChild<QLabel*>(QStringLiteral("salah-period-label"));
            QVERIFY(label);
            QVERIFY(label->geometry().right() < card->width());
        }
    }

    // "Your record over time" is announced as a header on both layouts; a phone card is read as
    // one node, a desktop card's parts one by one; a ring's track is the theme's surface colour.
    void theProgressViewsForAssistiveTechnology()
    {
        for (const bool phone : {false, true}) {
            QWidget holder;
            auto* cards = todaysCards(phone, QStringLiteral("en"), &holder);
            // The height goes with the width, so both are chosen together: 360 for the phone strip
            // and 1000 for the desktop's row of cards.
            cards->resize(phone ? 360 : 1000, cards->heightForWidth(phone ? 360 : 1000));
            holder.show();
            QVERIFY(QTest::qWaitForWindowExposed(&holder));
            QAccessibleInterface* title = QAccessible::queryAccessibleInterface(
                cards->findChild<QLabel*>(QStringLiteral("salah-progress-title")));
            QVERIFY(title);
            QCOMPARE(title->role(), QAccessible::Heading);
            QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Your record over time"));

            auto* today = cards->findChild<QWidget*>(QStringLiteral("salah-period-Today"));
            QAccessibleInterface* card = QAccessible::queryAccessibleInterface(today);
            QVERIFY(card);
            if (phone) {
                // No children, so a screen reader stops once at the card and reads the name, which
                // has to hold everything: the period, the count and the percent.
                QCOMPARE(card->childCount(), 0);
                const QString name = card->text(QAccessible::Name);
                const QString count
                    = today->findChild<QLabel*>(QStringLiteral("salah-period-count"))->text();
                QVERIFY2(name.startsWith(QStringLiteral("Today, ")) && name.contains(count)
                        && name.endsWith(QStringLiteral("60%")),
                    qPrintable(name));
                // What follows is for the desktop card, whose parts are read one by one and so do
                // not need one long name.
                continue;
            }
            QVERIFY(card->childCount() > 1);
            // A ring without a percent is all track.
            auto* ring = cards->findChild<QWidget*>(QStringLiteral("salah-period-This Week"))
                             ->findChild<QWidget*>(QStringLiteral("salah-period-ring"));
            QVERIFY(ring);
            // The ring paints itself, so its colour can be read only from a picture of it.
            const QImage drawn = ring->grab().toImage();
            const qreal scale = drawn.devicePixelRatio();
            // pixelColor() counts device pixels, while the point (24, 46) is given in the widget's
            // own units, so it is scaled: at a ratio of 2 it is (48, 92).
            QCOMPARE(drawn.pixelColor(int(24 * scale), int(46 * scale)).rgb(),
                currentTheme(ring).scheme.surface.rgb());
        }
    }

    // The views as wide as the Salah page's in a window of that width (beside the menu on the
    // desktop, the phone strip at 600), at the user's text sizes.
    void countsShowEveryDigit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        // The label is the window's width and the number the room left for the cards: a desktop
        // window gives up 352 of it (1280 to 928, 1200 to 848), the phone 40 (600 to 560).
        const std::tuple<const char*, bool, int> windows[]
            = {{"1280", false, 928}, {"1200", false, 848}, {"600", true, 560}};
        // Three languages, three windows and four text sizes make 36 rows. The digits differ in
        // width between the scripts, so a count that fits in English may not fit in Bengali.
        for (const char* language : {"en", "bn", "ar"})
            for (const auto& [window, phone, width] : windows)
                for (const double scale : {1.0, 1.25, 1.5, 2.0})
                    QTest::addRow("%s, %s, text size %g", language, window, scale)
                        << QString::fromLatin1(language) << phone << width << scale;
    }

    // Each card's count is drawn whole inside its label, and the label inside its card: a count
    // too wide for its column breaks after " / " rather than lose a digit.
    void countsShowEveryDigit()
    {
        QFETCH(QString, language);
        QFETCH(bool, phone);
        QFETCH(int, width);
        QFETCH(double, scale);
        // Language and text scale are set before the holder exists and put back after it is gone,
        // so the cards are measured with the fonts they will be drawn in.
        const ScopedLanguage scopedLanguage(language);
        const ScopedTextScale scopedScale(scale, true);
        QWidget holder;
        holder.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        auto* cards = busyYearCards(phone, language, &holder);
        cards->resize(width, cards->heightForWidth(width));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        for (const QString& period : SalahProgressCards::periods()) {
            auto* card = cards->findChild<QWidget*>(QStringLiteral("salah-period-") + period);
            QVERIFY(card);
            auto* count = card->findChild<QLabel*>(QStringLiteral("salah-period-count"));
            QVERIFY(count);
            // The label must hold the full text of the count, so a shortened one cannot pass the
            // measuring below.
            QCOMPARE(count->text(), cards->countFor(period));
            // Measures the text the way the label draws it, with the same alignment, wrapping and
            // room, so a count that breaks after " / " is measured as two lines.
            const auto drawn = [count] {
                const int flags
                    = int(count->alignment()) | (count->wordWrap() ? int(Qt::TextWordWrap) : 0);
                return QFontMetrics(count->font())
                    .boundingRect(count->contentsRect(), flags, count->text());
            };
            // Two conditions: the text fits inside its label, and the label lies inside its card.
            // A label wider than its card would satisfy the first while the card cuts it off.
            const auto whole = [&] {
                const QRect area = count->contentsRect();
                const QRect placed(count->mapTo(card, QPoint(0, 0)), count->size());
                return drawn().width() <= area.width() && drawn().height() <= area.height()
                    && card->rect().contains(placed);
            };
            // The label may get its final size in a later layout pass, so the check is repeated.
            // On failure the message gives the size needed and the size found.
            QTRY_VERIFY2(whole(),
                qPrintable(QStringLiteral("%1: \"%2\" needs %3×%4 in %5×%6 at %7 px")
                               .arg(period, count->text())
                               .arg(drawn().width())
                               .arg(drawn().height())
                               .arg(count->contentsRect().width())
                               .arg(count->contentsRect().height())
                               .arg(count->font().pixelSize())));
        }
    }

    // Nothing waits for a real midnight: the test moves the clock one second past it and calls
    // boundaryReached() itself.
    void withoutADayThePageMovesOnAtMidnight()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->boundaryDue());
        page.clock.setNow(at("2026-03-15T00:00:01Z"));
        page.page->boundaryReached();
        // The new day needs its own records, so reaching the boundary starts a load.
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 15)));
    }

    // The page was opened for the 14th by name, although that is also today, so midnight must not
    // carry it to the 15th.
    void withADayThePageStaysAtMidnight()
    {
        Page page(QDate(2026, 3, 14));
        QTRY_VERIFY(page.loaded());
        const int refreshes = page.page->refreshCount();
        page.clock.setNow(at("2026-03-15T00:00:01Z"));
        page.page->boundaryReached();
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14)));
        // The page is refreshed once, since the 14th has become a past day, but it does not load
        // again, so loading() is false right after the call.
        QCOMPARE(page.page->refreshCount(), refreshes + 1);
        QVERIFY(!page.page->loading());
    }

    // The prayer comes as an argument, with no click: the form for Isha opens by itself once the
    // page can show it.
    void madeWithAPrayerItOpensItsForm()
    {
        Page page(std::nullopt, QStringLiteral("isha"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-form")));
    }

    // An open panel shows a card of the page, and a reload replaces that card. The panel has to
    // stay open meanwhile, show that it waits, and then take the new card, not keep one that
    // belongs to the earlier load.
    void theCardPanelShowsAReloadUnderWay()
    {
        Page page(std::nullopt, std::nullopt, true, true, {600, 800});
        QTRY_VERIFY(page.loaded());
        auto* more = page.run.shown<QToolButton>(QStringLiteral("prayer-more-fajr"));
        QVERIFY(more && more->menu());
        // The first entry of the card's menu opens the panel.
        more->menu()->actions().front()->trigger();
        QWidget* frame = nullptr;
        // The assignment inside the condition keeps the frame that the wait found. The same frame
        // is used to the end of the test, so it must live through both reloads.
        QTRY_VERIFY((frame = page.run.shown(QStringLiteral("salah-form-frame"))));
        QTRY_VERIFY(firstShown<QWidget>(*frame, QStringLiteral("prayer-card-fajr")));
        // A reload held up at its first request.
        page.run.fake.once("GET", SalahServiceDay::path("/prayer/profile"), FakeReply::silence());
        page.page->load();
        QVERIFY(page.page->loading());
        // The frame may hold more than one indicator, some of them hidden, so a single visible one
        // is enough.
        const auto indicatorShown = [frame] {
            const auto indicators = frame->findChildren<ProgressIndicator*>();
            return std::any_of(indicators.begin(), indicators.end(),
                [](const ProgressIndicator* indicator) { return indicator->isVisible(); });
        };
        QTRY_VERIFY(indicatorShown());
        QTRY_VERIFY(!firstShown<QWidget>(*frame, QStringLiteral("prayer-card-fajr")));
        QVERIFY(page.page->loading());
        // The next reload is answered: the panel shows the new card.
        page.page->load();
        QTRY_VERIFY(page.loaded());
        QTRY_VERIFY(firstShown<QWidget>(*frame, QStringLiteral("prayer-card-fajr")));
        QTRY_VERIFY(!indicatorShown());
    }

    // The rows at 175 and 174 stand on either side of the change: one pixel less and the time goes
    // under the name.
    void theCompactHeaderPutsTheTimeUnderTheName_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("300") << 300 << true;
        QTest::newRow("175") << 175 << true;
        QTest::newRow("174") << 174 << false;
        QTest::newRow("120") << 120 << false;
    }

    void theCompactHeaderPutsTheTimeUnderTheName()
    {
        // Short texts are used, so the width given is what decides the arrangement, and not the
        // length of the name.
        QFETCH(int, width);
        QFETCH(bool, beside);
        QWidget holder;
        auto* name = new QLabel(QStringLiteral("Maghrib"));
        auto* time = new QLabel(QStringLiteral("18:05"));
        auto* header = new NameAndTime(name, time, &holder);
        header->resize(width, header->sizeHint().height());
        holder.show();
        QTRY_COMPARE(header->width(), width);
        // The arrangement is applied with the layout's next pass.
        QTRY_COMPARE(time->y() >= name->y() + name->height(), !beside);
        QCOMPARE(time->y() == name->y(), beside);
        // Under the name, the time starts where the name starts.
        if (!beside)
            QCOMPARE(time->x(), name->x());
    }

    // The width stays at 300, well above the 175 where the time still stands beside the name, so
    // only the size of the text can move it.
    void theCompactHeaderFollowsTheTextScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("beside");
        QTest::newRow("normal") << 1.0 << true;
        // 14 points grow to 18.9, then to 19.04.
        QTest::newRow("not above 19 points") << 1.35 << true;
        QTest::newRow("above 19 points") << 1.36 << false;
        QTest::newRow("double") << 2.0 << false;
    }
    void theCompactHeaderFollowsTheTextScale()
    {
        QFETCH(double, scale);
        QFETCH(bool, beside);
        const ScopedTextScale text(scale);
        QWidget holder;
        auto* name = new QLabel(QStringLiteral("Maghrib"));
        auto* time = new QLabel(QStringLiteral("18:05"));
        auto* header = new NameAndTime(name, time, &holder);
        header->resize(300, header->sizeHint().height());
        holder.show();
        QTRY_COMPARE(header->width(), 300);
        // The same two checks as in the test of the width, so both causes have to lead to the same
        // two arrangements.
        QTRY_COMPARE(time->y() >= name->y() + name->height(), !beside);
        QCOMPARE(time->y() == name->y(), beside);
    }

    // The limit is the one the header uses: at a scale of 1.35 a text of 14 points is 18.9 and the
    // actions share the line, and at 1.4 it is 19.6 and they get a line of their own.
    void theCompactCardsContextActionsAtTheUsersTextSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("ownLine");
        QTest::newRow("normal") << 1.0 << false;
        QTest::newRow("not above 19 points") << 1.35 << false;
        QTest::newRow("above 19 points") << 1.4 << true;
    }
    void theCompactCardsContextActionsAtTheUsersTextSize()
    {
        QFETCH(double, scale);
        QFETCH(bool, ownLine);
        const ScopedTextScale text(scale);
        QWidget holder;
        holder.resize(420, 400);
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        in.record = Json{{"state", "completed"}, {"context", "home"}, {"rakat", 4},
            {"details", {{"prayed_at", "2026-03-14T12:20:00Z"}}}};
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        in.compact = true;
        // Empty callbacks are enough, as the card is only laid out here and nothing on it is
        // clicked.
        in.onSunnah = [] {};
        in.onPlace = [] {};
        in.onRecord = [] {};
        auto* card = new SalahPrayerCard(in, &holder);
        card->setGeometry(0, 0, 420, card->sizeHint().height());
        holder.show();
        auto* tap = card->findChild<QWidget*>(QStringLiteral("prayer-tap-dhuhr"));
        auto* sunnah = card->findChild<QWidget*>(QStringLiteral("sunnah-dhuhr"));
        QVERIFY(tap && sunnah);
        QTRY_VERIFY(sunnah->isVisible());
        // The two widgets may have different parents, so both are mapped to the card before their
        // heights are compared.
        const int sunnahTop = sunnah->mapTo(card, QPoint()).y();
        const int tapBottom = tap->mapTo(card, QPoint()).y() + tap->height();
        // On a line of its own, the Sunnah action starts at or below the bottom of the part that
        // is tapped.
        QCOMPARE(sunnahTop >= tapBottom, ownLine);
    }

    // At 300 the three counts fit on one line. At half that width with double text they cannot, so
    // they have to go onto further lines without being squeezed.
    void theFullCardsCountsSpreadEvenlyAndWrap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("wide") << 300 << 1.0 << false << false;
        QTest::newRow("wide, right to left") << 300 << 1.0 << true << false;
        QTest::newRow("narrow, double text") << 150 << 2.0 << false << true;
        QTest::newRow("narrow, double text, right to left") << 150 << 2.0 << true << true;
    }
    void theFullCardsCountsSpreadEvenlyAndWrap()
    {
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, wraps);
        const ScopedTextScale text(scale, true);
        QWidget holder;
        holder.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        // The obligatory rakat and the nafl come from the record and the Sunnah from sunnahCount,
        // so all three counts have something to show.
        in.record = Json{{"state", "completed"}, {"context", "home"}, {"rakat", 4},
            {"details", {{"nafl_rakat", 2}}}};
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        in.sunnahCount = 4;
        auto* card = new SalahPrayerCard(in, &holder);
        card->setGeometry(0, 0, width, card->heightForWidth(width));
        holder.resize(width, card->height());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QList<QWidget*> counts;
        for (const char* name :
            {"prayer-sunnah-summary-dhuhr", "prayer-fard-dhuhr", "prayer-nafl-summary-dhuhr"}) {
            auto* count = card->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(count && count->isVisible(), name);
            counts.append(count);
        }
        QWidget* row = counts.front()->parentWidget();
        // Groups the counts by their top edge: those with the same y stand on one line.
        QMap<int, QList<QRect>> byLine;
        for (QWidget* count : counts) {
            QCOMPARE(count->parentWidget(), row);
            QVERIFY2(row->rect().contains(count->geometry()), qPrintable(count->objectName()));
            // Each count whole: as wide as it asks to be.
            QVERIFY(count->width() >= count->sizeHint().width());
            byLine[count->y()].append(count->geometry());
        }
        QCOMPARE(byLine.size() > 1, wraps);
        for (QList<QRect> line : byLine) {
            // Sorted from left to right, because in a right-to-left row the first count has the
            // greatest x and the gaps would come out negative.
            std::sort(line.begin(), line.end(),
                [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
            // The room is shared evenly before, between and after the counts of a line.
            QList<int> gaps{line.front().x()};
            for (qsizetype i = 1; i < line.size(); ++i)
                gaps.append(line[i].x() - line[i - 1].right() - 1);
            gaps.append(row->width() - line.back().right() - 1);
            const auto [least, most] = std::minmax_element(gaps.begin(), gaps.end());
            // A line of n counts has n + 1 gaps, and whole pixels cannot always be shared out
            // evenly, so a difference of up to n + 1 pixels is allowed: four for a line of three.
            QVERIFY2(*most - *least <= int(line.size()) + 1,
                qPrintable(QStringLiteral("%1 .. %2").arg(*least).arg(*most)));
        }
        // Checked for a single line only. Once wrapped, the first and the last count stand on
        // different lines, and their x positions say nothing about the order.
        if (rightToLeft && !wraps) {
            // The first count stands at the start edge, the right.
            QVERIFY(counts.front()->x() >= counts.back()->x());
        }
    }

    // Four chips fit on one line at 480 and need more than one at 160, so both a full line and a
    // short last line are checked for being centred.
    void theFullCardsWorshipChipsStandCentred_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"en", "ar"}) {
            QTest::addRow("%s, one line", language) << QString::fromLatin1(language) << 480;
            QTest::addRow("%s, wrapped", language) << QString::fromLatin1(language) << 160;
        }
    }
    // Like the rest of the full card, each line of its worship chips stands in the middle.
    void theFullCardsWorshipChipsStandCentred()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        QWidget holder;
        holder.setLayoutDirection(language == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        // The four details set to true are the ones that give the card its chips.
        in.record = Json{{"state", "completed"}, {"context", "home"}, {"rakat", 4},
            {"details",
                {{"dhikr", true}, {"dua", true}, {"quran_before", true}, {"quran_after", true}}}};
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        in.locale = language;
        auto* card = new SalahPrayerCard(in, &holder);
        card->setGeometry(0, 0, width, card->heightForWidth(width));
        holder.resize(width, card->height());
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QMap<int, QRect> lines;
        for (const char* key : {"dhikr", "dua", "quran_before", "quran_after"}) {
            auto* chip = card->findChild<QWidget*>(
                QStringLiteral("prayer-chip-") + QString::fromLatin1(key));
            QVERIFY2(chip && chip->isVisible(), key);
            const QRect placed(chip->mapTo(card, QPoint()), chip->size());
            // Grows one rectangle for each line. A new entry in the map is a null rectangle, and
            // uniting that with a chip gives the chip's own.
            lines[placed.y()] = lines[placed.y()].united(placed);
        }
        QCOMPARE(lines.size() > 1, width < 200);
        for (const QRect& line : lines) {
            const int before = line.left();
            const int after = card->width() - line.right() - 1;
            // The space before and after the line is compared on the card itself. A difference of
            // two pixels covers the halves lost in rounding.
            QVERIFY2(std::abs(before - after) <= 2,
                qPrintable(
                    QStringLiteral("%1 | %2 | %3").arg(before).arg(line.width()).arg(after)));
        }
    }

    void numbersInTheInterfacesDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hijriYear");
        QTest::newRow("en") << "en" << "1447";
        QTest::newRow("bn") << "bn" << "১৪৪৭";
        QTest::newRow("ar") << "ar" << "١٤٤٧";
    }

    void numbersInTheInterfacesDigits()
    {
        // Checks two places where numbers are made in the page: the Hijri date and the text in the
        // rings. The year 1447 must appear in the digits of the language, and no digit of the
        // other kind beside it.
        QFETCH(QString, language);
        QFETCH(QString, hijriYear);
        setInterfaceLanguage(language);
        Page page(QDate(2026, 3, 14));
        page.run.controller.chooseLocale(language);
        QTRY_VERIFY(page.loaded());
        page.page->render();
        const QString hijri = page.text(QStringLiteral("salah-hijri"));
        // Takes the part before the first " · ". Where the text has no such mark, section()
        // returns all of it.
        const QString date = hijri.section(QStringLiteral(" · "), 0, 0);
        QVERIFY2(date.contains(hijriYear), qPrintable(hijri));
        const bool ascii = language == u"en";
        static const QRegularExpression asciiDigit(QStringLiteral("[0-9]"));
        // Works both ways: English must have ASCII digits, and the other two languages must have
        // none.
        QCOMPARE(date.contains(asciiDigit), ascii);
        const auto rings = page.page->findChildren<QWidget*>(QStringLiteral("salah-period-ring"));
        QVERIFY(!rings.isEmpty());
        for (const QWidget* ring : rings) {
            const QString centre = ring->property("centre").toString();
            // A dash stands for a period without a percent. It has no digit of any kind, so it
            // would fail the English row and is passed over.
            if (centre != u"—")
                QVERIFY2(centre.contains(asciiDigit) == ascii, qPrintable(centre));
        }
        setInterfaceLanguage(QStringLiteral("en"));
    }

    void noLatinDigitIsShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        QTest::newRow("bn, 1280") << "bn" << QSize(1280, 800);
        QTest::newRow("ar, 1280") << "ar" << QSize(1280, 800);
        QTest::newRow("bn, 600") << "bn" << QSize(600, 800);
        QTest::newRow("ar, 600") << "ar" << QSize(600, 800);
    }
    // Goes through every visible label and button, so a number added later without conversion is
    // found without being listed here.
    void noLatinDigitIsShown()
    {
        QFETCH(QString, language);
        QFETCH(QSize, window);
        setInterfaceLanguage(language);
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Page page(QDate(2026, 3, 14), std::nullopt, true, true, window);
        page.run.controller.chooseLocale(language);
        QTRY_VERIFY(page.loaded());
        page.page->render();
        static const QRegularExpression asciiDigit(QStringLiteral("[0-9]"));
        // The service's own texts stand as they came: a passage's reference ("Al-Ankabut 29:45").
        const QStringList received{QStringLiteral("salah-guidance-source")};
        QStringList shown;
        for (QLabel* label : page.page->findChildren<QLabel*>()) {
            if (label->isVisible() && !received.contains(label->objectName()))
                shown << label->text();
        }
        for (QAbstractButton* button : page.page->findChildren<QAbstractButton*>()) {
            if (button->isVisible())
                shown << button->text();
        }
        // Guards against an empty pass: on a page that failed to draw, the loop below would have
        // next to nothing to look at.
        QVERIFY(shown.size() > 10);
        for (const QString& text : shown) {
            QVERIFY2(!text.contains(asciiDigit), qPrintable(text));
            // Beside Arabic digits a middle dot can be taken for a zero, "٠", so Arabic text must
            // not use it.
            if (language == u"ar")
                QVERIFY2(!text.contains(u'·'), qPrintable(text));
        }
    }

    void statusPillsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // The page alone at 990 is as wide as beside the menu in a 1280 window; at 900 the
        // grid has its five narrowest columns.
        for (const char* language : {"en", "bn", "ar"})
            for (const int width : {1280, 990, 900})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2").arg(QLatin1String(language)).arg(width)))
                    << QString::fromLatin1(language) << width;
    }

    // One page shows five different states at once, so each language and width needs only one
    // load. A pill may break its text over lines, but must not lose a word.
    void statusPillsShowTheirWholeText()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        setInterfaceLanguage(language);
        // The application's own look: its buttons' padding and weight make a label longer.
        const ThemedApplication themed;
        // Fixed on the 14th and built without the routes, so the records below are in place before
        // the load that is checked.
        Page page(QDate(2026, 3, 14), std::nullopt, false, true, {width, 800});
        page.service.records = Json::array();
        // The longer states of a record, one per card.
        const std::pair<const char*, const char*> states[] = {{"fajr", "not_tracked"},
            {"dhuhr", "exempt"}, {"asr", "qada_completed"}, {"maghrib", "qada_due"},
            {"isha", "completed"}};
        for (const auto& [prayer, state] : states)
            page.service.records.push_back({{"prayer", prayer}, {"state", state}});
        page.service.serve(page.run.fake);
        page.run.controller.chooseLocale(language);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        for (const auto& [prayer, state] : states) {
            auto* pill = page.run.shown<QPushButton>(QStringLiteral("prayer-status-") + prayer);
            QVERIFY2(pill, prayer);
            // What the button's own measure asks for its label as shown, lines and all.
            QTRY_VERIFY2(pill->QPushButton::sizeHint().width() <= pill->width()
                    && pill->QPushButton::sizeHint().height() <= pill->height(),
                qPrintable(QStringLiteral("%1: \"%2\" in %3×%4, needs %5×%6")
                        .arg(QLatin1String(state), pill->text())
                        .arg(pill->width())
                        .arg(pill->height())
                        .arg(pill->QPushButton::sizeHint().width())
                        .arg(pill->QPushButton::sizeHint().height())));
            // Every word of the state is there.
            QCOMPARE(pill->text().simplified(),
                ::tr(salahState(QString::fromLatin1(state))).simplified());
        }
        setInterfaceLanguage(QStringLiteral("en"));
    }

    void sunnahTotals_data()
    {
        QTest::addColumn<Json>("voluntary");
        QTest::addColumn<qlonglong>("known");
        // Leaves times out of the record unless it is given, which covers records without the
        // field. They count as prayed once.
        const auto sunnah = [](Json rakat, Json times = Json()) {
            Json record = {{"prayer_key", "sunnah_fajr"}, {"rakat", rakat}};
            if (!times.is_null())
                record["times"] = times;
            return record;
        };
        // -1 stands for no total.
        const qlonglong none = -1;
        // 2 to the 40th: a single value fits easily in 64 bits, but its square, 2 to the 80th,
        // does not.
        const long long big = 1LL << 40;
        const long long intMax = std::numeric_limits<int>::max();
        QTest::newRow("none") << Json::array() << none;
        QTest::newRow("once") << Json::array({sunnah(2)}) << qlonglong(2);
        QTest::newRow("three times") << Json::array({sunnah(2, 3)}) << qlonglong(6);
        // 2 once and 4 twice: 2 + 8 = 10.
        QTest::newRow("two records") << Json::array({sunnah(2), sunnah(4, 2)})
                                     << qlonglong(10);
        // A rakat sent as text is not read as a number, and the whole total is then unknown;
        // counting it as zero would show a wrong figure.
        QTest::newRow("rakat as text") << Json::array({sunnah("2")}) << none;
        QTest::newRow("product past 64 bits")
            << Json::array({sunnah(big, big)}) << none;
        QTest::newRow("negative product past 64 bits")
            << Json::array({sunnah(big, -big)}) << none;
        QTest::newRow("sum past 64 bits")
            << Json::array({sunnah(std::numeric_limits<long long>::max()), sunnah(1)})
            << none;
        // 65536 times 65536 is 2 to the 32nd. That fits in 64 bits but is more than an int can
        // hold, so the limit on a count is checked apart from the overflow of the multiplication.
        QTest::newRow("product past a count") << Json::array({sunnah(65536, 65536)})
                                              << none;
        QTest::newRow("sum past a count") << Json::array({sunnah(intMax), sunnah(1)})
                                          << none;
        // 2,147,483,647 itself is still a valid total; one more, in the row above, is not.
        QTest::newRow("largest count") << Json::array({sunnah(intMax)})
                                       << qlonglong(intMax);
    }

    void sunnahTotals()
    {
        QFETCH(Json, voluntary);
        QFETCH(qlonglong, known);
        // The table holds plain integers, so -1 is turned into an empty optional here and compared
        // with what the page returns.
        const std::optional<long long> total
            = known < 0 ? std::nullopt : std::optional<long long>(known);
        Page page(std::nullopt, std::nullopt, false, true, {600, 800});
        page.service.voluntary = voluntary;
        page.service.serve(page.run.fake);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->sunnahCount(QStringLiteral("fajr")), total);
        // The record form shows the same total, or "Not recorded" for one it cannot hold.
        page.page->record(QStringLiteral("fajr"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-sunnah")));
        // The first line of the button is its title; the part after the first line break is the
        // total.
        const QString line
            = page.run.shown<QPushButton>(QStringLiteral("prayer-record-sunnah"))->text().section(u'\n', 1);
        // The commas that group the digits are taken out, so 2147483647 is found at the start of
        // "2,147,483,647". Without a total both sides are false, and the check after this one
        // decides.
        QCOMPARE(QString(line).remove(u',').startsWith(QString::number(total.value_or(0))) && total,
            bool(total));
        if (!total)
            QCOMPARE(line, QStringLiteral("Not recorded"));
    }

    void aRecordFormGoneUnderItsSunnahPanelIsLeftAlone()
    {
        Page page(std::nullopt, std::nullopt, true, true, {600, 800});
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->canSunnah(QStringLiteral("fajr")));
        page.page->record(QStringLiteral("fajr"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-sunnah")));
        // Guarded, because the test deletes the form itself while the panel above it is still
        // open.
        QPointer<QWidget> form = page.run.shown(QStringLiteral("prayer-record-form"));
        QVERIFY(form);
        page.run.click(QStringLiteral("prayer-record-sunnah"));
        QTRY_VERIFY(page.run.window.findChild<QObject*>(QStringLiteral("salah-panel-body")));
        // As when a sign-out takes the form away first: the closure that opened the panel goes
        // with it, while the panel's wait is still running.
        delete form;
        // Closing the panel ends a wait that was begun by the form, which is gone by now. Whatever
        // runs after that wait must not touch the form.
        QVERIFY(page.run.navigator->back());
        QTRY_VERIFY(!page.run.window.findChild<QObject*>(QStringLiteral("salah-panel-body")));
        // The frame that held the form has to go too, or an empty frame would be left over the
        // page.
        QTRY_VERIFY(!page.run.shown(QStringLiteral("salah-form-frame")));
        // The page must have survived, and still be able to record, after losing its form in this
        // order.
        QVERIFY(page.page);
        QVERIFY(page.page->canRecord());
        // The page goes on working: the form opens again and its Sunnah button still answers.
        page.page->record(QStringLiteral("fajr"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-sunnah")));
        QVERIFY(page.run.shown(QStringLiteral("prayer-record-sunnah"))->isEnabled());
    }

    void aPanelsBodyGoesWithThePanel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Other Salah") << QStringLiteral("mobile-other-salah");
        QTest::newRow("Plans") << QStringLiteral("mobile-salah-plans");
        QTest::newRow("Sunnah") << QStringLiteral("sunnah-fajr");
    }

    // Three buttons lead to a panel with the same kind of body. Going back has to destroy that
    // body and not merely hide it, or one more would be left in the window with each opening.
    void aPanelsBodyGoesWithThePanel()
    {
        QFETCH(QString, button);
        Page page(std::nullopt, std::nullopt, true, true, {600, 800});
        // Fajr is completed, so its card has the Sunnah button that the third row clicks.
        page.service.records = Json::array({{{"prayer", "fajr"}, {"state", "completed"},
            {"prayer_date", "2026-03-14"}, {"context", "home"}, {"rakat", 2}}});
        page.service.serve(page.run.fake);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        page.run.click(button);
        QTRY_VERIFY(page.run.window.findChild<QObject*>(QStringLiteral("salah-panel-body")));
        // A guard, so the end of the test can tell a destroyed body from one that is only out of
        // sight.
        QPointer<QObject> body = page.run.window.findChild<QObject*>(QStringLiteral("salah-panel-body"));
        QVERIFY(page.run.shown(QStringLiteral("prayer-extras")));
        QVERIFY(page.run.navigator->back());
        QTRY_VERIFY(!body);
    }

    // A day outside the range is not refused: the page goes to the nearest day it allows. From 14
    // March 2026 the first is 90 days back, 14 December 2025, and the last is 365 days on, 14
    // March 2027.
    void changeDayStaysInTheRange()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        page.page->changeDay(QDate(2025, 1, 1));
        // The page is already at the end of the range when the next change comes, so the second
        // jump crosses the whole range at once.
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14).addDays(-90)));
        page.page->changeDay(QDate(2030, 1, 1));
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14).addDays(365)));
        // A future day: no activity request, counts for today, no recording.
        QVERIFY(!page.page->canRecord());
        // Progress has no meaning for a day that has not come, so it is absent and not a set of
        // zeros.
        QVERIFY(!page.page->progress());
    }
};

QTEST_MAIN(SalahPageTest)
#include "salah_page_test.moc"
