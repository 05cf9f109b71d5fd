// The in-window date picker: its bounds, choosing a day, cancelling, and an initial day outside
// the bounds.

#include "core/strings.h"
#include "core/theme.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/navigator.h"

#include "support/calendar_fit.h"
#include "support/navigator_screen.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"
#include "support/themed_application.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QCoroTask>

namespace {

// Awaits the picker and stores its answer through `into`, setting done last so that whoever sees
// done can already read day. QCoro starts the task at once and lets it go on after the returned
// Task is dropped, so the Picking must live until the picker closes.
QCoro::Task<void> pick(Picking* into, QWidget* context, QDate first, QDate last, QDate initial)
{
    QCoro::Task<std::optional<QDate>> opened = pickDate(context, first, last, initial);
    into->day = co_await std::move(opened);
    into->done = true;
}

// 14 March 2026 lies inside these bounds, while the 2020 and 2030 dates used below fall outside.
// Within pick() the parameters of the same names hide these two.
const QDate first(2025, 12, 14);
const QDate last(2027, 3, 14);

} // namespace

class DatePickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosingADayAnswersIt()
    {
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, first, last, QDate(2026, 3, 14));
        auto* calendar = screen.shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->minimumDate(), first);
        QCOMPARE(calendar->maximumDate(), last);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 14));

        // Moving from the 14th to the 20th keeps the answer distinct from the initial day. The key
        // goes to the inner table view, the child that holds the calendar's day grid.
        calendar->setSelectedDate(QDate(2026, 3, 20));
        auto* view = calendar->findChild<QTableView*>();
        QVERIFY(view);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::optional<QDate>(QDate(2026, 3, 20)));
        // The overlay may leave after the answer has arrived, so its removal is waited for
        // separately.
        QTRY_VERIFY(screen.navigator->overlays().isEmpty());
    }

    void cancellingAnswersNone()
    {
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, first, last, QDate(2026, 3, 14));
        auto* cancel = screen.shown<QPushButton>(QStringLiteral("date-picker-cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        QTRY_VERIFY(picking.done);
        // An empty day alone proves little, as a picker still open looks the same; done, waited
        // for first, shows that it answered.
        QCOMPARE(picking.day, std::nullopt);
    }

    void theBackActionAnswersNone()
    {
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, first, last, QDate(2026, 3, 14));
        QVERIFY(screen.shown(QStringLiteral("date-picker")));
        QVERIFY(screen.navigator->back());
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::nullopt);
    }

    void anInitialDayOutsideTheBoundsOpensAtTheNearerBound_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("shown");
        // 1 January 2020 comes before 14 December 2025 and so opens at first; 1 January 2030 lies
        // past 14 March 2027 and opens at last. The third row checks that a day equal to a bound
        // is kept.
        QTest::newRow("before") << QDate(2020, 1, 1) << first;
        QTest::newRow("after") << QDate(2030, 1, 1) << last;
        QTest::newRow("on the first") << first << first;
    }

    void anInitialDayOutsideTheBoundsOpensAtTheNearerBound()
    {
        QFETCH(QDate, initial);
        QFETCH(QDate, shown);
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, first, last, initial);
        auto* calendar = screen.shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"));
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), shown);
        // Closing the overlay ends the coroutine before picking, which it writes to, goes out of
        // scope.
        screen.navigator->closeAll();
        QTRY_VERIFY(picking.done);
    }

    void outsideANavigatorNothingOpens()
    {
        // With no navigator above this widget, the picker must answer none by itself: there is no
        // sheet to close.
        QWidget lonely;
        Picking picking;
        pick(&picking, &lonely, first, last, first);
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::nullopt);
    }

    // The whole month stays in sight in every language, on a wide window and a narrow one, at
    // the largest text size too: Arabic weekday names are whole words, and an Arabic face
    // has glyphs several letters wide.
    void theWholeMonthStaysInSight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("ar 600") << "ar" << 600 << 1.0;
        QTest::newRow("ar 600 large") << "ar" << 600 << 1.5;
        QTest::newRow("ar 600 largest") << "ar" << 600 << 2.0;
        QTest::newRow("ar 1280") << "ar" << 1280 << 1.0;
        QTest::newRow("ar 1280 large") << "ar" << 1280 << 1.5;
        // Bengali and English get just the tightest case, 600 wide at double text size.
        QTest::newRow("bn 600 largest") << "bn" << 600 << 2.0;
        QTest::newRow("en 600 largest") << "en" << 600 << 2.0;
    }

    void theWholeMonthStaysInSight()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(double, scale);
        registerApplicationFonts();
        // Built before the screen, these guards are in force while its widgets are made and, being
        // destroyed in reverse order, outlast it.
        const ScopedLanguage speaking(language);
        const ScopedTextScale sized(scale, true);
        const ThemedApplication themed;
        NavigatorScreen screen(width, 800);
        if (language == QLatin1String("ar"))
            screen.window.setLayoutDirection(Qt::RightToLeft);
        Picking picking;
        // A Saturday and a Friday: the first and the last column of an Arabic week.
        pick(&picking, screen.page, first, last, QDate(2026, 3, 14));
        QTRY_VERIFY(screen.shown(QStringLiteral("date-picker-cancel")));
        // Lets queued layout events run, so that the measuring below sees the settled positions.
        QCoreApplication::processEvents();
        // The answer is empty when all is in sight; otherwise its text becomes the failure
        // message.
        const QString missing = calendarOutOfSight(screen.window,
            QStringLiteral("date-picker-calendar"), QStringLiteral("date-picker-cancel"));
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        screen.navigator->closeAll();
        QTRY_VERIFY(picking.done);
    }

    void theTextsFollowTheLanguage()
    {
        setInterfaceLanguage(QStringLiteral("ar"));
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, first, last, first);
        auto* cancel = screen.shown<QPushButton>(QStringLiteral("date-picker-cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), translate(QStringLiteral("Cancel"), QStringLiteral("ar")));
        // Guards against a missing translation: English text on both sides would satisfy the
        // comparison above.
        QVERIFY(cancel->text() != QStringLiteral("Cancel"));
        QCOMPARE(screen.shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))
                     ->locale()
                     .language(),
            QLocale::Arabic);
        screen.navigator->closeAll();
        // Set by a plain call and not by a scoped guard, the language has to be put back here, or
        // later checks for "Cancel" would meet Arabic.
        setInterfaceLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(DatePickerTest)
#include "date_picker_test.moc"
