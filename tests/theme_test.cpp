// Palettes read from the theme tokens, the two themes made from them, the faces of each language,
// and the phone layout rule.

#include "core/assets.h"
#include "core/layout.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/form_controls.h"

#include "support/contrast.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <tuple>

namespace {

Json tokensWith(const Json& green)
{
    return {{"themes", {{"green", green}}}};
}

// Where `box` draws its indicator, in its own coordinates.
// Each palette on the desktop, and the phone's theme in the first palette: the rows of a check
// drawn under every theme.
void addPaletteRows()
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<bool>("phone");
    for (const PaletteChoice& choice : paletteChoices)
        QTest::newRow(choice.key) << QString::fromLatin1(choice.key) << false;
    QTest::newRow("green, phone") << QStringLiteral("green") << true;
}

// The desktop's or the phone's theme of a palette, from the bundled tokens.
std::optional<AppTheme> bundledTheme(const QString& palette, bool phone)
{
    const auto text = bundledAssets().read(QStringLiteral("assets/data/web-theme-tokens.json"));
    if (!text)
        return std::nullopt;
    const AppPalette colours = AppPalette::from(object(*parseJson(*text)), palette);
    return phone ? colours.mobileTheme() : colours.theme();
}

QRect indicatorOf(QAbstractButton* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const bool radio = qobject_cast<QRadioButton*>(box);
    return box->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, box);
}

// The colour in `area` of `image` that stands out most from `against`, and by how much.
std::pair<QColor, double> mostDistinct(
    const QImage& image, const QRect& area, const QColor& against)
{
    std::pair<QColor, double> found{against, 1.0};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            const double ratio = contrastRatio(colour, against);
            if (ratio > found.second)
                found = {colour, ratio};
        }
    }
    return found;
}

