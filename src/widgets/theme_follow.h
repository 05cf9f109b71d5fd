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

class QAbstractButton;
class QLabel;
class QWidget;

// Runs `apply` with the theme that `view` is drawn in (currentTheme) now, and again whenever that
// theme differs from the one it last ran with: after a palette change, when the view is put
// under another parent, when it is shown. Lives as long as the view.
void followTheme(QWidget* view, std::function<void(const AppTheme&)> apply);

// `view`'s style sheet made from the theme, kept in step with it.
void themedStyleSheet(QWidget* view, std::function<QString(const AppTheme&)> sheet);

// `sheet` without its colours. Two sheets of one shape differ in colours alone: the one put in
// place of the other changes no size, margin or font of any widget.
QString sheetShape(QString sheet);

// While it lives (when `held`), widgets are not told that their style changed. Each widget that
// a style sheet polishes again is told so, and lays itself out anew, text and all, as if its sizes
// could have changed; a scroll area measures its whole content then and there. Held while a sheet
// is put in place of one of the same shape, the widgets take the new colours when polished and
// lay out nothing again; they are then to be drawn again.
class StyleChangesHeld : public QObject
{
public:
    explicit StyleChangesHeld(bool held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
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
