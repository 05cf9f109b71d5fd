#pragma once
// Placing views: the plain scroll area, the centred row and the end edge where panels come in.

#include <QRect>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;

// Where a panel that comes in over the content stands: `width` wide (never wider than `area`), as
// tall as `area`, against its end edge — the right in left-to-right reading, the left in
// right-to-left. Every docked panel of the window, forms and side panels alike, stands there.
QRect endEdgePanel(const QRect& area, int width, Qt::LayoutDirection direction);

// A scroll area that brings the keyboard focus into view only where the user moves it. A focused
// button that is disabled while its work runs (a "Load more", a save) hands the focus on to the
// next view, and a plain scroll area would jump there, away from the reader's place; here the area
// keeps the focus itself.
class SteadyScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override;
};

// A frameless vertical scroll area that lets its surroundings show through; what it holds is
// resized to its width. Its scroll bar is the theme's.
QScrollArea* plainScrollArea(QWidget* parent = nullptr);

// Scrolls the nearest scroll area that holds `view` until the whole of `view` is seen, once what
// waits to be shown and laid out has been: a message that a press makes appear below the fold of a
// sheet would otherwise stand where nobody looks. Nothing happens for a view outside any area.
void scrollIntoView(QWidget* view, int margin = 0);

// Puts `view` in the middle of `row`, as wide as its maximum width allows, else the whole row,
// whatever its content. Its height is asked for the width it gets; an alignment would give it
// its size hint's width and the height of the row's whole width, cutting wrapped text short.
void addCentred(QHBoxLayout* row, QWidget* view);
