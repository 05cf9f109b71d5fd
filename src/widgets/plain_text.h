#pragma once
// Text that is not the application's own, shown as it stands: labels, buttons and tool tips.

#include <QLabel>
#include <QString>
#include <QWidget>

class QAbstractButton;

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

// `text`, standing alone on a button laid out in `direction`, as the button must be given it to
// read in the text's own direction. A button lays its label out in its own direction, so a Latin
// place ending in a full stop would read ".Washington, D.C" on an Arabic page: a text whose first
// strong letter runs against the button goes into a first-strong isolate, which keeps its marks and
// its ellipsis at its own end. Given as it stands (buttonText).
QString ownDirectionText(const QString& text, Qt::LayoutDirection direction);

// Shows `text`, one value of the service or of a person (a name, a place, a tag), alone on
// `button`: as it stands and in its own direction, also when the button's direction changes.
void setOwnText(QAbstractButton* button, const QString& text);
