// "My Salah today" in the feed's side column against the fake service: Jumu'ah on a Friday, the
// times it can and cannot show, the rows at the user's text size, and its minute refresh, which
// only runs while the application is in front.

#include "widgets/feed_salah_today.h"

#include "core/app_lifecycle.h"
#include "core/feed.h"
#include "core/feed_copy.h"
#include "core/feed_salah_context.h"
#include "core/number_format.h"
#include "core/strings.h"

#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/settle.h"
#include "support/signed_in.h"
#include "support/text_scale_walk.h"
#include "support/themed_application.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

namespace {

const QString todayPath = QStringLiteral("/api/v1/worship/today");
const QString plansPath = QStringLiteral("/api/v1/worship/prayer-plans");

struct Card : SignedIn
{
    Card() = default;
    // In a window of `size`.
    explicit Card(QSize size)
        : SignedIn(Json{{"id", 42}, {"handle", "amina"}, {"display_name", "Amina Rahman"}}, size)
    { }

    // The card over a day whose summary is `today`.
    FeedSalahTodayCard* make(const Json& today)
    {
        fake.on("GET", todayPath, FakeReply::json(200, today));
        fake.on("GET", plansPath, FakeReply::json(200, Json::array()));
        auto* card = place(new FeedSalahTodayCard(controller, {}, {}, &lifecycle));
        return card;
    }

    // The label of that name in a prayer's row; null without one.
    QLabel* inRow(const QString& prayer, const QString& name) const
    {
        QWidget* row = shown(QStringLiteral("context-prayer-") + prayer);
        return row ? row->findChild<QLabel*>(name) : nullptr;
    }

    // What a label of the card shows, without the markup that spaces its lines.
    static QString shownText(const QLabel* label)
    {
        return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    }

    int todayReads() const { return fake.requests("GET", todayPath).size(); }

    AppLifecycle lifecycle;
};

Json day(const std::string& date, Json times = Json::object())
{
    return {{"date", date}, {"recorded_today", Json::object()}, {"prayer_times", std::move(times)},
        {"next_prayer", {{"prayer", "asr"}, {"time", "15:40"}}},
        {"mosque", {{"name", "Baitul Mukarram"}, {"jumuah_prayer_time", "13:15"}}}};
}

} // namespace

class FeedSalahTodayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jumuahOnAFridayOnly_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("friday");
        QTest::newRow("Friday") << "2026-12-18" << true;
        QTest::newRow("Thursday") << "2026-12-17" << false;
        QTest::newRow("Saturday") << "2026-12-19" << false;
    }

    void jumuahOnAFridayOnly()
    {
        QFETCH(QString, date);
        QFETCH(bool, friday);
        Card run;
        run.make(day(utf8(date), {{"dhuhr", "12:05"}}));
        QTRY_VERIFY(run.shown("context-prayer-dhuhr"));
        QLabel* mark = run.inRow(QStringLiteral("dhuhr"), QStringLiteral("context-prayer-jummah"));
        QCOMPARE(bool(mark), friday);
        if (mark)
            QCOMPARE(Card::shownText(mark), QStringLiteral("Jumu'ah"));
        // Only the midday prayer carries it.
        for (const char* other : {"fajr", "asr", "maghrib", "isha"})
            QVERIFY(!run.inRow(QLatin1String(other), QStringLiteral("context-prayer-jummah")));
        auto* button = run.shown<QPushButton>("feed-salah-today-jumuah");
        QCOMPARE(bool(button), friday);
        if (button)
            QCOMPARE(button->text(),
                QStringLiteral("Jumu'ah\n\u2068Baitul Mukarram\u2069 · 1:15\u202FPM"));
    }

    // Friday's button in the side column's 272 pixels, at every text size: the mosque's name and
    // the time break between their words rather than losing both ends, under "Jumu'ah".
    void theJumuahButtonShowsTheMosqueAndTimeWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("scale");
        for (const char* language : {"en", "bn", "ar"}) {
            for (const double scale : {1.0, 1.5, 2.0})
                QTest::addRow("%s, %g", language, scale) << QString::fromLatin1(language) << scale;
        }
    }
    void theJumuahButtonShowsTheMosqueAndTimeWhole()
    {
        QFETCH(QString, language);
        QFETCH(double, scale);
        const ScopedLanguage shownIn(language);
        const ScopedTextScale text(scale);
        Card run({272, 1600});
        const ThemedApplication themed(&run.window);
        Json friday = day("2026-12-18", {{"dhuhr", "12:05"}});
        const QString mosque = QStringLiteral("Baitul Mukarram National Mosque");
        friday["mosque"]["name"] = utf8(mosque);
        FeedSalahTodayCard* card = run.make(friday);
        QPushButton* button = nullptr;
        QTRY_VERIFY((button = run.shown<QPushButton>("feed-salah-today-jumuah")));
        QCOMPARE(run.window.width(), 272);
        const QString time = clock("13:15");
        QTRY_VERIFY2(cutTexts(card).filter(time).isEmpty(),
            qPrintable(cutTexts(card).join(QLatin1Char('\n'))));
        // Broken only where a space was, with "Jumu'ah" alone on its line.
        const QString heading = ft("calendar.marker.jummah");
        QVERIFY2(
            button->text().startsWith(heading + QLatin1Char('\n')), qPrintable(button->text()));
        QCOMPARE(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
            heading + QLatin1Char(' ') + isolated(mosque) + partSeparator() + time);
        // 12 pixels of inner space all round, within its one-pixel outline (around a label
        // taller than the least height of buttons).
        QStyleOptionButton option;
        option.initFrom(button);
        const QSize inside(100, 60);
        QCOMPARE(button->style()->sizeFromContents(QStyle::CT_PushButton, &option, inside, button)
                - inside,
            QSize(26, 26));
        // Corners of radius 10, as the "Salah Dashboard" button's under it: the outline crosses
        // the diagonal from a corner 3 pixels in (a radius of 20 would put it 6 pixels in); the
        // crossing is where the diagonal is darkest.
        const QImage drawn = card->grab().toImage();
        for (QWidget* outlined : {static_cast<QWidget*>(button), run.shown("context-open-salah")}) {
            QVERIFY(outlined);
            const QPoint corner = outlined->mapTo(card, QPoint(0, 0));
            int crossing = 0;
            for (int step = 1; step < 10; ++step) {
                if (qGray(drawn.pixel(corner + QPoint(step, step)))
                    < qGray(drawn.pixel(corner + QPoint(crossing, crossing))))
                    crossing = step;
            }
            QVERIFY2(crossing >= 2 && crossing <= 4,
                qPrintable(outlined->objectName() + QLatin1Char(' ') + QString::number(crossing)));
        }
    }

    // The mosque's name is the service's: whatever marks it holds (here an override to right
    // to left that it never closes) stay inside it, before the separator and the time.
    void theMosqueNameKeepsItsMarksToItself_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("open override") << QStringLiteral("\u202EBaitul Mukarram");
        QTest::newRow("open embedding, one word") << QStringLiteral("\u202BBaitul");
        QTest::newRow("right-to-left name") << QString::fromUtf8("مسجد النور");
    }
    void theMosqueNameKeepsItsMarksToItself()
    {
        QFETCH(QString, name);
        Card run;
        Json friday = day("2026-12-18", {{"dhuhr", "12:05"}});
        friday["mosque"]["name"] = utf8(name);
        run.make(friday);
        QPushButton* button = nullptr;
        QTRY_VERIFY((button = run.shown<QPushButton>("feed-salah-today-jumuah")));
        QCOMPARE(button->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
            QStringLiteral("Jumu'ah ") + isolated(name) + partSeparator() + clock("13:15"));
    }

    void aMosqueNameLongerThanTheColumnIsCutAtItsEnd_data()
    {
        const QString word = QStringLiteral("Masjidalkhulafaalrashidinwalmuhajirinwalansar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word");
        QTest::newRow("long first word") << word + QStringLiteral(" Mosque") << word;
        QTest::newRow("long last word") << QStringLiteral("Masjid ") + word << word;
        QTest::newRow("one long word") << word << word;
    }
    // A word of the mosque's name longer than the side column is cut at its own end: the button
    // keeps to the card, the separator between the name and the time stays whole, and the
    // button is still read out whole.
    void aMosqueNameLongerThanTheColumnIsCutAtItsEnd()
    {
        QFETCH(QString, name);
        QFETCH(QString, word);
        Card run({272, 1600});
        const ThemedApplication themed(&run.window);
        Json friday = day("2026-12-18", {{"dhuhr", "12:05"}});
        friday["mosque"]["name"] = utf8(name);
        run.make(friday);
        QPushButton* button = nullptr;
        QTRY_VERIFY((button = run.shown<QPushButton>("feed-salah-today-jumuah")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(button->width() >= button->minimumSizeHint().width(),
            qPrintable(QStringLiteral("%1 in %2")
                           .arg(button->minimumSizeHint().width())
                           .arg(button->width())));
        QVERIFY(button->width() <= 272);
        const QStringList lines = button->text().split(QLatin1Char('\n'));
        const QStringList cut = lines.filter(QChar(0x2026));
        QVERIFY2(lines.size() >= 2 && cut.size() == 1, qPrintable(button->text()));
        QString kept = cut.first();
        kept.remove(QChar(0x2068)).remove(QChar(0x2069));
        kept = kept.left(kept.indexOf(QChar(0x2026)));
        kept = kept.mid(kept.lastIndexOf(QLatin1Char(' ')) + 1);
        QVERIFY2(kept.size() > 3 && word.startsWith(kept), qPrintable(kept));
        const QString flat = button->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
        QVERIFY2(flat.contains(QChar(0x2069) + QLatin1Char(' ') + partSeparator().trimmed()
                     + QLatin1Char(' ') + clock("13:15")),
            qPrintable(flat));
        QVERIFY(button->accessibleName().contains(word));
    }

    // Every text of the card is of size 13, its lines 1.5 times that apart.
    void allTheTextIsOfOneSize()
    {
        Card run;
        FeedSalahTodayCard* card = run.make(day("2026-12-18", {{"dhuhr", "12:05"}}));
        QTRY_VERIFY(run.shown("context-prayer-dhuhr"));
        int labels = 0;
        for (const QLabel* label : card->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(card) || label->text().isEmpty()
                || label->text().size() == 1) // an icon's glyph
                continue;
            ++labels;
            QCOMPARE(label->font().pixelSize(), 13);
            QVERIFY2(label->text().contains("line-height:19.5px; -qt-line-height-type:fixed"),
                qPrintable(label->objectName()));
        }
        QVERIFY(labels >= 15);
        for (const char* name : {"feed-salah-today-jumuah", "context-open-salah"})
            QCOMPARE(run.shown<QPushButton>(QLatin1String(name))->font().pixelSize(), 13);
    }

    void prayerTimes_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("early morning") << "04:05" << "4:05\u202FAM";
        QTest::newRow("last minute of the day") << "23:59" << "11:59\u202FPM";
        QTest::newRow("hour 24") << "24:00" << "—";
        QTest::newRow("one-digit hour") << "4:05" << "—";
        QTest::newRow("seconds") << "04:05:00" << "—";
        QTest::newRow("minute 60") << "04:60" << "—";
        QTest::newRow("empty") << "" << "—";
    }

    void prayerTimes()
    {
        QFETCH(QString, time);
        QFETCH(QString, shown);
        Card run;
        run.make(day("2026-12-17", {{"fajr", utf8(time)}, {"isha", 19}}));
        QTRY_VERIFY(run.shown("context-prayer-fajr"));
        QCOMPARE(Card::shownText(
                     run.inRow(QStringLiteral("fajr"), QStringLiteral("context-prayer-time"))),
            shown);
        // A time that is not a text, and one that is missing, show the dash too.
        for (const char* prayer : {"isha", "asr"}) {
            QCOMPARE(Card::shownText(
                         run.inRow(QLatin1String(prayer), QStringLiteral("context-prayer-time"))),
                QStringLiteral("—"));
        }
    }

    void rowsAtTheUsersTextSize_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("stateBelow");
        QTest::newRow("normal") << 1.0 << false;
        // 13 pixels grow to 17.94, then to 18.2.
        QTest::newRow("just under 18 pixels") << 1.38 << false;
        QTest::newRow("over 18 pixels") << 1.4 << true;
        QTest::newRow("double") << 2.0 << true;
    }
    void rowsAtTheUsersTextSize()
    {
        QFETCH(double, scale);
        QFETCH(bool, stateBelow);
        const ScopedTextScale text(scale);
        Card run;
        run.make(day("2026-12-17", {{"fajr", "04:05"}}));
        QTRY_VERIFY(run.shown("context-prayer-fajr"));
        QLabel* name = run.inRow(QStringLiteral("fajr"), QStringLiteral("context-prayer-name"));
        QLabel* time = run.inRow(QStringLiteral("fajr"), QStringLiteral("context-prayer-time"));
        QLabel* state = run.inRow(QStringLiteral("fajr"), QStringLiteral("context-prayer-state"));
        QVERIFY(name && time && state);
        // The name and the time always share a line; the state joins it only at smaller sizes.
        QCOMPARE(time->y(), name->y());
        QCOMPARE(state->y() >= time->y() + time->height(), stateBelow);
    }

    void theMinuteRefreshRunsOnlyInFront()
    {
        Card run;
        FeedSalahTodayCard* card = run.make(day("2026-12-17"));
        QTRY_VERIFY(!card->context().loading() && card->context().today());
        QCOMPARE(run.todayReads(), 1);
        auto* timer = card->findChild<QTimer*>("feed-salah-today-refresh");
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(!timer->isSingleShot());
        const auto tick = [timer] { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); };

        // Out of the foreground a tick refreshes nothing.
        for (LifecycleState away :
            {LifecycleState::inactive, LifecycleState::hidden, LifecycleState::paused}) {
            run.lifecycle.setState(away);
            tick();
            QVERIFY(!card->context().loading());
        }
        QCOMPARE(run.todayReads(), 1);

        // Back in front: a refresh at once, and the ticks refresh again.
        run.lifecycle.setState(LifecycleState::resumed);
        QVERIFY(card->context().loading());
        QTRY_VERIFY(!card->context().loading());
        QCOMPARE(run.todayReads(), 2);
        QVERIFY(timer->isActive());
        tick();
        QVERIFY(card->context().loading());
        // A tick while a refresh runs does not start another one.
        tick();
        QTRY_VERIFY(!card->context().loading());
        QCOMPARE(run.todayReads(), 3);
    }

    // The header's next prayer has a summary of its own: it keeps the card's minute, and both
    // load again as soon as a write changes today's worship.
    void everySummaryKeepsTheCardsMinuteAndFollowsWrites()
    {
        Card run;
        FeedSalahTodayCard* card = run.make(day("2026-12-17"));
        FeedSalahContext header(run.controller);
        header.refresh();
        const auto settled = [&] {
            return !card->context().loading() && !header.loading() && card->context().today()
                && header.today();
        };
        QTRY_VERIFY(settled());
        QCOMPARE(run.todayReads(), 2);

        auto* timer = card->findChild<QTimer*>("feed-salah-today-refresh");
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QVERIFY(card->context().loading() && header.loading());
        QTRY_VERIFY(settled());
        QCOMPARE(run.todayReads(), 4);

        run.lifecycle.setState(LifecycleState::hidden);
        run.lifecycle.setState(LifecycleState::resumed);
        QVERIFY(card->context().loading() && header.loading());
        QTRY_VERIFY(settled());
        QCOMPARE(run.todayReads(), 6);

        // A prayer record and the prayer profile through the controller, a plan past it.
        run.fake.on("PUT", "/api/v1/worship/salah", FakeReply::json(200, Json::object()));
        run.fake.on("PATCH", "/api/v1/prayer/profile", FakeReply::json(200, Json::object()));
        run.fake.on("PUT", "/api/v1/worship/prayer-plans", FakeReply::json(200, Json::object()));
        int reads = 6;
        for (const auto& [method, path] :
            {std::pair{"PUT", "/worship/salah"}, std::pair{"PATCH", "/prayer/profile"}}) {
            QVERIFY(settle(run.controller.write(method, path, Json::object())).ok());
            QVERIFY2(card->context().loading() && header.loading(), path);
            QTRY_VERIFY(settled());
            QCOMPARE(run.todayReads(), reads += 2);
        }
        QVERIFY(settle(
            FeedSession(run.controller).write("PUT", "/worship/prayer-plans", Json::object()))
                    .ok());
        QVERIFY(card->context().loading() && header.loading());
        QTRY_VERIFY(settled());
        QCOMPARE(run.todayReads(), reads += 2);

        // A refused write changed nothing, and other writes leave the day alone.
        run.fake.on(
            "PUT", "/api/v1/worship/salah", FakeReply::json(422, {{"code", "invalid_rakat"}}));
        run.fake.on("PATCH", "/api/v1/account/settings", FakeReply::json(200, Json::object()));
        run.fake.on("PUT", "/api/v1/worship/salah-notes", FakeReply::json(200, Json::object()));
        QVERIFY(!settle(run.controller.write("PUT", "/worship/salah", Json::object())).ok());
        QVERIFY(settle(run.controller.write("PATCH", "/account/settings", Json::object())).ok());
        QVERIFY(settle(run.controller.write("PUT", "/worship/salah-notes", Json::object())).ok());
        QVERIFY(!card->context().loading() && !header.loading());
        QCOMPARE(run.todayReads(), reads);
    }
};

QTEST_MAIN(FeedSalahTodayTest)
#include "feed_salah_today_test.moc"
