#pragma once
// Following a change of language in a view that writes its own text or arranges itself by the
// way its language reads.

#include <QString>
#include <QWidget>

#include <functional>

// Runs `update` whenever `view` takes another language (its locale changes), for a view that
// writes its own text outside its screen's render, such as a field's counter.
void followLanguage(QWidget* view, std::function<void()> update);

// Runs `update` now and whenever `view`'s layout direction changes. With a `name`, a later call
// of that name for the same view replaces the earlier one.
void followLayoutDirection(
    QWidget* view, std::function<void()> update, const QString& name = QString());
