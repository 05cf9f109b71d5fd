#include "widgets/word_lines.h"

#include "core/theme.h"
#include "widgets/cut_text.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

QFont wordLinesFont(const QFont& font, const QString& text)
{
    return fontCovering(font, text);
}

QString cutLongWords(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction)
{
    // The places a line may break are the ones the text layout breaks at, so a word cut here is
    // one that would otherwise stand alone on a line wider than `width`.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype to = breaks.toNextBoundary(); to != -1; to = breaks.toNextBoundary()) {
        qsizetype start = from;
        qsizetype end = to;
        while (start < end && text.at(start).isSpace())
            ++start;
        while (end > start && text.at(end - 1).isSpace())
            --end;
        const QString word = text.mid(start, end - start);
        const QFontMetrics metrics(wordLinesFont(font, word));
        kept += text.mid(from, start - from);
        kept += metrics.horizontalAdvance(word) > width
            ? cutText(word, metrics, width, direction)
            : word;
        kept += text.mid(end, to - end);
        from = to;
    }
    return kept + text.mid(from);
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
