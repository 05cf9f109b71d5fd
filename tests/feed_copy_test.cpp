// The message catalogue: pattern formatting (plural, select, nesting, quoting, failure texts),
// the digits of each language, and the lookup with its fallback and formatter cache.

#include "core/feed_copy.h"
#include "core/strings.h"

#include <QTest>

#include <set>

// Lets Qt's meta-type system hold a Json, which addColumn<Json>() and QFETCH(Json, ...) need. The
// macro has to stand outside any namespace and before those uses.
Q_DECLARE_METATYPE(Json)

namespace {

// Each case prints its own category name before the number, so the result shows which case was
// chosen: 3 gives "few:" followed by the Arabic digit.
const char* const arabicPlural = "{n, plural, zero {zero:#} one {one:#} two {two:#} few {few:#} "
                                 "many {many:#} other {other:#}}";
const char* const bengaliPlural = "{n, plural, one {one:#} other {other:#}}";
const char* const englishReplies = "{count, plural, one {# reply} other {# replies}}";

} // namespace

// Tests pass the language to MessageFormatter or feedCopy() directly, except
// ftReadsTheInterfaceLanguage(), which changes the shared interface language and sets it back to
// English itself.
class FeedCopyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Json>("arguments");
        QTest::addColumn<QString>("expected");

        // Builds one row and decodes the pattern from UTF-8. Row names are what Qt Test prints on
        // failure, so they should stay distinct.
        const auto row = [](const char* name, const char* language, const char* pattern,
                             Json arguments, const QString& expected) {
            QTest::newRow(name) << QString(language) << QString::fromUtf8(pattern) << arguments
                                << expected;
        };
        // Plain placeholders: integers in the language's number format, texts as they are in a
        // first-strong isolate, so that no direction control in a name reaches the sentence.
        row("text", "en", "Posts from {name}", {{"name", "Amina"}}, "Posts from \u2068Amina\u2069");
        // The override character U+202E is kept in the output. The closing U+2069 ends its effect,
        // so " followed you" still reads left to right.
        row("text with an override", "en", "{name} followed you", {{"name", "Ali \u202Eila"}},
            "\u2068Ali \u202Eila\u2069 followed you");
        row("arabic name in an english sentence", "en", "Posts from {name}", {{"name", "مريم"}},
            "Posts from \u2068مريم\u2069");
        // An empty text gets no isolate marks at all, so nothing invisible follows the blank.
        row("empty text", "en", "Posts from {name}", {{"name", ""}}, "Posts from ");
        row("integer grouped", "en", "{n} of {m}", {{"n", 1234}, {"m", 5}}, "1,234 of 5");
        // The argument's type decides, not its look: the text "1234" stays ungrouped and is
        // isolated, while the integer 1234 in the row above becomes 1,234.
        row("text digits kept", "en", "{n}", {{"n", "1234"}}, "\u20681234\u2069");
        row("real as text form", "en", "{n}", {{"n", 2.5}}, "2.5");
        row("bool as text form", "en", "{n}", {{"n", true}}, "true");
        // Bengali groups the last three digits and then pairs: 1234567 is written as 12,34,567 in
        // Bengali digits.
        row("bengali integer", "bn", "{n}", {{"n", 1234567}}, "১২,৩৪,৫৬৭");
        row("arabic integer", "ar", "{n}", {{"n", 1234}}, "١٬٢٣٤");
        row("arabic text unchanged", "ar", "{n}", {{"n", "1234"}}, "\u20681234\u2069");

        // Plural: exact cases first, then the language's category, then "other".
        row("one", "en", englishReplies, {{"count", 1}}, "1 reply");
        row("other grouped", "en", englishReplies, {{"count", 1000}}, "1,000 replies");
        row("zero is other in English", "en", englishReplies, {{"count", 0}}, "0 replies");
        // A plural turns a numeric text into a number, so "1000" is grouped here although a plain
        // placeholder would leave it as it is.
        row("text count", "en", englishReplies, {{"count", "1000"}}, "1,000 replies");
        row("text count with sign and blanks", "en", englishReplies, {{"count", " +1 "}},
            "1 reply");
        // The text is read as a number and written anew, so the trailing zero of "2.50" is lost.
        row("decimal text count", "en", englishReplies, {{"count", "2.50"}}, "2.5 replies");
        row("real count", "en", englishReplies, {{"count", 1.0}}, "1 reply");
        row("negative count", "en", englishReplies, {{"count", -3}}, "-3 replies");
        // The "one" case stands first in the pattern and also fits 1, yet "=1" wins. Exact cases
        // have to be searched before any category, whatever order they are written in.
        row("exact beats category", "en", "{n, plural, one {one} =1 {exactly #} other {#}}",
            {{"n", 1}}, "exactly 1");
        row("exact zero", "en", "{n, plural, =0 {none} one {# item} other {# items}}", {{"n", 0}},
            "none");
        row("exact matches a text count", "en", "{n, plural, =2 {a pair} other {#}}", {{"n", "2"}},
            "a pair");
        // English puts 1 in "one", which this pattern lacks, so "other" is used and "#m" becomes
        // "1m".
        row("missing category falls to other", "en", "{count, plural, other {#m}}", {{"count", 1}},
            "1m");
        // The offset is subtracted before the category is chosen and before "#" is printed: 3 - 1
        // = 2, which is "other" and prints 2.
        row("offset", "en",
            "{n, plural, offset:1 =0 {nobody} one {you and # other} other {you and # others}}",
            {{"n", 3}}, "you and 2 others");
        // Exact cases compare with the argument before subtraction. With n = 1 the case "=1"
        // matches; comparing the reduced value 0 would miss it and print "you and 0 others".
        row("offset exact uses the argument", "en",
            "{n, plural, offset:1 =1 {only you} other {you and # others}}", {{"n", 1}}, "only you");

        // Bengali: "one" covers 0 and 1; Bengali digits and grouping.
        row("bengali zero", "bn", bengaliPlural, {{"n", 0}}, "one:০");
        row("bengali one", "bn", bengaliPlural, {{"n", 1}}, "one:১");
        row("bengali two", "bn", bengaliPlural, {{"n", 2}}, "other:২");
        row("bengali lakh", "bn", bengaliPlural, {{"n", 123456}}, "other:১,২৩,৪৫৬");
        row("bengali text count", "bn", bengaliPlural, {{"n", "1"}}, "one:১");

        // Arabic: all six categories, Arabic-Indic digits and separators.
        row("arabic zero", "ar", arabicPlural, {{"n", 0}}, "zero:٠");
        row("arabic one", "ar", arabicPlural, {{"n", 1}}, "one:١");
        row("arabic two", "ar", arabicPlural, {{"n", 2}}, "two:٢");
        row("arabic few", "ar", arabicPlural, {{"n", 3}}, "few:٣");
        // Arabic categories look at the remainder by 100: 110 leaves 10, within 3 to 10, so "few";
        // 11 is within 11 to 99, so "many"; 100 and 1000 leave 0, so "other".
        row("arabic few high", "ar", arabicPlural, {{"n", 110}}, "few:١١٠");
        row("arabic many", "ar", arabicPlural, {{"n", 11}}, "many:١١");
        row("arabic other", "ar", arabicPlural, {{"n", 100}}, "other:١٠٠");
        row("arabic thousands", "ar", arabicPlural, {{"n", 1000}}, "other:١٬٠٠٠");
        row("arabic fraction", "ar", arabicPlural, {{"n", "2.5"}}, "other:٢٫٥");

        // Select: the case named by the argument's text, else "other".
        const char* place
            = "Prayed {place, select, home {at home} travel {while travelling} other {}}";
        row("select case", "en", place, {{"place", "travel"}}, "Prayed while travelling");
        // The "other" case is empty, and the blank before the block belongs to the outer text, so
        // the result ends in a blank.
        row("select other", "en", place, {{"place", "garden"}}, "Prayed ");
        // Select compares text, so the number 1 matches the case named "1".
        row("select on a number", "en", "{n, select, 1 {first} other {later}}", {{"n", 1}},
            "first");

        // Nesting: blocks inside cases, and "#" of the innermost plural.
        const char* nested = "{who, select, self {{n, plural, one {You have # post} other {You "
                             "have # posts}}} other {{name} has {n, plural, one {# post} other "
                             "{# posts}}}}";
        // No "name" is passed, although the "other" case uses it. Only the chosen case may be
        // formatted, or a failure text would appear here.
        row("nested self", "en", nested, {{"who", "self"}, {"n", 1}}, "You have 1 post");
        row("nested other", "en", nested, {{"who", "x"}, {"name", "Bilal"}, {"n", 3}},
            "\u2068Bilal\u2069 has 3 posts");
        // After the inner block closes, "#" must mean the outer number again: 7, then 2, then 7.
        row("inner plural number", "en",
            "{a, plural, other {# outer {b, plural, other {# inner}} # outer}}",
            {{"a", 7}, {"b", 2}}, "7 outer 2 inner 7 outer");

        // Apostrophes: '' is one apostrophe, '{ and '# quote up to the next apostrophe, any
        // other apostrophe is plain text.
        row("double apostrophe", "en", "It''s {n}", {{"n", 3}}, "It's 3");
        row("lone apostrophe", "en", "Jumu'ah at {t}", {{"t", "1:30"}},
            "Jumu'ah at \u20681:30\u2069");
        // The apostrophe before the brace opens a quote that lasts to the next one, so {name} is
        // printed literally and its value "x" is not used.
        row("quoted brace", "en", "'{name}' stays", {{"name", "x"}}, "{name} stays");
        row("quoted pound", "en", "{n, plural, other {'#' is #}}", {{"n", 5}}, "# is 5");
        row("apostrophe in case", "en", "{n, plural, =1 {# rak'ah} other {# rak'ahs}}", {{"n", 2}},
            "2 rak'ahs");
        // Inside a quote a doubled apostrophe yields one apostrophe and does not end the quote, so
        // the closing brace is still literal.
        row("apostrophe inside quote", "en", "'{a''b}'", Json::object(), "{a'b}");

        // Failure texts: the rest of the text is formatted as usual.
        row("missing placeholder", "en", "Posts from {name}", Json::object(),
            "Posts from Undefined parameter - name");
        row("missing plural", "en", "{count, plural, other {#}} and {x}", {{"x", "y"}},
            "Undefined parameter - count and \u2068y\u2069");
        // The failure text replaces the whole block and nothing around it, with no blanks or
        // isolates added, hence the "A" and "C" directly beside it.
        row("missing select", "en", "A{s, select, other {b}}C", Json::object(),
            "AUndefined parameter - sC");
        row("text plural not a number", "en", englishReplies, {{"count", "many"}},
            "Invalid parameter - count");
        row("empty text plural", "en", englishReplies, {{"count", ""}},
            "Invalid parameter - count");
        row("bool plural", "en", englishReplies, {{"count", false}}, "Invalid parameter - count");
        // A null value counts as present, so the failure is "Invalid" rather than "Undefined".
        row("null plural", "en", englishReplies, {{"count", nullptr}}, "Invalid parameter - count");
        // Common number parsers such as strtod accept "inf", so a count has to be checked for
        // being finite after it is read.
        row("infinity text plural", "en", englishReplies, {{"count", "inf"}},
            "Invalid parameter - count");
        row("trailing junk plural", "en", englishReplies, {{"count", "3x"}},
            "Invalid parameter - count");
        row("arguments not a map", "en", "{a}", Json::array(), "Undefined parameter - a");
    }

    // Builds a new MessageFormatter for each row, bypassing the catalogue and its cache. Validity
    // is checked first because an invalid formatter returns its pattern unchanged, which would
    // hide the cause of a mismatch.
    void formats()
    {
        QFETCH(QString, language);
        QFETCH(QString, pattern);
        QFETCH(Json, arguments);
        QFETCH(QString, expected);
        const MessageFormatter formatter(utf8(pattern), utf8(language));
        QVERIFY(formatter.isValid());
        QCOMPARE(formatter.format(arguments), expected);
    }

    void unparsablePatternComesBackAsWritten()
    {
        // Unclosed braces, and blocks without an "other" case.
        for (const char* pattern :
            {"Posts from {name", "[{n, plural, one {one}}]", "[{s, select, a {A}}]"}) {
            const MessageFormatter formatter(pattern, "en");
            QVERIFY(!formatter.isValid());
            // The arguments would satisfy the cases that are there: n = 1 fits "one" and s = "a"
            // fits "a". The whole pattern must come back even so, brackets included, since
            // validity is settled before any argument is seen.
            QCOMPARE(formatter.format({{"name", "x"}, {"n", 1}, {"s", "a"}}), QString(pattern));
        }
    }

    void catalogueTextsOfTheParts()
    {
        QCOMPARE(feedCopy("en", "common.storyPosition", {{"index", 2}, {"total", 5}}),
            QString("2 of 5"));
        QCOMPARE(feedCopy("en", "common.post.replyCount", {{"count", 1}}), QString("1 reply"));
        QCOMPARE(
            feedCopy("en", "common.post.replyCount", {{"count", 1000}}), QString("1,000 replies"));
        QCOMPARE(feedCopy("en", "common.milestone.prayerKeptAt",
                     {{"prayer", "Asr"}, {"place", "travel"}}),
            QString("Prayed \u2068Asr\u2069 while travelling"));
        // "rooftop" has no case of its own, so the select adds nothing and the blank before it
        // remains at the end.
        QCOMPARE(feedCopy("en", "common.milestone.prayerKeptAt",
                     {{"prayer", "Asr"}, {"place", "rooftop"}}),
            QString("Prayed \u2068Asr\u2069 "));
        // Called without arguments, the lookup still succeeds; the failure text comes from
        // formatting.
        QCOMPARE(
            feedCopy("en", "common.storyFrom"), QString("Posts from Undefined parameter - name"));
        QCOMPARE(feedCopy("en", "worship.waqtOpen", {{"minutes", 1}}),
            QString::fromUtf8("Waqt is open · 1 minute left"));
        QCOMPARE(feedCopy("en", "worship.waqtOpen", {{"minutes", 12}}),
            QString::fromUtf8("Waqt is open · 12 minutes left"));
        QCOMPARE(feedCopy("en", "scholars.searchResult", {{"count", 0}, {"query", "fiqh"}}),
            QString::fromUtf8(
                "No scholar matches “\u2068fiqh\u2069”. Still listed alphabetically — nothing "
                "here is ranked."));
        // The key is joined at run time, so the lookup has to work for any string and not only for
        // literals.
        QCOMPARE(
            feedCopy("en", std::string("worship.state.") + "qada_completed"), QString("Qada done"));
        QCOMPARE(feedCopy("en", "prayer.names.lastThird"), QString("Last third"));
        QCOMPARE(feedCopy("en", "prayer.names.jumuah"), QString("Jumu'ah"));
    }

    // Unknown keys give an empty text in every language tried, including French, which has no
    // table. "common" is only the first part of real keys and must not match.
    void unknownKeysGiveTheEmptyTextWithoutAFormatter()
    {
        // The formatter count covers the whole process and earlier tests have already filled the
        // cache, so tests compare with a starting value instead of a fixed number.
        const std::size_t before = feedCopyFormatterCount();
        for (const char* language : {"en", "bn", "ar", "fr"}) {
            QCOMPARE(feedCopy(language, "worship.state.reviewed"), QString());
            QCOMPARE(feedCopy(language, "prayer.names.last_third"), QString());
            QCOMPARE(feedCopy(language, "common"), QString());
            QCOMPARE(feedCopy(language, ""), QString());
        }
        QCOMPARE(feedCopyFormatterCount(), before);
    }

    // A language without a table reads the English pattern with its own plural rules and
    // number format: French puts 0 in "one" and groups with a narrow space.
    void englishPatternFollowsTheRequestedLanguage()
    {
        QCOMPARE(feedCopy("fr", "common.post.replyCount", {{"count", 0}}), QString("0 reply"));
        QCOMPARE(feedCopy("fr", "common.post.replyCount", {{"count", 1000}}),
            QString::fromUtf8("1\u202f000 replies"));
    }

    // Relies on no earlier test having used feed.memberCount in English or French. Otherwise its
    // formatter would already be cached and the count would not rise.
    void formattersAreMadeOncePerLanguageAndKey()
    {
        const std::size_t before = feedCopyFormatterCount();
        const QString first = feedCopy("en", "feed.memberCount", {{"count", 3}});
        QCOMPARE(feedCopyFormatterCount(), before + 1);
        // A different count reuses the same formatter, so arguments are no part of the cache key.
        QCOMPARE(feedCopy("en", "feed.memberCount", {{"count", 1}}), QString("1 member"));
        QCOMPARE(first, QString("3 members"));
        QCOMPARE(feedCopyFormatterCount(), before + 1);
        // French reads the same English pattern but needs its own formatter, because plural rules
        // and number format are bound to the language.
        feedCopy("fr", "feed.memberCount", {{"count", 1}});
        QCOMPARE(feedCopyFormatterCount(), before + 2);
    }

    void ftReadsTheInterfaceLanguage()
    {
        // 1234 is written with different digits or separators in each of the three languages, so
        // an ft() that ignored the interface language would be noticed.
        const Json arguments = {{"count", 1234}};
        for (const char* language : {"en", "bn", "ar"}) {
            setInterfaceLanguage(language);
            QCOMPARE(ft("common.post.reactionsCount", arguments),
                feedCopy(language, "common.post.reactionsCount", arguments));
        }
        // The checks below expect English wording, and later tests should find English set as
        // well.
        setInterfaceLanguage("en");
        QCOMPARE(ft("common.post.reactionsCount", arguments), QString("1,234 reactions"));
        QCOMPARE(ft("common.loading"), QString::fromUtf8("Loading…"));
    }

    void keysKeepTheCatalogueOrder()
    {
        const auto& keys = catalogueKeys();
        // An exact count: adding or removing a catalogue key means changing this number too.
        QCOMPARE(keys.size(), std::size_t(2778));
        QCOMPARE(keys.front(), std::string_view("common.appName"));
        QCOMPARE(keys.back(), std::string_view("duaStudy.sourceFallbackNotice"));
        // A set drops equal keys, so matching sizes prove that no key occurs twice.
        QCOMPARE(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
        const auto spam = std::find(keys.begin(), keys.end(), "moderation.reason.spam");
        // Has to come before the indexing below, which steps forward from the found position and
        // would be undefined from end().
        QVERIFY(spam != keys.end());
        QCOMPARE(spam[1], std::string_view("moderation.reason.harassment"));
        // Fixes the position fifteen places after spam, so a reason inserted, removed or moved
        // across that stretch shows up here.
        QCOMPARE(spam[15], std::string_view("moderation.reason.other"));
    }
};

QTEST_GUILESS_MAIN(FeedCopyTest)
#include "feed_copy_test.moc"
