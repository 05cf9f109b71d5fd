#include "widgets/wrapping_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

WrappingLabel::WrappingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

bool WrappingLabel::ownDrawing() const
{
    // Links mean nothing in plain text; selectable text is drawn with its selection by QLabel.
    const Qt::TextInteractionFlags selecting
        = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !(textInteractionFlags() & selecting) && wordWrap();
}

qreal WrappingLabel::lay(QTextLayout& layout, int width) const
{
    // As QLabel draws plain text: aligned and directed as the label is, lines a leading apart.
    QTextOption option(
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(shown);
    layout.setFont(font());
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font()).leading();
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        if (line.lineNumber() > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!ownDrawing())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    QTextLayout layout;
    return int(std::ceil(lay(layout, width - margins.left() - margins.right() - 2 * margin())))
        + margins.top() + margins.bottom() + 2 * margin();
}

QSize WrappingLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    if (!ownDrawing())
        return hint;
    return {hint.width(), heightForWidth(hint.width())};
}

QSize WrappingLabel::minimumSizeHint() const
{
    if (!ownDrawing())
        return QLabel::minimumSizeHint();
    // Room for a letter or two a line; the height of one line (layouts ask heightForWidth for
    // the height at the width they give).
    const QMargins margins = contentsMargins();
    const int chrome = margins.left() + margins.right() + 2 * margin();
    const int narrow = QFontMetrics(font()).horizontalAdvance(QStringLiteral("MM")) + chrome;
    return {std::min(narrow, sizeHint().width()),
        QFontMetrics(font()).height() + margins.top() + margins.bottom() + 2 * margin()};
}

void WrappingLabel::paintEvent(QPaintEvent* event)
{
    if (!ownDrawing()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const qreal height = lay(layout, area.width());
    qreal top = area.top();
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - height;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - height) / 2;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
