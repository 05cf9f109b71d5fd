#pragma once
// A shown window with a navigator over a plain page, for the views that open sheets, panels and
// dialogs through the navigator; and what a date picker opened over it answered.

#include "widgets/navigator.h"

#include "support/shown.h"

#include <QDate>
#include <QLabel>
#include <QWidget>

#include <optional>

struct NavigatorScreen
{
    explicit NavigatorScreen(int width = 1000, int height = 800)
    {
        page = new QWidget;
        navigator = new Navigator(page, &window);
        window.resize(width, height);
        navigator->resize(width, height);
        window.show();
    }

    template <typename T = QWidget> T* shown(const QString& name) const
    {
        return firstShown<T>(window, name);
    }

    QString text(const QString& name) const
    {
        const QLabel* label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<none>");
    }

    QWidget window;
    QWidget* page;
    Navigator* navigator;
};

struct Picking
{
    bool done = false;
    std::optional<QDate> day;
};
