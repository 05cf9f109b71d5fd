// Interface translation: table order, exact keys, languages, and the compiled tables themselves.

#include "core/feed_copy.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "core/strings_tables.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// Checks the text lookup twice: against three small tables written here to show single rules, and
// against the compiled tables, where every key is compared with a plain front-to-back reading of
// the entries. Tables are tried in order, and keys and language codes must match exactly. An empty
// rendering passes the search on to the next table, and a text found nowhere comes back as given.
// The interface language is global state shared by the tests and is put back to English after each
// one.
const std::string_view leadingSpaceKey = " — which is not the same as where they were verified.";

// A table built in the test, indexed the way the generator indexes the real ones.
struct FixtureTable
{
    // Leaves the entries in the order written and sorts only their positions by English text. For
    // first() the sorted order is Bengali only so far, Choose, Not yet authored, Save, so byKey
    // becomes 3, 1, 2, 0.
    explicit FixtureTable(std::vector<TranslationEntry> list)
        : entries(std::move(list))
    {
        for (std::uint16_t i = 0; i < entries.size(); ++i)
            byKey.push_back(i);
        std::sort(byKey.begin(), byKey.end(), [&](std::uint16_t a, std::uint16_t b) {
            return entries[a].english < entries[b].english;
        });
    }
    TranslationTable table() const { return {entries, byKey}; }

    std::vector<TranslationEntry> entries;
    std::vector<std::uint16_t> byKey;
};

// Searched first. One of its entries lacks both renderings and one lacks Arabic, so lookups have
// to go on to third() for them. The table is static and lives until the program ends, so results
// that point into it stay valid.
const FixtureTable& first()
{
    static const FixtureTable table({
        {"Save", "first-bn-save", "first-ar-save"},
        {"Choose", "first-bn-choose", "first-ar-choose"},
        {"Not yet authored", "", ""},
        {"Bengali only so far", "first-bn-bengali-only", ""},
    });
    return table;
}

// Shares Choose with the other two tables, and its renderings must not win, since first() has that
// key in full. The other entry carries a placeholder that lookup has to leave alone.
const FixtureTable& second()
{
    static const FixtureTable table({
        {"Choose", "second-bn-choose", "second-ar-choose"},
        {"{minutes} min before start", "শুরুর {minutes} মিনিট আগে", "قبل البدء بـ{minutes} دقيقة"},
    });
    return table;
}

// Searched last. It repeats keys of first() with other renderings, so a result tells by its prefix
// which table it came from, and it adds an empty key whose renderings are empty too.
const FixtureTable& third()
{
    static const FixtureTable table({
        {"Save", "third-bn-save", "third-ar-save"},
        {"Choose", "third-bn-choose", "third-ar-choose"},
        {"", "", ""},
        {leadingSpaceKey, "third-bn-leading", "third-ar-leading"},
        {"Not yet authored", "third-bn-later", "third-ar-later"},
        {"Only here", "third-bn-only", "third-ar-only"},
        {"Bengali only so far", "third-bn-bengali-only", "third-ar-bengali-only"},
    });
    return table;
}

std::vector<TranslationTable> fixtureTables()
{
    return {first().table(), second().table(), third().table()};
}

// Every English key of the compiled tables, each once, in the order first met.
std::vector<std::string_view> distinctKeys()
{
    std::vector<std::string_view> keys;
    for (const TranslationTable& table : translationTables()) {
        for (const TranslationEntry& entry : table.entries) {
            if (std::find(keys.begin(), keys.end(), entry.english) == keys.end())
                keys.push_back(entry.english);
        }
    }
    return keys;
}

// Reads the entries and not byKey, so the answer does not depend on the index being right.
bool holds(const TranslationTable& table, std::string_view english)
{
    return std::any_of(table.entries.begin(), table.entries.end(),
        [&](const TranslationEntry& entry) { return entry.english == english; });
}

