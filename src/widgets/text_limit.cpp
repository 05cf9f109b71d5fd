#include "widgets/text_limit.h"

#include "core/number_format.h"
#include "core/strings.h"
#include "widgets/follow_language.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The length of `part` cut back to `keep` characters without splitting one (a surrogate pair, a
// letter with its marks, an emoji sequence).
int wholeCharacters(const QString& part, int keep)
{
    if (keep <= 0)
        return 0;
    if (keep >= part.size())
        return int(part.size());
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, part);
    characters.setPosition(keep);
    if (!characters.isAtBoundary())
        keep = std::max(0, int(characters.toPreviousBoundary()));
    return keep;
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
    const QString before = field->toPlainText();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < over.size() && before[prefix] == over[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < over.size() - prefix
        && before[before.size() - 1 - suffix] == over[over.size() - 1 - suffix])
        ++suffix;
    const QString put = over.mid(prefix, over.size() - prefix - suffix);
    const qsizetype taken = before.size() - prefix - suffix;
    const int room = limit - int(before.size() - taken);
    const int kept = wholeCharacters(put, room);
    QTextCursor edit(document);
    edit.setPosition(int(prefix));
    edit.setPosition(int(prefix + taken), QTextCursor::KeepAnchor);
    edit.insertText(put.left(kept));
    QTextCursor caret = field->textCursor();
    caret.setPosition(int(prefix) + kept);
    field->setTextCursor(caret);
    // Nothing to take back (the text was set whole, or was too long before): the end goes.
    const QString now = field->toPlainText();
    if (now.size() > limit) {
        QTextCursor end(document);
        end.setPosition(wholeCharacters(now, limit));
        end.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        end.removeSelectedText();
    }
}

} // namespace

void limitText(QPlainTextEdit* field, QLabel* counter, int limit)
{
    // Without a counter the field is only kept within the limit.
    QObject* context = counter ? static_cast<QObject*>(counter) : field;
    const auto apply = [field, counter, context, limit] {
        const QString text = field->toPlainText();
        if (text.size() > limit) {
            // Once the edit has closed: it is taken back and made again, shorter. An over-long
            // paste in the middle loses its own end, never the end of what was written before.
            const QPointer<QPlainTextEdit> held(field);
            QMetaObject::invokeMethod(
                context,
                [held, limit] {
                    if (held)
                        cutOverrun(held, limit);
                },
                Qt::QueuedConnection);
        }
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
