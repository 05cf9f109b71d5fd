#pragma once
// What a window shows, as the fixtures look views up: the first visible widget of a name (and
// type), the names shown under a prefix, and whether anything is still loading.

#include "widgets/common.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

template <typename T = QWidget> T* firstShown(const QWidget& root, const QString& name)
{
    for (T* widget : root.findChildren<T*>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The distinct object names of the visible widgets whose name starts with `prefix`, in the order
// found.
inline QStringList visibleNames(const QWidget& root, const QString& prefix)
{
    QStringList names;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->objectName().startsWith(prefix)
            && !names.contains(widget->objectName()))
            names << widget->objectName();
    }
    return names;
}

// What `root` shows, by name, in alphabetical order, once the views dropped before are gone: its
// arrangement, to compare with another's.
inline QStringList arrangement(const QWidget& root)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList names = visibleNames(root, QString());
    names.sort();
    return names;
}

// The rows of a test of a view open while the window crosses the phone's width: the window's
// width at first ("from") and after ("to"), narrowed and widened.
inline void addPhoneCrossingRows()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("narrowed") << 1280 << 600;
    QTest::newRow("widened") << 600 << 1280;
}

// Where the rail, or the phone's bottom bar, leads: its visible items' names.
inline QStringList destinations(const QWidget& window)
{
    return visibleNames(window, QStringLiteral("rail-item-"))
        + visibleNames(window, QStringLiteral("phone-nav-"));
}

// The whole of `view` is shown: it is visible, inside its window, and inside the visible part of
// every scroll area around it, so a reader sees it without scrolling.
inline bool inSight(const QWidget* view)
{
    if (!view || !view->isVisible())
        return false;
    const QWidget* window = view->window();
    if (!window->rect().contains(QRect(view->mapTo(window, QPoint()), view->size())))
        return false;
    for (const QWidget* above = view->parentWidget(); above; above = above->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(above)) {
            const QWidget* port = area->viewport();
            if (port->isAncestorOf(view)
                && !port->rect().contains(QRect(view->mapTo(port, QPoint()), view->size())))
                return false;
        }
    }
    return true;
}

// Nothing is loading any more: no turning ring or running bar is on screen.
inline bool nothingLoading(const QWidget& root)
{
    for (const QWidget* ring : root.findChildren<ProgressIndicator*>()) {
        if (ring->isVisible())
            return false;
    }
    for (const QProgressBar* bar : root.findChildren<QProgressBar*>()) {
        if (bar->isVisible() && bar->minimum() == 0 && bar->maximum() == 0)
            return false;
    }
    return true;
}
