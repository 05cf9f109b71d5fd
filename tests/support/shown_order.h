#pragma once
// Which way a button's label reads on screen: its text laid out as the button paints it, in the
// button's own direction, and the places of its first letter and its last mark compared.

#include <QAbstractButton>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

// "left to right" when the label's first strong letter stands left of its last visible
// character (a full stop, a closing bracket, an ellipsis), "right to left" when it stands right of
// it; "<no reading>" for a label without a strong letter or with nothing after it.
inline QString shownReading(const QAbstractButton* button)
{
    const QString text = button->text();
    const auto invisible = [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; };
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size() && first < 0; ++i) {
        const QChar::Direction kind = text[i].direction();
        if (kind == QChar::DirL || kind == QChar::DirR || kind == QChar::DirAL)
            first = i;
    }
    qsizetype last = text.size() - 1;
    while (last >= 0 && (invisible(text[last]) || text[last].isSpace()))
        --last;
    if (first < 0 || last <= first)
        return QStringLiteral("<no reading>");
    QTextLayout layout(text, button->font());
    QTextOption option;
    option.setTextDirection(button->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    // Where the glyphs of a character stand: the shaper places them, in the order the line is
    // read on screen.
    const auto middle = [&layout](qsizetype index) {
        QRectF drawn;
        for (const QGlyphRun& run : layout.glyphRuns(int(index), 1))
            drawn |= run.boundingRect();
        return drawn.center().x();
    };
    return middle(first) < middle(last) ? QStringLiteral("left to right")
                                        : QStringLiteral("right to left");
}
