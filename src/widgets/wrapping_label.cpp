#include "widgets/wrapping_label.h"

#include "widgets/typed_direction.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

// A mark that closes what stands before it and never starts a line: a full stop, a comma, a
// closing bracket or quote, in any script ("।", "،", "؟" too).
bool closesThePhrase(QChar c)
{
    switch (c.category()) {
    case QChar::Punctuation_Other:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
        return true;
    default:
        return false;
    }
}

// Whether `line` ends inside a word with a closing mark after it: a word longer than the line is
// broken anywhere, and one that just misses its full stop would leave the stop alone at the
// start of the next line. The end of an isolate or a direction mark on either side of the line's
// end counts as part of the word.
bool strandsPunctuation(const QTextLine& line, const QString& text)
{
    const int end = line.textStart() + line.textLength();
    int next = end;
    while (next < text.size() && text[next].category() == QChar::Other_Format)
        ++next;
    if (end <= line.textStart() || next >= text.size() || !closesThePhrase(text[next]))
        return false;
    int before = end - 1;
    while (before > line.textStart() && text[before].category() == QChar::Other_Format)
        --before;
    return !text[before].isSpace();
}

// Breaks `line` earlier while it would strand a closing mark, so that the mark goes to the next
// line with at least the end of its word.
void keepPunctuationWithItsWord(QTextLine& line, const QString& text, int width)
{
    for (int columns = line.textLength() - 1; columns > 0 && strandsPunctuation(line, text);
         --columns)
        line.setNumColumns(columns, width);
}

} // namespace

WrappingLabel::WrappingLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setOwnDirection(bool own)
{
    if (own == m_ownDirection)
        return;
    m_ownDirection = own;
    m_laid.reset();
    updateGeometry();
    update();
}

bool WrappingLabel::ownDrawing() const
{
    // Links mean nothing in plain text; selectable text is drawn with its selection by QLabel.
    const Qt::TextInteractionFlags selecting
        = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !(textInteractionFlags() & selecting) && wordWrap();
}

WrappingLabel::Setting WrappingLabel::setting() const
{
    const Qt::LayoutDirection direction = layoutDirection();
    return {text(), font(), direction,
        m_ownDirection ? strongDirection(text()).value_or(direction) : direction, alignment()};
}

const WrappingLabel::Laid& WrappingLabel::laidOut(int width) const
{
    width = std::max(width, 1);
    Setting now = setting();
    if (m_laid && m_laid->width == width && m_laid->setting == now)
        return *m_laid;
    // As QLabel draws plain text: aligned as the label is, lines a leading apart; directed as the
    // label is too, unless the text reads its own way. The alignment is resolved here, so that a
    // text read its own way still stands at the label's leading edge.
    QTextOption option(
        QStyle::visualAlignment(now.direction, now.alignment) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(now.textDirection);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString shown = now.text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(shown, now.font);
    layout->setTextOption(option);
    const qreal leading = QFontMetricsF(now.font).leading();
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        keepPunctuationWithItsWord(line, shown, width);
        if (line.lineNumber() > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    m_laid.reset(new Laid{std::move(now), width, std::move(layout), y});
    return *m_laid;
}

int WrappingLabel::laidHeight(int width) const
{
    width = std::max(width, 1);
    const Setting now = setting();
    if (const std::optional<int> kept = m_heights.find(now, width))
        return *kept;
    const int height = int(std::ceil(laidOut(width).height));
    m_heights.keep(width, height);
    return height;
}

int WrappingLabel::heightForWidth(int width) const
{
    if (!ownDrawing())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    return laidHeight(width - margins.left() - margins.right() - 2 * margin()) + margins.top()
        + margins.bottom() + 2 * margin();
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
    const Laid& laid = laidOut(area.width());
    const qreal height = laid.height;
    qreal top = area.top();
    if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - height;
    else if (alignment() & Qt::AlignVCenter)
        top = area.top() + (area.height() - height) / 2;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    laid.layout->draw(&painter, QPointF(area.left(), top));
}
