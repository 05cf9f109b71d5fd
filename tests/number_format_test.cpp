// Numbers in the reader's digits: the formatter's integers, decimals, digit texts, positions and
// counters in English, Bengali and Arabic; the separator that the Arabic interface draws instead
// of the dot, in translations and in joined lines, while the tables keep their own text.

#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "widgets/form_controls.h"
#include "widgets/qibla_compass.h"

#include "support/navigator_screen.h"
#include "support/settle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextLayout>

namespace {

// Checks number and text formatting against written-out expected strings, first through plain
// functions and then through the widgets that show the results. Rows from the data functions feed
// the checks of the same name, and most of the strings are compared whole, so an invisible
// direction mark counts as much as a digit. Some calls are handed their language; others follow
// the interface language, which is shared by the whole process and so has to be set before them.
// The time picker and the text layout go further and drive real typing and real line placement.
const QRegularExpression latinDigit(QStringLiteral("[0-9]"));

// Looks at the unaccented letters A to Z only, in both cases. An empty text gives false, so a
// caller that needs a letter to be there must check for emptiness itself.
bool hasLatinLetter(const QString& text)
{
    for (const QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots as tests: a slot whose name ends in _data fills the table for its
// namesake, which then runs once for each row.
class NumberFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each row, also when a check failed and returned early, so a
    // language set in one row cannot leak into the next.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void integers_data()
    {
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<int>("minimumDigits");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // The streamed types must match the columns, hence the LL for a qlonglong column. Bare
        // literals are taken as UTF-8 for the QString columns.
        QTest::newRow("en") << 18LL << 1 << "en" << "18";
        QTest::newRow("bn") << 18LL << 1 << "bn" << "১৮";
        QTest::newRow("ar") << 18LL << 1 << "ar" << "١٨";
        QTest::newRow("minute 8, two digits, en") << 8LL << 2 << "en" << "08";
        // Padding uses the language's own zero: 8 with at least two digits becomes ০৮, not a Latin
        // 0 before ৮.
        QTest::newRow("minute 8, two digits, bn") << 8LL << 2 << "bn" << "০৮";
        QTest::newRow("minute 8, two digits, ar") << 8LL << 2 << "ar" << "٠٨";
        // Four digits are enough to bring out a thousands separator, so this row fails if the
        // integer formatter starts to group.
        QTest::newRow("no grouping, bn") << 8000LL << 1 << "bn" << "৮০০০";
        QTest::newRow("negative, en") << -5LL << 1 << "en" << "-5";
        QTest::newRow("a language without digits of its own") << 42LL << 1 << "fr" << "42";
    }
    void integers()
    {
        QFETCH(qlonglong, number);
        QFETCH(int, minimumDigits);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(formatInteger(number, language, minimumDigits), expected);
    }

    // A fractionDigits of -1 asks for as many decimals as the value needs: 1234.5 keeps its .5 and
    // 14.0 shows none. Zero or more is a fixed count.
    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("fractionDigits");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // With a fixed count the zero stays: 119.04 at one decimal is 119.0, not 119.
        QTest::newRow("bearing, en") << 119.04 << 1 << false << "en" << "119.0";
        QTest::newRow("bearing, bn") << 119.04 << 1 << false << "bn" << "১১৯.০";
        // Arabic has its own decimal sign, ٫, and a different sign for groups, ٬, so changing the
        // digits alone would not give this text.
        QTest::newRow("bearing, ar") << 119.04 << 1 << false << "ar" << "١١٩٫٠";
        // With no decimals the value is rounded, not cut: 12.6 becomes 13.
        QTest::newRow("turn rounds, bn") << 12.6 << 0 << false << "bn" << "১৩";
        // 2.25 is exact in binary, so one decimal is a true tie. The expected 2.2 pins the tie to
        // the even digit; rounding halves up would give 2.3.
        QTest::newRow("megabytes, ar") << 2.25 << 1 << true << "ar" << "٢٫٢";
        QTest::newRow("grouped, en") << 1234.5 << -1 << true << "en" << "1,234.5";
        QTest::newRow("grouped, bn") << 1234.5 << -1 << true << "bn" << "১,২৩৪.৫";
        QTest::newRow("grouped, ar") << 1234.5 << -1 << true << "ar" << "١٬٢٣٤٫٥";
        QTest::newRow("as needed, whole") << 14.0 << -1 << true << "bn" << "১৪";
        // Not a number has no digits to change, so neither the language nor the fixed decimal
        // shows in the result.
        QTest::newRow("not a number stays as it is") << qQNaN() << 1 << false << "bn" << "nan";
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(int, fractionDigits);
        QFETCH(bool, grouped);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(formatDecimal(value, language, fractionDigits, grouped), expected);
    }

    void digitsOfTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        // Only digits change: the slashes, the spaces and the letters AH come through as they
        // were.
        QTest::newRow("Hijri line, bn") << "5 / 7 / 1448 AH" << "bn" << "৫ / ৭ / ১৪৪৮ AH";
        QTest::newRow("Hijri line, ar") << "5 / 7 / 1448 AH" << "ar" << "٥ / ٧ / ١٤٤٨ AH";
        QTest::newRow("plan time, ar") << "20:05" << "ar" << "٢٠:٠٥";
        QTest::newRow("plan time, en") << "20:05" << "en" << "20:05";
        // A text that has been converted already must pass unchanged, so converting twice does no
        // harm.
        QTest::newRow("digits already the reader's") << "১২" << "bn" << "১২";
        QTest::newRow("no digits") << "Fajr" << "ar" << "Fajr";
    }
    void digitsOfTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        QCOMPARE(withLanguageDigits(text, language), expected);
    }

    void positionsAndCounters_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("counter");
        QTest::newRow("en") << "en" << "2 / 5" << "18/160";
        QTest::newRow("bn") << "bn" << "২ / ৫" << "১৮/১৬০";
        // Left-to-right marks keep the position on the left between two Arabic numbers.
        QTest::newRow("ar") << "ar" << "٢\u200E / \u200E٥" << "١٨/١٦٠";
    }
    void positionsAndCounters()
    {
        QFETCH(QString, language);
        QFETCH(QString, position);
        QFETCH(QString, counter);
        QCOMPARE(formatPosition(2, 5, language), position);
        QCOMPARE(formatCounter(18, 160, language), counter);
        // Comparing two booleans checks both ways: English must show Latin digits in 0/8000, and
        // the other languages must show none, the zeros included.
        QCOMPARE(formatCounter(0, 8000, language).contains(latinDigit), language == u"en");
    }

    void theSeparatorCannotReadAsADigit_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("separator");
        QTest::newRow("en") << "en" << " · ";
        QTest::newRow("bn") << "bn" << " · ";
        // The Arabic zero, ٠, is itself a small dot, so a middle dot beside a number could pass
        // for one. The dash cannot.
        QTest::newRow("ar") << "ar" << " – ";
    }
    void theSeparatorCannotReadAsADigit()
    {
        QFETCH(QString, language);
        QFETCH(QString, separator);
        QCOMPARE(partSeparator(language), separator);
        setInterfaceLanguage(language);
        // Called without a language, the function must follow the interface language set just
        // above.
        QCOMPARE(partSeparator(), separator);
        // The joined line starts with the dot in all three rows. For Arabic, "سنة · ٢" must come
        // back as "سنة – ٢"; for the other two the separator is the dot, so the text returns
        // unchanged.
        const QString joined = QStringLiteral("سنة · ") + formatInteger(2, language);
        QCOMPARE(presentedText(joined, language),
            QStringLiteral("سنة") + separator + formatInteger(2, language));
        // A dot without the spaces around it is no separator and stays.
        QCOMPARE(presentedText(QStringLiteral("a·b"), language), QStringLiteral("a·b"));
    }

    // Translations are shown mended; the tables' own texts keep their dots.
    void translationsAreShownMended_data()
    {
        QTest::addColumn<QString>("english");
        QTest::newRow("three parts") << "Plan · Pray · Track";
        QTest::newRow("a state and its note") << "Recorded · Read-only";
    }
    void translationsAreShownMended()
    {
        QFETCH(QString, english);
        // The UTF-8 bytes stay in a named array, so the pointer taken from them is good for the
        // rest of the test.
        const QByteArray key = english.toUtf8();
        const std::string_view stored = translateUtf8(key.constData(), "ar");
        // Shows that there is a dot to mend. Without this the checks below could pass on a table
        // text that never had one. The view is read by its length, as a view need not end in a
        // null.
        QVERIFY2(QString::fromUtf8(stored.data(), qsizetype(stored.size())).contains(u'·'),
            "the table's Arabic text keeps its dots");
        QVERIFY(!translate(english, QStringLiteral("ar")).contains(u'·'));
        // The dash must really be there: a translation that merely lost its dots would pass the
        // check before this one.
        QVERIFY(translate(english, QStringLiteral("ar")).contains(QStringLiteral(" – ")));
        QVERIFY(translate(english, QStringLiteral("bn")).contains(QStringLiteral(" · ")));
        setInterfaceLanguage(QStringLiteral("ar"));
        // The leading :: is needed, because inside a QObject class a plain tr means the class's
        // own static function.
        QVERIFY(!::tr(english).contains(u'·'));
    }

    void catalogueTextsAreShownMended()
    {
        // A catalogue entry whose Arabic text joins its parts with the dot.
        const std::vector<std::string_view>& keys = catalogueKeys();
        int withDot = 0;
        for (const std::string_view key : keys) {
            const QString english = feedCopy("en", key);
            // The English text picks the entries: it must hold the spaced dot and no brace, which
            // leaves out texts with placeholders.
            if (!english.contains(QStringLiteral(" · ")) || english.contains(u'{'))
                continue;
            ++withDot;
            // The key is copied into a std::string because the failure message must end in a null.
            QVERIFY2(!feedCopy("ar", key).contains(QStringLiteral(" · ")),
                std::string(key).c_str());
        }
        // Without a match the loop would check nothing and still pass, so at least one entry has
        // to be found.
        QVERIFY(withDot > 0);
    }

    void timePickerInTheReadersDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::newRow("en") << "en" << "20" << "08";
        QTest::newRow("bn") << "bn" << "২০" << "০৮";
        QTest::newRow("ar") << "ar" << "٢٠" << "٠٨";
    }
    void timePickerInTheReadersDigits()
    {
        QFETCH(QString, language);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        setInterfaceLanguage(language);
        NavigatorScreen screen;
        // The task is kept while the test works the dialog, and its result is collected only after
        // OK is clicked.
        QCoro::Task<std::optional<TimeOfDay>> picking = pickTimeOfDay(screen.page, {20, 8});
        // Runs the event loop until the minute box is shown; the pointers below are fetched only
        // after that.
        QTRY_VERIFY(screen.shown<QSpinBox>(QStringLiteral("time-picker-minute")));
        auto* hours = screen.shown<QSpinBox>(QStringLiteral("time-picker-hour"));
        auto* minutes = screen.shown<QSpinBox>(QStringLiteral("time-picker-minute"));
        QCOMPARE(hours->text(), hour);
        QCOMPARE(minutes->text(), minute);
        // Typed Latin digits and the reader's own are both taken.
        minutes->selectAll();
        // The old text is selected, so the typing replaces it: 08 becomes 35 and is not added to.
        QTest::keyClicks(minutes, QStringLiteral("35"));
        QCOMPARE(minutes->value(), 35);
        minutes->stepUp();
        // After a step the box must write its text in the reader's digits again, whatever digits
        // were typed. The step down then restores 35 for the final check.
        QCOMPARE(minutes->text(), formatInteger(36, language, 2));
        minutes->stepDown();
        hours->selectAll();
        // Typed as a keyboard of that script sends them: characters without a key code.
        for (const QChar digit : formatInteger(7, language, 2)) {
            // Seven at two digits is two characters, such as ০ and ৭, each sent as its own key
            // press. The text carries the digit, since the key code says nothing.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(digit));
            QApplication::sendEvent(hours, &press);
        }
        QCOMPARE(hours->value(), 7);
        screen.shown<QPushButton>(QStringLiteral("time-picker-ok"))->click();
        const auto picked = settle(std::move(picking));
        // Two things are checked before the value is read: that the task succeeded, and that it
        // holds a time at all.
        QVERIFY(picked.ok() && picked.value().has_value());
        QCOMPARE(picked.value()->hour, 7);
        QCOMPARE(picked.value()->minute, 35);
    }

    void compassLetters_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("bn") << "bn";
        QTest::newRow("ar") << "ar";
    }
    void compassLetters()
    {
        QFETCH(QString, language);
        const QStringList letters = QiblaCompassPainter::cardinalLetters(language);
        QCOMPARE(letters.size(), 4);
        // A set drops duplicates, so a size of four means that no two directions share a letter.
        QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), 4);
        for (const QString& letter : letters)
            QVERIFY2(!letter.isEmpty() && !hasLatinLetter(letter), qPrintable(letter));
        // Also fixes the order, clockwise from north, which a check on the letters alone would
        // miss.
        QCOMPARE(QiblaCompassPainter::cardinalLetters(QStringLiteral("en")),
            QStringList({"N", "E", "S", "W"}));
    }

    // A counted text takes the form its number asks for in the language; English keeps its own
    // texts byte for byte.
    void countedTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("english");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // The English text is what gets looked up, so the same string is passed for each language.
        // This one has a bare placeholder, the next spells out its plural forms and marks the
        // number with #.
        const QString rakah = QStringLiteral("{count} rak’ah");
        const QString days = QStringLiteral("{count, plural, one {# day} other {# days}}");
        QTest::newRow("en rak'ah") << "en" << rakah << 4 << "4 rak’ah";
        QTest::newRow("bn rak'ah") << "bn" << rakah << 4 << "৪ রাকাত";
        // For one and two the Arabic word itself tells the number, so no digit is shown.
        QTest::newRow("ar 1 rak'ah") << "ar" << rakah << 1 << "ركعة واحدة";
        QTest::newRow("ar 2 rak'ahs") << "ar" << rakah << 2 << "ركعتان";
        QTest::newRow("ar 4 rak'ahs") << "ar" << rakah << 4 << "٤ ركعات";
        // Arabic takes one form for 3 to 10 and another for 11 to 99: 4 gives ركعات, 12 gives
        // ركعة.
        QTest::newRow("ar 12 rak'ahs") << "ar" << rakah << 12 << "١٢ ركعة";
        QTest::newRow("en 1 day") << "en" << days << 1 << "1 day";
        QTest::newRow("en 2 days") << "en" << days << 2 << "2 days";
        QTest::newRow("ar 2 days") << "ar" << days << 2 << "يومان";
        QTest::newRow("ar 6 days") << "ar" << days << 6 << "٦ أيام";
        QTest::newRow("ar 8 share-card rak'ahs")
            << "ar" << QStringLiteral("{count} Rak‘ahs") << 8 << "٨ ركعات";
        // Ten is the last number that takes the form for few, so this row guards the upper edge.
        QTest::newRow("ar 10 sites") << "ar" << QStringLiteral("{count} sites") << 10 << "١٠ مواقع";
        QTest::newRow("bn 10 sites")
            << "bn" << QStringLiteral("{count} sites") << 10 << "১০টি সাইট";
        // A text no table holds keeps its English words, with the language's digits.
        QTest::newRow("ar untranslated")
            << "ar" << QStringLiteral("{count} widgets") << 3 << "٣ widgets";
    }
    void countedTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, english);
        QFETCH(int, count);
        QFETCH(QString, shown);
        QCOMPARE(translateCount(english, count, language), shown);
        setInterfaceLanguage(language);
        // The variant without a language must give the same text once the interface language is
        // set.
        QCOMPARE(trCount(english, count), shown);
        setInterfaceLanguage(QStringLiteral("en"));
    }

    void leftToRightRuns_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en date") << "en"
                                 << "2025-01-01"
                                 << "2025-01-01";
        // Bengali digits run left to right, so this date needs no marks, only new digits.
        QTest::newRow("bn date") << "bn"
                                 << "2025-01-01"
                                 << "২০২৫-০১-০১";
        // The expected text opens with a right-to-left mark, then wraps the date in a
        // left-to-right isolate, from U+2066 to U+2069. Each hyphen also stands between two
        // left-to-right marks.
        QTest::newRow("ar date") << "ar"
                                 << "2025-01-01"
                                 << "\u200F\u2066٢٠٢٥\u200E-\u200E٠١\u200E-\u200E٠١\u2069";
        QTest::newRow("ar reference") << "ar"
                                      << "112:1-4"
                                      << "\u200F\u2066١١٢\u200E:\u200E١\u200E-\u200E٤\u2069";
        // An empty text stays empty: no marks are wrapped around nothing, so a caller's test for
        // emptiness still holds.
        QTest::newRow("ar empty") << "ar"
                                  << ""
                                  << "";
    }
    void leftToRightRuns()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(leftToRightDigits(text, language), shown);
    }

    // Inside Arabic text an ISO date keeps its year on the left: without the isolate the
    // bidirectional algorithm reads the hyphens as right to left and shows "٠١-٠١-٢٠٢٥".
    void anIsolatedDateKeepsItsOrderInArabicText()
    {
        const QString date = leftToRightDigits(QStringLiteral("2025-01-01"), QStringLiteral("ar"));
        const QString text = QStringLiteral("مخطط · ") + date;
        QTextLayout layout(text, QFont());
        QTextOption option;
        // The paragraph direction is set outright, so the result does not hang on what the layout
        // would take from the text or the locale.
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // Wide enough to keep the whole text on one line. The x positions below can be compared
        // only within a single line.
        line.setLineWidth(1000);
        layout.endLayout();
        const qsizetype year = text.indexOf(QStringLiteral("٢٠٢٥"));
        // Month and day are both ٠١, so the search runs from the end to find the day.
        const qsizetype day = text.lastIndexOf(QStringLiteral("٠١"));
        // A failed search gives -1 and stops here. The day must also come after the year in
        // memory, so that the next check is about the drawn order alone.
        QVERIFY(year >= 0 && day > year);
        // Cursor places inside the year and inside the day, clear of the run's edges.
        QVERIFY2(line.cursorToX(int(year) + 1) < line.cursorToX(int(day) + 1),
            "the year is not on the left");
    }
};

// Creates the application object that the widgets and the fonts of the text layout need, then runs
// the tests. The moc file is included below because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_MAIN(NumberFormatTest)
#include "number_format_test.moc"
