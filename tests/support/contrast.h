#pragma once
// Whether the text a reader sees stands out from what it is drawn on: every shown label, button
// and field with text under a window, measured on the window as drawn, against the contrast that
// WCAG AA asks (4.5:1 for body text, 3:1 for large text and for glyphs of the icon font).
//
//     for (const QString& faint : faintTexts(window))
//         ... // "<view>: 2.1:1, #8899aa on #ffffff: <its text>"

#include <QColor>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

// The contrast ratio of two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// The shown texts under `window` (and in its other visible top-level windows) that fall short of
// the contrast they need, one line each.
QStringList faintTexts(QWidget& window);

// The colour of a button's icon: its most opaque pixel, made opaque.
QColor iconColour(const QAbstractButton* button);
