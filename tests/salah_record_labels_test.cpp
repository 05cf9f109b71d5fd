// The Salah screens' vocabulary of record states, places, tones and glyphs, and the icon font's
// glyph names behind it.

#include "core/controller.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/glyphs.h"
#include "widgets/salah_record_labels.h"

#include "support/app_run.h"

#include <QFont>
#include <QFontInfo>
#include <QRawFont>
#include <QTest>
#include <QWidget>

// The tables go from names to results: glyph turns a glyph name into a character code, and the
// place and prayer tests compare their glyphs through it. A wrong entry in the font table
// therefore shows in glyphNames, while a wrong choice of glyph shows in places or prayerGlyphs.
class SalahRecordLabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The codes are written out as numbers here, unlike in the later tables, so this is the one
    // test that ties a name to its exact character. A code of 0 stands for a name that has no
    // glyph.
    void glyphNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("plain") << "mosque" << 0xEAB2;
        // The two ends of the name table, which a search that is off by one would miss.
        QTest::newRow("first of the table") << "10k" << 0xE951;
        QTest::newRow("last of the table") << "zoom_out_map" << 0xE56B;
        // The style suffix is dropped and the rest looked up, so check_circle_rounded gives the
        // code of check_circle.
        QTest::newRow("rounded is the plain glyph") << "check_circle_rounded" << 0xE86C;
        QTest::newRow("sharp is the plain glyph") << "home_sharp" << 0xE88A;
        // The font's own "_outline" glyph is the nearest to an outlined name.
        QTest::newRow("outlined with an outline form") << "check_circle_outlined" << 0xE92D;
        // No outline form exists for this name, so the lookup falls back to the plain glyph, the
        // same 0xEAB2 as in the first row.
        QTest::newRow("outlined without one") << "mosque_outlined" << 0xEAB2;
        // This ending belongs to a name in the font and must be found as it stands, not cut off
        // like a style suffix.
        QTest::newRow("an outline name of the font") << "person_outline" << 0xE7FF;
        // A filled circle would read as done: the outlined circle is the hollow one.
        QTest::newRow("hollow circle") << "circle_outlined" << 0xE836;
        QTest::newRow("unknown") << "no_such_glyph" << 0;
        QTest::newRow("unknown outlined") << "no_such_glyph_outlined" << 0;
        // Taking the suffix away leaves an empty name, which must give 0 and not some first entry
        // of the table.
        QTest::newRow("only a suffix") << "_rounded" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not ASCII") << QString::fromUtf8("mosqu\u00e9") << 0;
        // Names are matched with their case; "mosque" has a glyph and "MOSQUE" has none.
        QTest::newRow("upper case") << "MOSQUE" << 0;
    }

    void glyphNames()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        // The cast to int gives both sides the same type, which QCOMPARE needs, and makes a
        // failure print numbers instead of private-use characters.
        QCOMPARE(int(glyph(name)), code);
    }

    void theSalahGlyphsAreInTheFont()
    {
        // Every glyph the vocabulary names resolves, and the bundled font draws it.
        registerApplicationFonts();
        QFont font(QStringLiteral("Material Icons"));
        // Qt silently substitutes another font when a family is not registered. QFontInfo reports
        // the font really used, so this line makes sure that the checks below ask the bundled icon
        // font.
        QCOMPARE(QFontInfo(font).family(), QStringLiteral("Material Icons"));
        const QRawFont raw = QRawFont::fromFont(font);
        const QStringList keys { "home", "mosque", "workplace", "school", "travel", "unspecified",
            "garden", "fajr", "dhuhr", "isha", "tasbih" };
        // Each key goes to both functions, so a place key must also get a glyph from prayerGlyph
        // and a prayer key one from salahPlaceGlyph. This covers their fallbacks for keys they
        // don't list.
        for (const QString& key : keys) {
            for (const char16_t code : { salahPlaceGlyph(key), prayerGlyph(key) }) {
                // Checked before the font is asked, so that an unknown glyph name is reported as
                // such and not as a gap in the font.
                QVERIFY2(code != 0, qPrintable(key));
                QVERIFY2(raw.supportsCharacter(QChar(code)), qPrintable(key));
            }
        }
    }

    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("label");
        QTest::newRow("completed") << "completed" << "Prayed";
        QTest::newRow("missed") << "missed" << "Missed";
        QTest::newRow("qada_due") << "qada_due" << "Qada due";
        QTest::newRow("qada_completed") << "qada_completed" << "Qada completed";
        QTest::newRow("exempt") << "exempt" << "Not required";
        QTest::newRow("not_tracked") << "not_tracked" << "Not recorded";
        // A state without an entry is shown exactly as it came, neither replaced by a general
        // label nor dropped.
        QTest::newRow("outside the table") << "late" << "late";
        // States keep their underscores, in contrast to unknown places, where they become spaces.
        QTest::newRow("no underscores replaced") << "on_time" << "on_time";
        QTest::newRow("empty") << "" << "";
    }

    void states()
    {
        QFETCH(QString, state);
        QFETCH(QString, label);
        QCOMPARE(salahState(state), label);
    }

    void places_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("glyphName");
        QTest::newRow("home") << "home" << "Home" << "home";
        // Label and glyph are looked up apart from each other: the label reads Masjid while the
        // glyph is still the one named mosque.
        QTest::newRow("mosque") << "mosque" << "Masjid" << "mosque";
        QTest::newRow("workplace") << "workplace" << "Work" << "business";
        QTest::newRow("school") << "school" << "Education" << "school";
        QTest::newRow("travel") << "travel" << "Travel" << "flight";
        QTest::newRow("unspecified") << "unspecified" << "Prefer not to say" << "location_off";
        // An unlisted place gets its key as label, with spaces for underscores and no capital
        // added, and the general location glyph.
        QTest::newRow("a place of the service")
            << "community_centre" << "community centre" << "location_on";
        // Two underscores show that the replacement does not stop after the first.
        QTest::newRow("several underscores") << "a_b_c" << "a b c" << "location_on";
    }

    void places()
    {
        QFETCH(QString, place);
        QFETCH(QString, label);
        QFETCH(QString, glyphName);
        QCOMPARE(salahPlace(place), label);
        QCOMPARE(int(salahPlaceGlyph(place)), int(glyph(glyphName)));
    }

    void tones_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRgb>("tone");
        // The expected value is taken from the theme in use without a widget. The view in tones
        // has no parent and no screen, so both sides must arrive at the same primary.
        const QRgb primary = currentTheme(nullptr).scheme.primary.rgba();
        QTest::newRow("fajr") << "fajr" << primary;
        QTest::newRow("istikhara") << "istikhara" << primary;
        // The tones are written as alpha, red, green, blue. The leading FF matters, because rgba()
        // includes the alpha in the comparison.
        QTest::newRow("dhuhr") << "dhuhr" << QRgb(0xFFB07824);
        QTest::newRow("duha") << "duha" << QRgb(0xFFB07824);
        QTest::newRow("asr") << "asr" << QRgb(0xFFA87035);
        QTest::newRow("maghrib") << "maghrib" << QRgb(0xFFA15A43);
        QTest::newRow("isha") << "isha" << QRgb(0xFF6966A1);
        QTest::newRow("witr") << "witr" << QRgb(0xFF6966A1);
        QTest::newRow("tahajjud") << "tahajjud" << QRgb(0xFF6966A1);
    }

    void tones()
    {
        QFETCH(QString, key);
        QFETCH(QRgb, tone);
        QWidget view;
        QCOMPARE(prayerTone(key, &view).rgba(), tone);
    }

    // The prayers' own tones are the same in every palette, the dark one included; a key without
    // one takes the palette's primary.
    void tonesStandInEveryPalette()
    {
        AppRun run;
        QVERIFY(run.signIn());
        // As a child of the root the view takes the theme of the running app, and the root deletes
        // it.
        auto* view = new QWidget(run.root());
        const std::pair<const char*, QRgb> own[] = {{"duha", 0xFFB07824}, {"asr", 0xFFA87035},
            {"maghrib", 0xFFA15A43}, {"witr", 0xFF6966A1}};
        // The loop walks the app's own list of palettes, so a palette added there is tested
        // without a change here; one that is dark under another key than "dark" would need the
        // line below to change.
        for (const PaletteChoice& choice : paletteChoices) {
            const bool dark = QLatin1String(choice.key) == QLatin1String("dark");
            run.app->controller().choosePalette(QString::fromLatin1(choice.key));
            // The macro keeps the event loop running until the screen's theme has followed the
            // choice. Reading the tones straight after choosePalette could still see the previous
            // theme.
            QTRY_COMPARE(run.root()->screenTheme().dark, dark);
            for (const auto& [key, tone] : own)
                QCOMPARE(prayerTone(QString::fromLatin1(key), view).rgba(), tone);
            QCOMPARE(
                prayerTone(QStringLiteral("fajr"), view), run.root()->screenTheme().scheme.primary);
        }
    }

    void prayerGlyphs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("glyphName");
        // The expected glyphs are given by name and resolved in prayerGlyphs, so this table states
        // the choice of picture and not a code.
        QTest::newRow("fajr") << "fajr" << "wb_twilight";
        QTest::newRow("maghrib") << "maghrib" << "wb_twilight";
        QTest::newRow("dhuhr") << "dhuhr" << "light_mode";
        QTest::newRow("asr") << "asr" << "light_mode";
        QTest::newRow("duha") << "duha" << "light_mode";
        QTest::newRow("isha") << "isha" << "nights_stay";
        QTest::newRow("witr") << "witr" << "nights_stay";
        QTest::newRow("tahajjud") << "tahajjud" << "nights_stay";
        QTest::newRow("tasbih") << "tasbih" << "auto_awesome";
        // An empty key falls back to the same glyph as tasbih, which leaves no prayer without a
        // picture.
        QTest::newRow("empty") << "" << "auto_awesome";
    }

    void prayerGlyphs()
    {
        QFETCH(QString, key);
        QFETCH(QString, glyphName);
        QCOMPARE(int(prayerGlyph(key)), int(glyph(glyphName)));
    }
};

// Fonts and widgets need a full QApplication, which this main creates.
QTEST_MAIN(SalahRecordLabelsTest)
#include "salah_record_labels_test.moc"
