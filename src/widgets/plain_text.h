#pragma once
// Text that is not the application's own, shown as it stands: labels, buttons and tool tips.

#include <QLabel>
#include <QString>
#include <QWidget>

// Text that is not the application's own (the service's, another user's) is never read as markup
// or as a keyboard shortcut; the application's own texts carry neither, so the views below take
// every text this way. A label made elsewhere for such text: plainTextLabel; a button, check box
// or menu item: buttonText.

// A label that shows `text` as it stands ("<b>" stays two angle brackets and a letter); otherwise
// what `new QLabel(text, parent)` makes.
QLabel* plainTextLabel(const QString& text = QString(), QWidget* parent = nullptr);

// `text` as a button, check box or menu item must be given it to show it as it stands: every "&"
// doubled, so that none is taken for the mark of a keyboard shortcut.
QString buttonText(const QString& text);

// `text` as a tool tip must be given it to show it as it stands (a tool tip reads anything that
// looks like markup as markup).
QString plainToolTip(const QString& text);
