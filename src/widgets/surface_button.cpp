/*
 * Sets up pointer and keyboard access and repaints on enter and leave, so a subclass painting from
 * highlighted() stays current.
 */
#include "widgets/surface_button.h"

#include <QEnterEvent>
#include <QEvent>

SurfaceButton::SurfaceButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SurfaceButton::passClicksThrough()
{
    // The search covers nested descendants too; children added later need another call.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SurfaceButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void SurfaceButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}
