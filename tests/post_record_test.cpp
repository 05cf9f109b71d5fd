// Reading a post map: the shown name, flags that count only as the JSON literal true, the
// visibility label, the reaction count, the parts a design lets show, tags, the person identifier
// and the post's date and time.

#include "core/date_text.h"
#include "core/post_record.h"
#include "core/public_profile.h"
#include "core/zone_db.h"

#include <QTest>

namespace {

// The result is dereferenced without a check, so every text given here must be valid JSON. Wrong
// shapes are welcome, broken syntax is not.
Json parse(const QString& text)
{
    return *parseJson(text.toStdString());
}

} // namespace

// These tests call the reading functions directly with small JSON texts. Most rows hold a value of
// the wrong type, because a post map must be readable whatever it contains.
class PostRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs this once before the other slots. The zones looked up in the date test need the
    // database to be ready by then.
    void initTestCase() { ZoneDb::initialize(); }

    // The order of choice is the anonymous flag, then the author's name, then the page's, then a
    // fallback word in the asked language. An author that is not a map counts as missing, and so
    // does a null name, while the number 7 is shown as "7".
    void theShownName_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("author") << R"({"author":{"display_name":"Maryam"},"page":{"display_name":"Masjid"}})" << "en" << "Maryam";
        QTest::newRow("page") << R"({"author":{},"page":{"display_name":"Masjid"}})" << "en" << "Masjid";
        QTest::newRow("anonymous with a page") << R"({"anonymous":true,"author":{"display_name":"Maryam"},"page":{"display_name":"Masjid"}})" << "en" << "Posted anonymously";
        QTest::newRow("anonymous as text") << R"({"anonymous":"true","author":{"display_name":"Maryam"}})" << "en" << "Maryam";
        QTest::newRow("nobody") << R"({"author":"Maryam"})" << "en" << "Someone";
        QTest::newRow("nobody in Bengali") << R"({})" << "bn" << "কেউ একজন";
        // A name that is given is shown as given; only a missing one falls back.
        QTest::newRow("an empty name") << R"({"author":{"display_name":""},"page":{"display_name":"Masjid"}})" << "en" << "";
        QTest::newRow("a number for a name") << R"({"author":{"display_name":7}})" << "en" << "7";
        QTest::newRow("a null name") << R"({"author":{"display_name":null},"page":{"display_name":"Masjid"}})" << "en" << "Masjid";
        QTest::newRow("anonymous in Arabic") << R"({"anonymous":true})" << "ar" << "نُشر دون اسم";
        // clang-format on
    }

    void theShownName()
    {
        QFETCH(QString, post);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QCOMPARE(postName(parse(post), language), name);
    }

    // The post carries the name as it was when read, so an own post takes the account's current
    // name instead. Ids match by their text, so 42 and "42" are the same person. Anonymity still
    // wins over ownership.
    void theOwnNameIsTheAccounts_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("name");
        // The account: id 42, renamed "Amina Begum" after the post was read.
        // clang-format off
        QTest::newRow("own post") << R"({"author":{"user_id":"42","display_name":"Amina Rahman"}})" << "Amina Begum";
        QTest::newRow("own id as a number") << R"({"author":{"user_id":42,"display_name":"Amina Rahman"}})" << "Amina Begum";
        QTest::newRow("someone else") << R"({"author":{"user_id":"43","display_name":"Maryam"}})" << "Maryam";
        QTest::newRow("no user id") << R"({"author":{"display_name":"Maryam"}})" << "Maryam";
        QTest::newRow("own anonymous post") << R"({"anonymous":true,"author":{"user_id":"42"}})" << "Posted anonymously";
        // clang-format on
    }

    void theOwnNameIsTheAccounts()
    {
        QFETCH(QString, post);
        QFETCH(QString, name);
        const Json account = {{"id", "42"}, {"display_name", "Amina Begum"}};
        QCOMPARE(postName(parse(post), QStringLiteral("en"), account), name);
        // Without an account the post's own name stands.
        QCOMPARE(postName(parse(R"({"author":{"user_id":"42","display_name":"Amina Rahman"}})"),
                     QStringLiteral("en")),
            QStringLiteral("Amina Rahman"));
    }

    // The portrait follows the name: a page stands in when the author has no display name, even if
    // a user id is present. An anonymous post gives an empty map, so the page is not revealed
    // either.
    void aPagesPostIsDrawnAsThePage_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("portrait");
        // clang-format off
        QTest::newRow("page without author") << R"({"page":{"display_name":"Masjid","avatar_url":"/m.jpg"}})" << R"({"display_name":"Masjid","avatar_url":"/m.jpg"})";
        QTest::newRow("page, nameless author") << R"({"author":{"user_id":"9"},"page":{"display_name":"Masjid"}})" << R"({"display_name":"Masjid"})";
        QTest::newRow("page with a named author") << R"({"author":{"display_name":"Omar"},"page":{"display_name":"Masjid"}})" << R"({"display_name":"Omar"})";
        QTest::newRow("anonymous page post") << R"({"anonymous":true,"page":{"display_name":"Masjid"}})" << R"({})";
        QTest::newRow("author only") << R"({"author":{"display_name":"Omar"}})" << R"({"display_name":"Omar"})";
        // clang-format on
    }

    void aPagesPostIsDrawnAsThePage()
    {
        QFETCH(QString, post);
        QFETCH(QString, portrait);
        // The dumped texts are compared, so an expected portrait must have the same key order and
        // no added blanks.
        QCOMPARE(qstr(dumpJson(postPortrait(parse(post)))), portrait);
    }

    // A hidden author and one of the wrong type both give an empty map, so a caller can look up
    // keys without first checking the type.
    void anAnonymousAuthorIsDrawnAsNobody()
    {
        const Json post = parse(R"({"anonymous":true,"author":{"user_id":"u1"}})");
        QVERIFY(postAuthor(post) == Json::object());
        QVERIFY(postAuthor(parse(R"({"author":{"user_id":"u1"}})")) == Json({{"user_id", "u1"}}));
        QVERIFY(postAuthor(parse(R"({"author":[1]})")) == Json::object());
    }

    void flagsAreOnlyTheLiteralTrue_data()
    {
        // The value is raw JSON that is pasted into the map. The row "text" therefore keeps its
        // own quotes and tests the string "true", not the literal.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("set");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("text") << R"("true")" << false;
        QTest::newRow("one") << "1" << false;
        QTest::newRow("null") << "null" << false;
    }

    void flagsAreOnlyTheLiteralTrue()
    {
        QFETCH(QString, value);
        QFETCH(bool, set);
        QCOMPARE(flagSet(parse(QStringLiteral(R"({"viewer_saved":%1})").arg(value)),
                     "viewer_saved"),
            set);
        // An absent key reads as not set.
        QVERIFY(!flagSet(Json::object(), "viewer_saved"));
    }

    // "Community" is also the label for a missing visibility, so a post without one is never
    // labelled as public or private.
    void theVisibilityLabel_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("label");
        QTest::newRow("private") << R"({"visibility":"private"})" << "Only me";
        QTest::newRow("global") << R"({"visibility":"global"})" << "Public";
        QTest::newRow("followers") << R"({"visibility":"followers"})" << "Community";
        QTest::newRow("missing") << R"({})" << "Community";
    }

    void theVisibilityLabel()
    {
        QFETCH(QString, post);
        QFETCH(QString, label);
        QCOMPARE(postVisibilityLabel(parse(post)), label);
    }

    // The summary's total wins whenever it is a usable whole number, even zero: total 0 with count
    // 5 gives 0. Otherwise reaction_count is tried under the same kind of check, and failing that
    // the result is 0. So a total of 1e20 with count 3 gives 3, and a lone total of 2.5 gives 0.
    void theReactionCount_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<double>("count");
        // clang-format off
        QTest::newRow("total") << R"({"reaction_summary":{"total":4},"reaction_count":9})" << 4.0;
        QTest::newRow("total zero") << R"({"reaction_summary":{"total":0},"reaction_count":5})" << 0.0;
        QTest::newRow("total null") << R"({"reaction_summary":{"total":null},"reaction_count":3})" << 3.0;
        QTest::newRow("total as text") << R"({"reaction_summary":{"total":"7"},"reaction_count":2})" << 2.0;
        QTest::newRow("neither") << R"({})" << 0.0;
        QTest::newRow("count as text") << R"({"reaction_count":"3"})" << 0.0;
        QTest::newRow("total beyond any integer") << R"({"reaction_summary":{"total":1e20},"reaction_count":3})" << 3.0;
        QTest::newRow("total with a fraction") << R"({"reaction_summary":{"total":2.5}})" << 0.0;
        // This is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one. It must be
        // dropped and not wrap round to -1.
        QTest::newRow("count beyond 64 bits") << R"({"reaction_count":18446744073709551615})" << 0.0;
        QTest::newRow("count below zero") << R"({"reaction_count":-4})" << 0.0;
        // clang-format on
    }

    void theReactionCount()
    {
        QFETCH(QString, post);
        QFETCH(double, count);
        QCOMPARE(double(postReactionCount(parse(post))), count);
    }

    // Only a map restricts what is shown. Null or a text means no design, so both parts show. A
    // map shows just the parts it lists, so an empty or malformed one hides both, and the 3 in the
    // last row is ignored.
    void theDesignDecidesWhichPartsShow_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<bool>("media");
        QTest::addColumn<bool>("tags");
        QTest::newRow("no design") << "null" << true << true;
        QTest::newRow("a text") << R"("plain")" << true << true;
        QTest::newRow("an empty map") << "{}" << false << false;
        QTest::newRow("parts null") << R"({"parts":null})" << false << false;
        QTest::newRow("parts not a list") << R"({"parts":"media"})" << false << false;
        QTest::newRow("only media") << R"({"parts":["media",3]})" << true << false;
    }

    void theDesignDecidesWhichPartsShow()
    {
        QFETCH(QString, design);
        QFETCH(bool, media);
        QFETCH(bool, tags);
        // The innermost braces make a map and the next pair the list around it. The post has no
        // tags, yet some rows expect true for them: postShows tells what the design allows, not
        // what the post contains.
        Json post = {{"media", {{{"url", "/m/1"}}}}};
        post["display_template"] = parse(design);
        QCOMPARE(postShows(post, "media"), media);
        QCOMPARE(postShows(post, "tags"), tags);
    }

    void tagsKeepOnlyTexts()
    {
        // Entries that are not texts are dropped and the others keep their order. A tags value
        // that is not a list gives no tags.
        QCOMPARE(postTags(parse(R"({"tags":["quran",7,"fajr",null]})")),
            (std::vector<std::string>{"quran", "fajr"}));
        QVERIFY(postTags(parse(R"({"tags":"quran"})")).empty());
    }

    void storyGroupsReadAnything()
    {
        const StoryGroup group = StoryGroup::read(parse(R"({"author":"x","posts":[{"id":"s1"},5]})"));
        QVERIFY(group.author() == Json::object());
        // The 5 is kept as an empty map and not dropped, so the group still has two posts and each
        // keeps its position. toJson writes that empty map back.
        QCOMPARE(group.posts.size(), size_t(2));
        QVERIFY(*group.posts[1] == Json::object());
        QVERIFY(group.toJson()["posts"] == parse(R"([{"id":"s1"},{}])"));
        // Even a group that is not a map at all reads as one without posts.
        QVERIFY(StoryGroup::read(Json(3)).posts.empty());
    }

    // A handle is used exactly as given, with its trailing blank. Without a usable handle the user
    // id follows after "id:", but only if it is text. The rows with an empty expectation stand for
    // no identifier.
    void thePersonIdentifier_data()
    {
        QTest::addColumn<QString>("person");
        QTest::addColumn<QString>("identifier");
        QTest::newRow("handle") << R"({"handle":"Amina ","user_id":"u1"})" << "Amina ";
        QTest::newRow("empty handle") << R"({"handle":"","user_id":"u1"})" << "id:u1";
        QTest::newRow("numeric user id") << R"({"user_id":7})" << "";
        QTest::newRow("nothing") << R"({"handle":null})" << "";
    }

    void thePersonIdentifier()
    {
        QFETCH(QString, person);
        QFETCH(QString, identifier);
        QCOMPARE(qstr(personIdentifier(parse(person)).value_or("")), identifier);
    }

    // The zone shifts the clock before the text is made: 14:07 UTC is 20:07 in Dhaka, six hours
    // ahead. The language sets the order of day and month as well as the digits.
    void theDateAndTimeFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("text");
        QTest::newRow("English, UTC") << "en" << "UTC" << "Mar 5, 2026 14:07";
        QTest::newRow("English, Dhaka") << "en" << "Asia/Dhaka" << "Mar 5, 2026 20:07";
        QTest::newRow("Bengali") << "bn" << "UTC" << "৫ মার্চ, ২০২৬ ১৪:০৭";
    }

    void theDateAndTimeFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, zone);
        QFETCH(QString, text);
        // The 30 seconds are cut off and not rounded, so the minute stays 07.
        const Instant instant = *parseInstant("2026-03-05T14:07:30Z");
        QCOMPARE(dateTimeText(instant, language, ZoneDb::zone(zone.toStdString())), text);
    }
};

// Supplies main() for this test program, which builds separately from the publisher tests and
// their own main().
QTEST_MAIN(PostRecordTest)
#include "post_record_test.moc"
