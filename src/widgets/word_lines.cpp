#include "widgets/word_lines.h"

#include "core/theme.h"
#include "widgets/cut_text.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

QFont wordLinesFont(const QFont& font, const QString& text)
{
    return fontCovering(font, text);
}

QStringList wordLines(
    const QString& text, const QFont& font, int width, Qt::LayoutDirection direction)
{
    const QFont measured = wordLinesFont(font, text);
    const QFontMetrics metrics(measured);
    QTextLayout layout(text, measured);
    QTextOption option;
    // Between words only: a word too long for a line overflows onto a line of its own, which is
    // then cut at its end.
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        if (part.isEmpty())
            continue;
        lines << (metrics.horizontalAdvance(part) > width ? cutText(part, metrics, width, direction)
                                                          : part);
    }
    layout.endLayout();
    return lines;
}
