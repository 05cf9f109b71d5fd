#include "core/theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcTheme, "tavrin.theme")

// The faces of the scripts beside Latin, and of emoji.
constexpr auto bengaliFace = QLatin1StringView("Noto Sans Bengali");
constexpr auto arabicFace = QLatin1StringView("Noto Sans Arabic");
constexpr auto emojiFace = QLatin1StringView("Noto Color Emoji");

const QColor defaultCanvas(0xF0, 0xF4, 0xF2);
const QColor defaultSurface(0xFF, 0xFF, 0xFF);
const QColor defaultBorder(0xE4, 0xEC, 0xE7);
const QColor defaultInk(0x0E, 0x1A, 0x15);
const QColor defaultAccent(0x00, 0x6B, 0x00);

// A channel of a token: Euclidean modulo 256, so 300 gives 44 and -1 gives 255.
int channel(const Json& value)
{
    if (value.is_number_unsigned())
        return int(value.get<std::uint64_t>() % 256);
    const std::int64_t number = integerOf(value).value_or(0);
    return int(((number % 256) + 256) % 256);
}

// A colour token is a list whose first three items are integers. A list that is shorter or holds
// anything else reads as a missing token rather than failing the whole theme.
QColor tokenColor(const Json& palette, const char* token, const QColor& fallback)
{
    const auto found = palette.find(token);
    if (found == palette.end() || !found->is_array() || found->size() < 3)
        return fallback;
    for (size_t i = 0; i < 3; ++i) {
        if (!(*found)[i].is_number_integer())
            return fallback;
    }
    return QColor(channel((*found)[0]), channel((*found)[1]), channel((*found)[2]));
}

// A tone of the accent's hue, in the manner of a tonal palette.
QColor tone(const QColor& seed, double saturationScale, double lightness)
{
    const float hue = seed.hslHueF() < 0 ? 0 : seed.hslHueF();
    return QColor::fromHslF(hue, std::clamp(seed.hslSaturationF() * saturationScale, 0.0, 1.0),
        std::clamp(lightness, 0.0, 1.0))
        .toRgb();
}

QColor readableOn(const QColor& background)
{
    const double luminance
        = 0.2126 * background.redF() + 0.7152 * background.greenF() + 0.0722 * background.blueF();
    return luminance > 0.55 ? QColor(0x0E, 0x1A, 0x15) : QColor(Qt::white);
}

ColorScheme schemeFrom(const QColor& seed, bool dark)
{
    ColorScheme scheme;
    scheme.primary = dark ? tone(seed, 0.8, 0.72) : tone(seed, 1.0, 0.40);
    scheme.onPrimary = readableOn(scheme.primary);
    scheme.primaryContainer = dark ? tone(seed, 0.7, 0.24) : tone(seed, 0.6, 0.90);
    scheme.onPrimaryContainer = dark ? tone(seed, 0.6, 0.90) : tone(seed, 0.8, 0.12);
    scheme.secondary = dark ? tone(seed, 0.3, 0.75) : tone(seed, 0.3, 0.40);
    scheme.onSecondary = readableOn(scheme.secondary);
    scheme.secondaryContainer = dark ? tone(seed, 0.25, 0.28) : tone(seed, 0.3, 0.90);
    scheme.onSecondaryContainer = dark ? tone(seed, 0.25, 0.90) : tone(seed, 0.3, 0.12);
    scheme.surface = dark ? tone(seed, 0.1, 0.08) : tone(seed, 0.1, 0.98);
    scheme.onSurface = dark ? tone(seed, 0.1, 0.90) : tone(seed, 0.1, 0.10);
    scheme.onSurfaceVariant = dark ? tone(seed, 0.12, 0.80) : tone(seed, 0.12, 0.30);
    scheme.outline = dark ? tone(seed, 0.1, 0.60) : tone(seed, 0.1, 0.50);
    scheme.outlineVariant = dark ? tone(seed, 0.1, 0.30) : tone(seed, 0.1, 0.80);
    scheme.error = dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
    scheme.onError = dark ? QColor(0x69, 0x00, 0x05) : QColor(Qt::white);
    return scheme;
}

