#pragma once
// Properties that a style sheet's selectors read.

#include <QVariant>

class QWidget;

// Sets `view`'s property `name` to `value` and, when that changes it, polishes the view again so
// that the style sheet's selectors on the property take the new value.
void setStyleProperty(QWidget* view, const char* name, const QVariant& value);
