#pragma once
// Colour palettes from the theme tokens ("assets/data/web-theme-tokens.json") and the two themes
// built from a palette: the application theme, and the phone theme that the root applies to the
// "green" palette on a phone-sized layout. A theme reaches the widgets as a QPalette, a font and
// one style sheet; widgets opt into the styled kinds through the "variant" property.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

#include "core/json.h"

#include <optional>

// The colour roles that screens draw with, generated from the palette's accent.
struct ColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor error;
    QColor onError;

    bool operator==(const ColorScheme&) const = default;
};

// The phone's bottom navigation bar.
struct NavigationBarStyle
{
    QColor background;
    QColor indicator;
    int labelSize = 10;
    double lineHeight = 1.2;
    int selectedWeight = 700;
    int weight = 500;

    bool operator==(const NavigationBarStyle&) const = default;
};

struct AppTheme
{
    bool dark = false;
    ColorScheme scheme;
    QColor canvas;
    QColor border;
    QColor ink;

    QColor buttonBackground;
    QColor buttonForeground;
    int buttonMinimumSize = 48;
    int buttonRadius = 12;
    int fieldRadius = 12;
    int fieldPadding = 16;
    int cardRadius = 18;
    std::optional<NavigationBarStyle> navigationBar;

    bool operator==(const AppTheme&) const = default;

    // The sans faces, the one of the interface language's script first (see scriptFamilies).
    QFont font(const QString& language = QStringLiteral("en")) const;
    QPalette palette() const;
    // Styles for buttons, text fields, cards, dividers and the navigation bar.
    QString styleSheet() const;
};

class AppPalette
{
public:
    // The palette of a key; a key that the tokens lack gives the default colours, dark only for
    // "dark".
    static AppPalette from(const Json& tokens, const QString& key);

    QColor canvas() const { return m_canvas; }
    QColor surface() const { return m_surface; }
    QColor border() const { return m_border; }
    QColor ink() const { return m_ink; }
    QColor accent() const { return m_accent; }
    bool dark() const { return m_dark; }

    AppTheme theme() const;
    AppTheme mobileTheme() const;

private:
    QColor m_canvas;
    QColor m_surface;
    QColor m_border;
    QColor m_ink;
    QColor m_accent;
    bool m_dark = false;
};

// The palettes offered to the user, in the order the choosers list them, with their labels.
struct PaletteChoice
{
    const char* key;
    const char* label;
};
extern const PaletteChoice paletteChoices[4];

// `color` as a style-sheet value, its alpha kept.
QString cssColour(const QColor& color);

// The serif family of headings, the brand and the share card.
QString serifFamily();

// Font families for text of a script, `latin` (a family for Latin text) leading unless the text is
// Bengali or Arabic, whose sans face then leads. Complex scripts are shaped only by a face that
// covers them: led by a face that does not, every layout would try that one first, in vain.
QStringList familiesForLanguage(const QString& language, const QString& latin);
QStringList familiesForText(const QString& text, const QString& latin);
// `font` with the faces of `text`'s language (its own face for Latin kept) when the text is
// Bengali or Arabic and the font has that script's face but not first; as it is otherwise. For
// measuring a text that a view may show before the faces of its language reach the view, without
// trying the faces before it in vain.
QFont fontCovering(QFont font, const QString& text);

// Registers the bundled fonts with the font database (once).
void registerApplicationFonts();
