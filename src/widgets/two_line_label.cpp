#include "widgets/two_line_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

namespace {

// The first line as it wraps at `width`, and the rest on a second line cut to `width`; a word
// longer than a line is broken, so that no line runs past the label.
QString twoLines(const QString& text, const QFont& font, int width)
{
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
    // An Arabic letter before the ellipsis keeps its joined form, which can be wider than the
    // form the cut was measured with: cut shorter until the line fits.
    const QFontMetrics metrics(font);
    QString second = metrics.elidedText(rest, Qt::ElideRight, width);
    for (int room = width - 1; room > 0 && metrics.horizontalAdvance(second) > width; --room)
        second = metrics.elidedText(rest, Qt::ElideRight, room);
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

void TwoLineLabel::fit()
{
    const QString shown = twoLines(m_whole, font(), contentsRect().width());
    if (shown != text())
        setText(shown);
}
