#pragma once
// Following a change of language in a view that writes its own text.

#include <QWidget>

#include <functional>

// Runs `update` whenever `view` takes another language (its locale changes), for a view that
// writes its own text outside its screen's render, such as a field's counter.
void followLanguage(QWidget* view, std::function<void()> update);
