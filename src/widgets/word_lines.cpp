#include "widgets/word_lines.h"

#include "core/theme.h"
#include "widgets/cut_text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

QFont wordLinesFont(const QFont& font, const QString& text)
{
    return fontCovering(font, text);
}

namespace {

// The words of `text`, each measured by `measure(word)`, which gives the metrics to measure it in.
// A word is what stands between two places a line may break, without the spaces around it: the
// places the text layout breaks at, so a word wider than a line here is one that would otherwise
// stand alone on a line too narrow for it.
template <typename Measure>
QList<MeasuredWord> measuredWords(const QString& text, Measure measure)
{
    QList<MeasuredWord> words;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to != -1; to = breaks.toNextBoundary()) {
        qsizetype start = from;
        qsizetype end = to;
        while (start < end && text.at(start).isSpace())
            ++start;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        const QString word = text.mid(start, end - start);
        words.append({start, end, qreal(measure(word).horizontalAdvance(word))});
        from = to;
    }
    return words;
}

// `text` with each of its `words` wider than `width` as `replace(word)` says, the rest as
// written.
template <typename Replace>
QString withLongWords(
    const QString& text, const QList<MeasuredWord>& words, int width, Replace replace)
{
    QString kept;
    qsizetype done = 0;
    for (const MeasuredWord& word : words) {
        if (word.advance <= width)
            continue;
        if (kept.isEmpty())
            kept.reserve(text.size() + text.size() / 8);
        kept += QStringView(text).mid(done, word.start - done);
        kept += replace(text.mid(word.start, word.end - word.start));
        done = word.end;
    }
    if (done == 0)
        return text;
    kept += QStringView(text).mid(done);
    return kept;
}

// `word` in pieces that each fit `width` of `metrics`, breaks between them; a letter wider than
// the line on its own stands alone.
QString brokenWord(const QString& word, const QFontMetricsF& metrics, int width)
{
    // Where a piece may end: after each letter.
    QList<qsizetype> ends;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
    for (qsizetype end = letters.toNextBoundary(); end != -1; end = letters.toNextBoundary())
        ends.append(end);
    // Measured whole, as the piece stands between its breaks: an Arabic letter takes another
    // form at a break, and a piece may be wider than the letters before its last.
    const auto fits = [&](qsizetype start, qsizetype end) {
        return metrics.horizontalAdvance(word.mid(start, end - start)) <= width;
    };
    QString broken;
    broken.reserve(word.size() + word.size() / 8);
    qsizetype pieceStart = 0;
    qsizetype first = 0; // the index in `ends` of the piece's first letter's end
    // The pieces of a word are about as long as each other. Each search starts from the last
    // piece's number of letters, so it measures pieces about a line long, never the rest of a
    // word of thousands of letters.
    qsizetype lastLetters = 1;
    while (first < ends.size()) {
        // The longest piece that fits: a piece grows wider with each letter. Its first letter
        // stands in it whatever its width. Steps that double from the last piece's length find a
        // piece that does not fit, and halving then finds the longest that does.
        qsizetype last = first;
        qsizetype over = ends.size();
        for (qsizetype step = lastLetters; last + step < over; step *= 2) {
            if (!fits(pieceStart, ends[last + step])) {
                over = last + step;
                break;
            }
            last += step;
        }
        while (over - last > 1) {
            const qsizetype middle = last + (over - last) / 2;
            if (fits(pieceStart, ends[middle]))
                last = middle;
            else
                over = middle;
        }
        if (!broken.isEmpty())
            broken += wordBreak;
        broken += QStringView(word).mid(pieceStart, ends[last] - pieceStart);
        pieceStart = ends[last];
        lastLetters = last - first + 1;
        first = last + 1;
    }
    return broken;
}

} // namespace

QString cutLongWords(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction)
{
    const auto metrics = [&](const QString& word) {
        return QFontMetrics(wordLinesFont(font, word));
    };
    return withLongWords(text, measuredWords(text, metrics), width, [&](const QString& word) {
        return cutText(word, metrics(word), width, direction);
    });
}

// Measured to the fraction of a pixel: a piece that rounds down to the line's width still
// reaches past it.
WordBreaks::WordBreaks(const QString& text, const QFont& font)
    : m_text(text)
    , m_font(font)
    , m_metrics(font)
    , m_words(measuredWords(text, [this](const QString&) { return m_metrics; }))
{
}

QString WordBreaks::brokenFor(int width) const
{
    return withLongWords(m_text, m_words, width, [&](const QString& word) {
        return brokenWord(word, m_metrics, std::max(width, 1));
    });
}

QString breakLongWords(const QString& text, const QFont& font, int width)
{
    return WordBreaks(text, font).brokenFor(width);
}

QStringList wordLines(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction)
{
    const QString words = cutLongWords(text, font, width, direction);
    QTextLayout layout(words, wordLinesFont(font, words));
    QTextOption option;
    // Between words only: with every word as narrow as a line, no word is broken.
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString part = words.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty())
            lines << part;
    }
    layout.endLayout();
    return lines;
}
