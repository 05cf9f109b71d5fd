#include "widgets/wrapped_text_style.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleFactory>
#include <QTextLayout>

#include <cmath>

namespace {

// The direction Qt lays drawn text out in: the one the flags force, else the painter's.
Qt::LayoutDirection drawnDirection(int flags, const QPainter* painter)
{
    if (flags & Qt::TextForceLeftToRight)
        return Qt::LeftToRight;
    if (flags & Qt::TextForceRightToLeft)
        return Qt::RightToLeft;
    return painter->layoutDirection();
}

// Wrapped right-to-left text against the right edge, with nothing else Qt would do to it
// (shortcut marks, tabs, justification, breaks inside words) that the lines below leave out.
bool setByHand(int flags, const QString& text, const QPainter* painter)
{
    constexpr int otherwise = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextHideMnemonic
        | Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::TextIncludeTrailingSpaces
        | Qt::TextDontPrint | Qt::AlignJustify;
    const Qt::LayoutDirection direction = drawnDirection(flags, painter);
    return (flags & Qt::TextWordWrap) && !(flags & otherwise) && direction == Qt::RightToLeft
        && (QStyle::visualAlignment(direction, Qt::Alignment(flags)) & Qt::AlignRight)
        && !text.contains(QLatin1Char('\t'));
}

// The text broken into lines and stacked as Qt's own drawing does, each line placed against the
// right edge of `rect` by the width of its letters alone: the spaces it breaks at stand past its
// start, outside the room.
void drawLines(QPainter* painter, const QRect& rect, int flags, const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, painter->font(), painter->device());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(painter->font(), painter->device()).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        // Each line starts on a whole pixel.
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
    }
    layout.endLayout();

    qreal top = rect.top();
    if (flags & Qt::AlignBottom)
        top += rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    painter->save();
    if (!(flags & Qt::TextDontClip))
        painter->setClipRect(rect, Qt::IntersectClip);
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        line.draw(painter, QPointF(rect.x() + rect.width() - line.horizontalAdvance(), top));
    }
    painter->restore();
}

} // namespace

void WrappedTextStyle::drawItemText(QPainter* painter, const QRect& rect, int flags,
    const QPalette& palette, bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    // Disabled text that the platform etches or dithers is left to it.
    const bool marked
        = !enabled && (styleHint(SH_EtchDisabledText) || styleHint(SH_DitherDisabledText));
    if (text.isEmpty() || marked || !setByHand(flags, text, painter)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    const QPen pen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), pen.widthF()));
    drawLines(painter, rect, flags, text);
    painter->setPen(pen);
}

void useWrappedTextStyle()
{
    // Under a style sheet of the application's the style is the sheet's, over the one set here.
    const QStyle* current = QApplication::style();
    if (qobject_cast<const WrappedTextStyle*>(current)
        || current->findChild<WrappedTextStyle*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // A style of the same kind as the platform's (none when that one has no name: the platform's
    // default then).
    QApplication::setStyle(new WrappedTextStyle(QStyleFactory::create(current->name())));
}