QString css(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

QString cssColour(const QColor& color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 2);
}

const PaletteChoice paletteChoices[4]
    = {{"green", "Green"}, {"peach", "Peach"}, {"blue", "Blue"}, {"dark", "Dark"}};

AppPalette AppPalette::from(const Json& tokens, const QString& key)
{
    const Json palette
        = object(object(object(tokens).value("themes", Json())).value(utf8(key), Json()));
    AppPalette result;
    result.m_canvas = tokenColor(palette, "canvas", defaultCanvas);
    result.m_surface = tokenColor(palette, "surface", defaultSurface);
    result.m_border = tokenColor(palette, "hairline", defaultBorder);
    result.m_ink = tokenColor(palette, "text-strong", defaultInk);
    result.m_accent = tokenColor(palette, "primary-700", defaultAccent);
    result.m_dark = key == QLatin1String("dark");
    return result;
}

AppTheme AppPalette::theme() const
{
    AppTheme theme;
    theme.dark = m_dark;
    theme.scheme = schemeFrom(m_accent, m_dark);
    theme.scheme.primary = m_accent;
    theme.scheme.onPrimary = readableOn(m_accent);
    theme.scheme.surface = m_surface;
    theme.scheme.onSurface = m_ink;
    theme.canvas = m_canvas;
    theme.border = m_border;
    theme.ink = m_ink;
    theme.buttonBackground = theme.scheme.primary;
    theme.buttonForeground = theme.scheme.onPrimary;
    return theme;
}

AppTheme AppPalette::mobileTheme() const
{
    AppTheme theme = this->theme();
    const QColor container(0xDC, 0xEF, 0xE6);
    const QColor deep(0x07, 0x2E, 0x27);
    NavigationBarStyle bar;
    bar.background = m_surface;
    bar.indicator = container;
    theme.navigationBar = bar;
    theme.scheme.primary = QColor(0x0B, 0x6C, 0x51);
    theme.scheme.primaryContainer = container;
    theme.scheme.secondaryContainer = container;
    theme.scheme.onPrimaryContainer = deep;
    theme.scheme.onSecondaryContainer = deep;
    theme.scheme.onPrimary = Qt::white;
    theme.buttonBackground = deep;
    theme.buttonForeground = Qt::white;
    return theme;
}

QFont AppTheme::font(const QString& language) const
{
    QFont font(QStringLiteral("Noto Sans"));
    font.setFamilies(familiesForLanguage(language, QStringLiteral("Noto Sans")));
    return font;
}

QStringList familiesForLanguage(const QString& language, const QString& latin)
{
    const QString bengali = bengaliFace;
    const QString arabic = arabicFace;
    // Last, so that digits and signs keep the text face while emoji (reactions, posts) come in
    // colour rather than from whichever monochrome symbol face the system falls back to.
    const QString emoji = emojiFace;
    // Every list goes on after the Bengali face with the same faces, the Latin one first. The
    // Bengali face lacks the direction marks and isolates our sentences put around names: Qt
    // takes each from the first face after it that has it, and makes the line as tall as that
    // face, and the Arabic face's lines are some 40% taller. Qt shares the Bengali face's engine
    // of a size among lists of one length, with the fallbacks of whichever list asked first, so
    // with different faces there a line's height hung on what was laid out before it, and a
    // changed text size did not look as a start at it. The Latin face has every mark, and lines
    // no taller than Bengali's.
    const QStringList afterBengali = {latin, arabic, emoji};
    if (language == QLatin1String("bn"))
        return QStringList{bengali} + afterBengali;
    if (language == QLatin1String("ar"))
        return QStringList{arabic, latin, bengali} + afterBengali;
    return QStringList{latin, bengali} + afterBengali;
}

QStringList familiesForText(const QString& text, const QString& latin)
{
    for (const QChar c : text) {
        switch (c.script()) {
        case QChar::Script_Bengali:
            return familiesForLanguage(QStringLiteral("bn"), latin);
        case QChar::Script_Arabic:
            return familiesForLanguage(QStringLiteral("ar"), latin);
        default:
            break;
        }
    }
    return familiesForLanguage(QStringLiteral("en"), latin);
}

