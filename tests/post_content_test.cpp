// Post content offscreen: the skins of the body, milestones and their sentences, the Quran and
// Hadith citations with their rendition order and routes, dua citations on artwork and the
// references that can no longer be shown, framed by the themed panel.

#include "widgets/post_content.h"
#include "widgets/salah_share_card.h"

#include "widgets/content_panel.h"
#include "widgets/dua_citation.h"
#include "widgets/governed_text.h"
#include "widgets/scripture_citation.h"

#include "core/strings.h"

#include "support/isolates.h"
#include "support/scoped_text_scale.h"
#include "support/signed_in.h"
#include "support/written_text.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextDocument>
#include <QTest>

namespace {

// The parsed result is dereferenced with no check, so the text passed in must be well-formed JSON.
// Values spliced in with arg() have to keep it so.
Json parse(const QString& text)
{
    return *parseJson(text.toStdString());
}

// Each test makes its own instance, so the controller and the widgets placed through it belong to
// that test. A record goes through sharedPost before PostContent sees it, and place hands back the
// same widget with its type kept, so calls can be chained on it.
struct Content : SignedIn
{
    PostContent* make(const Json& post)
    {
        return place(new PostContent(controller, sharedPost(post)));
    }
};

// Gathers the text of the labels below a widget in findChildren order, leaving out hidden ones.
// Tests compare the list whole when nothing else may be shown, or search it when one sentence
// matters.
QStringList texts(const QWidget* view)
{
    QStringList found;
    for (const QLabel* label : view->findChildren<QLabel*>()) {
        // Visibility is asked relative to the window, so a label counts when nothing between it
        // and the window is hidden, even if the window itself is not on screen yet.
        if (!label->isVisibleTo(view->window()))
            continue;
        // A post's words are laid out as rich text; what they say is kept beside.
        const QVariant plain = label->property("plainText");
        // The plainText property wins where it is set, because text() on such a label returns
        // markup. Labels without the property yield an invalid QVariant and fall back to text().
        found << (plain.isValid() ? plain.toString() : label->text());
    }
    return found;
}

// Matches a case-sensitive part of any one text. It serves where a test fixes only the telling
// words of a sentence; a part split over two labels does not match.
bool anyContains(const QStringList& list, const QString& part)
{
    return std::any_of(list.begin(), list.end(), [&](const QString& text) {
        return text.contains(part);
    });
}

// A passage with an English (K1) and a Bengali (K2) rendition on each of two ayahs.
Json passage(const QString& extra = QString())
{
    // The %1 stands straight after a value, so extra has to bring its own leading comma, as in
    // ,"rendition_order":["K2"]. The empty default leaves valid JSON with no further members.
    return parse(QStringLiteral(R"({"surah_name_transliterated":"Al-Ikhlas","reference":"112:1-2",
        "surah_number":112,"ayah_start":1,"text_available":true,"arabic_included":true%1,
        "ayahs":[{"ayah":1,"arabic":"قل هو الله أحد","translations":[
            {"translation_key":"K1","text":"Say: He is Allah, the One!","locale":"en","title":"T",
             "translator":"Pickthall"},
            {"translation_key":"K2","text":"বলুন","locale":"bn","title":"B","translator":"X"}]},
         {"ayah":2,"arabic":"الله الصمد","translations":[
            {"translation_key":"K1","text":"Allah, the eternally Besought of all!","locale":"en",
             "title":"T","translator":"Pickthall"},
            {"translation_key":"K2","text":"আল্লাহ","locale":"bn","title":"B","translator":"X"}]}]})")
                     .arg(extra));
}

} // namespace

