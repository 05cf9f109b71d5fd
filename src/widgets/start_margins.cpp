/*
 * Turns start and end margins into left and right ones from the view's direction whenever the
 * callback runs.
 */
#include "widgets/start_margins.h"

#include "widgets/follow_language.h"

#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QWidget>

void setStartEndMargins(QLayout* layout, QWidget* view, int start, int top, int end, int bottom)
{
    followLayoutDirection(view, [layout = QPointer<QLayout>(layout), view, start, top, end, bottom] {
        if (!layout)
            return;
        const bool rightToLeft = view->layoutDirection() == Qt::RightToLeft;
        // Start 16 and end 8 become left 8 and right 16 in right to left.
        layout->setContentsMargins(
            rightToLeft ? end : start, top, rightToLeft ? start : end, bottom);
    });
}
