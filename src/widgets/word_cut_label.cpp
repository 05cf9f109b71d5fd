/*
 * Draws the label as QLabel does while its longest word fits, and line by line once it does not.
 * cutLines makes that choice, an empty list standing for QLabel's way. Both heightForWidth and
 * paintEvent ask it, so the height given and the lines drawn agree.
 */
#include "widgets/word_cut_label.h"

#include "widgets/word_lines.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

WordCutLabel::WordCutLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

int WordCutLabel::longestWord() const
{
    const QString shown = text();
    QTextLayout layout(shown, wordLinesFont(font(), shown));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // No word fits a width of 0, so the layout breaks wherever it may and each line holds one
        // word, whose natural width is then read.
        line.setLineWidth(0);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Rounded up, so that a word 80.2 pixels wide does not count as fitting a room of 80.
    return int(std::ceil(widest));
}

QStringList WordCutLabel::cutLines(int width) const
{
    const QMargins margins = contentsMargins();
    // At a width of 100, with contents margins of 4 at each side and a margin() of 2, the room is
    // 100 - 4 - 4 - 4 = 88.
    const int room = width - margins.left() - margins.right() - 2 * margin();
    if (room >= longestWord())
        return {};
    return wordLines(text(), font(), std::max(room, 0), layoutDirection());
}

int WordCutLabel::heightForWidth(int width) const
{
    const QStringList lines = cutLines(width);
    if (lines.isEmpty())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    // The same font and step as in paintEvent; three lines at a step of 18 take 54 pixels plus the
    // margins.
    return int(lines.size()) * QFontMetrics(wordLinesFont(font(), text())).lineSpacing()
        + margins.top() + margins.bottom() + 2 * margin();
}

QSize WordCutLabel::minimumSizeHint() const
{
    const QSize wrapped = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Room for a letter and the ellipsis, as a cut one-line label keeps.
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("M…")) + margins.left()
        + margins.right() + 2 * margin();
    // The smaller of the two, so a label with a very short text does not ask for more than QLabel
    // would.
    return {std::min(wrapped.width(), least), wrapped.height()};
}

void WordCutLabel::paintEvent(QPaintEvent* event)
{
    const QStringList lines = cutLines(width());
    if (lines.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QFont face = wordLinesFont(font(), text());
    painter.setFont(face);
    painter.setPen(palette().color(foregroundRole()));
    const int step = QFontMetrics(face).lineSpacing();
    QRect line = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    line.setHeight(step);
    // The left side, or the right one in a right-to-left label. The result is marked absolute, so
    // drawText does not flip it again.
    const int leading = int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft));
    for (const QString& part : lines) {
        painter.drawText(line, leading | Qt::AlignVCenter | Qt::TextSingleLine, part);
        line.translate(0, step);
    }
}
