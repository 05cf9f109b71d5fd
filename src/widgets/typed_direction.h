#pragma once
// Text areas for people's own words that read the way those words are written.

#include <QString>
#include <Qt>

#include <optional>

class QPlainTextEdit;

// The direction of the first strong letter of `text` outside any isolate; none when it has none
// (empty, digits, signs, marks).
std::optional<Qt::LayoutDirection> strongDirection(const QString& text);

// Lays `field`'s text out in the direction of its first strong letter and against that side,
// as a one-line field does; while it holds none (empty, digits, marks), in the field's own layout
// direction. Followed as the text is typed and as the interface direction changes.
void followTypedDirection(QPlainTextEdit* field);