// The interface font of `language` at `pixels`.
QFont interfaceFont(const QString& language, int pixels, bool bold)
{
    QFont font;
    font.setFamilies(familiesForLanguage(language, QStringLiteral("Noto Sans")));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// How tall a label in `font` stands with `text` wrapped at a narrow list's width.
int wrappedHeight(const QFont& font, const QString& text)
{
    QLabel label(text);
    label.setFont(font);
    label.setWordWrap(true);
    return label.heightForWidth(160);
}

// Lets Qt forget the font engines it has made, as in a process just started: a change of the
// font database empties its caches.
bool forgetFontEngines()
{
    const int id
        = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/NotoSerif-Regular.ttf"));
    return id >= 0 && QFontDatabase::removeApplicationFont(id);
}

// The faces that draw `text` in `font`.
QStringList facesDrawing(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(10000);
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (!faces.contains(run.rawFont().familyName()))
            faces << run.rawFont().familyName();
    }
    faces.sort();
    return faces;
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shippedTokensHoldTheFourPalettes()
    {
        const auto text = bundledAssets().read(QStringLiteral("assets/data/web-theme-tokens.json"));
        QVERIFY(text);
        const Json tokens = object(*parseJson(*text));
        for (const char* key : {"green", "peach", "blue", "dark"}) {
            const Json palette = object(object(tokens["themes"])[key]);
            for (const char* token :
                {"canvas", "surface", "hairline", "text-strong", "primary-700"}) {
                const Json color = palette.value(token, Json());
                QVERIFY2(color.is_array() && color.size() == 3, token);
            }
        }
        QVERIFY(AppPalette::from(tokens, QStringLiteral("dark")).theme().dark);
        QVERIFY(!AppPalette::from(tokens, QStringLiteral("blue")).theme().dark);
        QCOMPARE(AppPalette::from(tokens, QStringLiteral("green")).accent(), QColor(0, 107, 0));
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("accent");
        // clang-format off
        QTest::newRow("plain") << "[10, 20, 30]" << QColor(10, 20, 30);
        QTest::newRow("modulo") << "[300, 0, 0]" << QColor(44, 0, 0);
        QTest::newRow("negative") << "[-1, 256, 511]" << QColor(255, 0, 255);
        QTest::newRow("extra items") << "[1, 2, 3, 4]" << QColor(1, 2, 3);
        QTest::newRow("short list") << "[1, 2]" << QColor(0x00, 0x6B, 0x00);
        QTest::newRow("not integers") << "[1.5, 2, 3]" << QColor(0x00, 0x6B, 0x00);
        QTest::newRow("texts") << R"(["1", "2", "3"])" << QColor(0x00, 0x6B, 0x00);
        QTest::newRow("not a list") << R"("#ff0000")" << QColor(0x00, 0x6B, 0x00);
        // clang-format on
    }
    void tokens()
    {
        QFETCH(QString, token);
        QFETCH(QColor, accent);
        const Json tokens = tokensWith({{"primary-700", *parseJson(token.toStdString())}});
        QCOMPARE(AppPalette::from(tokens, QStringLiteral("green")).accent(), accent);
    }

    void unknownPalettesTakeTheDefaults()
    {
        const Json tokens = tokensWith({{"canvas", {1, 1, 1}}});
        const AppPalette lost = AppPalette::from(tokens, QStringLiteral("violet"));
        QVERIFY(!lost.dark());
        QCOMPARE(lost.canvas(), QColor(0xF0, 0xF4, 0xF2));
        QCOMPARE(lost.surface(), QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(lost.border(), QColor(0xE4, 0xEC, 0xE7));
        QCOMPARE(lost.ink(), QColor(0x0E, 0x1A, 0x15));
        const AppTheme dark = AppPalette::from(Json(), QStringLiteral("dark")).theme();
        QVERIFY(dark.dark);
        QCOMPARE(dark.canvas, QColor(0xF0, 0xF4, 0xF2));
    }

    void themesFollowThePalette()
    {
        const AppPalette palette = AppPalette::from(
            tokensWith({{"primary-700", {0, 107, 0}}, {"surface", {250, 250, 250}}}),
            QStringLiteral("green"));
        const AppTheme theme = palette.theme();
        QCOMPARE(theme.scheme.primary, QColor(0, 107, 0));
        QCOMPARE(theme.scheme.surface, QColor(250, 250, 250));
        QCOMPARE(theme.palette().color(QPalette::Window), QColor(0xF0, 0xF4, 0xF2));
        QCOMPARE(theme.palette().color(QPalette::WindowText), QColor(0x0E, 0x1A, 0x15));
        QVERIFY(!theme.navigationBar);
        QCOMPARE(theme.font().families().value(1), QStringLiteral("Noto Sans Bengali"));

        const AppTheme phone = palette.mobileTheme();
        QCOMPARE(phone.scheme.primary, QColor(0x0B, 0x6C, 0x51));
        QCOMPARE(phone.scheme.primaryContainer, QColor(0xDC, 0xEF, 0xE6));
        QCOMPARE(phone.scheme.onPrimaryContainer, QColor(0x07, 0x2E, 0x27));
        QCOMPARE(phone.buttonBackground, QColor(0x07, 0x2E, 0x27));
        QCOMPARE(phone.buttonForeground, QColor(Qt::white));
        QVERIFY(phone.navigationBar);
        QCOMPARE(phone.navigationBar->background, QColor(250, 250, 250));
        QCOMPARE(phone.navigationBar->indicator, QColor(0xDC, 0xEF, 0xE6));
        QVERIFY(phone.styleSheet().contains(QStringLiteral("#072e27")));
    }

    // A check box's and a radio button's ring, and the mark of a chosen one, stand out from the
    // surface they lie on by at least 3:1 in every palette, as drawn under the theme's sheet.
    void choiceMarksReadInEveryPalette_data()
    {
        addPaletteRows();
    }
    void choiceMarksReadInEveryPalette()
    {
        QFETCH(QString, palette);
        QFETCH(bool, phone);
        const std::optional<AppTheme> themed = bundledTheme(palette, phone);
        QVERIFY(themed);
        const AppTheme& theme = *themed;
        const QColor surface = theme.scheme.surface;

        QWidget card;
        card.setPalette(theme.palette());
        card.setStyleSheet(theme.styleSheet());
        card.setAutoFillBackground(true);
        QPalette filled = card.palette();
        filled.setColor(QPalette::Window, surface);
        card.setPalette(filled);
        auto* column = new QVBoxLayout(&card);
        QList<QAbstractButton*> boxes;
        for (const bool checked : {false, true}) {
            QAbstractButton* check = new QCheckBox(QStringLiteral("Fajr"), &card);
            QAbstractButton* radio = new QRadioButton(QStringLiteral("Dhuhr"), &card);
            for (QAbstractButton* box : {check, radio}) {
                box->setAutoExclusive(false);
                box->setChecked(checked);
                column->addWidget(box);
                boxes << box;
            }
        }
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        for (QAbstractButton* box : std::as_const(boxes)) {
            const QImage image = box->grab().toImage();
            const QRect indicator = indicatorOf(box);
            const QString what = QStringLiteral("%1 %2 on %3")
                                     .arg(box->metaObject()->className(),
                                         box->isChecked() ? "checked" : "clear", surface.name());
            // The ring, or the box filled when chosen.
            const auto [ring, ringRatio] = mostDistinct(image, indicator, surface);
            QVERIFY2(ringRatio >= 3.0,
                qPrintable(QStringLiteral("%1: ring %2 at %3:1")
                               .arg(what, ring.name())
                               .arg(ringRatio, 0, 'f', 2)));
            if (!box->isChecked())
                continue;
            // The mark, against what lies around it in the middle of the indicator: the surface
            // inside a ring, or the fill of a filled box.
            const QRect middle(indicator.center() - QPoint(2, 2), QSize(5, 5));
            const QRect inner = indicator.adjusted(3, 3, -3, -3);
            const QColor around
                = qobject_cast<QRadioButton*>(box) ? surface : image.pixelColor(inner.topLeft());
            const auto [mark, markRatio] = mostDistinct(image, middle, around);
            QVERIFY2(markRatio >= 3.0,
                qPrintable(QStringLiteral("%1: mark %2 on %3 at %4:1")
                               .arg(what, mark.name(), around.name())
                               .arg(markRatio, 0, 'f', 2)));
        }
    }

    // A disabled chip, chosen or not, reads weaker than a usable one in every palette, on the
    // desktop and the phone alike, as drawn under the theme's sheet: its text stands out from
    // its fill far less than a usable chip's does, yet it is still seen.
    void disabledChipsReadWeakerInEveryPalette_data()
    {
        addPaletteRows();
    }
    void disabledChipsReadWeakerInEveryPalette()
    {
        QFETCH(QString, palette);
        QFETCH(bool, phone);
        const std::optional<AppTheme> themed = bundledTheme(palette, phone);
        QVERIFY(themed);
        const AppTheme& theme = *themed;

        QWidget card;
        card.setPalette(theme.palette());
        card.setStyleSheet(theme.styleSheet());
        card.setAutoFillBackground(true);
        QPalette filled = card.palette();
        filled.setColor(QPalette::Window, theme.scheme.surface);
        card.setPalette(filled);
        auto* column = new QVBoxLayout(&card);
        QMap<std::pair<bool, bool>, QPushButton*> chips;
        for (const bool enabled : {true, false}) {
            for (const bool checked : {false, true}) {
                QPushButton* chip = choiceChip(QStringLiteral("chip"), &card);
                setChipText(chip, QStringLiteral("Maghrib"));
                chip->setChecked(checked);
                chip->setEnabled(enabled);
                column->addWidget(chip);
                chips[{enabled, checked}] = chip;
            }
        }
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        // The text against the chip's own fill, just inside its start edge, as drawn on the card.
        const QImage drawn = card.grab().toImage();
        const auto contrast = [&drawn](QPushButton* chip) {
            const QRect place = chip->geometry();
            const QColor fill = drawn.pixelColor(place.left() + 4, place.center().y());
            return mostDistinct(drawn, place.adjusted(6, 6, -6, -6), fill).second;
        };
        const double usable = std::min(contrast(chips[{true, false}]), contrast(chips[{true, true}]));
        QVERIFY2(usable >= 3.0, qPrintable(QString::number(usable)));
        for (const bool checked : {false, true}) {
            const double disabled = contrast(chips[{false, checked}]);
            const QString what = QStringLiteral("%1 disabled: %2:1 beside %3:1")
                                     .arg(checked ? "chosen" : "clear")
                                     .arg(disabled, 0, 'f', 2)
                                     .arg(usable, 0, 'f', 2);
            QVERIFY2(disabled < usable * 0.6, qPrintable(what));
            QVERIFY2(disabled > 1.5, qPrintable(what));
        }
    }

    // A line that holds a name between a direction mark and isolates, as the notifications and
    // other sentences about people do, stands as tall in a language's faces whichever language's
    // text was laid out first at that size (as after a start at that text size, or a change to
    // it); and no face of a script the line does not hold draws its marks.
    void markedLinesStandAsTallWhateverCameFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        const QString bengaliName = QStringLiteral("নুসরাত জাহান");
        const std::tuple<const char*, QString, QString> lines[] = {
            {"bengali name, english", bengaliName, QStringLiteral(" replied to your post")},
            {"bengali name, bengali", bengaliName, QStringLiteral(" আপনার পোস্টে উত্তর দিয়েছেন")},
            {"latin name, bengali", QStringLiteral("Maryam Idris"),
                QStringLiteral(" আপনাকে ফলো করেছেন")},
            {"arabic name, english", QStringLiteral("مسجد النور"),
                QStringLiteral(" updated its jamaat times")},
            {"bengali, no name", QString(), QStringLiteral("আপনার অ্যাকাউন্টে নতুন সাইন-ইন হয়েছে")},
        };
        for (const auto& [row, name, rest] : lines) {
            for (const int pixels : {12, 24}) {
                for (const bool bold : {false, true}) {
                    QTest::addRow("%s, %d px%s", row, pixels, bold ? ", bold" : "")
                        << name << rest << pixels << bold;
                }
            }
        }
    }
    void markedLinesStandAsTallWhateverCameFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, rest);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        registerApplicationFonts();
        const auto marked = [&](const QString& language) {
            const QChar mark(language == QLatin1String("ar") ? 0x200F : 0x200E);
            return mark + (name.isEmpty() ? QString() : isolated(name)) + rest;
        };
        const QStringList languages
            = {QStringLiteral("en"), QStringLiteral("bn"), QStringLiteral("ar")};
        QStringList heights;
        QMap<QString, int> first;
        bool equal = true;
        QStringList strange;
        for (const QString& leading : languages) {
            QVERIFY(forgetFontEngines());
            QStringList order = languages;
            order.move(order.indexOf(leading), 0);
            for (const QString& language : order) {
                const QFont shown = interfaceFont(language, pixels, bold);
                // Also as a view measures a text before its faces follow a change of language.
                const QFont measured = fontCovering(shown, marked(language));
                for (const QFont& font : {shown, measured}) {
                    const int height = wrappedHeight(font, marked(language));
                    const QString key = language + font.families().join(QLatin1Char(','));
                    const QString when = QStringLiteral("%1 after %2 first (%3 first)")
                                             .arg(language, leading, font.families().constFirst());
                    heights << QStringLiteral("%1: %2").arg(when).arg(height);
                    equal = equal && height == first.value(key, height);
                    first.insert(key, first.value(key, height));
                    // The marks come from the Latin face, which has them all.
                    QStringList faces = facesDrawing(font, name + rest);
                    faces << QStringLiteral("Noto Sans");
                    for (const QString& face : facesDrawing(font, marked(language))) {
                        if (!faces.contains(face))
                            strange << when + QStringLiteral(": ") + face;
                    }
                }
            }
        }
        QVERIFY2(equal, qPrintable(heights.join(QStringLiteral(", "))));
        QVERIFY2(strange.isEmpty(), qPrintable(strange.join(QStringLiteral(", "))));
    }

    void phoneLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("phonePlatform");
        QTest::addColumn<bool>("phone");
        // clang-format off
        QTest::newRow("639 wide") << QSize(639, 900) << false << true;
        QTest::newRow("640 wide") << QSize(640, 900) << false << false;
        QTest::newRow("short desktop") << QSize(1280, 400) << false << false;
        QTest::newRow("short phone") << QSize(900, 599) << true << true;
        QTest::newRow("tablet") << QSize(900, 700) << true << false;
        // clang-format on
    }
    void phoneLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, phonePlatform);
        QFETCH(bool, phone);
        QCOMPARE(::phoneLayout(size, phonePlatform), phone);
    }

    void phoneLayoutReadsTheWindow()
    {
        QWidget window;
        auto* inner = new QWidget(&window);
        window.resize(639, 500);
        inner->resize(100, 100);
        QVERIFY(::phoneLayout(inner));
        window.resize(640, 500);
        QVERIFY(!::phoneLayout(inner));
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
