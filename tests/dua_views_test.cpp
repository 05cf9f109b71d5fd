// A cited dua's words (which translation shows, the reader's pick, the notes) and the artwork
// surface (background picture and colour by family and skin, proportions, the product's mark).

#include "core/dua_reading.h"
#include "core/feed_copy.h"
#include "widgets/dua_artwork.h"
#include "widgets/dua_words.h"
#include "widgets/governed_text.h"

#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds duas as JSON, hands them to the reading helpers, to DuaWords and to DuaArtworkSurface,
// and checks what a reader would see. The two JSON builders supply the input, and the label and
// picker lookups read a view back by object name, so the names are part of what is checked.
// Table-driven tests take their rows from the matching _data slot. Checks of laid-out geometry
// show a window and wait for it to be exposed first, because sizes are not settled before that.
Json translation(
    const std::string& locale, const std::string& text, const std::string& status = "published")
{
    return {{"locale", locale}, {"text", text}, {"status", status}};
}

// The default id of 7 is what the picker's name "dua-language:7" ends with. A test about moving to
// another dua must pass a different id, and one about missing Arabic passes an empty string.
Json dua(Json translations, const std::string& arabic = "رَبِّ زِدْنِي عِلْمًا", Json id = 7)
{
    return {{"id", std::move(id)}, {"available", true}, {"arabic_text", arabic},
        {"transliteration", "Rabbi zidnī ʿilmā"}, {"translations", std::move(translations)}};
}

// The visible labels of a name inside the view, in order.
QStringList texts(const QWidget& view, const QString& name)
{
    QStringList found;
    for (const QLabel* label : view.findChildren<QLabel*>(name)) {
        // isVisibleTo asks whether the label would show if the view did, so a view that was never
        // shown can still be read while labels hidden inside it are left out.
        if (label->isVisibleTo(&view)) {
            // A Quotation's text() holds escaped markup, so its plain words have to come from
            // passage().
            const auto* quoted = qobject_cast<const Quotation*>(label);
            found.append(quoted ? quoted->passage() : label->text());
        }
    }
    return found;
}

// Gives null when the view has no picker of that name. The name carries the dua's id, so finding
// it also proves which dua the picker was made for.
QComboBox* picker(const QWidget& view, const QString& name)
{
    return view.findChild<QComboBox*>(name);
}

} // namespace

class DuaViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty "chosen" stands for a reader who has picked nothing. QTest stores a bare literal as
    // a QString, which is why the literals fit the QString columns.
    void lanePlans_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("lanes");
        const QStringList enBn = {"en", "bn"};
        QTest::newRow("the viewer's language") << enBn << "bn"
                                               << "" << enBn << QStringList{"arabic", "bn"};
        QTest::newRow("the reader's pick first") << enBn << "bn"
                                                 << "en" << enBn << QStringList{"arabic", "en"};
        // "ur" is not among en and bn, so the pick is passed over and the viewer's bn shows.
        QTest::newRow("a pick no longer offered") << enBn << "bn"
                                                  << "ur" << enBn << QStringList{"arabic", "bn"};
        // The viewer reads ar, which is not offered, and nothing was picked, so the first language
        // given, ur, takes the lane.
        QTest::newRow("else the first")
            << QStringList{"ur", "en"} << "ar"
            << "" << QStringList{"ur", "en"} << QStringList{"arabic", "ur"};
        // The second en is dropped and the first keeps its place, giving en, bn. The viewer's fr
        // is not among them, so en shows.
        QTest::newRow("repeats offered once") << QStringList{"en", "bn", "en"} << "fr"
                                              << "" << enBn << QStringList{"arabic", "en"};
        // With no languages the Arabic lane stands alone, which is the one row where the plan must
        // hold no chosen language.
        QTest::newRow("nothing to choose") << QStringList{} << "en"
                                           << "" << QStringList{} << QStringList{"arabic"};
    }
    void lanePlans()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, viewer);
        QFETCH(QString, chosen);
        QFETCH(QStringList, options);
        QFETCH(QStringList, lanes);
        // The empty string becomes nullopt here, so the plan sees an absent pick rather than a
        // pick of "".
        const DuaLanePlan plan = duaLanePlan(
            languages, viewer, chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen));
        QCOMPARE(plan.options, options);
        QCOMPARE(plan.lanes, lanes);
        QCOMPARE(plan.lead, "arabic");
        // A chosen language and a second lane must come together: two lanes mean a choice was
        // made, one lane means there was none to make.
        QCOMPARE(plan.chosen.has_value(), lanes.size() > 1);
    }

    void onlyCountedTranslationsAreOffered()
    {
        // Of the six entries, the bn one has no text, one has a number for its locale and the last
        // is a bare string, so those three are dropped. The two en entries merge into one, which
        // leaves en and ur.
        const Json given = Json::array({translation("en", "First English"), translation("bn", ""),
            {{"locale", 5}, {"text", "numeric locale"}},
            translation("ur", "Urdu", "machine_translated"), translation("en", "Second English"),
            "not a map"});
        const std::vector<DuaTranslation> counted = duaTranslations(dua(given));
        QCOMPARE(counted.size(), size_t(2));
        // The later English replaces the earlier one where it stood.
        QCOMPARE(counted[0].locale, "en");
        QCOMPARE(counted[0].text, "Second English");
        // The machine mark follows the status of each translation: "published" leaves it off, and
        // "machine_translated" sets it for ur.
        QVERIFY(!counted[0].machine);
        QCOMPARE(counted[1].locale, "ur");
        QVERIFY(counted[1].machine);
    }

    void anUnavailableSourceShowsOnlyItsNote()
    {
        // The dua keeps its Arabic and its translation, so their absence from the view can come
        // from nothing but the available flag.
        Json unavailable = dua(Json::array({translation("en", "Lord, increase me")}));
        unavailable["available"] = false;
        const DuaWords view(unavailable, QStringLiteral("en"));
        QCOMPARE(texts(view, "dua-unavailable"), QStringList{ft("duaStudy.unavailableSource")});
        // This counts labels of every name, hidden ones too, so the words are not merely hidden
        // behind the note but were not made at all.
        QCOMPARE(view.findChildren<QLabel*>().size(), 1);
    }

    void oneTranslationIsHeadedByItsLanguage()
    {
        const DuaWords view(dua(Json::array({translation("bn", "হে আমার রব")})), "en");
        QCOMPARE(texts(view, "dua-arabic"), QStringList{"رَبِّ زِدْنِي عِلْمًا"});
        QVERIFY(view.findChild<Quotation*>("dua-arabic")->font().pixelSize() == 30);
        QCOMPARE(texts(view, "dua-transliteration"), QStringList{"Rabbi zidnī ʿilmā"});
        // The heading is the "reading in" phrase, a space and the language's own entry from the
        // feed copy, here the one for bn.
        QCOMPARE(texts(view, "dua-reading-in"),
            QStringList{ft("worship.dua.readingIn") + " " + ft("quran.languages.bn")});
        QCOMPARE(texts(view, "dua-translation"), QStringList{"হে আমার রব"});
        QCOMPARE(view.findChild<Quotation*>("dua-translation")->language(), "bn");
        // With a single translation there is nothing to pick, so no combo box of any name may
        // exist.
        QVERIFY(!view.findChild<QComboBox*>());
        QVERIFY(texts(view, "dua-text-unavailable").isEmpty());
    }

    void theReadersPickHoldsUntilAnotherDua()
    {
        const Json both = Json::array({translation("en", "My Lord, increase me in knowledge"),
            translation("bn", "হে আমার রব")});
        DuaWords view(dua(both), "bn");
        QComboBox* languages = picker(view, "dua-language:7");
        QVERIFY(languages);
        QCOMPARE(languages->count(), 2);
        QCOMPARE(languages->currentData().toString(), "bn");
        QCOMPARE(languages->accessibleName(), ft("worship.dua.chooseLanguage"));
        QCOMPARE(texts(view, "dua-translation"), QStringList{"হে আমার রব"});

        languages->setCurrentIndex(0);
        // Qt emits activated when a user picks an item, not when code calls setCurrentIndex, so
        // the signal is sent by hand to stand for the reader's pick.
        Q_EMIT languages->activated(0);
        QCOMPARE(view.chosenLanguage(), std::optional<QString>("en"));
        QCOMPARE(texts(view, "dua-translation"), QStringList{"My Lord, increase me in knowledge"});
        // The picker is looked up again instead of going through the earlier pointer, so the check
        // holds even if the view made a new one after the pick.
        QCOMPARE(picker(view, "dua-language:7")->currentData().toString(), "en");

        // The same dua again (new words, same id) keeps the pick.
        Json again = dua(Json::array(
            {translation("en", "Lord, add to my knowledge"), translation("bn", "হে আমার রব")}));
        // The viewer's language passed in is still bn, so English words can show here only because
        // the pick was kept for id 7.
        view.setDua(again, "bn");
        QCOMPARE(texts(view, "dua-translation"), QStringList{"Lord, add to my knowledge"});

        // Another dua starts from the viewer's language again.
        view.setDua(dua(both, "رَبِّ اغْفِرْ لِي", 8), "bn");
        // The new id 8 drops the stored pick itself, and the bn words below follow from that.
        QVERIFY(!view.chosenLanguage());
        QVERIFY(picker(view, "dua-language:8"));
        QCOMPARE(texts(view, "dua-translation"), QStringList{"হে আমার রব"});
    }

    void aViewerLanguageWithoutATranslationTakesTheFirst()
    {
        // The viewer's ar is not offered, so the view falls back to the first translation given,
        // and the picker must name the same language as the words on show.
        const DuaWords view(
            dua(Json::array({translation("ur", "Urdu words"), translation("en", "English words")})),
            "ar");
        QCOMPARE(texts(view, "dua-translation"), QStringList{"Urdu words"});
        QCOMPARE(picker(view, "dua-language:7")->currentData().toString(), "ur");
    }

    void aMachineTranslationCarriesItsNote()
    {
        // "machine_draft" counts as a machine status just as "machine_translated" does in the
        // counting test above.
        const DuaWords view(dua(Json::array({translation("en", "Words", "machine_draft")})), "en");
        QCOMPARE(texts(view, "dua-machine-note"), QStringList{ft("duaStudy.machineDraft")});
    }

    void whatShowsWithoutArabicWords_data()
    {
        QTest::addColumn<bool>("withTranslation");
        QTest::newRow("nothing at all") << false;
        QTest::newRow("a translation alone") << true;
    }
    void whatShowsWithoutArabicWords()
    {
        QFETCH(bool, withTranslation);
        const Json translations
            = withTranslation ? Json::array({translation("en", "Words")}) : Json::array();
        // The dua still carries its transliteration in both rows, so in the first row that alone
        // does not keep the "text unavailable" note away. A translation does.
        const DuaWords view(dua(translations, ""), "en");
        QVERIFY(texts(view, "dua-arabic").isEmpty());
        QCOMPARE(
            texts(view, "dua-translation"), withTranslation ? QStringList{"Words"} : QStringList{});
        QCOMPARE(texts(view, "dua-text-unavailable"),
            withTranslation ? QStringList{} : QStringList{ft("worship.dua.textUnavailable")});
    }

    void serviceTextIsNeverMarkup()
    {
        // The tags and the entity would change the look of the words if a label took them for rich
        // text.
        Json marked = dua(Json::array({translation("en", "<b>bold</b> &amp;")}));
        marked["transliteration"] = "<i>rabbi</i>";
        const DuaWords view(marked, "en");
        const QLabel* line = view.findChild<QLabel*>("dua-transliteration");
        // A QLabel guesses the format by default and would read the tags as markup, so the plain
        // format has to be set explicitly.
        QCOMPARE(line->textFormat(), Qt::PlainText);
        QCOMPARE(line->text(), "<i>rabbi</i>");
        // The quotation escapes what it is given before it sets its line height.
        QVERIFY(view.findChild<Quotation*>("dua-translation")->text().contains("&lt;b&gt;"));
    }

    // An empty picture means the surface must have none and show its colour alone. Rows that leave
    // out the family expect the same pictures as the scene family, and the row without a skin
    // expects emerald.
    void backgroundsByFamilyAndSkin_data()
    {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QColor>("colour");
        // clang-format off
        QTest::newRow("defaults") << "{}" << "assets/images/dua-feed-emerald-v1.webp" << QColor(0xD8, 0xEE, 0xE3);
        QTest::newRow("scene dawn") << R"({"family":"scene","skin":"dawn"})" << "assets/images/dua-feed-dawn-v1.webp" << QColor(0xFA, 0xE3, 0xCD);
        QTest::newRow("scene night") << R"({"skin":"night"})" << "assets/images/dua-feed-night-v1.webp" << QColor(0xE6, 0xE2, 0xF2);
        QTest::newRow("scene plain") << R"({"skin":"plain"})" << "assets/images/dua-feed-sage-v1.webp" << QColor(0xED, 0xF2, 0xE6);
        QTest::newRow("colour emerald") << R"({"family":"colour","skin":"emerald"})" << "" << QColor(0xD8, 0xEE, 0xE3);
        // The picture family has its own images for plain and sand, both over the same colour.
        QTest::newRow("picture plain") << R"({"family":"picture","skin":"plain"})" << "assets/images/dua-feed-day-courtyard.webp" << QColor(0xED, 0xF2, 0xE6);
        QTest::newRow("picture sand") << R"({"family":"picture","skin":"sand"})" << "assets/images/dua-feed-welcome-courtyard.webp" << QColor(0xED, 0xF2, 0xE6);
        // The picture family has no image for dawn, yet the colour still follows the skin.
        QTest::newRow("picture dawn") << R"({"family":"picture","skin":"dawn"})" << "" << QColor(0xFA, 0xE3, 0xCD);
        // An unknown skin gets the colour of plain but not its picture.
        QTest::newRow("an unknown skin") << R"({"skin":"x"})" << "" << QColor(0xED, 0xF2, 0xE6);
        // An unknown family loses the picture only: the colour is still that of the night skin.
        QTest::newRow("an unknown family") << R"({"family":"poster","skin":"night"})" << "" << QColor(0xE6, 0xE2, 0xF2);
        // clang-format on
    }
    void backgroundsByFamilyAndSkin()
    {
        QFETCH(QString, artwork);
        QFETCH(QString, picture);
        QFETCH(QColor, colour);
        // The parsed value is dereferenced without a check, so each row's artwork must be valid
        // JSON.
        DuaArtworkSurface surface(*parseJson(artwork.toUtf8()), {});
        QCOMPARE(surface.objectName(), "dua-artwork-surface");
        QCOMPARE(surface.picture().value_or(QString()), picture);
        QCOMPARE(surface.colour(), colour);
        if (!picture.isEmpty()) {
            // The shipped picture decodes, and fills the surface.
            QImageReader reader(QStringLiteral(":/") + picture);
            // The picture is read from the application's resources, so this fails if the file was
            // not built in or if no WebP reader is available at run time.
            QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
        } else {
            surface.resize(400, 300);
            const QImage drawn = surface.grab().toImage();
            // The point lies 10 pixels below the top edge, less than the smallest margin of 12 in
            // the proportions test, so it falls on the background and not on the card.
            QCOMPARE(drawn.pixelColor(200, 10), colour);
        }
    }

    void theSurfaceKeepsItsProportions_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("margin");
        QTest::newRow("narrow") << 200 << 12;
        QTest::newRow("middle") << 500 << 20;
        QTest::newRow("wide") << 1000 << 32;
    }
    // The height is 0.63 of the width, rounded up: a surface 200 wide must be 126 tall, and one
    // 1000 wide must be 630.
    void theSurfaceKeepsItsProportions()
    {
        QFETCH(int, width);
        QFETCH(int, margin);
        auto* words = new QLabel(QStringLiteral("A short dua"));
        words->setWordWrap(true);
        // In a column, as post content holds it: the column must give it its proportions.
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        // Without this the layout's own margins would make the surface narrower than the column,
        // and the width check below would fail.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* surface = new DuaArtworkSurface(Json::object(), {words});
        layout->addWidget(surface);
        // The stretch takes what is left of the 2000 pixels, so the surface is not pulled taller
        // than it asks to be. At a width of 200 it takes 1874.
        layout->addStretch();
        QCOMPARE(DuaArtworkSurface::marginFor(width), margin);
        column.resize(width, 2000);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QCOMPARE(surface->width(), width);
        // As tall as its proportions ask, no taller.
        QCOMPARE(surface->height(), int(std::ceil(width * 0.63)));
        const QWidget* card = surface->findChild<QWidget*>("dua-artwork-card");
        QCOMPARE(card->x(), margin);
        // The card fills the width between two equal margins: at 500 wide with margins of 20 it is
        // 460.
        QCOMPARE(card->width(), width - 2 * margin);
        // Centred top to bottom.
        QVERIFY(std::abs(card->y() - (surface->height() - card->geometry().bottom() - 1)) <= 1);
        // The card holds the views, then the product's mark.
        QVERIFY(card->isAncestorOf(words));
        QCOMPARE(surface->findChild<QLabel*>("dua-artwork-wordmark")->text(), "Tavrin");
        QCOMPARE(words->palette().color(QPalette::WindowText), DuaArtworkSurface::ink);
    }

    // The application's style sheet gives each view the application's palette rather than its
    // parent's: under a dark palette the words would be light on the light card.
    void theWordsKeepTheInkUnderADarkApplication()
    {
        // The palette and the style sheet belong to the whole application, so both are saved
        // before they are changed and the tests that follow start from what was there.
        const QPalette kept = QApplication::palette();
        const QString keptSheet = qApp->styleSheet();
        // A failed QVERIFY or QCOMPARE returns from the test early, and the guard restores both
        // settings on that path too. It is declared before the surface, so it runs after the
        // surface is gone.
        const auto restore = qScopeGuard([&] {
            qApp->setStyleSheet(keptSheet);
            QApplication::setPalette(kept);
        });
        QPalette dark = kept;
        dark.setColor(QPalette::WindowText, QColor(0xE8, 0xF0, 0xEC));
        dark.setColor(QPalette::Text, QColor(0xE8, 0xF0, 0xEC));
        QApplication::setPalette(dark);
        // The rule touches no label. An application style sheet merely has to be present for the
        // palettes to be handed out in the way described above.
        qApp->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; }"));
        auto* words = new QLabel(QStringLiteral("A short dua"));
        DuaArtworkSurface surface(Json::object(), {words});
        surface.resize(480, 320);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // foregroundRole gives the role the label really draws its text with, so the check follows
        // the colour seen on screen.
        QCOMPARE(words->palette().color(words->foregroundRole()), DuaArtworkSurface::ink);
        QCOMPARE(surface.findChild<QLabel*>("dua-artwork-wordmark")->palette().color(QPalette::WindowText),
            DuaArtworkSurface::ink);
    }

    void tallContentGrowsTheSurface()
    {
        auto* words = new QLabel;
        // At 400 wide the proportions alone would give 252 pixels, so a label fixed at 900 forces
        // the surface past them.
        words->setFixedHeight(900);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        auto* surface = new DuaArtworkSurface(Json::object(), {words});
        layout->addWidget(surface);
        column.resize(400, 1200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        // The surface must be taller than the words, since it also holds the product's mark, and
        // the words must not be squeezed to fit.
        QVERIFY(surface->height() > 900);
        QVERIFY(words->height() == 900);
    }
};

// The macro makes a QApplication before the tests run, which widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DuaViewsTest)
#include "dua_views_test.moc"
