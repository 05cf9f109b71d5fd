#pragma once
// The first visible widget of a name (and type) under a window, as the fixtures look views up.

#include <QString>
#include <QWidget>

template <typename T = QWidget> T* firstShown(const QWidget& root, const QString& name)
{
    for (T* widget : root.findChildren<T*>(name)) {
        if (widget->isVisible())
            return widget;
    }
    return nullptr;
}
