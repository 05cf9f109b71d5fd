#pragma once
// What a view of written words (SpacedText) shows, read back from the rich text it is given.

#include "widgets/word_lines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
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
