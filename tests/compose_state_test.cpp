// The composer's model: what it loads, which post it builds from the writer's choices, when it
// may be sent, and how an edit is saved and verified.

#include "screens/compose_form_state.h"

#include "support/compose_service.h"
#include "support/controller_run.h"
#include "support/settle.h"

#include <QSignalSpy>
#include <QTest>


namespace {

// Keeps the map's own iteration order, so comparing the result with a list checks the order of the
// keys as well as their presence. The expected lists here are not alphabetical, so they hold only
// while Json keeps insertion order.
QStringList keysOf(const Json& map)
{
    QStringList keys;
    for (const auto& [key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Gives each request as method and path, such as "PATCH /api/v1/social/posts/p9", in the order the
// fake lists them. Comparing the whole list also shows that no further request went out.
QStringList sent(const FakeService& fake)
{
    QStringList lines;
    for (const FakeRequest& request : fake.requests())
        lines << request.method + QLatin1Char(' ') + request.path;
    return lines;
}

// A signed-in run with its own service and composer, built afresh by each test that needs one. The
// state starts unloaded: tests of a new post call load() first, while those that edit a post go
// straight to changing and saving it.
struct Composing
{
    explicit Composing(ComposeFormState::Inputs inputs = {})
    {
        run.signIn();
        service = std::make_unique<ComposeService>(run.fake);
        state = std::make_unique<ComposeFormState>(*run.controller, std::move(inputs));
        // Signing in may have left requests behind; dropping them lets tests count only what the
        // composer sends.
        run.fake.clearRequests();
    }

    // Both checks are needed, because a failed required read still lets the task settle as ok and
    // shows up only in error(). The requests made while loading are forgotten, so later checks see
    // only what follows.
    bool load()
    {
        const bool ok = settle(state->load()).ok();
        run.fake.clearRequests();
        return ok && !state->error();
    }

    // Goes through choose() instead of setting the kind directly, so the resets tied to a template
    // happen too. Anything those resets clear, such as the citation or the display template, must
    // be set after this call.
    void chooseKind(const std::string& kind)
    {
        state->choose(ComposeService::templateOf(kind));
    }

    // Members are destroyed in reverse order, so state goes first and run last. Keep run at the
    // top: its controller and fake are handed to the two members below.
    ControllerRun run;
    std::unique_ptr<ComposeService> service;
    std::unique_ptr<ComposeFormState> state;
};

// Inputs that carry a post make the composer edit it: it takes its words from the post, is not
// loading from the start, and saves with PATCH.
ComposeFormState::Inputs editing(const Json& post)
{
    ComposeFormState::Inputs inputs;
    inputs.post = post;
    return inputs;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. No objects are kept between tests, so they can run alone or in any order.
class ComposeStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rules for splitting tags: commas and whitespace separate, one leading hash is removed,
    // empty pieces vanish, and at most twelve tags remain.
    void tags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The comma with its space and the double space each act as a single separator, so no
        // empty tag appears between the words. The repeated tag stays.
        QTest::newRow("commas and runs of spaces")
            << "#dua, #dua  quran" << QStringList{"dua", "dua", "quran"};
        // Thirteen letters go in and twelve come out: the surplus "m" is dropped silently and the
        // first twelve keep their order.
        QTest::newRow("thirteen") << "a b c d e f g h i j k l m"
                                  << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j",
                                         "k", "l"};
        QTest::newRow("two hashes keep one") << "##x" << QStringList{"#x"};
        QTest::newRow("case and repeats kept") << "Dua,dua\tDUA" << QStringList{"Dua", "dua", "DUA"};
        // The lone hash is empty once its mark is removed, so it is dropped like the gaps around
        // it.
        QTest::newRow("only separators") << " ,, # \n" << QStringList{};
    }

    void tags()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList tags;
        for (const Json& tag : ComposeFormState::tags(text))
            tags << QString::fromStdString(tag.get<std::string>());
        QCOMPARE(tags, expected);
    }

    // A restriction is sent only when it names a particular audience and the visibility is one it
    // can apply to. Family and private posts leave it out even when an audience is chosen.
    void audienceRestriction_data()
    {
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QString>("audience");
        QTest::addColumn<bool>("restricted");
        QTest::newRow("mosque for men") << "mosque" << "men" << true;
        QTest::newRow("global for women") << "global" << "women" << true;
        QTest::newRow("family never") << "family" << "men" << false;
        QTest::newRow("private never") << "private" << "women" << false;
        QTest::newRow("city for everyone") << "city" << "everyone" << false;
    }

    void audienceRestriction()
    {
        QFETCH(QString, visibility);
        QFETCH(QString, audience);
        QFETCH(bool, restricted);
        Composing c;
        QVERIFY(c.load());
        c.state->visibility = visibility.toStdString();
        c.state->audience = audience.toStdString();
        const Json post = c.state->payload();
        // The key must be absent when nothing is restricted; a null value would fail here.
        QCOMPARE(post.contains("audience_gender_restriction"), restricted);
        if (restricted)
            QCOMPARE(dumpJson(post["audience_gender_restriction"]), dumpJson(Json(audience.toStdString())));
    }

    // Sets nearly every optional part so that the complete key order can be checked in one list. A
    // new field in the payload has to be added to that list at its exact place.
    void postKeysStandInOrder()
    {
        ComposeFormState::Inputs inputs;
        inputs.story = true;
        Composing c(inputs);
        QVERIFY(c.load());
        // Chosen before the fields below are filled, because choosing a template clears the
        // citation, the references and the display template.
        c.chooseKind("quran_ayah");
        c.state->visibility = "global";
        c.state->audience = "women";
        c.state->displayTemplateKey = "banner";
        // The main citation and the list of references are separate: this one fills
        // quran_reference and quran_renderings, while the one pushed next goes into references.
        c.state->mainReference = ComposeService::quranReference();
        c.state->references.push_back(ComposeService::quranReference());
        c.state->body = "  ";
        c.state->tagsText = "#quran";
        const Json post = c.state->payload();
        QCOMPARE(keysOf(post),
            (QStringList{"kind", "body", "visibility", "category_key", "tags",
                "audience_gender_restriction", "posted_anonymously", "amount_hidden", "as_story",
                "display_template_key", "quran_reference", "quran_renderings", "ayah_card",
                "references"}));
        // A body of two spaces counts as empty, yet its key stays in the payload with null as the
        // value.
        QVERIFY(post["body"].is_null());
        QCOMPARE(dumpJson(post["as_story"]), dumpJson(Json(true)));
        // Only the surah and the ayah range stand here. The renderings held in the same reference
        // move to a key of their own.
        QCOMPARE(dumpJson(post["quran_reference"]), dumpJson(Json({{"surah", 2}, {"ayah_start", 255}, {"ayah_end", 255}})));
        QCOMPARE(dumpJson(post["quran_renderings"]),
            dumpJson(ComposeService::quranReference().reference["renderings"]));
        QCOMPARE(dumpJson(post["ayah_card"]), dumpJson(Json({{"skin", "plain"}, {"align", "start"}, {"show_translation", true},
                {"translation_locales", Json::array()}})));
        // One entry was pushed, so a size of one shows that the main citation is not repeated in
        // the list.
        QCOMPARE(post["references"].size(), size_t(1));
    }

    void kindsCarryTheirOwnParts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("card");
        QTest::newRow("text") << "text" << true;
        QTest::newRow("hadith") << "hadith" << true;
        QTest::newRow("poll") << "poll" << false;
        QTest::newRow("photo") << "photo" << false;
        QTest::newRow("prayer time") << "prayer_time_card" << false;
    }

