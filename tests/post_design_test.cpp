// Changing the design of a published post: which choices the edit data allows, the renditions'
// order and lead, the patch handed to the composer, and the editor that shows them.

#include "core/post_design.h"
#include "widgets/post_design_editor.h"

#include "support/settle.h"
#include "support/signed_in.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

Json quranEdit(bool allowed = true)
{
    return {{"post_id", "p1"}, {"presentation_allowed", allowed},
        {"presentation", {{"background", "scene"}, {"skin", "night"}}},
        {"renderings",
            {{"arabic", true}, {"translations", {"en.sahih"}}, {"order", {"en.sahih", "arabic"}},
                {"lead", "arabic"}}},
        {"rendering_options",
            {{{"key", "en.sahih"}, {"locale", "en"}, {"translator", "Saheeh International"}},
                {{"key", "bn.muhiuddin"}, {"locale", "bn"}, {"translator", "Muhiuddin Khan"}},
                {{"key", "ur.jalandhry"}, {"locale", "ur"}, {"translator", "Jalandhry"}}}},
        {"source", {{"surah", 2}, {"ayah_start", 255}}}};
}

// Gives QCOMPARE a QStringList, so a failed comparison can name the first differing entry.
QStringList listOf(const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    return list;
}

// Keeps the keys in the sequence the map yields them, which lets a test check key order as well as
// presence.
QStringList keysOf(const Json& map)
{
    QStringList keys;
    for (const auto& [key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// QTest runs the private slots as tests and pairs a slot with its _data twin, running it once per
// row. The earlier tests drive PostDesignSelection and the two postEdit functions directly on
// JSON. The editor tests place a PostDesignEditor in a signed-in run whose fake server answers the
// edit request.
class PostDesignTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingChangesWithoutPermission()
    {
        PostDesignSelection selection(quranEdit(false));
        selection.style("skin", "sand");
        selection.include("bn.muhiuddin", true);
        // Both edits above name values that are accepted when permission is given, so the empty
        // patch comes from the flag alone. An unchanged selection still counts as valid.
        QCOMPARE(dumpJson(selection.patch()), std::string("{}"));
        QVERIFY(selection.valid());
    }

    // The two halves of the patch differ in grain: presentation carries just the changed keys,
    // while one changed rendition sends the complete renderings object.
    void presentationFirstThenTheWholeRenderings()
    {
        PostDesignSelection selection(quranEdit());
        selection.style("skin", "sand");
        // This post is not a dua, so family is dropped and does not show up in the patch. The
        // untouched background is left out too.
        selection.style("family", "picture");
        QVERIFY(selection.valid());
        QCOMPARE(dumpJson(selection.patch()), std::string(R"({"presentation":{"skin":"sand"}})"));
        selection.include("bn.muhiuddin", true);
        QCOMPARE(keysOf(selection.patch()), (QStringList{"presentation", "renderings"}));
        // The new translation goes to the end of both lists, and the lead stays on Arabic although
        // Arabic is second in the order. The comparison is on dumped text, so key order matters
        // here as well.
        QCOMPARE(dumpJson(selection.patch()["renderings"]),
            std::string(R"({"arabic":true,"translations":["en.sahih","bn.muhiuddin"],)"
                        R"("order":["en.sahih","arabic","bn.muhiuddin"],"lead":"arabic"})"));
    }

    // The saved skin is night in all three rows, so each expected skin is one that choosing the
    // family must have set: plain for a picture, emerald for a scene or a colour.
    void duaBackgroundChoosesItsStyle_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("skin");
        QTest::newRow("picture") << "picture" << "plain";
        QTest::newRow("scene") << "scene" << "emerald";
        QTest::newRow("colour") << "colour" << "emerald";
    }

    void duaBackgroundChoosesItsStyle()
    {
        QFETCH(QString, family);
        QFETCH(QString, skin);
        PostDesignSelection selection({{"post_id", "p1"}, {"presentation_allowed", true},
            {"presentation", {{"kind", "dua_artwork"}, {"skin", "night"}}}});
        // The kind dua_artwork in the presentation is what marks this post as a dua.
        QVERIFY(selection.dua());
        selection.style("family", family.toStdString());
        // Both sides are dumped, so the skin is compared as quoted JSON text.
        QCOMPARE(dumpJson(selection.currentStyle()["skin"]), dumpJson(skin.toStdString()));
        // Keys of the other kind of post are not taken.
        selection.style("image_format", "portrait");
        QVERIFY(!selection.currentStyle().contains("image_format"));
    }

    // The saved order names ur.jalandhry, which is not among the chosen translations, and omits
    // Arabic and bn.muhiuddin. Mending drops the first, keeps en.sahih in its place, then appends
    // what is missing, Arabic before the translation.
    void savedOrderIsMended()
    {
        PostDesignSelection selection({{"post_id", "p1"}, {"presentation_allowed", true},
            {"renderings",
                {{"arabic", true}, {"translations", {"bn.muhiuddin", "en.sahih"}},
                    {"order", {"ur.jalandhry", "en.sahih"}}}},
            {"source", {{"surah", 1}}}});
        QCOMPARE(listOf(selection.order()), (QStringList{"en.sahih", "arabic", "bn.muhiuddin"}));
    }

    // Arabic does not count towards the limit. With en.sahih and bn.muhiuddin chosen, ur.jalandhry
    // is refused and the earlier choices stay; once en.sahih is removed there is room, and
    // ur.jalandhry joins at the end.
    void atMostTwoTranslations()
    {
        PostDesignSelection selection(quranEdit());
        selection.include("bn.muhiuddin", true);
        selection.include("ur.jalandhry", true);
        QCOMPARE(listOf(selection.order()), (QStringList{"en.sahih", "arabic", "bn.muhiuddin"}));
        selection.include("en.sahih", false);
        selection.include("ur.jalandhry", true);
        QCOMPARE(listOf(selection.order()), (QStringList{"arabic", "bn.muhiuddin", "ur.jalandhry"}));
        // A key the post does not offer is never added.
        selection.include("fr.hamidullah", true);
        QCOMPARE(selection.order().size(), size_t(3));
        QVERIFY(selection.valid());
    }

    void leadFollowsTheOrder()
    {
        PostDesignSelection selection(quranEdit());
        selection.moveEarlier("arabic");
        QCOMPARE(listOf(selection.order()), (QStringList{"arabic", "en.sahih"}));
        // Moving a rendition changes its position but not which one leads.
        QCOMPARE(dumpJson(selection.renderings()["lead"]), std::string("\"arabic\""));
        // Highlighting the rendition that already leads clears the lead, so the call works as a
        // toggle.
        selection.highlight("arabic");
        QVERIFY(selection.renderings()["lead"].is_null());
        selection.highlight("en.sahih");
        // Removing the leading rendition must clear the lead too, or the lead would name something
        // absent from the order.
        selection.include("en.sahih", false);
        QVERIFY(selection.renderings()["lead"].is_null());
        selection.include("arabic", false);
        QVERIFY(selection.order().empty());
        // An order with neither Arabic nor a translation is the invalid state that the editor test
        // below sees reported.
        QVERIFY(!selection.valid());
    }

    // Without a source, including a translation and moving the lead both leave the renderings
    // unchanged, even though the post permits design edits and offers the translation.
    void renditionsNeedASource()
    {
        Json edit = quranEdit();
        edit.erase("source");
        PostDesignSelection selection(edit);
        selection.include("bn.muhiuddin", true);
        selection.highlight("en.sahih");
        QVERIFY(!selection.changedRenderings());
    }

    // What matters is content, not the presence of a key: an empty ayah_card and a null
    // hadith_entry_id do not allow an empty body, while a card holding a skin does.
    void emptyBodies_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << R"({"kind":"text","ayah_card":{}})" << false;
        QTest::newRow("card") << R"({"ayah_card":{"skin":"night"}})" << true;
        QTest::newRow("quran") << R"({"quran_reference":{"surah":2}})" << true;
        QTest::newRow("hadith id") << R"({"hadith_entry_id":"h7"})" << true;
        QTest::newRow("null hadith id") << R"({"hadith_entry_id":null})" << false;
    }

    void emptyBodies()
    {
        QFETCH(QString, post);
        QFETCH(bool, allowed);
        QCOMPARE(postEditAllowsEmptyBody(*parseJson(post.toUtf8())), allowed);
    }

    // The check runs from what was sent to what came back. Extra keys in the reply are accepted,
    // but a sent map that is missing fails, and lists must agree in order. In the last row neither
    // the body nor a presentation that is plain text is compared, so an empty reply still matches.
    void readBackMatches_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("back");
        QTest::addColumn<bool>("matches");
        QTest::newRow("extra keys back")
            << R"({"presentation":{"skin":"sand"}})"
            << R"({"presentation":{"skin":"sand","background":"scene"}})" << true;
        QTest::newRow("other order")
            << R"({"renderings":{"translations":["a","b"]}})"
            << R"({"renderings":{"translations":["b","a"]}})" << false;
        QTest::newRow("missing map") << R"({"presentation":{"skin":"sand"}})" << "{}" << false;
        QTest::newRow("words only") << R"({"body":"x","presentation":"sand"})" << "{}" << true;
    }

    void readBackMatches()
    {
        QFETCH(QString, sent);
        QFETCH(QString, back);
        QFETCH(bool, matches);
        // The parsed results are dereferenced directly, so every row has to hold well-formed JSON.
        QCOMPARE(postEditReadbackMatches(*parseJson(sent.toUtf8()), *parseJson(back.toUtf8())),
            matches);
    }

    void editorReportsChangesAndHonoursTheLock()
    {
        SignedIn run;
        Json edit = quranEdit();
        edit["presentation"]["image_format"] = "panorama";
        // The reply is registered before the editor is created, so it is ready whenever the editor
        // asks for its data.
        run.fake.on("GET", "/api/v1/social/posts/p1/edit", FakeReply::json(200, edit));
        std::vector<std::pair<Json, bool>> reports;
        auto* editor = run.place(new PostDesignEditor(FeedSession(run.controller), "p1", false,
            [&](const Json& patch, bool valid) { reports.emplace_back(patch, valid); }));
        // The selection appears once the edit data has arrived; the controls looked up below
        // depend on it.
        QTRY_VERIFY(editor->selection());
        run.click("post-design-toggle");
        auto* format = run.shown<QComboBox>("post-design-image_format");
        // QVERIFY leaves the test on failure, which keeps the lines below from using a null
        // pointer.
        QVERIFY(format);
        // A saved value outside the list stays selectable, last.
        QCOMPARE(format->itemData(format->count() - 1).toString(), QStringLiteral("panorama"));
        QCOMPARE(format->currentData().toString(), QStringLiteral("panorama"));
        editor->change([](PostDesignSelection& s) { s.style("image_format", "square"); });
        // One report after one change also shows that loading the data reported nothing.
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(dumpJson(reports[0].first),
            std::string(R"({"presentation":{"image_format":"square"}})"));
        QVERIFY(reports[0].second);

        auto* bangla = run.shown<QCheckBox>("post-design-include-bn.muhiuddin");
        QVERIFY(bangla && bangla->isEnabled());
        // Removing Arabic still leaves en.sahih, so it takes the second removal to make the
        // selection invalid. Each change reports, bringing the total to three.
        editor->change([](PostDesignSelection& s) { s.include("arabic", false); });
        editor->change([](PostDesignSelection& s) { s.include("en.sahih", false); });
        QTRY_VERIFY(run.shown<QLabel>("post-design-invalid"));
        QCOMPARE(run.shown<QLabel>("post-design-invalid")->text(),
            QStringLiteral("Choose the Arabic, a translation, or both."));
        QVERIFY(!reports.back().second);

        editor->setLocked(true);
        editor->change([](PostDesignSelection& s) { s.include("arabic", true); });
        // The count stays at three because a locked editor ignores the change and does not call
        // back.
        QCOMPARE(reports.size(), size_t(3));
        QTRY_VERIFY(run.shown<QComboBox>("post-design-skin"));
        // Locking disables the control but leaves it on view.
        QVERIFY(!run.shown<QComboBox>("post-design-skin")->isEnabled());
    }

    // The editor goes with the composer that holds it: edit data arriving after that finds
    // nothing to fill (the instrumented build reports any read of the editor).
    void editorGoneBeforeItsEditDataIsLeftAlone()
    {
        SignedIn run;
        FakeHold late;
        run.fake.on(
            "GET", "/api/v1/social/posts/p1/edit", FakeReply::json(200, quranEdit()).heldBy(late));
        auto* editor
            = run.place(new PostDesignEditor(FeedSession(run.controller), "p1", false, {}));
        // Waits until the request has really gone out. Deleting the editor sooner would not
        // exercise a reply arriving for a destroyed editor.
        QTRY_COMPARE(run.fake.requests("GET", "/api/v1/social/posts/p1/edit").size(), 1);
        delete editor;
        late.release();
        // Asked after the release: its answer comes once the held one has been read.
        QVERIFY(settle(run.api.request("GET", "/account/me")).ok());
        // Keeps the event loop turning a little longer so that any late work can run before the
        // final count, which confirms that the edit data was asked for once.
        QTest::qWait(50);
        QCOMPARE(run.fake.requests("GET", "/api/v1/social/posts/p1/edit").size(), 1);
    }

    // A clear refusal shows no message. A reply for p2 when p1 was asked for, or one without the
    // permission flag, counts as unusable data and shows the notice; a missing flag is not read as
    // false.
    void editorShowsWhatItCannotOffer_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("not allowed") << R"({"post_id":"p1","presentation_allowed":false})" << "";
        QTest::newRow("another post") << R"({"post_id":"p2","presentation_allowed":true})"
                                      << "Design options are unavailable. Your words can still "
                                         "be edited.";
        QTest::newRow("no flag") << R"({"post_id":"p1"})"
                                 << "Design options are unavailable. Your words can still be "
                                    "edited.";
    }

    void editorShowsWhatItCannotOffer()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        SignedIn run;
        run.fake.on("GET", "/api/v1/social/posts/p1/edit",
            FakeReply::raw(200, reply.toUtf8(), {{"Content-Type", "application/json"}}));
        auto* editor = run.place(new PostDesignEditor(FeedSession(run.controller), "p1", false, {}));
        // Either outcome ends the wait, since the rows cover both a usable reply and a failed one.
        QTRY_VERIFY(editor->selection() || editor->failed());
        QVERIFY(!run.shown("post-design-toggle"));
        auto* status = run.shown<QLabel>("post-design-status");
        // A missing status label counts as empty text, so the refused row passes whether the label
        // is absent or blank.
        QCOMPARE(status ? status->text() : QString(), text);
    }
};

// Supplies main and runs the class above. The moc include after it is needed because a Q_OBJECT
// class is declared in this source file instead of a header.
QTEST_MAIN(PostDesignTest)
#include "post_design_test.moc"
