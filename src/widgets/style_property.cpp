/*
 * Compares first, so setting the same value again costs no new polish.
 */
#include "widgets/style_property.h"

#include <QStyle>
#include <QWidget>

void setStyleProperty(QWidget* view, const char* name, const QVariant& value)
{
    if (view->property(name) == value)
        return;
    view->setProperty(name, value);
    // Selectors are matched at polish; the changed property alone restyles nothing.
    view->style()->unpolish(view);
    view->style()->polish(view);
    view->update();
}