QFont fontCovering(QFont font, const QString& text)
{
    const bool complex = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.script() == QChar::Script_Bengali || c.script() == QChar::Script_Arabic;
    });
    if (!complex)
        return font;
    // The faces of the text's own language, with the font's face for Latin: the one face among
    // them that covers the script draws it either way, and leading, it is not preceded by faces
    // tried in vain; the faces after Bengali's stay those every list has there.
    const QStringList families = font.families();
    const QString lead = familiesForText(text, QStringLiteral("Noto Sans")).constFirst();
    if (families.isEmpty() || families.constFirst() == lead || !families.contains(lead))
        return font;
    const auto latin = std::find_if(families.cbegin(), families.cend(), [](const QString& face) {
        return face != bengaliFace && face != arabicFace && face != emojiFace;
    });
    QStringList ordered
        = familiesForText(text, latin == families.cend() ? QStringLiteral("Noto Sans") : *latin);
    for (const QString& face : families) {
        if (!ordered.contains(face))
            ordered << face;
    }
    font.setFamilies(ordered);
    return font;
}

QPalette AppTheme::palette() const
{
    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, canvas);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, scheme.surface);
        palette.setColor(group, QPalette::AlternateBase, canvas);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::Button, scheme.surface);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::BrightText, scheme.onPrimary);
        palette.setColor(group, QPalette::Highlight, scheme.primary);
        palette.setColor(group, QPalette::HighlightedText, scheme.onPrimary);
        palette.setColor(group, QPalette::Link, scheme.primary);
        palette.setColor(group, QPalette::LinkVisited, scheme.primary);
        palette.setColor(group, QPalette::PlaceholderText, scheme.onSurfaceVariant);
        palette.setColor(group, QPalette::ToolTipBase, ink);
        palette.setColor(group, QPalette::ToolTipText, canvas);
        palette.setColor(group, QPalette::Light, scheme.surface);
        palette.setColor(group, QPalette::Midlight, border);
        palette.setColor(group, QPalette::Mid, scheme.outlineVariant);
        palette.setColor(group, QPalette::Dark, scheme.outline);
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
    }
    QColor muted = ink;
    muted.setAlphaF(0.38f);
    for (const QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        palette.setColor(QPalette::Disabled, role, muted);
    }
    for (const QPalette::ColorRole role :
        {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Highlight}) {
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
    }
    return palette;
}

