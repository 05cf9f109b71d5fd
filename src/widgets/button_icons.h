#pragma once
// Icons of buttons that follow what the button is doing: a glyph pointing the way of reading,
// and a ring that turns while the button's work runs.

#include <QIcon>

class QAbstractButton;
class QColor;

// A `glyphIcon` whose glyph points the way of reading and has no turned-round twin in the icon
// font (send): in a right-to-left layout it is drawn mirrored.
QIcon readingWayGlyphIcon(
    char16_t glyph, const QColor& color, int size, Qt::LayoutDirection direction);
// A small ring that turns in place of the button's icon while its work runs, drawn in the colour
// of the button's text (as the sign-in button's ring is); it stops when another icon is set.
// The icon's name is "progress-ring".
void showProgressRing(QAbstractButton* button);
