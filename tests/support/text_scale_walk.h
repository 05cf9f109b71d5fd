#pragma once
// Whether the text of a shown view grows with the user's text size, and shows whole at it.

#include <QStringList>

class QWidget;

// Changes the text size from normal to double while `root` is shown and gives the visible labels
// and buttons below it with a text size of their own (set on them, or by a style sheet of theirs)
// that did not double with it, each as its name, text and sizes. A view made anew at the change
// is found again by its name and text. `compared` is set to how many were measured at both sizes.
QStringList textNotFollowingTheScale(QWidget* root, int* compared = nullptr);

// The shown labels and buttons below `root` that are narrower or lower than their text needs: a
// label that wraps lower than its lines, one that does not narrower than its line, a push
// button narrower than its text. Each is given as its text.
QStringList cutTexts(const QWidget* root);
