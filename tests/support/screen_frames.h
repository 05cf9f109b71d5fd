#pragma once
// What a change of the whole window looks like frame by frame: whether a frame shows the window
// half in one state and half in the other.

#include <QImage>

// Whether `frame` shows parts of `from` beside parts of `to` (three pictures of one size): at
// each pixel where the two differ clearly, how far the frame has gone from one to the other; a
// frame in which that share differs widely across the window is half-switched. The window in
// either state, or an even mix of the two (a cross-fade), is not.
bool halfSwitched(const QImage& frame, const QImage& from, const QImage& to);

// The colour most pixels inside `area` of `frame` have, its corners and border aside: a chip's
// fill.
QRgb fillOf(const QImage& frame, const QRect& area);
