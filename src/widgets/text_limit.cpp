#include "widgets/text_limit.h"

#include "core/character_limit.h"
#include "core/number_format.h"
#include "core/strings.h"
#include "widgets/follow_language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// How an edit that took a text past `limit` is made again: what it replaced, from `at` on
// `taken` units long in the text `before` it, is replaced with only as much of what it put in as
// fits, on whole characters.
struct Fitted
{
    qsizetype at = 0;
    qsizetype taken = 0;
    QString put;
};

// Whether `at` falls between the two halves of a character written as a surrogate pair.
bool insidePair(const QString& text, qsizetype at)
{
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate()
        && text[at].isLowSurrogate();
}

Fitted fitted(const QString& before, const QString& over, int limit)
{
    // The texts agree at both ends on whole characters only: two characters may share one half
    // of their pair, and the edit must neither keep nor put in the other half alone.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < over.size() && before[prefix] == over[prefix])
        ++prefix;
    while (insidePair(before, prefix) || insidePair(over, prefix))
        --prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < over.size() - prefix
        && before[before.size() - 1 - suffix] == over[over.size() - 1 - suffix])
        ++suffix;
    while (insidePair(before, before.size() - suffix) || insidePair(over, over.size() - suffix))
        --suffix;
    const qsizetype taken = before.size() - prefix - suffix;
    const QString put = over.mid(prefix, over.size() - prefix - suffix);
    return {prefix, taken, withinLimit(put, limit - (before.size() - taken))};
}

// Takes back the edit that took the field past `limit` and makes it again with only as much of
// what it put in as fits: one step to undo, as the edit was, and nothing written before it lost.
void cutOverrun(QPlainTextEdit* field, int limit)
{
    QTextDocument* document = field->document();
    const QString over = field->toPlainText();
    if (over.size() <= limit)
        return;
    document->undo();
    const Fitted edit = fitted(field->toPlainText(), over, limit);
    QTextCursor redo(document);
    redo.setPosition(int(edit.at));
    redo.setPosition(int(edit.at + edit.taken), QTextCursor::KeepAnchor);
    redo.insertText(edit.put);
    QTextCursor caret = field->textCursor();
    caret.setPosition(int(edit.at + edit.put.size()));
    field->setTextCursor(caret);
    // Nothing to take back (the text was set whole, or was too long before): the end goes.
    const QString now = field->toPlainText();
    if (now.size() > limit) {
        QTextCursor end(document);
        end.setPosition(int(withinLimit(now, limit).size()));
        end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        end.removeSelectedText();
    }
}

void cutOverrun(QLineEdit* field, int limit)
{
    const QString over = field->text();
    if (over.size() <= limit)
        return;
    if (field->isUndoAvailable()) {
        field->undo();
        const Fitted edit = fitted(field->text(), over, limit);
        field->setSelection(int(edit.at), int(edit.taken));
        field->insert(edit.put);
    }
    // Nothing to take back (the text was set whole): the end goes.
    if (field->text().size() > limit)
        field->setText(withinLimit(field->text(), limit));
}

// Once the edit that took `field` past `limit` has closed, it is taken back and made again,
// shorter. An over-long paste in the middle loses its own end, never the end of what was written
// before.
template <typename Field> void cutOnceClosed(Field* field, QObject* context, int limit)
{
    const QPointer<Field> held(field);
    QMetaObject::invokeMethod(
        context,
        [held, limit] {
            if (held)
                cutOverrun(held, limit);
        },
        Qt::QueuedConnection);
}

} // namespace

void limitText(QPlainTextEdit* field, QLabel* counter, int limit)
{
    // Without a counter the field is only kept within the limit.
    QObject* context = counter ? static_cast<QObject*>(counter) : field;
    const auto apply = [field, counter, context, limit] {
        const QString text = field->toPlainText();
        if (text.size() > limit)
            cutOnceClosed(field, context, limit);
        if (counter)
            counter->setText(
                formatCounter(std::min(int(text.size()), limit), limit, interfaceLanguage()));
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, context, apply);
    if (counter) {
        followLanguage(counter, [held = QPointer<QPlainTextEdit>(field), apply] {
            if (held)
                apply();
        });
    }
    apply();
}

void limitLine(QLineEdit* field, int limit)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [field, limit](const QString& text) {
        if (text.size() > limit)
            cutOnceClosed(field, field, limit);
    });
    if (field->text().size() > limit)
        cutOverrun(field, limit);
}