QString AppTheme::styleSheet() const
{
    QColor disabledFill = ink;
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = ink;
    disabledText.setAlphaF(0.38f);
    // Thin handles in the ink's colour, faint until the pointer is on them; no arrow buttons.
    QColor scrollHandle = ink;
    scrollHandle.setAlphaF(0.22f);
    QColor scrollHandleHover = ink;
    scrollHandleHover.setAlphaF(0.4f);

    QString sheet
        = QStringLiteral(R"(
/* Centred here rather than by the platform style, which sets the label of a button with an
   icon at the wrong edge of a wide button when the application runs right to left. */
QPushButton { text-align: center; }
QPushButton[variant="filled"] {
    background: %1; color: %2; border: none; border-radius: %3px;
    min-height: %4px; min-width: %4px; padding: 0 24px; font-weight: 600;
}
QPushButton[variant="filled"]:hover { background: %5; }
QPushButton[variant="filled"]:disabled { background: %6; color: %7; }
QPushButton[variant="outlined"] {
    background: transparent; color: %8; border: 1px solid %9; border-radius: 20px;
    min-height: 40px; padding: 0 24px; font-weight: 600;
}
QPushButton[variant="outlined"]:disabled { color: %7; border-color: %6; }
QPushButton[variant="chip"] {
    background: transparent; color: %8; border: 1px solid %9; border-radius: 8px;
    min-height: 32px; padding: 0 12px; font-weight: 600;
}
QPushButton[variant="chip"]:hover, QPushButton[variant="chip"]:checked { background: %10; }
QPushButton[variant="chip"]:checked { border-color: %8; }
QPushButton[variant="chip"]:disabled { color: %7; border-color: %13; }
QPushButton[variant="text"] {
    background: transparent; color: %8; border: none; border-radius: 20px;
    min-height: 40px; padding: 0 12px; font-weight: 600;
}
QPushButton[variant="text"]:hover { background: %10; }
QPushButton[variant="text"]:disabled { color: %7; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDateEdit {
    background: %11; color: %12; border: 1px solid %13; border-radius: %14px; padding: %15px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %8; padding: %16px; }
DropDown::drop-down { border: none; width: 32px; }
DropDown::down-arrow { image: none; }
QToolButton::menu-indicator { image: none; width: 0; }
QFrame[variant="card"] { background: %11; border: 1px solid %13; border-radius: %17px; }
QFrame[variant="divider"] { background: %13; border: none; max-height: 1px; min-height: 1px; }
QScrollBar:vertical { width: 8px; background: transparent; margin: 0; border: none; }
QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; border: none; }
QScrollBar::handle { background: %18; border-radius: 4px; }
QScrollBar::handle:hover { background: %19; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)")
              .arg(css(buttonBackground), css(buttonForeground))
              .arg(buttonRadius)
              .arg(buttonMinimumSize)
              .arg(css(buttonBackground.lighter(dark ? 120 : 112)), cssColour(disabledFill),
                  cssColour(disabledText), css(scheme.primary), css(scheme.outline))
              .arg(cssColour(QColor(
                       scheme.primary.red(), scheme.primary.green(), scheme.primary.blue(), 20)),
                  css(scheme.surface), css(ink), css(border))
              .arg(fieldRadius)
              .arg(fieldPadding)
              .arg(fieldPadding - 1)
              .arg(cardRadius)
              .arg(cssColour(scrollHandle), cssColour(scrollHandleHover));
    // A calendar's year field stands in for its year button, inside the header's height: the
    // padding of other fields would leave no room for its digits, and its arrows would widen it
    // over the month's name. The month's name keeps clear of the field.
    sheet += QStringLiteral(R"(
QCalendarWidget QSpinBox#qt_calendar_yearedit {
    background: %1; color: %2; border: none; border-radius: 4px; padding: 0 4px;
}
QCalendarWidget QSpinBox#qt_calendar_yearedit::up-button,
QCalendarWidget QSpinBox#qt_calendar_yearedit::down-button { width: 0; border: none; }
QCalendarWidget QToolButton#qt_calendar_monthbutton { padding: 0 6px; }
)")
                 .arg(css(scheme.surface), css(ink));
    // The quieter filled button: the secondary container's colours, the filled button's shape.
    sheet += QStringLiteral(R"(
QPushButton[variant="tonal"] {
    background: %1; color: %2; border: none; border-radius: %3px;
    min-height: %4px; min-width: %4px; padding: 0 24px; font-weight: 600;
}
QPushButton[variant="tonal"]:hover { background: %5; }
QPushButton[variant="tonal"]:disabled { background: %6; color: %7; }
)")
                 .arg(css(scheme.secondaryContainer), css(scheme.onSecondaryContainer))
                 .arg(buttonRadius)
                 .arg(buttonMinimumSize)
                 .arg(css(scheme.secondaryContainer.darker(dark ? 80 : 106)),
                     cssColour(disabledFill), cssColour(disabledText));
    // Check boxes drawn by the theme: the platform's box takes its edge from the window colour,
    // which leaves it all but invisible on a dark canvas. The mark is the colour that reads on
    // the primary.
    sheet += QStringLiteral(R"(
QCheckBox::indicator {
    width: 18px; height: 18px; border: 2px solid %1; border-radius: 4px; background: %2;
}
QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(%4); }
QCheckBox::indicator:disabled { border-color: %5; }
QCheckBox::indicator:checked:disabled { background: %5; border-color: transparent; }
)")
                 .arg(css(scheme.outline), css(scheme.surface), css(scheme.primary),
                     scheme.onPrimary.lightness() > 127
                         ? QStringLiteral(":/assets/images/check-light.png")
                         : QStringLiteral(":/assets/images/check-dark.png"),
                     cssColour(disabledText));
    // Radio buttons likewise: the platform's ring takes the window colour too, and its dot a
    // grey that fades into a dark card. The ring and the dot in the colours that read on the
    // surface, with the surface between them; clear around the ring, on whatever it lies on.
    sheet += QStringLiteral(R"(
QRadioButton::indicator {
    width: 18px; height: 18px; border: 2px solid %1; border-radius: 11px; background: transparent;
}
QRadioButton::indicator:checked {
    border-color: %2;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 %2, stop: 0.5 %2, stop: 0.56 %3, stop: 1 %3);
}
QRadioButton::indicator:disabled { border-color: %4; }
QRadioButton::indicator:checked:disabled {
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
        stop: 0 %4, stop: 0.5 %4, stop: 0.56 %3, stop: 1 %3);
}
)")
                 .arg(css(scheme.outline), css(scheme.primary), css(scheme.surface),
                     cssColour(disabledText));
    if (navigationBar) {
        sheet += QStringLiteral(R"(
QWidget[variant="navigation-bar"] { background: %1; border: none; }
QToolButton[variant="navigation-item"] {
    background: transparent; border: none; font-size: %2px; font-weight: %3; color: %5;
}
QToolButton[variant="navigation-item"]:checked {
    font-weight: %4; background: %6; border-radius: 16px;
}
)")
                     .arg(css(navigationBar->background))
                     .arg(navigationBar->labelSize)
                     .arg(navigationBar->weight)
                     .arg(navigationBar->selectedWeight)
                     .arg(css(ink), css(navigationBar->indicator));
    }
    return sheet;
}

