#pragma once
// What assistive technology is told about a view beyond its name: that it is a heading, or that
// a view and everything in it are one node, read out together.

#include <QFrame>
#include <QLabel>
#include <QString>

// `view` is announced as a heading labelled `label`.
void markAccessibleHeading(QWidget* view, const QString& label);

// `view` is one node: what its views say (their names and values, in order, each once) is its
// name, and they are not reached one by one.
void mergeAccessibleNode(QWidget* view);

// The toolkit finds its own node for a QLabel or a QFrame by the class's name before it asks
// ours; these classes, named otherwise, are given ours.

// A plain-text line announced as a heading labelled with its text.
class HeadingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

// A frame read as one node (mergeAccessibleNode).
class MergedFrame : public QFrame
{
    Q_OBJECT

public:
    explicit MergedFrame(QWidget* parent = nullptr);
};