// What the rules say the answer is, found by reading the tables front to back.
std::string_view expectedRendering(std::string_view english, std::string_view language)
{
    for (const TranslationTable& table : translationTables()) {
        for (const TranslationEntry& entry : table.entries) {
            if (entry.english != english)
                continue;
            // Every language other than bn reads as Arabic here, so callers pass bn or ar only.
            const std::string_view rendering = language == "bn" ? entry.bengali : entry.arabic;
            // An empty rendering counts as not yet authored and the search goes on. The empty key
            // is the exception: its first match ends the search, whatever the rendering.
            if (!rendering.empty() || english.empty())
                return rendering;
        }
    }
    // Reached when no table has the key or each match was empty in this language; the English text
    // then stands in.
    return english;
}

// Passes the length along, because a string_view need not end in a null byte.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

class StringsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, also after a failed one, so
    // a language set in one test does not reach the next.
    void cleanup() { setInterfaceLanguage(QStringLiteral("en")); }

    void lookupInFixtureTables_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first table wins over third") << "Save"
                                                     << "bn"
                                                     << "first-bn-save";
        QTest::newRow("first table wins, arabic") << "Save"
                                                  << "ar"
                                                  << "first-ar-save";
        QTest::newRow("in all three tables") << "Choose"
                                             << "ar"
                                             << "first-ar-choose";
        QTest::newRow("only in the third") << "Only here"
                                           << "bn"
                                           << "third-bn-only";
        QTest::newRow("english unchanged") << "Save"
                                           << "en"
                                           << "Save";
        QTest::newRow("unknown language") << "Save"
                                          << "fr"
                                          << "Save";
        QTest::newRow("no language") << "Save"
                                     << ""
                                     << "Save";
        QTest::newRow("language code is exact") << "Save"
                                                << "BN"
                                                << "Save";
        QTest::newRow("region is not a language") << "Save"
                                                  << "bn_BD"
                                                  << "Save";
        QTest::newRow("text in no table") << "Nowhere"
                                          << "bn"
                                          << "Nowhere";
        QTest::newRow("case must match") << "save"
                                         << "bn"
                                         << "save";
        QTest::newRow("trailing space must match") << "Save "
                                                   << "ar"
                                                   << "Save ";
        QTest::newRow("leading space key") << qs(leadingSpaceKey) << "bn"
                                           << "third-bn-leading";
        // substr(1) drops the first byte, the space, which leaves a different key that no fixture
        // table has.
        QTest::newRow("same words without the leading space")
            << qs(leadingSpaceKey.substr(1)) << "bn" << qs(leadingSpaceKey.substr(1));
        QTest::newRow("empty text, bengali") << ""
                                             << "bn"
                                             << "";
        QTest::newRow("empty text, english") << ""
                                             << "en"
                                             << "";
        QTest::newRow("placeholder kept, bengali") << "{minutes} min before start"
                                                   << "bn"
                                                   << "শুরুর {minutes} মিনিট আগে";
        QTest::newRow("placeholder kept, arabic") << "{minutes} min before start"
                                                  << "ar"
                                                  << "قبل البدء بـ{minutes} دقيقة";
        QTest::newRow("placeholder kept, english") << "{minutes} min before start"
                                                   << "en"
                                                   << "{minutes} min before start";
        // A rendering still to be authored reads as absent; the next table's rendering stands in.
        QTest::newRow("unauthored rendering falls through") << "Not yet authored"
                                                            << "ar"
                                                            << "third-ar-later";
        QTest::newRow("authored language of a half-done entry") << "Bengali only so far"
                                                                << "bn"
                                                                << "first-bn-bengali-only";
        // Goes past first(), whose Arabic is empty, and past second(), which lacks the key; the
        // Bengali row above stops in first().
        QTest::newRow("missing language of a half-done entry") << "Bengali only so far"
                                                               << "ar"
                                                               << "third-ar-bengali-only";
    }

    void lookupInFixtureTables()
    {
        QFETCH(QString, english);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        // Needs a name of its own: when nothing matches, the result is a view of the very bytes
        // passed in, so they must live until the compare.
        const QByteArray key = english.toUtf8();
        const std::string_view result = translateIn(fixtureTables(),
            std::string_view(key.constData(), size_t(key.size())), language.toStdString());
        QCOMPARE(qs(result), expected);
    }

    void untranslatedTextIsTheSameText()
    {
        // Callers may rely on getting their own text back (no copy) when nothing matched.
        const std::string english = "Nowhere in any table";
        QCOMPARE(translateIn(fixtureTables(), english, "bn").data(), english.data());
        QCOMPARE(translateIn(fixtureTables(), english, "en").data(), english.data());
    }

    // Pins the size, the first entry and the order of the compiled tables, so lost entries or
    // swapped tables are noticed. A deliberate change to the tables has to change these numbers as
    // well.
    void compiledTablesHaveTheirEntries()
    {
        const auto tables = translationTables();
        QCOMPARE(tables.size(), size_t(3));
        QCOMPARE(tables[0].entries.size(), size_t(556));
        QCOMPARE(tables[1].entries.size(), size_t(379));
        QCOMPARE(tables[2].entries.size(), size_t(2068));
        QCOMPARE(tables[0].entries.front().english, std::string_view("Record Qada"));
        QCOMPARE(tables[1].entries.front().english, std::string_view("Salah Dashboard"));
        QCOMPARE(tables[2].entries.front().english, std::string_view("Tavrin"));
        // The three tables have 556 + 379 + 2068 = 3003 entries, so 462 of them repeat a key met
        // earlier.
        QCOMPARE(distinctKeys().size(), size_t(2541));

        for (const char* key : {"Choose", "Isha", "Hadith"}) {
            for (const TranslationTable& table : tables)
                QVERIFY2(holds(table, key), key);
        }
        QVERIFY(holds(tables[0], "Save") && !holds(tables[1], "Save") && holds(tables[2], "Save"));
        QVERIFY(holds(tables[2], ""));
        QVERIFY(holds(tables[2], leadingSpaceKey));
        QVERIFY(!holds(tables[2], leadingSpaceKey.substr(1)));
        QVERIFY(holds(tables[1], "{minutes} min before start"));
    }

    void compiledIndexesAreSortedPermutations()
    {
        for (const TranslationTable& table : translationTables()) {
            QCOMPARE(table.byKey.size(), table.entries.size());
            std::vector<std::uint16_t> positions(table.byKey.begin(), table.byKey.end());
            std::sort(positions.begin(), positions.end());
            // Once sorted, the positions must read 0, 1, 2 and so on, so every entry is indexed
            // exactly once. An index of 3, 1, 1, 0 would sort to 0, 1, 1, 3 and fail at the third
            // place, which holds 1 instead of 2.
            for (size_t i = 0; i < positions.size(); ++i)
                QCOMPARE(positions[i], std::uint16_t(i));
            // The strict comparison also rules out the same English text twice in one table.
            // Starting at 1 gives each position a predecessor to compare with.
            for (size_t i = 1; i < table.byKey.size(); ++i) {
                QVERIFY2(table.entries[table.byKey[i - 1]].english
                        < table.entries[table.byKey[i]].english,
                    "index out of order");
            }
        }
    }

    // The application's own table is tried after the three fixed ones, and answers for the texts
    // they lack in both languages, never in English.
    void theOwnTableIsTriedLast()
    {
        const auto all = interfaceTables();
        const auto fixed = translationTables();
        QCOMPARE(all.size(), fixed.size() + 1);
        // Compares addresses, so these must be the same arrays and not equal copies.
        for (size_t i = 0; i < fixed.size(); ++i)
            QCOMPARE(all[i].entries.data(), fixed[i].entries.data());
        QCOMPARE(all.back().entries.data(), projectTable().entries.data());
        // Without entries the loop below would pass without checking anything.
        QVERIFY(!projectTable().entries.empty());
        for (const TranslationEntry& entry : projectTable().entries) {
            const QString english = qs(entry.english);
            // Each own entry needs both renderings: an empty one would give the English text back
            // and fail here.
            QCOMPARE(translate(english, QStringLiteral("bn")), qs(entry.bengali));
            // Shown Arabic draws its separator apart from the digits.
            QCOMPARE(translate(english, QStringLiteral("ar")),
                presentedText(qs(entry.arabic), QStringLiteral("ar")));
            QCOMPARE(translate(english, QStringLiteral("en")), english);
            // An own entry whose key is already in a fixed table would be hidden by the rendering
            // there.
            for (const TranslationTable& table : fixed)
                QVERIFY2(!holds(table, entry.english), entry.english.data());
        }
    }

    // Every key of the real tables, in both languages and in English, through the public calls.
    void everyKeyAnswersAsTheTablesSay()
    {
        const std::vector<std::string_view> keys = distinctKeys();
        for (const char* language : {"bn", "ar"}) {
            // ::tr takes no language, so it depends on this setting, while the other two calls are
            // given theirs.
            setInterfaceLanguage(QString::fromLatin1(language));
            for (std::string_view key : keys) {
                const QString english = qs(key);
                QString expected = qs(expectedRendering(key, language));
                // Shown Arabic draws its separator dots as dashes; the tables keep the dots.
                if (std::string_view(language) == "ar")
                    expected.replace(QStringLiteral(" · "), QStringLiteral(" – "));
                // translateUtf8 gives the table's text untouched, so it is compared without the
                // replaced separator; translate and tr give the text as shown.
                QCOMPARE(translateUtf8(key, language), expectedRendering(key, language));
                QCOMPARE(translate(english, QString::fromLatin1(language)), expected);
                // The leading colons are needed: inside a QObject class a plain tr means
                // QObject::tr.
                QCOMPARE(::tr(english), expected);
                // An authored rendering keeps the key's placeholders (none is added by lookup).
                if (key.find("{minutes}") != std::string_view::npos)
                    QVERIFY(::tr(english).contains(QStringLiteral("{minutes}")));
            }
        }
        setInterfaceLanguage(QStringLiteral("en"));
        for (std::string_view key : keys)
            QCOMPARE(::tr(qs(key)), qs(key));
    }

    // Texts shown beside each other for different things (the profile's Followers and Following,
    // beside the same icon) differ in more than a vowel mark, which a reader easily misses.
    void sideBySideTextsTellThingsApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Three rows for each language, six in all, one for each source of such texts: the
        // translation tables, the feed catalogue and the counted forms. Both counts use 5, so the
        // number cannot make them differ.
        for (const char* language : {"bn", "ar"}) {
            const QString code = QString::fromLatin1(language);
            QTest::addRow("%s tr", language) << code << translate(QStringLiteral("Followers"), code)
                                             << translate(QStringLiteral("Following"), code);
            QTest::addRow("%s catalogue", language)
                << code << feedCopy(language, "people.followers")
                << feedCopy(language, "people.following");
            QTest::addRow("%s counts", language)
                << code << translateCount(QStringLiteral("{count} Followers"), 5, code)
                << translateCount(QStringLiteral("{count} Following"), 5, code);
        }
    }
    void sideBySideTextsTellThingsApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Without the Arabic vowel marks (fathatan to sukun, and the dagger alif).
        static const QRegularExpression marks(QStringLiteral("[\\x{064B}-\\x{0652}\\x{0670}]"));
        // Works on copies, because remove changes the string in place and the failure message
        // should show the texts with their marks. The Arabic متابِعون and متابَعون, which differ
        // in one vowel mark, would both become متابعون and be reported as the same.
        QString bareFirst = first;
        QString bareSecond = second;
        bareFirst.remove(marks);
        bareSecond.remove(marks);
        QVERIFY2(bareFirst != bareSecond, qPrintable(first + QStringLiteral(" / ") + second));
    }

    void interfaceLanguageSteersTr()
    {
        QCOMPARE(interfaceLanguage(), QStringLiteral("en"));
        QCOMPARE(::tr(QStringLiteral("Not a key anywhere")), QStringLiteral("Not a key anywhere"));
        setInterfaceLanguage(QStringLiteral("ar"));
        QCOMPARE(interfaceLanguage(), QStringLiteral("ar"));
        QCOMPARE(::tr(QStringLiteral("Not a key anywhere")), QStringLiteral("Not a key anywhere"));
        QCOMPARE(::tr(QString()), QString());
        // Arabic is set at this point, so this also shows that tr matches keys in full: without
        // its leading space the text is no key.
        QCOMPARE(::tr(qs(leadingSpaceKey.substr(1))), qs(leadingSpaceKey.substr(1)));
        // There are no renderings for de, so even Save, which the tables hold, stays English.
        setInterfaceLanguage(QStringLiteral("de"));
        QCOMPARE(::tr(QStringLiteral("Save")), QStringLiteral("Save"));
    }
};

// Runs with a QCoreApplication only, since the lookup needs no window system.
QTEST_GUILESS_MAIN(StringsTest)
#include "strings_test.moc"
