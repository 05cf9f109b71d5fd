#pragma once
// Text sizes that follow the user's text size (core/text_scale.h), also when it changes while the
// program runs. Every style sheet of the application that sets a font size, and every view with a
// text size of its own that is not made anew at a change, takes its size through here.

#include <QString>

class QWidget;

// `sheet` with each font size ("font-size: 12px", written at normal text size) at the user's text
// scale; every other length is left as it is.
QString scaledStyleSheet(const QString& sheet);

// Gives `widget` the style sheet `sheet` (font sizes at normal text size) at the user's text scale,
// and again at each change of it.
void setScaledStyleSheet(QWidget* widget, const QString& sheet);

// Gives `widget` text of `size` pixels at normal text size, at the user's text scale, and again at
// each change of it; the rest of its font stays as it is.
void setScaledPixelSize(QWidget* widget, double size);

// Gives every view below `root` that took its sizes through here those of the current text
// scale, now: for a window that lays its views out again at a change, which must come after their
// new sizes. Each view is otherwise given them when the change is announced, in turn.
void applyTextScale(QWidget* root);
