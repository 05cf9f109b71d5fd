#pragma once
// What a view of written words (SpacedText) shows, read back from the rich text it is given.

#include "widgets/word_lines.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// The words `label` shows, without the breaks put into its long words.
inline QString shownWords(const QLabel* label)
{
    QTextDocument shown;
    shown.setHtml(label->text());
    QString words = shown.toPlainText();
    words.remove(wordBreak);
    return words;
}

// The width of the widest line of `label`'s words laid out as the label lays them out, in the
// room its contents have: wider than that room, a line is cut at the label's edge.
inline int widestLine(const QLabel* label)
{
    QTextDocument shown;
    shown.setDefaultFont(label->font());
    shown.setHtml(label->text());
    shown.setDocumentMargin(0);
    QTextOption option = shown.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    shown.setDefaultTextOption(option);
    shown.setTextWidth(label->contentsRect().width() - 2 * label->margin());
    qreal widest = 0;
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
    }
    return int(std::ceil(widest));
}
