// The Salah page against the fake service: what one load asks for and shows, stale loads and a
// changed session, the records check, missed prayers, the grid, progress, and following today.

#include "core/clock.h"
#include "core/strings.h"
#include "screens/salah.h"
#include "support/salah_service.h"
#include "support/signed_in.h"
#include "widgets/salah_dashboard.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

Instant at(const char* iso) { return *parseInstant(iso); }

struct Page
{
    explicit Page(std::optional<QDate> day = std::nullopt,
        std::optional<QString> prayer = std::nullopt, bool serve = true)
        : clock(at("2026-03-14T10:00:00Z"))
    {
        if (serve)
            service.serve(run.fake);
        run.fake.clearRequests();
        SalahPageOptions options;
        options.clock = &clock;
        page = run.place(new SalahPage(run.controller, day, prayer, options));
    }

    bool loaded() const { return page && !page->loading(); }

    QStringList gets() const
    {
        QStringList list;
        for (const FakeRequest& request : run.fake.requests()) {
            if (request.method == u"GET" && request.path.startsWith(u"/api/v1/")
                && !request.path.startsWith(u"/api/v1/account"))
                list << request.path.mid(7) + (request.query.isEmpty() ? QString() : u'?' + request.query);
        }
        return list;
    }

    QString text(const QString& name) const
    {
        if (auto* label = run.shown<QLabel>(name))
            return label->text();
        if (auto* button = run.shown<QPushButton>(name))
            return button->text();
        return QStringLiteral("<none>");
    }

    SalahServiceDay service;
    FakeClock clock;
    SignedIn run;
    QPointer<SalahPage> page;
};

} // namespace

class SalahPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aLoadAsksForTheDayAndShowsItsTimes()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        const QStringList gets = page.gets();
        QCOMPARE(gets.first(), QStringLiteral("/prayer/profile"));
        for (const char* expected :
            { "/worship/prayer-kinds", "/worship/voluntary-prayer?start=2026-03-14&end=2026-03-14",
                "/worship/prayer-plans", "/worship/salah?start=2026-03-14&end=2026-03-14",
                "/worship/day-activity?start=2026-01-01&end=2026-03-14",
                "/worship/exemptions?include_closed=true",
                "/worship/dashboard-counts?day=2026-03-14",
                "/worship/guidance/salah?locale=en&include_state=true" })
            QVERIFY2(gets.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(gets.size(), 9);
        for (const char* prayer : { "fajr", "dhuhr", "asr", "maghrib", "isha" }) {
            QVERIFY2(page.run.shown(QStringLiteral("prayer-card-") + prayer), prayer);
            QVERIFY(page.text(QStringLiteral("prayer-time-") + prayer).contains(u':'));
        }
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14)));
        QVERIFY(page.page->canRecord());
        // Guidance from the service is plain text.
        QCOMPARE(page.run.shown<QLabel>(QStringLiteral("salah-guidance-translation"))->textFormat(),
            Qt::PlainText);
    }

    void aDelayedLoadOvertakenByADayChangeShowsOnlyTheNewDay()
    {
        Page page(std::nullopt, std::nullopt, true);
        QTRY_VERIFY(page.loaded());
        // The 13th's records arrive late, with Fajr prayed; the 12th's at once, with nothing.
        page.run.fake.on("GET", SalahServiceDay::path("/worship/salah"), [](const FakeRequest& request) {
            if (!request.query.contains(u"start=2026-03-13"))
                return FakeReply::json(200, Json::array());
            return FakeReply::json(200,
                Json::array({ { { "prayer", "fajr" }, { "state", "completed" },
                    { "prayer_date", "2026-03-13" } } }))
                .after(std::chrono::milliseconds(400));
        });
        page.page->changeDay(QDate(2026, 3, 13));
        page.page->changeDay(QDate(2026, 3, 12));
        QTRY_VERIFY(page.loaded());
        QTest::qWait(500);
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 12)));
        QVERIFY(!page.page->recordsFailure());
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::missed);
        QVERIFY(!page.page->followsToday());
    }

    void aSessionChangeMidLoadEndsThePage()
    {
        Page page(std::nullopt, std::nullopt, true);
        QTRY_VERIFY(page.loaded());
        page.run.fake.once("GET", SalahServiceDay::path("/worship/salah"),
            FakeReply::json(200, Json::array()).after(std::chrono::milliseconds(300)));
        page.page->load();
        QVERIFY(page.page->loading());
        QVERIFY(page.run.signIn(Json { { "id", 43 }, { "display_name", "Other" } }));
        QTRY_VERIFY(page.run.shown(QStringLiteral("salah-failure")));
        auto* message = page.run.shown(QStringLiteral("salah-failure"));
        QVERIFY(message);
        const QList<QLabel*> labels = message->findChildren<QLabel*>();
        bool said = false;
        for (QLabel* label : labels)
            said = said
                || label->text()
                    == QStringLiteral("Your session changed. Close this screen and open it again.");
        QVERIFY(said);
        page.run.fake.clearRequests();
        page.run.click(QStringLiteral("state-message-retry"));
        QTest::qWait(50);
        QVERIFY(page.gets().isEmpty());
    }

    void aRecordOfAnotherDayFailsInPlace()
    {
        Page page(std::nullopt, std::nullopt, false);
        page.service.records = Json::array(
            { { { "prayer", "fajr" }, { "state", "completed" }, { "prayer_date", "2026-03-13" } } });
        page.service.serve(page.run.fake);
        page.page->load();
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->recordsFailure());
        QVERIFY(!page.page->failure());
        QVERIFY(!page.page->canRecord());
        QVERIFY(page.run.shown(QStringLiteral("salah-records-failure")));
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::unknown);
    }

    void aMissedPrayerOffersQada()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->slotStatus(QStringLiteral("fajr")) == SalahSlotStatus::missed);
        QCOMPARE(page.text(QStringLiteral("prayer-status-fajr")), QStringLiteral("Missed"));
        auto* qada = page.run.shown<QPushButton>(QStringLiteral("prayer-qada-fajr"));
        QVERIFY(qada && qada->isEnabled());
        QVERIFY(!page.run.shown<QPushButton>(QStringLiteral("prayer-later-fajr"))->isEnabled());
        qada->click();
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-form")));
    }

    void cardsOfRecords_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("timing");
        const Json within { { "prayer", "dhuhr" }, { "state", "completed" },
            { "details",
                { { "prayed_at", "2026-03-14T12:24:40Z" },
                    { "timing", { { "start", "2026-03-14T12:12:00Z" }, { "status", "within_window" } } } } } };
        QTest::newRow("12 min 40 s after the start") << within << "Prayed" << "12 min after start";
        Json late = within;
        late["details"]["timing"]["status"] = "after_window";
        QTest::newRow("after the window") << late << "Late completion" << "After prayer window";
        Json soon = within;
        soon["details"]["prayed_at"] = "2026-03-14T12:12:40Z";
        QTest::newRow("40 s after") << soon << "Prayed" << "Within prayer time";
        Json qada = within;
        qada["state"] = "qada_completed";
        QTest::newRow("qada") << qada << "Qada completed" << "After prayer window";
    }

    void cardsOfRecords()
    {
        QFETCH(Json, record);
        QFETCH(QString, status);
        QFETCH(QString, timing);
        SalahPrayerCardInputs in;
        in.prayer = QStringLiteral("dhuhr");
        in.record = record;
        in.timezone = QStringLiteral("Europe/London");
        in.timeText = QStringLiteral("12:12");
        SalahPrayerCard card(in);
        QCOMPARE(card.statusLabel(), status);
        QCOMPARE(card.timingText(), timing);
        QVERIFY(card.performed());
    }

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
        QCOMPARE(SalahPage::gridColumns(width, scale, missed), columns);
    }

    void progressShowsLifetimeAndTheSelectedWeek()
    {
        Page page(QDate(2026, 3, 5));
        QTRY_VERIFY(page.loaded());
        auto* progress = page.run.shown<SalahProgressCards>(QStringLiteral("salah-progress"));
        QVERIFY(progress);
        QCOMPARE(progress->countFor(QStringLiteral("Lifetime")), QStringLiteral("1,234"));
        QCOMPARE(progress->shownLabel(QStringLiteral("This Week")), QStringLiteral("Selected Week"));
        QCOMPARE(progress->shownLabel(QStringLiteral("This Month")), QStringLiteral("This Month"));
        QCOMPARE(salahProgressDates(std::nullopt, std::nullopt, true, false, QStringLiteral("en")),
            QStringLiteral("All recorded dates"));
        QCOMPARE(salahProgressDates(QStringLiteral("2026-12-07"), QStringLiteral("2026-12-13"), false,
                     true, QStringLiteral("en")),
            QStringLiteral("12/7 – 12/13/2026"));
    }

    void withoutADayThePageMovesOnAtMidnight()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        QVERIFY(page.page->boundaryDue());
        page.clock.setNow(at("2026-03-15T00:00:01Z"));
        page.page->boundaryReached();
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 15)));
    }

    void withADayThePageStaysAtMidnight()
    {
        Page page(QDate(2026, 3, 14));
        QTRY_VERIFY(page.loaded());
        const int refreshes = page.page->refreshCount();
        page.clock.setNow(at("2026-03-15T00:00:01Z"));
        page.page->boundaryReached();
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14)));
        QCOMPARE(page.page->refreshCount(), refreshes + 1);
        QVERIFY(!page.page->loading());
    }

    void madeWithAPrayerItOpensItsForm()
    {
        Page page(std::nullopt, QStringLiteral("isha"));
        QTRY_VERIFY(page.run.shown(QStringLiteral("prayer-record-form")));
    }

    void changeDayStaysInTheRange()
    {
        Page page;
        QTRY_VERIFY(page.loaded());
        page.page->changeDay(QDate(2025, 1, 1));
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14).addDays(-90)));
        page.page->changeDay(QDate(2030, 1, 1));
        QTRY_VERIFY(page.loaded());
        QCOMPARE(page.page->shownDay(), std::optional<QDate>(QDate(2026, 3, 14).addDays(365)));
        // A future day: no activity request, counts for today, no recording.
        QVERIFY(!page.page->canRecord());
        QVERIFY(!page.page->progress());
    }
};

QTEST_MAIN(SalahPageTest)
#include "salah_page_test.moc"