    // Checks that parts belonging to one kind do not leak into another: text and hadith carry the
    // card settings, while poll, photo and prayer time do not.
    void kindsCarryTheirOwnParts()
    {
        QFETCH(QString, kind);
        QFETCH(bool, card);
        Composing c;
        QVERIFY(c.load());
        c.chooseKind(kind.toStdString());
        const Json post = c.state->payload();
        QCOMPARE(post.contains("ayah_card"), card);
        // An ordinary post leaves the key out altogether; it does not send false.
        QVERIFY(!post.contains("as_story"));
        QCOMPARE(post.contains("prayer_time_card"), kind == "prayer_time_card");
        // Holds for the hadith row too, because no hadith entry has been picked there.
        QVERIFY(!post.contains("hadith_entry_id"));
    }

    // The payload can be built while the post is still invalid, and it then has a circle_id key
    // even before a circle is chosen. Sending needs both words and a circle, so each is added in
    // turn to show that words alone are not enough.
    void circleAlwaysCarriesItsId()
    {
        Composing c;
        QVERIFY(c.load());
        c.state->chooseVisibility("circle");
        QVERIFY(c.state->payload().contains("circle_id"));
        QVERIFY(!c.state->valid());
        c.state->body = "Our study notes";
        QVERIFY(!c.state->valid());
        c.state->circleId = "c1";
        QCOMPARE(dumpJson(c.state->payload()["circle_id"]), dumpJson(Json("c1")));
        QVERIFY(c.state->valid());
    }

