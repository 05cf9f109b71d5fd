#pragma once
// A short label in a narrow box, broken between its words.

#include <QFont>
#include <QFontMetricsF>
#include <QList>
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

// `text` as written, but with each word wider than `width` pixels of `font` broken into pieces
// that each fit a line, with a zero-width space between them (wordBreak), where the text layout
// may then break it: for written words, of which every letter shows. A word is broken only
// between its letters (grapheme clusters), each piece as long as a line allows, so it keeps its
// joined letters everywhere but at a break. Measured in `font` itself: the font the text is
// laid out in, whose own fallback faces draw the scripts it lacks.
QString breakLongWords(const QString& text, const QFont& font, int width);

// A word of a text, from `start` to `end`, and its width.
struct MeasuredWord
{
    qsizetype start = 0;
    qsizetype end = 0;
    qreal advance = 0;
};

// A text's words measured once in a font, to be broken for lines of any width as breakLongWords
// breaks them: for a view asked its height at many widths, which would otherwise shape every
// word again for each.
class WordBreaks
{
public:
    WordBreaks(const QString& text, const QFont& font);

    const QFont& font() const { return m_font; }
    // The text as breakLongWords(text, font(), width) gives it.
    QString brokenFor(int width) const;

private:
    QString m_text;
    QFont m_font;
    QFontMetricsF m_metrics;
    QList<MeasuredWord> m_words;
};

// The break breakLongWords puts between the pieces of a long word.
inline constexpr QChar wordBreak = QChar(0x200B);

// The font wordLines measures `text` in.
QFont wordLinesFont(const QFont& font, const QString& text);
