// The date-of-birth sheet opened on its years: the year being edited shows, Return there takes
// the typed year without choosing a day, and Escape closes the sheet as Cancel does.

#include "core/assets.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/birth_date_sheet.h"
#include "widgets/navigator.h"

#include "support/calendar_fit.h"
#include "support/largest_text.h"
#include "support/navigator_screen.h"
#include "support/scoped_language.h"
#include "support/scoped_text_scale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <QCoroTask>

namespace {

// The application's own look: the calendar's header is drawn under its style sheet.
void applyTheme()
{
    // If the asset cannot be read, the tokens are an empty object and the theme is still built
    // from it, so the tests run with whatever AppPalette makes of no tokens.
    const auto text = bundledAssets().read(QStringLiteral("assets/data/web-theme-tokens.json"));
    const Json tokens = text ? object(*parseJson(*text)) : Json::object();
    const AppTheme theme = AppPalette::from(tokens, QStringLiteral("green")).theme();
    QApplication::setPalette(theme.palette());
    qApp->setStyleSheet(theme.styleSheet());
}

// Runs the sheet as a coroutine and leaves its outcome in `into`. The day is stored before `done`
// is set, so a test that has waited for `done` can read the day. `into` is written only after the
// sheet has closed, so it must live until then.
QCoro::Task<void> pick(Picking* into, QWidget* context, std::optional<QDate> chosen)
{
    BirthDateOptions options;
    options.openOnYears = true;
    QCoro::Task<std::optional<QDate>> opened
        = pickBirthDate(context, chosen, QStringLiteral("dob"), options);
    into->day = co_await std::move(opened);
    into->done = true;
}

} // namespace