    // Hours and minutes are padded to two digits on a 24-hour clock: 6:05 is sent as 06:05, and
    // half past six in the evening as 18:30.
    void jamaahTimeHasTwoDigits_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("sent");
        QTest::newRow("morning") << QTime(6, 5) << "06:05";
        QTest::newRow("evening") << QTime(18, 30) << "18:30";
    }

    void jamaahTimeHasTwoDigits()
    {
        QFETCH(QTime, time);
        QFETCH(QString, sent);
        Composing c;
        QVERIFY(c.load());
        c.chooseKind("prayer_time_card");
        // A freshly chosen prayer card cannot be sent yet; it becomes valid once the time, prayer
        // and mosque below are filled in, with no body needed.
        QVERIFY(!c.state->valid());
        c.state->jamaahTime = time;
        c.state->prayer = "maghrib";
        // The outer spaces are trimmed in the payload, while the space inside the name stays.
        c.state->masjidText = "  Baitul Mukarram ";
        QVERIFY(c.state->valid());
        QCOMPARE(dumpJson(c.state->payload()["prayer_time_card"]), dumpJson(Json({{"prayer", "maghrib"}, {"jamaah_time", sent.toStdString()},
                {"masjid_name", "Baitul Mukarram"}})));
    }

    // Each line of the text is one option. Blank lines do not count, and between two and ten
    // options must remain beside a question that is not blank.
    void pollOptions_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("valid");
        const QString eleven = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
        QTest::newRow("one") << "Which night?" << "Friday" << false;
        // Four lines, counting the empty end, but only "Friday" has any words, so the poll has one
        // option and is refused.
        QTest::newRow("one and blanks") << "Which night?" << "Friday\n   \n\n" << false;
        QTest::newRow("two") << "Which night?" << " Friday \n\nSaturday" << true;
        // Cutting at the last line break removes "11" and leaves exactly ten options, the highest
        // number accepted. The next row uses the uncut text to cross that limit.
        QTest::newRow("ten") << "Which night?" << eleven.left(eleven.lastIndexOf('\n')) << true;
        QTest::newRow("eleven") << "Which night?" << eleven << false;
        QTest::newRow("no question") << "   " << "Friday\nSaturday" << false;
    }

    void pollOptions()
    {
        QFETCH(QString, question);
        QFETCH(QString, options);
        QFETCH(bool, valid);
        Composing c;
        QVERIFY(c.load());
        c.chooseKind("poll");
        c.state->questionText = question;
        c.state->optionsText = options;
        QCOMPARE(c.state->valid(), valid);
        if (valid) {
            const Json poll = c.state->pollMap();
            QCOMPARE(keysOf(poll), (QStringList{"question", "options", "allow_multiple"}));
            QCOMPARE(dumpJson(poll["question"]), dumpJson(Json("Which night?")));
            QVERIFY(poll["options"].size() >= 2);
            // The poll sends the same cleaned options that pollOptions() returns, so what is
            // counted for validity and what is sent agree.
            QCOMPARE(dumpJson(poll["options"][0]), dumpJson(Json(c.state->pollOptions().front())));
        }
    }

    // An attachment needs a description as soon as others can see it. Spaces alone do not count as
    // one, and only the private row may leave it blank.
    void describedAttachmentsForOthers_data()
    {
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("valid");
        QTest::newRow("public blank") << "global" << "  " << false;
        QTest::newRow("private blank") << "private" << "" << true;
        QTest::newRow("family described") << "family" << "Iftar table" << true;
    }

    void describedAttachmentsForOthers()
    {
        QFETCH(QString, visibility);
        QFETCH(QString, description);
        QFETCH(bool, valid);
        Composing c;
        QVERIFY(c.load());
        c.state->chooseVisibility(visibility.toStdString());
        c.state->attach(ComposeService::upload());
        // Overwrites whatever description the sample upload came with, so the row alone decides.
        // There is no body, which a text post with an attachment allows, so only the description
        // can make it invalid.
        c.state->draft().media[0].altText = description;
        QCOMPARE(c.state->valid(), valid);
    }

    // The extra column says what is added to an otherwise empty post: 0 nothing, 1 an attachment,
    // 2 a Quran citation, 3 words in the body.
    void emptyBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("valid");
        QTest::newRow("text alone") << "text" << 0 << false;
        QTest::newRow("text with attachment") << "text" << 1 << true;
        QTest::newRow("ayah with citation") << "quran_ayah" << 2 << true;
        QTest::newRow("ayah without citation") << "quran_ayah" << 0 << false;
        // Words do not make up for a missing photo, although an attachment does make up for
        // missing words in the text row above.
        QTest::newRow("photo without attachment") << "photo" << 3 << false;
        QTest::newRow("photo with attachment") << "photo" << 1 << true;
        // This kind and the two below stay invalid even with words in the body, so the composer
        // never lets them be sent this way.
        QTest::newRow("knowledge never") << "knowledge_post" << 3 << false;
        QTest::newRow("worship never") << "salah_milestone" << 3 << false;
        QTest::newRow("reel never") << "reel" << 3 << false;
    }

    void emptyBodies()
    {
        QFETCH(QString, kind);
        QFETCH(int, extra);
        QFETCH(bool, valid);
        Composing c;
        QVERIFY(c.load());
        c.chooseKind(kind.toStdString());
        // Private posts need no description on attachments, so the upload in the rows with 1
        // cannot fail for that reason.
        c.state->chooseVisibility("private");
        if (extra == 1)
            c.state->attach(ComposeService::upload());
        if (extra == 2)
            c.state->mainReference = ComposeService::quranReference();
        if (extra == 3)
            c.state->body = QStringLiteral("Words alone");
        QCOMPARE(c.state->valid(), valid);
    }

    // Loading reads eight lists, each exactly once; an extra, missing or repeated read changes the
    // compared list.
    void loadReadsEveryListAtOnce()
    {
        ComposeFormState::Inputs inputs;
        inputs.audience = "men";
        Composing c(inputs);
        c.run.fake.clearRequests();
        // A new post counts as loading from construction, before load() is even called. An edited
        // post does not, as editCheckedWithThePostAlone shows.
        QVERIFY(c.state->loading());
        QVERIFY(settle(c.state->load()).ok());
        QStringList paths;
        for (const FakeRequest& request : c.run.fake.requests())
            paths << request.path;
        // Sorted because the order in which the reads go out is not part of the rule.
        paths.sort();
        QCOMPARE(paths,
            (QStringList{"/api/v1/policy/bootstrap", "/api/v1/social/audience-options",
                "/api/v1/social/ayah-card-skins", "/api/v1/social/categories",
                "/api/v1/social/circles", "/api/v1/social/display-templates",
                "/api/v1/social/post-media-policy", "/api/v1/social/post-templates"}));
        QVERIFY(!c.state->loading());
        QCOMPARE(c.state->audience, std::string("men"));
        // Nobody chose a template here: loading itself settles on text and fills in the skin and
        // category checked below.
        QCOMPARE(c.state->kind, std::string("text"));
        QCOMPARE(c.state->skin, std::string("night"));
        QCOMPARE(c.state->categoryKey, std::optional<std::string>("reflection"));
        QCOMPARE(c.state->displayTemplates().size(), size_t(2));
        QVERIFY(c.state->mediaPolicy());
        QVERIFY(c.state->capability("social.media.image"));
    }

    // The audience passed in by the opener wins if the service lists it. Otherwise the service's
    // default is used, and without a default it is everyone: "elders" becomes "men" in the second
    // row and "everyone" in the third.
    void openerAudienceNeedsTheServiceOption_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("defaultAudience");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("listed") << "women" << "men" << "women";
        QTest::newRow("not listed") << "elders" << "men" << "men";
        QTest::newRow("no default") << "elders" << "" << "everyone";
    }

    void openerAudienceNeedsTheServiceOption()
    {
        QFETCH(QString, opener);
        QFETCH(QString, defaultAudience);
        QFETCH(QString, chosen);
        ComposeFormState::Inputs inputs;
        inputs.audience = opener.toStdString();
        Composing c(inputs);
        // Replaces the whole answer, so no default exists unless the next step adds one. It has to
        // happen before load(), which reads it.
        c.service->audienceOptions = {{"options", {"everyone", "men", "women"}}};
        if (!defaultAudience.isEmpty())
            c.service->audienceOptions["default"] = defaultAudience.toStdString();
        QVERIFY(c.load());
        QCOMPARE(QString::fromStdString(c.state->audience), chosen);
        // A restriction the service does not list is still offered.
        c.state->audience = "elders";
        const auto choices = c.state->audienceChoices();
        // The unlisted value is added at the end, after the options from the service.
        QCOMPARE(choices.back(), std::string("elders"));
    }

    // Without the templates or the audience options the composer cannot work, so their failure
    // becomes its error. The other reads may fail, and only what depends on them is lost.
    void requiredAndOptionalReads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("required");
        QTest::newRow("templates") << "/api/v1/social/post-templates" << true;
        QTest::newRow("audience") << "/api/v1/social/audience-options" << true;
        QTest::newRow("circles") << "/api/v1/social/circles" << false;
        QTest::newRow("bootstrap") << "/api/v1/policy/bootstrap" << false;
        QTest::newRow("media policy") << "/api/v1/social/post-media-policy" << false;
    }

    void requiredAndOptionalReads()
    {
        QFETCH(QString, path);
        QFETCH(bool, required);
        Composing c;
        c.run.fake.once("GET", path, FakeReply::json(503, {{"code", "unavailable"}}));
        // The task settles as ok in every row; a failed required read is reported through error()
        // and not through the task.
        QVERIFY(settle(c.state->load()).ok());
        QCOMPARE(bool(c.state->error()), required);
        QVERIFY(!c.state->loading());
        if (required) {
            // Also holds when only the audience read failed: templates that did arrive are not
            // kept from a load that failed.
            QVERIFY(c.state->templates().empty());
            return;
        }
        QCOMPARE(c.state->templates().size(), ComposeService::templates().size());
        if (path.endsWith("circles"))
            QVERIFY(c.state->circles().empty());
        if (path.endsWith("bootstrap"))
            QVERIFY(!c.state->capability("social.media.image"));
        // Matches only the media policy row, since the bootstrap path has "policy" in the middle
        // and not at the end. Without that policy photos cannot be added, and the failure is kept
        // in mediaPolicyError() apart from error().
        if (path.endsWith("policy")) {
            QVERIFY(!c.state->mediaPolicy());
            QVERIFY(c.state->mediaPolicyError());
            QVERIFY(!c.state->canAddMedia(false));
        }
    }

    // Changing the template drops what belonged to the old one, namely citations, display
    // template, category and skin, but keeps the writer's words and attachments.
    void choosingATemplate()
    {
        Composing c;
        QVERIFY(c.load());
        c.state->body = "Kept words";
        c.state->tagsText = "kept";
        c.state->attach(ComposeService::upload());
        c.state->mainReference = ComposeService::quranReference();
        c.state->references.push_back(ComposeService::quranReference());
        c.state->displayTemplateKey = "quote";
        c.state->chooseVisibility("city");
        c.chooseKind("hadith");
        QVERIFY(!c.state->mainReference);
        QVERIFY(c.state->references.empty());
        QVERIFY(!c.state->displayTemplateKey);
        QVERIFY(!c.state->categoryKey);
        QCOMPARE(c.state->skin, std::string("plain"));
        // The hadith template leaves the chosen city alone, whereas the poll template below moves
        // it to mosque, so a visibility choice does not survive every template.
        QCOMPARE(c.state->visibility, std::string("city"));
        QCOMPARE(c.state->body, QStringLiteral("Kept words"));
        QCOMPARE(c.state->draft().media.size(), size_t(1));
        c.chooseKind("poll");
        QCOMPARE(c.state->visibility, std::string("mosque"));
    }

    // A story can be shown only to a city, a country or everyone, and it starts at city even
    // before loading. Choosing a template keeps an allowed visibility such as global.
    void storiesStayPublic()
    {
        ComposeFormState::Inputs inputs;
        inputs.story = true;
        Composing c(inputs);
        QCOMPARE(c.state->visibility, std::string("city"));
        QVERIFY(c.load());
        QCOMPARE(c.state->visibilities(), (std::vector<std::string>{"city", "country", "global"}));
        c.state->visibility = "global";
        c.chooseKind("prayer_time_card");
        QCOMPARE(c.state->visibility, std::string("global"));
        // Set directly to get a value that stories do not offer; choosing the template then brings
        // it back to city.
        c.state->visibility = "family";
        c.chooseKind("prayer_time_card");
        QCOMPARE(c.state->visibility, std::string("city"));
    }

    // Posting without a name is switched off when the post becomes private, so the flag cannot
    // linger from an earlier choice. The change goes through chooseVisibility(), which does the
    // clearing.
    void privateClearsPostingWithoutName()
    {
        Composing c;
        QVERIFY(c.load());
        c.state->chooseVisibility("city");
        c.state->postedAnonymously = true;
        c.state->chooseVisibility("private");
        QVERIFY(!c.state->postedAnonymously);
    }

    // Photos need the service's switch, the image capability and fewer than ten attachments
    // already held. Each refused row breaks just one of these.
    void mediaAvailability_data()
    {
        QTest::addColumn<bool>("photoSwitch");
        QTest::addColumn<bool>("imageCapability");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("open") << true << true << 0 << true;
        QTest::newRow("switch off") << false << true << 0 << false;
        QTest::newRow("capability off") << true << false << 0 << false;
        QTest::newRow("ten held") << true << true << 10 << false;
    }

    void mediaAvailability()
    {
        QFETCH(bool, photoSwitch);
        QFETCH(bool, imageCapability);
        QFETCH(int, held);
        QFETCH(bool, canAdd);
        Composing c;
        // Both answers are changed before load(), because that is when the composer reads them.
        c.service->mediaPolicy["photo_uploads_enabled"] = photoSwitch;
        c.service->capabilities["social.media.image"]["enabled"] = imageCapability;
        QVERIFY(c.load());
        for (int i = 0; i < held; ++i)
            c.state->attach(ComposeService::upload());
        QCOMPARE(c.state->canAddMedia(false), canAdd);
        // The photo switch and the image capability do not affect this form of the question; in
        // these rows only the ten held attachments refuse it.
        QVERIFY(c.state->canAddMedia(true) == (held < 10));
    }

    // The first reply has status 200 but gives the switch as text instead of true or false, and
    // that counts as a failed read. As the policy is optional, load() still succeeds.
    void checkingAgainClearsAFailedPolicyRead()
    {
        Composing c;
        c.run.fake.once("GET", "/api/v1/social/post-media-policy",
            FakeReply::json(200, {{"photo_uploads_enabled", "yes"}}));
        QVERIFY(c.load());
        QVERIFY(c.state->mediaPolicyError());
        // The bad reply was set for one request only, so this second read gets the service's
        // proper policy. Success clears the earlier error and allows photos again.
        const auto checked = settle(c.state->refreshMediaPolicy());
        QVERIFY(checked.ok() && checked.value());
        QVERIFY(!c.state->mediaPolicyError());
        QVERIFY(c.state->canAddMedia(false));
    }

    // The message depends on whether the new post can be read back. A 404 there is not an error:
    // the post was accepted but may not be visible yet.
    void newPostSavesAndSaysHow_data()
    {
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("message");
        QTest::newRow("read back") << true << "Posted";
        QTest::newRow("held for review")
            << false << "Submitted. Check your feed; it may still be under review.";
    }

    void newPostSavesAndSaysHow()
    {
        QFETCH(bool, found);
        QFETCH(QString, message);
        Composing c;
        QVERIFY(c.load());
        c.chooseKind("poll");
        c.state->questionText = "Which night for the halaqa?";
        c.state->optionsText = "Thursday\nFriday";
        if (!found) {
            c.service->answerOnce("GET", "/api/v1/social/posts/post-1",
                FakeReply::json(404, {{"code", "not_found"}}));
        }
        // The spy has to exist before save(), since it records only signals emitted after it is
        // attached.
        QSignalSpy finished(c.state.get(), &ComposeFormState::finished);
        QVERIFY(settle(c.state->save()).ok());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toString(), message);
        QVERIFY(!c.state->saving());
        // The poll goes in a request of its own whose path holds the new post's id, so the post
        // has to be created first.
        QCOMPARE(c.run.fake.requests("POST", "/api/v1/social/posts/post-1/poll").size(), 1);
        QVERIFY(c.state->body.isEmpty());
    }

    // Here the post is created but reading it back fails with 500. Unlike the 404 above, this
    // leaves an error, sends no finished signal and locks the composer, since the post already
    // exists.
    void failedSaveKeepsTheFailureAndLocksAfterCreation()
    {
        Composing c;
        QVERIFY(c.load());
        c.state->body = "First words";
        c.service->answerOnce("GET", "/api/v1/social/posts/post-1",
            FakeReply::json(500, {{"code", "server_error"}}));
        QSignalSpy finished(c.state.get(), &ComposeFormState::finished);
        // Saving settles as ok even though it failed, so callers have to look at error() to learn
        // the outcome.
        QVERIFY(settle(c.state->save()).ok());
        QVERIFY(c.state->error());
        QVERIFY(c.state->locked());
        QVERIFY(!c.state->valid());
        QCOMPARE(finished.size(), 0);
        // A retry needs no validity and finishes the same post.
        QVERIFY(settle(c.state->save()).ok());
        QCOMPARE(finished.size(), 1);
        // Still one after two saves: the retry carries on with the post already made and does not
        // create a second.
        QCOMPARE(c.service->created(), 1);
    }

    // An edit needs none of the lists a new post loads, so load() is not called. The save sends
    // one PATCH and then reads the post back to check it.
    void editCheckedWithThePostAlone()
    {
        const Json post = {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old words"}};
        Composing c(editing(post));
        c.service->posts["p9"] = post;
        QVERIFY(!c.state->loading());
        QCOMPARE(c.state->body, QStringLiteral("Old words"));
        c.state->body = "  New words ";
        QVERIFY(c.state->valid());
        QSignalSpy finished(c.state.get(), &ComposeFormState::finished);
        QVERIFY(settle(c.state->save()).ok());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toString(), QStringLiteral("Changes saved"));
        // The design was not touched, so there is no read of the post's /edit address, unlike the
        // test with a changed presentation.
        QCOMPARE(sent(c.run.fake),
            (QStringList{"PATCH /api/v1/social/posts/p9", "GET /api/v1/social/posts/p9"}));
        // Only the changed field is sent, with its outer spaces removed; kind and visibility are
        // left out.
        QCOMPARE(dumpJson(c.run.fake.requests()[0].json()), dumpJson(Json({{"body", "New words"}})));
    }

    // The words of this post may be removed because its card settings remain. The plain post at
    // the end has only its words and cannot be emptied.
    void emptyEditBody()
    {
        const Json post = {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old words"}, {"ayah_card", {{"skin", "night"}}}};
        Composing c(editing(post));
        Json stored = post;
        // The service stores null where the composer sent an empty string. The check after saving
        // must take the two as equal, or this edit would never finish.
        stored["body"] = nullptr;
        c.service->posts["p9"] = stored;
        c.service->answerOnce("PATCH", "/api/v1/social/posts/p9", FakeReply::json(200, stored));
        c.state->body = "   ";
        QVERIFY(c.state->valid());
        QSignalSpy finished(c.state.get(), &ComposeFormState::finished);
        QVERIFY(settle(c.state->save()).ok());
        QCOMPARE(dumpJson(c.run.fake.requests("PATCH", "/api/v1/social/posts/p9")[0].json()), dumpJson(Json({{"body", ""}})));
        QCOMPARE(finished.size(), 1);
        Composing plain(editing({{"id", "p8"}, {"kind", "text"}, {"body", "x"}}));
        plain.state->body = "";
        QVERIFY(!plain.state->valid());
    }

    // The PATCH succeeds, but the design read back still has the plain skin instead of night. The
    // composer reports that and locks, and the next save only repeats the reads.
    void differingReadBackAfterPatchIsVerifiedByReadsAlone()
    {
        const Json post = {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old words"}};
        Composing c(editing(post));
        c.service->posts["p9"] = post;
        c.service->editData = {{"presentation", {{"skin", "plain"}}}};
        c.state->body = "New words";
        c.state->design = {{"presentation", {{"skin", "night"}}}};
        // Answers just the first read of the design with the old skin; the read made by the second
        // save is answered by the service itself.
        c.service->answerOnce("GET", "/api/v1/social/posts/p9/edit", [](const FakeRequest&) {
            return FakeReply::json(200,
                {{"post_id", "p9"}, {"presentation_allowed", true},
                    {"presentation", {{"skin", "plain"}}}});
        });
        QSignalSpy finished(c.state.get(), &ComposeFormState::finished);
        QVERIFY(settle(c.state->save()).ok());
        // The error is held as an exception pointer, so it must be thrown again to reach its code.
        // Any other kind of exception gives an empty string, which fails the comparison below.
        const auto failure = [&] {
            try {
                std::rethrow_exception(c.state->error());
            } catch (const ApiFailure& error) {
                return QString::fromStdString(error.code());
            } catch (...) { }
            return QString();
        };
        QCOMPARE(failure(), QStringLiteral("post_readback"));
        // Marks that the service has taken the PATCH, which is why the retry does not send it
        // again.
        QVERIFY(c.state->savedEdit());
        QVERIFY(c.state->locked());
        QCOMPARE(finished.size(), 0);

        // Changed after the lock on purpose: these words must not reach the service, and the two
        // GET requests below show that no second PATCH carries them.
        c.state->body = "Changed again";
        c.run.fake.clearRequests();
        QVERIFY(settle(c.state->save()).ok());
        QCOMPARE(sent(c.run.fake),
            (QStringList{"GET /api/v1/social/posts/p9", "GET /api/v1/social/posts/p9/edit"}));
        QCOMPARE(finished.size(), 1);
    }

    // A PATCH that gets no answer leaves the edit unsaved and unlocked, so the writer can go on
    // changing it. The next save builds its request from the present words and does not repeat the
    // earlier one.
    void failedPatchIsSentAgainFromTheCurrentWords()
    {
        const Json post = {{"id", "p9"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old words"}};
        Composing c(editing(post));
        c.service->posts["p9"] = post;
        c.service->answerOnce("PATCH", "/api/v1/social/posts/p9", FakeReply::silence());
        c.state->body = "New words";
        // Left without an answer past a short deadline, which the next save no longer has.
        c.run.api->setDeadline(std::chrono::milliseconds(400));
        QVERIFY(settle(c.state->save()).ok());
        c.run.api->setDeadline(ApiOptions().deadline);
        QVERIFY(c.state->error());
        QVERIFY(!c.state->savedEdit());
        QVERIFY(!c.state->locked());
        c.state->body = "Newer words";
        QVERIFY(settle(c.state->save()).ok());
        const auto patches = c.run.fake.requests("PATCH", "/api/v1/social/posts/p9");
        // One for the unanswered attempt and one for the retry; the second has to carry the newer
        // words.
        QCOMPARE(patches.size(), 2);
        QCOMPARE(dumpJson(patches[1].json()), dumpJson(Json({{"body", "Newer words"}})));
    }

    // The slash and question mark in the id are encoded as %2F and %3F. Left as they are, they
    // would split the path and start a query, and the request would address something else.
    void editedPostIdIsOneSegment()
    {
        const Json post = {{"id", "a/b?c"}, {"kind", "text"}, {"visibility", "city"},
            {"body", "Old"}};
        Composing c(editing(post));
        c.state->body = "New";
        // The outcome is ignored, since the service was given no post with this id; only the path
        // of the request matters.
        settle(c.state->save());
        QVERIFY(!c.run.fake.requests("PATCH", "/api/v1/social/posts/a%2Fb%3Fc").isEmpty());
    }
};

// Supplies main() for this test program. The .moc file has to be included after it because the
// Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ComposeStateTest)
#include "compose_state_test.moc"
