#pragma once
// Limits on a text's length, which count UTF-16 units, kept without splitting a character.

#include <QString>

// `text` cut to at most `limit` UTF-16 units, and further back to the start of the character that
// the limit falls inside (a surrogate pair, a letter with its marks, an emoji sequence), so that
// no half of one is kept. `text` as it stands when it fits; the empty text for a limit of 0 or
// less.
QString withinLimit(const QString& text, qsizetype limit);
