#pragma once
// Whether a screen is laid out for a phone or for the desktop.

#include <QSize>

class QWidget;

// Below 640 wide; or, on a phone platform, a shorter side below 600. On the desktop only the width
// counts.
bool phoneLayout(QSize viewSize, bool phonePlatform = false);

// For the view that holds `context`: the window it sits in.
bool phoneLayout(const QWidget* context);

// How much larger than normal the user wants text, as the desktop sets it (core/text_scale.h): 1 at
// normal size, 2 at double. Rules that limit it (a factor of 3 counting as 2) limit it themselves.
double textScaleFactor();

// The size of text that is `size` pixels at normal text size, at the user's text scale.
int scaledTextSize(double size);