// Qt Test runs each private slot as a test. Where a slot with the same name and _data exists, it
// runs first and fills the rows, and the test then runs once per row, reading the columns by name
// through QFETCH.
class PostContentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty theme stands for a body with no panel around it. The second row shows a card skin
    // of "plain" giving way to the template's card_skin, and the last shows that a poll keeps its
    // body at 15 pixels even when a skin is set.
    void theBodyTakesTheSkin_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("size");
        QTest::newRow("night") << R"({"kind":"text","body":"Hi","ayah_card":{"skin":"night"}})"
                               << "night" << 23;
        QTest::newRow("plain card, sand template")
            << R"({"kind":"text","body":"Hi","ayah_card":{"skin":"plain"},
                   "display_template":{"card_skin":"sand"}})"
            << "sand" << 23;
        QTest::newRow("neither") << R"({"kind":"text","body":"Hi"})" << "" << 15;
        QTest::newRow("another kind in a skin")
            << R"({"kind":"poll","body":"Hi","ayah_card":{"skin":"night"}})" << "" << 15;
    }

    void theBodyTakesTheSkin()
    {
        QFETCH(QString, post);
        QFETCH(QString, theme);
        QFETCH(int, size);
        Content run;
        PostContent* content = run.make(parse(post));
        auto* body = content->findChild<QLabel*>("post-body");
        QVERIFY(body);
        QCOMPARE(body->property("plainText").toString(), QStringLiteral("Hi"));
        QCOMPARE(body->font().pixelSize(), size);
        // The cast gives null when the body's direct parent is not a ContentPanel, which is just
        // what the unthemed rows expect. Putting another widget between the panel and the body
        // would make the themed rows fail here.
        auto* panel = qobject_cast<ContentPanel*>(body->parentWidget());
        if (theme.isEmpty()) {
            QVERIFY(!panel);
            return;
        }
        QVERIFY(panel);
        QCOMPARE(panel->theme(), theme);
        // Exact colours are compared for night only; the sand row is held to its theme name and
        // type size.
        if (theme == QLatin1String("night")) {
            QCOMPARE(panel->ground(), QColor::fromRgba(0xFF16161A));
            QCOMPARE(body->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFF6F4EE));
        }
    }

    void skinsAndCardSettings()
    {
        // A dua_artwork card that names no skin resolves to emerald, but one that names "plain"
        // outright stays plain. An absent skin and a plain skin are therefore different inputs and
        // must not be merged early.
        QCOMPARE(resolvedSkin(parse(R"({"ayah_card":{"kind":"dua_artwork"}})")), "emerald");
        QCOMPARE(resolvedSkin(parse(R"({"ayah_card":{"kind":"dua_artwork","skin":"plain"}})")),
            "plain");
        QCOMPARE(resolvedSkin(parse(R"({})")), "plain");
        // The card's own align wins over the template's layout: "left" is kept although the
        // template says "centered".
        const Json kept = cardSettings(
            parse(R"({"ayah_card":{"align":"left"},"display_template":{"layout":"centered"}})"));
        QVERIFY(kept["align"] == Json("left"));
        // With no ayah_card at all, the settings come from the template. The "centered" layout
        // turns into align "center", the parts list is carried over unchanged, and the skin is
        // filled in as "plain".
        const Json centred = cardSettings(parse(
            R"({"display_template":{"layout":"centered","parts":["translation"]}})"));
        QVERIFY(centred["align"] == Json("center"));
        QVERIFY(centred["parts"] == Json::array({"translation"}));
        QVERIFY(centred["skin"] == Json("plain"));
    }

    void panelsFollowTheirTheme()
    {
        Content run;
        auto* dawn = run.place(new ContentPanel({}, false, QStringLiteral("dawn")));
        QCOMPARE(dawn->ground(), QColor::fromRgba(0xFFECE2F0));
        // The second ground colour is optional. Falling back to an invalid QColor makes a missing
        // one fail the comparison instead of reading an empty optional.
        QCOMPARE(dawn->groundEnd().value_or(QColor()), QColor::fromRgba(0xFFD6E2F0));
        QCOMPARE(dawn->ink(), QColor::fromRgba(0xFF2A2038));

        // The labels are made before any panel exists, with a tone and not a theme. Their colours
        // are read after the night panel has taken them in, so the values compared are those that
        // go with that panel's theme.
        QLabel* error = panelText(QStringLiteral("e"), std::nullopt, QFont::Normal, PanelTone::error);
        QLabel* muted = panelText(QStringLiteral("m"), std::nullopt, QFont::Normal, PanelTone::muted);
        auto* night = run.place(new ContentPanel({error, muted}, true, QStringLiteral("night")));
        QCOMPARE(error->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFFB4AB));
        QCOMPARE(muted->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFB2AEA5));
        QVERIFY(night->border().alphaF() < 0.3);

        // Any name outside the table is drawn as plain.
        auto* plain = run.place(new ContentPanel({}, true, QStringLiteral("plain")));
        // Both panels get the same contents and the same flag, so the theme name is the only
        // difference between them and equal colours show the fallback at work.
        auto* other = run.place(new ContentPanel({}, true, QStringLiteral("ocean")));
        QCOMPARE(other->ground(), plain->ground());
        QCOMPARE(other->border(), plain->border());
        QVERIFY(!other->groundEnd());
    }

    // Inserted names and references are wrapped in U+2068 and U+2069, the first strong isolate and
    // its closing mark, so a name in another script cannot reorder the sentence around it. The
    // expected strings carry these characters, and a sentence without them does not match.
    void milestoneSentences_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("khatms") << R"({"milestone_key":"milestone.khatm_completed","parameters":{"count":3}})"
                                << "Completed 3 khatms of the Quran";
        QTest::newRow("one khatm") << R"({"milestone_key":"milestone.khatm_completed","parameters":{"count":1}})"
                                   << "Completed a khatm of the Quran";
        // The count here is the string "3", which is not taken as a number, so the sentence falls
        // back to the wording for one khatm.
        QTest::newRow("count as text") << R"({"milestone_key":"milestone.khatm_completed","parameters":{"count":"3"}})"
                                       << "Completed a khatm of the Quran";
        // Equal start and end collapse to a single verse: 255 to 255 reads 2:255, while 1 to 3 in
        // the next row reads 5:1-3.
        QTest::newRow("ayah") << R"({"milestone_key":"milestone.quran_memorised_ayah",
                                     "parameters":{"surah":2,"ayah_start":255,"ayah_end":255}})"
                              << "Memorised \u2068Al-Baqarah\u2069 \u20682:255\u2069";
        // Surah 5 has no name to show here, so its number stands in the name's place, inside an
        // isolate of its own.
        QTest::newRow("range, unnamed surah")
            << R"({"milestone_key":"milestone.quran_memorised_ayah",
                                     "parameters":{"surah":5,"ayah_start":1,"ayah_end":3}})"
            << "Memorised \u20685\u2069 \u20685:1-3\u2069";
        QTest::newRow("surah") << R"({"milestone_key":"milestone.quran_memorised_surah",
                                      "parameters":{"surah":114,"ayah_start":1}})"
                               << "Memorised Surah \u2068An-Nas\u2069";
        QTest::newRow("days") << R"({"milestone_key":"milestone.fajr_streak_days","parameters":{"days":40}})"
                              << "40-day Fajr streak";
        QTest::newRow("plural one") << R"({"milestone_key":"milestone.dhikr_days","parameters":{"days":1}})"
                                    << "1 day of dhikr";
        QTest::newRow("fast")
            << R"({"milestone_key":"milestone.sunnah_fast_kept","parameters":{"fast_kind":"monday"}})"
            << "Fasted — \u2068Monday\u2069";
        // A key that is not known, here also without parameters, still gives a general sentence,
        // so a caller has something to show.
        QTest::newRow("unknown") << R"({"milestone_key":"milestone.flying"})" << "A milestone";
    }

    void milestoneSentences()
    {
        QFETCH(QString, card);
        QFETCH(QString, sentence);
        QCOMPARE(milestoneText(parse(card)), sentence);
    }

    void prayerMilestonesUseTheShareCard()
    {
        Content run;
        // The opacity placeholder is unquoted so that a number or null can be put in, while the
        // date placeholder sits inside quotes. Filling them in the wrong order would put a bare
        // date into the JSON and break it.
        const QString post = QStringLiteral(R"({"kind":"salah_milestone","body":"Alhamdulillah",
            "ayah_card":{"panel_opacity":%1},"worship_card":{"milestone_key":"milestone.prayer_kept",
            "achieved_on":"%2","parameters":{"mosque_name":"East Hill"}}})");
        PostContent* card = run.make(parse(post.arg(QStringLiteral("50"), QStringLiteral("2026-03-02"))));
        auto* share = card->findChild<SalahShareCard*>("salah-share-card");
        QVERIFY(share);
        // The stored figure is not used as a plain percentage: 50 comes out as 0.65 and 100 as
        // 0.95. A null value gives 0.85, as the third case below shows.
        QCOMPARE(share->look().panelOpacity, 0.65);
        QCOMPARE(share->selection().value("display_mosque_name", ""), "East Hill");
        // When the share card is used, the body has no post-body label of its own.
        QVERIFY(!card->findChild<QLabel*>("post-body"));
        QCOMPARE(run.make(parse(post.arg("100", "2026-03-02")))
                     ->findChild<SalahShareCard*>("salah-share-card")->look().panelOpacity,
            0.95);
        QCOMPARE(run.make(parse(post.arg("null", "2026-03-02")))
                     ->findChild<SalahShareCard*>("salah-share-card")->look().panelOpacity,
            0.85);

        // Not a date: the plain milestone panel, with the body above it.
        PostContent* plain = run.make(parse(post.arg("50", "soon")));
        // The date "soon" cannot be read, so no share card is made, although the milestone key and
        // the mosque name are the same as before. The plain panel takes over with the general
        // sentence.
        QVERIFY(!plain->findChild<QWidget*>("salah-share-card"));
        QCOMPARE(plain->findChild<QLabel*>("milestone-text")->text(), QStringLiteral("A milestone"));
        QVERIFY(plain->findChild<QLabel*>("post-body"));
    }

    void theWordsStandOneAndAHalfTimesTheirSizeApart_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("words");
        QTest::newRow("themed") << R"({"kind":"text","ayah_card":{"skin":"night"}})" << 23
                                << "one";
        QTest::newRow("plain") << R"({"kind":"text"})" << 15 << "one";
        QTest::newRow("arabic") << R"({"kind":"text"})" << 15 << QString::fromUtf8("سلام");
        QTest::newRow("markup stays text") << R"({"kind":"text"})" << 15 << "<b>one</b> & 2";
    }

    // Lines of a post's words are 1.6 times the type size apart, whatever the face, and the
    // words are shown as written.
    void theWordsStandOneAndAHalfTimesTheirSizeApart()
    {
        QFETCH(QString, post);
        QFETCH(int, size);
        QFETCH(QString, words);
        Content run;
        // Builds a fresh post with the same words on each of the given number of lines and
        // measures the label at a width of 600. A missing label gives -1, which the check on the
        // two-line height catches.
        const auto height = [&](int lines) {
            Json record = parse(post);
            QStringList body;
            for (int line = 0; line < lines; ++line)
                body << words;
            record["body"] = utf8(body.join(QLatin1Char('\n')));
            auto* label = run.make(record)->findChild<QLabel*>("post-body");
            return label ? label->heightForWidth(600) : -1;
        };
        const int two = height(2);
        const int five = height(5);
        QVERIFY(two > 0);
        // Subtracting the two heights cancels whatever is added once, such as margins, and leaves
        // exactly three line steps. At size 15 that is 3 * 15 * 1.6 = 72 pixels, at size 23 it is
        // 110.4; the 2 pixels of slack absorb rounding.
        QVERIFY2(std::abs((five - two) - 3 * size * 1.6) <= 2,
            qPrintable(QStringLiteral("%1 for three lines").arg(five - two)));
        Json record = parse(post);
        record["body"] = utf8(words);
        QList<QLabel*> labels = run.make(record)->findChildren<QLabel*>("post-body");
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->property("plainText").toString(), words);
        // The label holds markup, so it is read back through a QTextDocument. If the words were
        // not escaped, "<b>one</b> & 2" would come back as "one & 2" and no longer match what was
        // written.
        QTextDocument shown;
        shown.setHtml(labels[0]->text());
        QCOMPARE(shown.toPlainText(), words);
    }

    // A post whose paragraphs are in different languages reads each in its own direction, at
    // its own start edge, in the plain card and on a skin.
    void eachParagraphOfAPostReadsInItsOwnDirection_data()
    {
        QTest::addColumn<QString>("post");
        QTest::newRow("plain") << R"({"kind":"text"})";
        QTest::newRow("themed") << R"({"kind":"text","ayah_card":{"skin":"night"}})";
    }

    void eachParagraphOfAPostReadsInItsOwnDirection()
    {
        QFETCH(QString, post);
        Content run;
        // Four paragraphs: English, Arabic, an empty one and Bengali. The empty one has to survive
        // as a paragraph of its own, and the Bengali after the Arabic shows that direction is not
        // carried on from the paragraph before.
        const QString body = QString::fromUtf8(
            "Tonight's reminder\nاللهم بارك لنا في رمضان\n\nলাইলাতুল কদর খুঁজুন");
        Json record = parse(post);
        record["body"] = utf8(body);
        auto* label = run.make(record)->findChild<QLabel*>("post-body");
        QVERIFY(label);
        // The label is waited for and then painted once, with the picture thrown away, before its
        // drawn paragraphs are inspected.
        QTRY_VERIFY(label->isVisible());
        (void)label->grab();
        QCOMPARE(drawnParagraphs(label),
            QStringList({"ltr at the left", "rtl at the right", "empty", "ltr at the left"}));
        QCOMPARE(shownWords(label), body);
    }

    // Digits follow the interface language in both the verse labels and the heading, while the
    // surah name stays as the record gives it. In Arabic the separator also changes, from a middle
    // dot to a dash.
    void verseNumbersInTheInterfaceDigits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("verses");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en" << QStringList{"112:1", "112:2"} << "Al-Ikhlas · 112:1-2";
        QTest::newRow("bn") << "bn"
                            << QStringList{QString::fromUtf8("১১২:১"), QString::fromUtf8("১১২:২")}
                            << QString::fromUtf8("Al-Ikhlas · ১১২:১-২");
        // The heading's reference reads left to right inside the Arabic line, as its verses do.
        QTest::newRow("ar") << "ar"
                            << QStringList{QString::fromUtf8("١١٢:١"), QString::fromUtf8("١١٢:٢")}
                            << QString::fromUtf8(
                                   "Al-Ikhlas – \u200F\u2066١١٢\u200E:\u200E١\u200E-\u200E٢\u2069");
    }

    void verseNumbersInTheInterfaceDigits()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, verses);
        QFETCH(QString, title);
        setInterfaceLanguage(language);
        // The interface language outlives the test, and a failed QCOMPARE returns from the
        // function at once. The guard puts English back on that path too, so later tests that
        // compare English sentences are not upset.
        const auto english = qScopeGuard([] { setInterfaceLanguage(QStringLiteral("en")); });
        Content run;
        Json post = parse(R"({"kind":"quran_ayah"})");
        post["quran"] = passage();
        QWidget* made = run.make(post);
        QStringList shown;
        for (QLabel* verse : made->findChildren<QLabel*>("quran-citation-verse"))
            shown << verse->text();
        QCOMPARE(shown, verses);
        // The first strong isolates are taken out before comparing, so the table needs no marks
        // around the name. The directional marks around the Arabic reference are part of the
        // expected title and are still compared.
        QCOMPARE(
            withoutFirstStrongIsolates(made->findChild<QLabel*>("quran-citation-title")->text()),
            title);
    }

    void kindsWithoutTheirDataShowNotices_data()
    {
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("key");
        QTest::newRow("quran") << R"({"kind":"quran_ayah"})" << "common.scriptureNotLicensed";
        // The hadith member is present but is an array instead of an object, and it is treated
        // like missing data: the notice appears in place of a citation.
        QTest::newRow("hadith") << R"({"kind":"hadith","hadith":[1]})" << "common.referenceWithdrawn";
        QTest::newRow("charity") << R"({"kind":"charity_impact","amount_hidden":true})"
                                 << "common.post.amountHidden";
    }

    void kindsWithoutTheirDataShowNotices()
    {
        QFETCH(QString, post);
        QFETCH(QString, key);
        Content run;
        auto* notice = run.make(parse(post))->findChild<QWidget*>("post-notice");
        QVERIFY(notice);
        // The notice is recognised by its message key, so rewording the sentence does not break
        // this test.
        QCOMPARE(notice->property("key").toString(), key);
    }

    void charityWithItsAmountShowsOnlyTheBody()
    {
        Content run;
        PostContent* content
            = run.make(parse(R"({"kind":"charity_impact","amount_hidden":false,"body":"Blankets"})"));
        // The whole list is compared, so one more visible label, such as a notice, would fail
        // here.
        QCOMPARE(texts(content), QStringList{"Blankets"});
    }

    void aQuranPostWithItsNoteAndReferences()
    {
        Content run;
        Json post = parse(R"({"kind":"quran_ayah","body":"Why I share it",
            "ayah_card":{"skin":"garnet"}})");
        post["quran"] = passage();
        // The same passage is used twice, once as the post's own and once as a reference, so that
        // any difference between the two citations comes from where they stand.
        post["references"] = Json::array({{{"available", true}, {"kind", "quran"}, {"quran", passage()}}});
        PostContent* content = run.make(post);
        QCOMPARE(content->findChild<QLabel*>("post-author-note")->text(),
            QStringLiteral("The author's own note"));
        // The skin goes to the citation and not to the note: the body keeps the plain 15 pixels
        // although the card is garnet.
        QCOMPARE(content->findChild<QLabel*>("post-body")->font().pixelSize(), 15);
        const QList<QuranPostCitation*> citations = content->findChildren<QuranPostCitation*>();
        QCOMPARE(citations.size(), 2);
        // The order of findChildren matters here: the post's own citation comes first and wears
        // the card's skin, and the one in the references stays plain.
        QCOMPARE(citations[0]->theme(), QStringLiteral("garnet"));
        QCOMPARE(citations[1]->theme(), QStringLiteral("plain"));
    }

    // At double text in the room of a narrow card, a citation inside the references stands in
    // two panels' padding: its button to open the reference cuts its label short at its end
    // rather than widen the post.
    void theOpenReferenceButtonGivesWayInANarrowCard()
    {
        // The doubled scale lasts as long as this object does, so it is made before the post and
        // kept to the end of the test.
        const ScopedTextScale text(2.0, true);
        Content run;
        Json post = parse(R"({"kind":"quran_ayah","body":"Why I share it",
            "ayah_card":{"skin":"garnet"}})");
        post["quran"] = passage();
        post["references"] = Json::array({{{"available", true}, {"kind", "quran"}, {"quran", passage()}}});
        PostContent* content = run.make(post);
        constexpr int room = 300;
        // The minimum width is checked first because a layout that asks for more than 300 pixels
        // would keep the window from shrinking to the room given below.
        QVERIFY2(content->minimumSizeHint().width() <= room,
            qPrintable(QString::number(content->minimumSizeHint().width())));
        content->window()->resize(room, 2400);
        // Layout follows the resize through the event loop, so the width is polled for before any
        // button is measured.
        QTRY_COMPARE(content->width(), room);
        const QList<QPushButton*> buttons
            = content->findChildren<QPushButton*>(QStringLiteral("citation-open-reference"));
        QCOMPARE(buttons.size(), 2);
        for (const QPushButton* button : buttons) {
            // The buttons sit at different depths, so their corners are mapped into the content's
            // coordinates before being held against its edges.
            const QRect box(button->mapTo(content, QPoint()), button->size());
            QVERIFY2(box.left() >= 0 && box.right() < room,
                qPrintable(QStringLiteral("%1 + %2").arg(box.left()).arg(box.width())));
            QVERIFY2(button->width() >= button->minimumSizeHint().width(),
                qPrintable(QString::number(button->width())));
            // Whole where the room allows, else its start and an ellipsis; whole to a reader.
            QString shown = button->text();
            // A shortened label has to be a true beginning of the full one: "Open ref…" loses its
            // ellipsis and "Open ref" is then compared with the start of "Open reference". The
            // accessible name has to stay whole either way.
            if (shown != QStringLiteral("Open reference")) {
                QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
                shown.chop(1);
                QVERIFY2(QStringLiteral("Open reference").startsWith(shown), qPrintable(shown));
            }
            QCOMPARE(button->accessibleName(), QStringLiteral("Open reference"));
        }
    }

    void renditionOrders()
    {
        Json quran = passage(QStringLiteral(R"(,"rendition_order":["K2","arabic","K3","K2"])"));
        // The translations of the first ayah are copied to the top level of the record, where
        // renditionOrder is given its keys to choose from.
        Json joined = quran;
        joined["translations"] = quran["ayahs"][0]["translations"];
        // K3 has no translation and the second K2 is a repeat, so both drop out. K1 exists but is
        // not named in the order, and it is not added back.
        QVERIFY(renditionOrder(joined) == (std::vector<std::string>{"K2", "arabic"}));
        joined.erase("rendition_order");
        // With no stored order, Arabic comes first and the translations follow in the order of the
        // record.
        QVERIFY(renditionOrder(joined) == (std::vector<std::string>{"arabic", "K1", "K2"}));
        joined["arabic_included"] = false;
        joined["rendition_order"] = Json::array({"arabic", "K1"});
        // Arabic is dropped when it is not included, even though the stored order still names it.
        QVERIFY(renditionOrder(joined) == (std::vector<std::string>{"K1"}));
    }

    void theQuranCitationShowsTheOrderedRenditions()
    {
        Content run;
        auto* citation = run.place(new QuranPostCitation(
            passage(QStringLiteral(R"(,"rendition_order":["K2","arabic","K3"])")), Json::object()));
        QStringList shown;
        for (const Quotation* quote : citation->findChildren<Quotation*>())
            shown << quote->language();
        // The order is applied within each ayah, not across the passage: Bengali then Arabic for
        // the first, and the same again for the second. K3 leaves no gap.
        QCOMPARE(shown, (QStringList{"bn", "ar", "bn", "ar"}));

        // Without a licence: no Arabic, the notice, translations still shown; "parts" hides Arabic.
        Json unlicensed = passage();
        unlicensed["text_available"] = false;
        auto* notLicensed = run.place(new QuranPostCitation(unlicensed, Json::object()));
        QVERIFY(anyContains(texts(notLicensed), QStringLiteral("not licensed for display")));
        shown.clear();
        for (const Quotation* quote : notLicensed->findChildren<Quotation*>())
            shown << quote->language();
        QCOMPARE(shown, (QStringList{"en", "bn", "en", "bn"}));
        auto* translationOnly = run.place(
            new QuranPostCitation(passage(), Json{{"parts", Json::array({"translation"})}}));
        for (const Quotation* quote : translationOnly->findChildren<Quotation*>())
            QVERIFY(quote->language() != QLatin1String("ar"));

        // Here the author left the Arabic out, which is a different case from text that is not
        // licensed, and it has its own sentence.
        Json meaning = passage();
        meaning["arabic_included"] = false;
        auto* meaningOnly = run.place(new QuranPostCitation(meaning, Json::object()));
        QVERIFY(texts(meaningOnly).contains(QStringLiteral("The author shared the meaning only.")));
    }

    // Values from the record are percent-encoded, so each stays inside its own segment or query
    // value. The slashes in "../../zezud/post/x" become %2F and add no path levels, and the & in
    // "1&next=/x" becomes %26 and starts no second parameter.
    void routesCannotLeaveTheirDestination_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("route");
        QTest::newRow("quran") << R"({"surah_number":2,"ayah_start":255})"
                               << "/en/deen/quran/2?ayah=255";
        QTest::newRow("crafted quran") << R"({"surah_number":"../../zezud/post/x","ayah_start":"1&next=/x"})"
                                       << "/en/deen/quran/..%2F..%2Fzezud%2Fpost%2Fx?ayah=1%26next%3D%2Fx";
        QTest::newRow("hadith") << R"({"collection_key":"bukhari","reference":"1"})"
                                << "/en/deen/hadith/bukhari/1";
        // A segment made up only of dots would mean a step up in the path, so its dots are encoded
        // as %2E%2E. In the reference the dots can stay, because the slashes around them are
        // encoded.
        QTest::newRow("crafted hadith") << R"({"collection_key":"..","reference":"1/../../privacy?x"})"
                                        << "/en/deen/hadith/%2E%2E/1%2F..%2F..%2Fprivacy%3Fx";
    }

    void routesCannotLeaveTheirDestination()
    {
        QFETCH(QString, data);
        QFETCH(QString, route);
        const Json value = parse(data);
        // The presence of surah_number decides which route is built, so the hadith rows must not
        // carry that member.
        const QString built = value.contains("surah_number") ? quranRoute("en", value)
                                                             : hadithRoute("en", value);
        QCOMPARE(built, route);
    }

    void theHadithCitation()
    {
        Content run;
        // The record covers several fallbacks at once: a translation without a licence is named by
        // its translator, or by its key when the translator is null, and a sharh entry without an
        // author is not drawn, which leaves one panel out of two.
        const Json hadith = parse(R"({"collection_title":"Sahih al-Bukhari","reference":"1",
            "arabic_included":true,"arabic_available":true,"arabic_text":"إنما الأعمال بالنيات",
            "translations":[{"translation_key":"en.khan","text_available":false,"translator":"Khan"},
                            {"translation_key":"en.x","text_available":false,"translator":null}],
            "is_graded":true,"grading":"Sahih","grading_authority":"al-Bukhari",
            "grading_basis":"compiler_inclusion","context_note":"For the circle",
            "sharh":[{"body":"Notes","author":"Circle","work_title":"Study"},{"body":"no author"}]})");
        auto* citation = run.place(new HadithPostCitation(hadith, Json::object()));
        QCOMPARE(withoutFirstStrongIsolates(citation->findChild<QLabel*>("hadith-grading")->text()),
            QStringLiteral("Sahih · according to al-Bukhari"));
        QStringList unlicensed;
        for (const QLabel* line : citation->findChildren<QLabel*>("hadith-rendition-unlicensed"))
            unlicensed << line->text();
        QCOMPARE(unlicensed.size(), 2);
        QVERIFY(unlicensed[0].contains("Khan"));
        QVERIFY(unlicensed[1].contains("en.x"));
        QCOMPARE(citation->findChildren<ContentPanel*>("hadith-sharh").size(), 1);
        QVERIFY(citation->findChild<QLabel*>("hadith-context-note"));
        QVERIFY(texts(citation).contains(QStringLiteral("by inclusion in his own collection")));

        // A record with almost nothing in it must still give a citation, with a line saying that
        // no grading is recorded and a notice in place of the missing text.
        auto* bare = run.place(new HadithPostCitation(
            parse(R"({"collection_title":"X","translations":[]})"),
            Json{{"parts", Json::array({"translation"})}}));
        QCOMPARE(bare->findChild<QLabel*>("hadith-grading")->text(),
            QStringLiteral("Grading not recorded"));
        QVERIFY(anyContains(texts(bare), QStringLiteral("not licensed for display")));
    }

    void withdrawnReferences_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("reason");
        QTest::newRow("quran range") << R"({"kind":"quran","surah_number":2,"ayah_start":1,"ayah_end":5,
                                            "reason_code":"quran_not_imported"})"
                                     << "2:1-5" << "This surah is not part of the edition held here";
        // With no reason_code the general sentence is used, and a range of one ayah is written as
        // a single verse.
        QTest::newRow("one ayah") << R"({"kind":"quran","surah_number":2,"ayah_start":255,"ayah_end":255})"
                                  << "2:255" << "This reference can no longer be shown";
        // The collection title is null, so the identity is put together from the collection key
        // and the reference number.
        QTest::newRow("hadith by key") << R"({"kind":"hadith","collection_title":null,"collection_key":"tirmidhi",
                                               "reference":"2516","reason_code":"review_revoked"})"
                                       << "tirmidhi 2516" << "review has been withdrawn";
        QTest::newRow("dua") << R"({"kind":"dua","slug":"morning","reason_code":"not_found"})"
                             << "morning" << "no longer in the register";
    }

    void withdrawnReferences()
    {
        QFETCH(QString, reference);
        QFETCH(QString, identity);
        QFETCH(QString, reason);
        Content run;
        Json post = parse(R"({"kind":"text"})");
        post["references"] = Json::array({parse(reference)});
        PostContent* content = run.make(post);
        QCOMPARE(content->findChild<QLabel*>("reference-identity")->text(), identity);
        // Only part of the reason is looked for, since some rows give just the telling words,
        // while the identity above has to match in full.
        QVERIFY(content->findChild<QLabel*>("reference-reason")->text().contains(reason));
    }

    void duaLanes()
    {
        const Json dua = parse(R"({"id":"d1","available":true,"arabic_text":"ربنا",
            "translations":[{"locale":"en","text":"Our Lord","status":"machine_draft"},
                            {"locale":"bn","text":"হে আমাদের রব"}]})");
        // A lane's text is found in steps: the key K in the order is looked up in the options,
        // which give the locale "en", and that picks the translation "Our Lord". The draft status
        // on that translation does not keep it out.
        Json artwork{{"dua", dua},
            {"renderings", {{"arabic", true}, {"translations", {"K"}}, {"order", {"K", "arabic"}}}},
            {"options", {{{"key", "K"}, {"locale", "en"}}}}};
        const std::optional<Json> lanes = selectedDuaLanes(artwork);
        QVERIFY(lanes);
        QVERIFY((*lanes)[0]["key"] == Json("K"));
        QVERIFY((*lanes)[0]["text"] == Json("Our Lord"));
        QVERIFY((*lanes)[1]["key"] == Json("arabic"));

        // Each case below starts from a fresh copy and spoils one thing: a key named twice, a key
        // that is a number, a dua marked unavailable. Each one empties the whole result; no
        // partial set of lanes is returned.
        Json twice = artwork;
        twice["renderings"]["order"] = Json::array({"K", "K"});
        QVERIFY(!selectedDuaLanes(twice));
        Json number = artwork;
        number["renderings"]["translations"] = Json::array({1});
        QVERIFY(!selectedDuaLanes(number));
        Json unavailable = artwork;
        unavailable["dua"]["available"] = false;
        QVERIFY(!selectedDuaLanes(unavailable));

        // A Quranic dua needs every ayah's translation for a lane in the order.
        Json quranic = artwork;
        // The first ayah has a K translation and the second has none, so lane K cannot be filled
        // for the whole dua and nothing is returned.
        quranic["dua"]["quran"] = {{"text_available", true},
            {"ayahs", {{{"arabic", "a"}, {"translations", {{{"translation_key", "K"}, {"text", "t"}}}}},
                          {{"arabic", "b"}, {"translations", Json::array()}}}}};
        quranic["options"][0]["translator"] = "Pickthall";
        QVERIFY(!selectedDuaLanes(quranic));
    }

    void aDuaOnArtwork()
    {
        Content run;
        // The first placeholder is the id inside the artwork, which has to equal the "d1" of the
        // dua it is attached to. The second takes a raw JSON array, so it stands without quotes.
        const QString post = QStringLiteral(R"({"kind":"text","body":"My caption",
            "ayah_card":{"kind":"dua_artwork","caption_position":"top"},
            "references":[{"available":true,"kind":"dua",
              "dua":{"id":"d1","slug":"s","source_kind":"narration","arabic_text":"ربنا",
                     "grading_applies":true,"translations":[{"locale":"bn","text":"হে"}]},
              "dua_artwork":{"dua":{"id":"%1","arabic_text":"ربنا",
                   "translations":[{"locale":"bn","text":"হে"}]},
                "renderings":{"arabic":true,"translations":["B"],"order":%2},
                "options":[{"key":"B","locale":"bn"}]}}]})");
        PostContent* content = run.make(parse(post.arg("d1", R"(["arabic","B"])")));
        // The body stands only inside the citation, as its caption, above the lanes.
        QVERIFY(!content->findChild<QLabel*>("post-body"));
        auto* caption = content->findChild<QLabel*>("dua-caption-text");
        QVERIFY(caption);
        QCOMPARE(caption->property("plainText").toString(), QStringLiteral("My caption"));
        QList<Quotation*> lanes = content->findChildren<Quotation*>();
        // The lanes follow the artwork's order, so index 0 is the Arabic and index 1 is the
        // translation under key B.
        QCOMPARE(lanes.size(), 2);
        QCOMPARE(lanes[1]->property("lane").toString(), QStringLiteral("B"));
        QVERIFY(lanes[1]->alignment() & Qt::AlignRight);
        QVERIFY(lanes[0]->alignment() & Qt::AlignHCenter);
        // The dua says that grading applies but brings none, so the line states that instead of
        // staying away. The missing occasion is likewise given a label of its own.
        QCOMPARE(content->findChild<QLabel*>("dua-grading")->text(), QStringLiteral("Grading not recorded"));
        QVERIFY(content->findChild<QLabel*>("dua-occasion-none"));
        QWidget* captionBox = content->findChild<QWidget*>("dua-caption");
        QWidget* firstLane = lanes[0];
        // The caption box and the lane may have different parents, so both positions are mapped
        // into the content before their heights are compared.
        QVERIFY(captionBox->mapTo(content, QPoint()).y() < firstLane->mapTo(content, QPoint()).y());

        // Artwork made for another dua, or an order that names a key twice: unavailable.
        for (const auto& [id, order] : {std::pair{"other", R"(["arabic","B"])"},
                 std::pair{"d1", R"(["B","B"])"}}) {
            PostContent* broken = run.make(parse(post.arg(id, order)));
            QVERIFY(broken->findChild<QWidget*>("dua-citation-unavailable"));
            // The author's caption has to outlive the broken artwork: only the lanes give way to
            // the unavailable notice.
            QCOMPARE(broken->findChild<QLabel*>("dua-caption-text")->property("plainText").toString(),
                QStringLiteral("My caption"));
        }
    }

    void prayerTimeAndSources()
    {
        Content run;
        // The note is a number where text would be expected, and the rest of the card must still
        // be drawn. Among the sources a label is preferred, a null label falls back to the title,
        // and an entry with neither is left out, so three entries give two lines.
        PostContent* content = run.make(parse(R"({"kind":"prayer_time_card",
            "prayer_time_card":{"prayer":"isha","jamaah_time":"19:30","masjid_name":"East Hill","note":5},
            "source_references":[{"label":"Notes"},{"label":null,"title":"List"},{"other":1}]})"));
        QCOMPARE(content->findChild<QLabel*>("prayer-time-line")->text(), QStringLiteral("Isha · 19:30"));
        QVERIFY(texts(content).contains(QStringLiteral("East Hill")));
        QStringList sources;
        for (const QLabel* line : content->findChildren<QLabel*>("post-source-reference"))
            sources << line->text();
        QCOMPARE(sources, (QStringList{"Notes", "List"}));
    }
};

// The macro supplies main with the application object that widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(PostContentTest)
#include "post_content_test.moc"
