// The in-window date picker: its bounds, choosing a day, cancelling, and an initial day outside
// the bounds.

#include "core/strings.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/navigator.h"

#include "support/navigator_screen.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QCoroTask>

namespace {

QCoro::Task<void> pick(Picking* into, QWidget* context, QDate first, QDate last, QDate initial)
{
    QCoro::Task<std::optional<QDate>> opened = pickDate(context, first, last, initial);
    into->day = co_await std::move(opened);
    into->done = true;
}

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

        calendar->setSelectedDate(QDate(2026, 3, 20));
        auto* view = calendar->findChild<QTableView*>();
        QVERIFY(view);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::optional<QDate>(QDate(2026, 3, 20)));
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
        screen.navigator->closeAll();
        QTRY_VERIFY(picking.done);
    }

    void outsideANavigatorNothingOpens()
    {
        QWidget lonely;
        Picking picking;
        pick(&picking, &lonely, first, last, first);
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::nullopt);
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
        QVERIFY(cancel->text() != QStringLiteral("Cancel"));
        QCOMPARE(screen.shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))
                     ->locale()
                     .language(),
            QLocale::Arabic);
        screen.navigator->closeAll();
        setInterfaceLanguage(QStringLiteral("en"));
    }
};

QTEST_MAIN(DatePickerTest)
#include "date_picker_test.moc"
