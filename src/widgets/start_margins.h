#pragma once
// Layout margins given by the start and end edges rather than left and right.

class QLayout;
class QWidget;

// Gives `layout` the margins `start` and `end` at the start and end edges of `view` (the widget
// the layout arranges), now and after each change of its layout direction: box layouts mirror
// their items for right to left, but not their margins.
void setStartEndMargins(QLayout* layout, QWidget* view, int start, int top, int end, int bottom);
