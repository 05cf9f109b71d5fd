#pragma once
// Views that draw with colours of the theme keep them in step with it. The root view tells every
// view of its screens when the theme changes (a palette-change event); a view made before it was
// put into a screen meets the theme of that screen when it arrives or is shown. What a view sets
// from the theme once (a style sheet, an icon, a palette colour) it sets here instead, and it
// follows every later change in place.

#include "core/theme.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QWidget;

// Runs `apply` with the theme that `view` is drawn in (currentTheme) now, and again whenever that
// theme differs from the one it last ran with: after a palette change, when the view is put
// under another parent, when it is shown. Lives as long as the view.
void followTheme(QWidget* view, std::function<void(const AppTheme&)> apply);

// `view`'s style sheet made from the theme, kept in step with it.
void themedStyleSheet(QWidget* view, std::function<QString(const AppTheme&)> sheet);

// Gives `view` the style sheet `sheet`. When it differs from the one in place in colours alone,
// its widgets are polished in the new colours without being told that their style changed (so
// nothing is laid out again) and drawn again; returns whether it did so.
bool restyle(QWidget* view, const QString& sheet);

// Gives `view` the style sheet `sheet` without telling its widgets that their style changed, for
// a sheet that another replaces at once: they are told then, and lay themselves out once.
void setStyleSheetUntold(QWidget* view, const QString& sheet);

// While it lives, scroll areas are told that their style changed only when it ends, each once.
// A scroll area measures its whole content when told; a sheet put on a window tells each one
// before the widgets under it are polished in their new sizes, and once more for every sheet of
// a view above it. Held, each measures its content once, in the sizes it ends with.
class ScrollAreaStylesHeld
{
public:
    ScrollAreaStylesHeld();
    ~ScrollAreaStylesHeld();
    ScrollAreaStylesHeld(const ScrollAreaStylesHeld&) = delete;
    ScrollAreaStylesHeld& operator=(const ScrollAreaStylesHeld&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

// A colour of the theme's scheme, such as &ColorScheme::primary.
using SchemeColour = QColor ColorScheme::*;

// `button`'s icon: `glyph` of the icon font in the theme's `colour`, drawn again with every
// theme. Set again (a render), it replaces what it set before.
void themedGlyphIcon(QAbstractButton* button, char16_t glyph, SchemeColour colour, int size = 20);

// `view`'s text (or glyph) in the theme's `colour`, set again with every theme.
void themedForeground(QWidget* view, SchemeColour colour);

// `iconLabel` with its glyph in the theme's `colour`.
QLabel* themedIconLabel(char16_t glyph, int size, SchemeColour colour, QWidget* parent = nullptr);

// The colour of text or a glyph that asks for care (a lock that holds, a time running out): an
// amber dark enough for a light theme's surfaces, light enough for a dark one's.
QColor cautionColour(const AppTheme& theme);
