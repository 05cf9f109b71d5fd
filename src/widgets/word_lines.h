#pragma once
// A short label in a narrow box, broken between its words.

#include <QFont>
#include <QString>
#include <QStringList>
#include <Qt>

// The lines `text` takes in `width` pixels of `font`, broken only between words; a word wider
// than a line on its own is cut short with an ellipsis at its own end (cut_text.h), never broken
// or clipped at both sides. Measured in `font` with the face for the text's script first, which
// is the font to draw the lines in (wordLinesFont).
QStringList wordLines(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction);

// `text` as written, but with each word wider than `width` pixels of `font` cut short at its own
// end, as wordLines cuts it: for views that lay the words out themselves. A word is what lies
// between two places a line may break.
QString cutLongWords(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction);

// The font wordLines measures `text` in.
QFont wordLinesFont(const QFont& font, const QString& text);
