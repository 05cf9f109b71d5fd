#pragma once
// What assistive technology is told about a view beyond its name: that it is a heading, or that
// a view and everything in it are one node, read out together.

#include <QString>

class QWidget;

// `view` is announced as a heading labelled `label`.
void markAccessibleHeading(QWidget* view, const QString& label);

// `view` is one node: what its views say (their names and values, in order, each once) is its
// name, and they are not reached one by one.
void mergeAccessibleNode(QWidget* view);
