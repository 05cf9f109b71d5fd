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

// `text` with each word wider than `width` pixels of the metrics `measure(word)` gives as
// `replace(word, metrics)` says, the rest as written. A word is what stands between two places a
// line may break, without the spaces around it: the places the text layout breaks at, so a long
// word found here is one that would otherwise stand alone on a line wider than `width`.
template <typename Measure, typename Replace>
QString withLongWords(const QString& text, int width, Measure measure, Replace replace)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    qsizetype done = 0;
    for (qsizetype to = breaks.toNextBoundary(); to != -1; to = breaks.toNextBoundary()) {
        qsizetype start = from;
        qsizetype end = to;
        while (start < end && text.at(start).isSpace())
            ++start;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        const QString word = text.mid(start, end - start);
        const auto metrics = measure(word);
        if (metrics.horizontalAdvance(word) > width) {
            kept += QStringView(text).mid(done, start - done);
            kept += replace(word, metrics);
            done = end;
        }
        from = to;
    }
    return kept + text.mid(done);
}

// `word` in pieces that each fit `width` of `metrics`, breaks between them; a letter wider than
// the line on its own stands alone.
QString brokenWord(const QString& word, const QFontMetricsF& metrics, int width)
{
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
    QString broken;
    broken.reserve(word.size() + word.size() / 8);
    qsizetype pieceStart = 0;
    qsizetype fits = 0;
    for (qsizetype end = letters.toNextBoundary(); end != -1; end = letters.toNextBoundary()) {
        // Measured whole, as the piece stands between its breaks: an Arabic letter takes another
        // form at a break, and a piece may be wider than the letters before its last.
        if (fits > pieceStart
            && metrics.horizontalAdvance(word.mid(pieceStart, end - pieceStart)) > width) {
            broken += QStringView(word).mid(pieceStart, fits - pieceStart);
            broken += wordBreak;
            pieceStart = fits;
        }
        fits = end;
    }
    return broken + word.mid(pieceStart);
}

} // namespace

QString cutLongWords(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction)
{
    return withLongWords(
        text, width,
        [&](const QString& word) { return QFontMetrics(wordLinesFont(font, word)); },
        [&](const QString& word, const QFontMetrics& metrics) {
            return cutText(word, metrics, width, direction);
        });
}

QString breakLongWords(const QString& text, const QFont& font, int width)
{
    // Measured to the fraction of a pixel: a piece that rounds down to the line's width still
    // reaches past it.
    const QFontMetricsF metrics(font);
    return withLongWords(
        text, width, [&](const QString&) { return metrics; },
        [&](const QString& word, const QFontMetricsF& in) {
            return brokenWord(word, in, std::max(width, 1));
        });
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
