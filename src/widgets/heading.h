#pragma once
// The serif heading of pages and panels.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

// A heading in the serif family, bold, at `size` pixels with lines 1.25 times as high; in `color`
// when given, else the surrounding text colour.
QLabel* heading(const QString& text, std::optional<QColor> color = std::nullopt, int size = 28,
    QWidget* parent = nullptr);
// The same for one value of the service alone (a person's name): it reads the way of its own
// first strong letter, at the page's leading edge.
QLabel* valueHeading(const QString& text, std::optional<QColor> color = std::nullopt,
    int size = 28, QWidget* parent = nullptr);
