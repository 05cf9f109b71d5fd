#include "widgets/two_line_label.h"

#include "core/theme.h"
#include "widgets/cut_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// The first line as it wraps at `width`, and the rest on a second line cut to `width`; a word
// longer than a line is broken, so that no line runs past the label.
QString twoLines(const QString& text, const QFont& given, int width)
{
    // Measured in a face that covers the text's script first, as it will be drawn: the label may
    // still hold the faces of the language before, which would be tried in vain.
    const QFont font = fontCovering(given, text);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    first.setLineWidth(width);
    layout.endLayout();
    const int end = first.textStart() + first.textLength();
    if (end >= text.size())
        return text;
    const QString rest = text.mid(end).trimmed();
    // Drawn in its own direction (paintEvent), with the ellipsis at its own end.
    const QString second = cutText(
        rest, QFontMetrics(font), width, rest.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    return text.left(end).trimmed() + QChar(u'\n') + second;
}

} // namespace

TwoLineLabel::TwoLineLabel(int width, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFixedWidth(width);
}

void TwoLineLabel::setWholeText(const QString& text)
{
    m_whole = text;
    fit();
}

void TwoLineLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A change of language hands the label the faces of the new script after it was filled.
    if (event->type() == QEvent::FontChange)
        fit();
}

int TwoLineLabel::lineStep() const
{
    QFont latin = font();
    latin.setFamilies({QStringLiteral("Noto Sans")});
    return std::min(fontMetrics().lineSpacing(), QFontMetrics(latin).lineSpacing());
}

QSize TwoLineLabel::sizeHint() const
{
    return {width(), heightForWidth(width())};
}

QSize TwoLineLabel::minimumSizeHint() const
{
    return sizeHint();
}

int TwoLineLabel::overhang() const
{
    // Letters that reach further below than the step leaves them (the dots under an Arabic
    // letter) take that much more room below the last line, as far as their ink goes.
    const QFontMetrics metrics = fontMetrics();
    const int step = lineStep();
    const int baseline = (step - metrics.height()) / 2 + metrics.ascent();
    const int ink = std::max(metrics.descent(),
        metrics.boundingRect(text().section(QLatin1Char('\n'), -1)).bottom() + 1);
    return std::max(0, baseline + ink - step);
}

int TwoLineLabel::heightForWidth(int) const
{
    const QMargins margins = contentsMargins();
    return int(text().count(QLatin1Char('\n')) + 1) * lineStep() + overhang() + margins.top()
        + margins.bottom();
}

void TwoLineLabel::paintEvent(QPaintEvent*)
{
    // Each line centred in its step: Bengali and Arabic faces ask for more room between lines
    // than their letters take, and the row of stories has the room of two Latin lines.
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int step = lineStep();
    int top = area.top();
    for (const QString& line : text().split(QLatin1Char('\n'))) {
        const int direction
            = line.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        painter.drawText(QRect(area.left(), top, area.width(), step),
            int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip) | direction, line);
        top += step;
    }
}

void TwoLineLabel::fit()
{
    const QString shown = twoLines(m_whole, font(), contentsRect().width());
    if (shown != text()) {
        setText(shown);
        updateGeometry();
    }
}
