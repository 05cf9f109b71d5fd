#pragma once
// What a view of written words (SpacedText) shows, read back from the rich text it is given.

#include "widgets/word_lines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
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

// Empty when every line of `label` fits the room its contents have, else how wide the widest is
// in how much room.
inline QString linesPastTheirRoom(const QLabel* label)
{
    const int room = label->contentsRect().width() - 2 * label->margin();
    const int widest = widestLine(label);
    return widest <= room ? QString() : QStringLiteral("%1 in %2").arg(widest).arg(room);
}

// What a copy of all of `label`'s words puts on the clipboard, selected and copied as a reader
// does with the keyboard.
inline QString copiedWhole(QLabel* label)
{
    QTextDocument shown;
    shown.setHtml(label->text());
    label->setSelection(0, shown.characterCount() - 1);
    label->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(label, QKeySequence::Copy);
    return QGuiApplication::clipboard()->text();
}

// How `label` draws each paragraph of its words, as the label itself has laid them out: its
// direction and the side its last line stands against ("rtl at the right"), or "empty". A line
// that fills the width stands against both; the last line of a paragraph is the one that shows
// its side.
inline QStringList drawnParagraphs(const QLabel* label)
{
    const auto* document = label->findChild<QTextDocument*>();
    if (!document)
        return {QStringLiteral("not laid out")};
    const qreal width = document->textWidth();
    QStringList paragraphs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (block.text().isEmpty() || layout->lineCount() == 0) {
            paragraphs << QStringLiteral("empty");
            continue;
        }
        const QRectF last = layout->lineAt(layout->lineCount() - 1).naturalTextRect();
        const bool left = last.left() < 1;
        const bool right = last.right() > width - 1;
        const QString side = left && right ? QStringLiteral("across")
            : left                         ? QStringLiteral("at the left")
            : right                        ? QStringLiteral("at the right")
                                           : QStringLiteral("in the middle");
        paragraphs << (block.textDirection() == Qt::RightToLeft ? QStringLiteral("rtl ")
                                                                : QStringLiteral("ltr "))
                + side;
    }
    return paragraphs;
}
