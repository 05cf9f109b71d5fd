/*
 * Takes a view out of use at once and leaves its deletion to the event loop.
 */
#include "widgets/view_disposal.h"

#include <QLayout>
#include <QWidget>

void deleteViewLater(QWidget* view)
{
    if (!view)
        return;
    if (QWidget* parent = view->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(view);
    view->hide();
    view->setObjectName(QString());
    // The search goes through all levels, so nested views lose their names too.
    for (QWidget* inside : view->findChildren<QWidget*>())
        inside->setObjectName(QString());
    view->deleteLater();
}
