#pragma once
// Whether a screen is laid out for a phone or for the desktop.

#include <QSize>

class QWidget;

// Below 640 wide; or, on a phone platform, a shorter side below 600. On the desktop only the width
// counts.
bool phoneLayout(QSize viewSize, bool phonePlatform = false);

// For the view that holds `context`: the window it sits in.
bool phoneLayout(const QWidget* context);

// How much larger than normal the user wants text. The desktop has no text size of its own apart
// from the display scaling, which Qt applies to everything alike, so this is 1.
double textScaleFactor();
