#pragma once
// Text fields kept within a number of characters as they are typed. Characters are counted in
// UTF-16 units, and a cut never splits one (core/character_limit).

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Keeps a plain text field within `limit` characters as it is typed and shows "n/limit" in
// `counter`, in the interface's digits. What goes past the limit is cut from what was just put
// in, on whole characters, as part of the same undo step. Without a counter the field is only
// kept within the limit.
void limitText(QPlainTextEdit* field, QLabel* counter, int limit);

// The same for a line field, in place of QLineEdit::setMaxLength, which cuts inside a character.
void limitLine(QLineEdit* field, int limit);
