// The protection screens' wording: the table, digits, clock and remaining-time texts, prayer names.

#include <QTest>

#include <QRegularExpression>
#include <QSet>

#include "core/strings.h"
#include "screens/protection_copy.h"

using namespace std::chrono;

// Slots ending in _data fill the table that the slot of the same name reads row by row. The tests
// share one piece of state, the interface language, which pc(), digits() and the time texts
// consult, so a test sets it before asking for a text and cleanup() puts it back.
class ProtectionCopyTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early, so a Bengali or Arabic setting cannot leak into the next test, which expects
    // to begin in English.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void theTableHoldsItsRowsAndTheGivenOnes()
    {
        // Adding or removing a row means changing this count, the size of the set below and the
        // last index, 110.
        QCOMPARE(protectionCopyRowCount(), 111);
        QSet<QString> english;
        for (int i = 0; i < protectionCopyRowCount(); ++i) {
            const ProtectionCopyRow& row = protectionCopyRows()[i];
            QVERIFY(!QString::fromUtf8(row.bengali).isEmpty());
            QVERIFY(!QString::fromUtf8(row.arabic).isEmpty());
            // A set swallows duplicates, so its size equals the row count only if no English text
            // occurs twice; a repeated key would make the lookup by English text ambiguous.
            english.insert(QString::fromUtf8(row.english));
        }
        QCOMPARE(english.size(), 111);
        QCOMPARE(QString::fromUtf8(protectionCopyRows()[0].english), QStringLiteral("Protection"));
        // With the check of row 0, this pins both ends of the table, so a row moved to the front
        // or the back shows up here.
        QCOMPARE(QString::fromUtf8(protectionCopyRows()[110].english),
            QStringLiteral("Verify news before acting on it."));
    }

    // Bengali keeps the five English words its readers use; beyond those, only names stay in
    // Latin letters.
    void theRenderingsLeaveNoOtherEnglishWord()
    {
        // Entries are single words in exact case, because the pattern below cuts a text into runs
        // of Latin letters and looks each run up by itself.
        const QSet<QString> names{QStringLiteral("Tavrin"), QStringLiteral("Windows"),
            QStringLiteral("Facebook"), QStringLiteral("Messenger"), QStringLiteral("Instagram"),
            QStringLiteral("Threads"), QStringLiteral("TikTok"), QStringLiteral("YouTube"),
            QStringLiteral("Snapchat"), QStringLiteral("X")};
        const QSet<QString> bengaliKeeps{QStringLiteral("Filter"), QStringLiteral("browser"),
            QStringLiteral("app"), QStringLiteral("lock"), QStringLiteral("account")};
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        for (int i = 0; i < protectionCopyRowCount(); ++i) {
            const ProtectionCopyRow& row = protectionCopyRows()[i];
            // Adding two sets gives their union: Bengali may use the names and the kept words,
            // Arabic just the names.
            const std::pair<const char*, const QSet<QString>> renderings[] = {
                {row.bengali, names + bengaliKeeps}, {row.arabic, names}};
            for (const auto& [rendering, allowed] : renderings) {
                const QString text = QString::fromUtf8(rendering);
                // For a text with the sample address, the runs "example" and "com" are skipped
                // since both occur in it; other words in that text are still checked.
                for (const auto& match : word.globalMatch(text)) {
                    // "example.com" in the site hint is the example a user types.
                    if (text.contains(QStringLiteral("example.com"))
                        && QStringLiteral("example.com").contains(match.captured()))
                        continue;
                    // The message carries the word and its text, since the bare condition would
                    // not tell which row failed.
                    QVERIFY2(allowed.contains(match.captured()),
                        qPrintable(match.captured() + QStringLiteral(" in ") + text));
                }
            }
        }
    }

    void givenRows_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("bengali");
        QTest::addColumn<QString>("arabic");
        QTest::newRow("Protection") << "Protection" << "সুরক্ষা" << "الحماية";
        QTest::newRow("Start filter") << "Start filter" << "Filter চালু করুন" << "تشغيل المرشِّح";
        // The Bengali text opens with the counting suffix that attaches to a number, so it is
        // meant to follow one directly.
        QTest::newRow("sites") << "sites" << "টি সাইট" << "موقعًا";
        QTest::newRow("min") << "min" << "মিনিট" << "دقيقة";
        QTest::newRow("Paused until") << "Paused until" << "স্থগিত" << "موقوف حتى";
        QTest::newRow("Cancel") << "Cancel" << "বাতিল" << "إلغاء";
        // Both renderings are endings to be put after a name: the Bengali begins with a hyphen and
        // case ending, the Arabic with a space and a dash. Trimming them would break the joined
        // sentence.
        QTest::newRow("time has begun") << "time has begun" << "-এর সময় হয়েছে" << " — حان الوقت";
    }

    void givenRows()
    {
        QFETCH(QString, english);
        QFETCH(QString, bengali);
        QFETCH(QString, arabic);
        // Read before a language is set, so this relies on the English that cleanup() restored
        // after the row before.
        QCOMPARE(pc(english), english);
        setInterfaceLanguage(QStringLiteral("bn"));
        QCOMPARE(pc(english), bengali);
        setInterfaceLanguage(QStringLiteral("ar"));
        QCOMPARE(pc(english), arabic);
    }

    void aTextWithoutARowIsTheSharedTranslation()
    {
        setInterfaceLanguage(QStringLiteral("bn"));
        // The expected value is looked up, so the shared wording may change without touching this
        // test. The :: is needed because plain tr inside a QObject class means the class's own
        // static function.
        QCOMPARE(pc(QStringLiteral("Fajr")), ::tr(QStringLiteral("Fajr")));
        setInterfaceLanguage(QStringLiteral("en"));
        QCOMPARE(pc(QStringLiteral("No such text")), QStringLiteral("No such text"));
    }

    void numbersAndDurations()
    {
        QCOMPARE(digits(1234), QStringLiteral("1234"));
        // 65 seconds are 1 minute and 5 seconds. Minutes are padded to two digits here, while an
        // hour part appears from one hour on and is not padded, as in 1:00:00.
        QCOMPARE(clockText(seconds(65)), QStringLiteral("01:05"));
        QCOMPARE(clockText(hours(1)), QStringLiteral("1:00:00"));
        QCOMPARE(clockText(seconds(0)), QStringLiteral("00:00"));
        QCOMPARE(clockText(minutes(10) - seconds(1)), QStringLiteral("09:59"));
        // From one day up the text is in days and hours and drops the minutes, so the extra 30
        // minutes vanish.
        QCOMPARE(remainingText(days(1) + minutes(30)), QStringLiteral("1 day"));
        QCOMPARE(remainingText(days(2) + hours(5)), QStringLiteral("2 days 5 h"));
        // One second short of a day still gives the clock form; the switch to words comes at 24
        // hours.
        QCOMPARE(remainingText(hours(23) + minutes(59) + seconds(59)), QStringLiteral("23:59:59"));
        setInterfaceLanguage(QStringLiteral("bn"));
        QCOMPARE(digits(1234), QStringLiteral("১২৩৪"));
        QCOMPARE(remainingText(days(2) + hours(5)), QStringLiteral("২ দিন ৫ ঘণ্টা"));
        setInterfaceLanguage(QStringLiteral("ar"));
        QCOMPARE(digits(1234), QStringLiteral("١٢٣٤"));
        // The padding zeros are translated too, while the colon stays.
        QCOMPARE(clockText(seconds(65)), QStringLiteral("٠١:٠٥"));
    }

    // The day and hour words take the form the number asks for: Arabic has a dual and a plural
    // for three to ten, which a number joined to one fixed word cannot give.
    void remainingTimeInTheReadersGrammar_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("shown");
        QTest::newRow("en 1 day") << "en" << 1 << 0 << "1 day";
        QTest::newRow("en 6 days 1 h") << "en" << 6 << 1 << "6 days 1 h";
        QTest::newRow("bn 6 days") << "bn" << 6 << 0 << "৬ দিন";
        QTest::newRow("ar 1 day") << "ar" << 1 << 0 << "يوم واحد";
        // The Arabic dual already says "two", so no digit stands before it; the same holds for two
        // hours in the 11-day row.
        QTest::newRow("ar 2 days") << "ar" << 2 << 0 << "يومان";
        QTest::newRow("ar 6 days 3 h") << "ar" << 6 << 3 << "٦ أيام ٣ ساعات";
        QTest::newRow("ar 11 days 2 h") << "ar" << 11 << 2 << "١١ يومًا ساعتان";
        // From eleven on the day word changes again from the plural of the 6-day row, and 23 hours
        // takes a singular form.
        QTest::newRow("ar 365 days 23 h") << "ar" << 365 << 23 << "٣٦٥ يومًا ٢٣ ساعة";
    }
    void remainingTimeInTheReadersGrammar()
    {
        QFETCH(QString, language);
        QFETCH(int, days);
        QFETCH(int, hours);
        QFETCH(QString, shown);
        setInterfaceLanguage(language);
        // The fetched variables days and hours hide the chrono names brought in by the using
        // directive, hence the full qualification.
        QCOMPARE(remainingText(std::chrono::days(days) + std::chrono::hours(hours)), shown);
    }

    void datesUseTwentyFourHourTime()
    {
        const Instant evening = std::chrono::sys_days(std::chrono::year(2030) / 1 / 7)
            + std::chrono::hours(12);
        const QString text = dateText(evening);
        // The pattern is tied to the end of the text, so nothing may follow the minutes. It checks
        // the shape and not the hour, which keeps the result independent of the machine's time
        // zone.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral(", \\d\\d:\\d\\d$"))));
        QVERIFY(!text.contains(QStringLiteral("PM")));
    }

    void prayerNames()
    {
        QCOMPARE(prayerName("fajr"), ::tr(QStringLiteral("Fajr")));
        // This key is not a prayer; it maps to a text of its own.
        QCOMPARE(prayerName("rehearsal"), QStringLiteral("Trial lock"));
        setInterfaceLanguage(QStringLiteral("bn"));
        QCOMPARE(prayerName("jumuah"), QStringLiteral("জুমুআ"));
    }
};

QTEST_GUILESS_MAIN(ProtectionCopyTest)
#include "protection_copy_test.moc"