// Each test opens the sheet from a NavigatorScreen without blocking, finds its widgets by object
// name, and waits for `picking.done` after the sheet is closed. The `_data` slots supply the rows
// that QFETCH reads by column name.
class BirthDateSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyTheme(); }

    void theYearBeingEditedShows_data()
    {
        addLanguageRows();
    }

    void theYearBeingEditedShows()
    {
        QFETCH(QString, language);
        setInterfaceLanguage(language);
        // A widget takes the default locale when it is built, so this comes before the screen.
        // Both this and the interface language outlast the test, hence the reset to English at its
        // end.
        QLocale::setDefault(QLocale(language));
        NavigatorScreen screen(600);
        if (language == QLatin1String("ar"))
            screen.window.setLayoutDirection(Qt::RightToLeft);
        Picking picking;
        pick(&picking, screen.page, QDate(1990, 6, 15));
        QSpinBox* year = nullptr;
        // The lookup is repeated until the field is shown, and the assignment inside the condition
        // keeps the pointer from the try that succeeded. The object name is the one Qt gives the
        // calendar's own year field.
        QTRY_VERIFY((year = screen.shown<QSpinBox>(QStringLiteral("qt_calendar_yearedit"))));
        QTRY_VERIFY(year->hasFocus());
        QCOMPARE(year->value(), 1990);
        // Text in the colour of its background would leave the field shown but the year
        // unreadable.
        QVERIFY(year->palette().color(QPalette::Text) != year->palette().color(QPalette::Base));
        // The digits have the height of a line inside the field.
        auto* digits = year->findChild<QLineEdit*>();
        QVERIFY(digits);
        QVERIFY2(digits->height() >= digits->fontMetrics().height(),
            qPrintable(QStringLiteral("%1 high").arg(digits->height())));
        // The month's name stays in sight beside the field.
        auto* month = screen.shown<QToolButton>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QVERIFY(!month->text().isEmpty());
        // geometry() is relative to the parent, so this comparison relies on both widgets sitting
        // in the same header bar.
        QVERIFY(!month->geometry().intersects(year->geometry()));

        // Closing the overlays lets the waiting coroutine finish while `picking`, a local of this
        // test, still exists.
        screen.navigator->closeAll();
        QTRY_VERIFY(picking.done);
        setInterfaceLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QStringLiteral("en")));
    }

    // The date of birth of sign-up and profile completion: the whole month, its arrows, the year
    // and Cancel stay in sight in Arabic, on a wide window as on a narrow one.
    void theWholeMonthStaysInSight_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("years");
        QTest::newRow("ar 1280") << "ar" << 1280 << 1.0 << false;
        QTest::newRow("ar 1280 large") << "ar" << 1280 << 1.5 << false;
        QTest::newRow("ar 1280 largest, on the years") << "ar" << 1280 << 2.0 << true;
        QTest::newRow("ar 600 largest") << "ar" << 600 << 2.0 << false;
        QTest::newRow("bn 600 largest") << "bn" << 600 << 2.0 << false;
    }

    void theWholeMonthStaysInSight()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(double, scale);
        QFETCH(bool, years);
        registerApplicationFonts();
        const ScopedLanguage speaking(language);
        const ScopedTextScale sized(scale, true);
        // initTestCase applied the theme before this row's fonts, language and text scale were
        // set, so it is applied again under them.
        applyTheme();
        NavigatorScreen screen(width, 800);
        if (language == QLatin1String("ar"))
            screen.window.setLayoutDirection(Qt::RightToLeft);
        Picking picking;
        BirthDateOptions options;
        options.openOnYears = years;
        // The lambda captures nothing and takes the options by value: a coroutine copies its
        // parameters into its own frame, while captures would stay in the lambda object.
        const auto opened = [](Picking* into, QWidget* context, BirthDateOptions options)
            -> QCoro::Task<void> {
            QCoro::Task<std::optional<QDate>> picked = pickBirthDate(
                context, QDate(1990, 6, 15), QStringLiteral("completion-dob"), options);
            into->day = co_await std::move(picked);
            into->done = true;
        };
        opened(&picking, screen.page, options);
        QTRY_VERIFY(screen.shown(QStringLiteral("completion-dob-cancel")));
        if (years)
            QTRY_VERIFY(screen.shown(QStringLiteral("qt_calendar_yearedit")));
        // Pending layout work has to run before positions are measured.
        QCoreApplication::processEvents();
        // An empty string means nothing is out of sight; otherwise the text serves as the failure
        // message.
        const QString missing = calendarOutOfSight(screen.window,
            QStringLiteral("completion-dob-calendar"), QStringLiteral("completion-dob-cancel"));
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        screen.navigator->closeAll();
        QTRY_VERIFY(picking.done);
    }

    void returnInTheYearShowsItAndPicksNoDay_data()
    {
        QTest::addColumn<int>("key");
        // The main Return key and the keypad's Enter have different key codes, so each gets a row.
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void returnInTheYearShowsItAndPicksNoDay()
    {
        QFETCH(int, key);
        NavigatorScreen screen;
        Picking picking;
        pick(&picking, screen.page, QDate(1990, 6, 15));
        QSpinBox* year = nullptr;
        QTRY_VERIFY((year = screen.shown<QSpinBox>(QStringLiteral("qt_calendar_yearedit"))));
        QTRY_VERIFY(year->hasFocus());
        // Selecting everything first makes the typed digits replace 1990 instead of being added to
        // it.
        QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(year, QStringLiteral("1985"));
        QTest::keyClick(year, Qt::Key(key));
        // Lets any events queued by the key run, so that a sheet closing because of it would show
        // in the checks below.
        QCoreApplication::processEvents();

        auto* calendar = screen.shown<QCalendarWidget>(QStringLiteral("dob-calendar"));
        QVERIFY(calendar);
        QVERIFY(!picking.done);
        QVERIFY(screen.shown(QStringLiteral("dob-picker")));
        QCOMPARE(calendar->yearShown(), 1985);
        QVERIFY(!year->isVisible());
        // The keyboard stays in the calendar, where the day is picked next.
        auto* days = calendar->findChild<QTableView*>();
        QVERIFY(days);
        QVERIFY(days->hasFocus());
        // This second Return goes to the day table and does choose. Only the year has changed, so
        // 15 June 1990 becomes 15 June 1985.
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(picking.done);
        QCOMPARE(picking.day, std::optional<QDate>(QDate(1985, 6, 15)));
    }

    void escapeCancelsTheSheet_data()
    {
        QTest::addColumn<bool>("inTheYear");
        QTest::newRow("in the year field") << true;
        QTest::newRow("in the days") << false;
    }

    void escapeCancelsTheSheet()
    {
        QFETCH(bool, inTheYear);
        NavigatorScreen screen(600);
        Picking picking;
        pick(&picking, screen.page, QDate(1990, 6, 15));
        QSpinBox* year = nullptr;
        QTRY_VERIFY((year = screen.shown<QSpinBox>(QStringLiteral("qt_calendar_yearedit"))));
        QTRY_VERIFY(year->hasFocus());
        QWidget* target = year;
        if (!inTheYear) {
            // Return closes the year field and hands the focus on, so the focused widget is then
            // the one that gets Escape; the check makes sure it is no longer the year field.
            QTest::keyClick(year, Qt::Key_Return);
            target = QApplication::focusWidget();
            QVERIFY(target && target != year);
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(picking.done);
        // A cancelled sheet gives no date, even though it was opened with 15 June 1990 chosen.
        QCOMPARE(picking.day, std::nullopt);
        // Polled, since the overlay may leave the navigator later than the result arrives.
        QTRY_VERIFY(screen.navigator->overlays().isEmpty());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here for Q_OBJECT to
// link.
QTEST_MAIN(BirthDateSheetTest)
#include "birth_date_sheet_test.moc"
