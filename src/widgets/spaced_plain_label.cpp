#include "widgets/spaced_plain_label.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

SpacedPlainLabel::SpacedPlainLabel(const QString& text, double lineHeight, QWidget* parent)
    : QLabel(parent)
    , m_lineHeight(lineHeight)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

SpacedPlainLabel::~SpacedPlainLabel() = default;

SpacedPlainLabel::Lines SpacedPlainLabel::laidOut(int width) const
{
    Lines lines;
    // A plain label reads its text in the text's own direction, aligned to match.
    const Qt::LayoutDirection direction
        = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option(QStyle::visualAlignment(direction, alignment()) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(direction);
    // Between words, and inside a word only where it is longer than the line on its own: a
    // caption someone wrote never widens what holds it.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const qreal step = QFontInfo(font()).pixelSize() * m_lineHeight;
    const qreal room = width < 0 ? 1e6 : qreal(width);
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font());
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(room);
            line.setPosition(QPointF(0, lines.height + (step - line.height()) / 2));
            lines.height += step;
            lines.widest = std::max(lines.widest, line.naturalTextWidth());
        }
        layout->endLayout();
        lines.paragraphs.push_back(std::move(layout));
    }
    return lines;
}

QSize SpacedPlainLabel::around() const
{
    const QMargins margins = contentsMargins();
    const int inner = 2 * margin();
    return {margins.left() + margins.right() + inner, margins.top() + margins.bottom() + inner};
}

int SpacedPlainLabel::heightForWidth(int width) const
{
    return int(std::ceil(laidOut(std::max(0, width - around().width())).height))
        + around().height();
}

QSize SpacedPlainLabel::sizeHint() const
{
    // As wide as its longest line, up to some eighty characters, as a plain label asks.
    const int natural = int(std::ceil(laidOut(-1).widest));
    const int width
        = std::min(natural, int(std::ceil(QFontMetricsF(font()).averageCharWidth() * 80)));
    return {width + around().width(), heightForWidth(width + around().width())};
}

QSize SpacedPlainLabel::minimumSizeHint() const
{
    // Room for a letter or two a line, as a word longer than the line is broken; the height of
    // one line (layouts ask heightForWidth for the height at the width they give).
    const int narrow
        = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("MM"))));
    const int step = int(std::ceil(QFontInfo(font()).pixelSize() * m_lineHeight));
    return {std::min(narrow + around().width(), sizeHint().width()), step + around().height()};
}

void SpacedPlainLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Lines lines = laidOut(inside.width());
    // Placed as a plain label places its text: at the top unless told otherwise.
    qreal top = inside.top();
    if (alignment() & Qt::AlignVCenter)
        top += (inside.height() - lines.height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += inside.height() - lines.height;
    for (const auto& paragraph : lines.paragraphs)
        paragraph->draw(&painter, QPointF(inside.left(), top));
}