QString serifFamily()
{
    return QStringLiteral("Noto Serif");
}

void registerApplicationFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The bundled faces, each with the family and weight it brings.
        struct Face
        {
            const char* file;
            const char* family;
            bool bold;
        };
        static constexpr Face faces[] = {
            {"NotoSans-Regular.ttf", "Noto Sans", false},
            {"NotoSans-Bold.ttf", "Noto Sans", true},
            {"NotoSansBengali-Regular.ttf", "Noto Sans Bengali", false},
            {"NotoSansBengali-Bold.ttf", "Noto Sans Bengali", true},
            {"NotoSansArabic-Regular.ttf", "Noto Sans Arabic", false},
            {"NotoSansArabic-Bold.ttf", "Noto Sans Arabic", true},
            {"NotoSerif-Regular.ttf", "Noto Serif", false},
            {"NotoSerif-Bold.ttf", "Noto Serif", true},
            {"MaterialIcons-Regular.ttf", "Material Icons", false},
        };
#ifndef Q_OS_WIN
        // The list, not hasFamily: that resolves each name through the system's aliases.
        const QStringList installed = QFontDatabase::families();
#endif
#if !defined(Q_OS_WIN) && defined(TAVRIN_SYSTEM_ICON_FONT)
        // The system lists its icon font in several files, the compressed ones last, and the
        // last listed is the one drawn from: the whole face unpacked into memory at its first
        // glyph. Registered by its plain file, the face is drawn from that file, mapped.
        const QString systemIcons = QStringLiteral(TAVRIN_SYSTEM_ICON_FONT);
        const bool iconsFromSystemFile
            = QFile::exists(systemIcons) && QFontDatabase::addApplicationFont(systemIcons) >= 0;
#else
        const bool iconsFromSystemFile = false;
#endif
        for (const Face& face : faces) {
            if (iconsFromSystemFile && !std::strcmp(face.family, "Material Icons"))
                continue;
#ifndef Q_OS_WIN
            // A desktop that has the face already (Linux with Noto installed) draws it from its
            // own copy: reading and registering ours again costs the first paint several faces'
            // worth of parsing and memory. Windows has none of them and always takes ours.
            const QString family = QString::fromLatin1(face.family);
            if (installed.contains(family)
                && QFontDatabase::weight(family, face.bold ? QStringLiteral("Bold")
                                                           : QStringLiteral("Regular"))
                    == (face.bold ? QFont::Bold : QFont::Normal)) {
                continue;
            }
#endif
            const QString path = QStringLiteral(":/assets/fonts/") + QLatin1String(face.file);
            if (QFontDatabase::addApplicationFont(path) < 0)
                qCWarning(lcTheme) << "could not register the font" << path;
        }
    });
}
