/*
 * The paste check and the insertion share one test for text, made ahead of the toolkit's own
 * handling.
 */
#include "widgets/text_box.h"

#include <QMimeData>

namespace {

// Whether `source` holds text that a plain text box can take.
bool holdsText(const QMimeData* source)
{
    // Null data and data without formats stop here, before hasText() is asked.
    return source && !source->formats().isEmpty() && source->hasText();
}

} // namespace

TextBox::TextBox(QWidget* parent)
    : QPlainTextEdit(parent)
{ }

TextBox::TextBox(const QString& text, QWidget* parent)
    : QPlainTextEdit(text, parent)
{ }

bool TextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return holdsText(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::insertFromMimeData(const QMimeData* source)
{
    // Tested again, as insertion can be reached without canInsertFromMimeData().
    if (holdsText(source))
        QPlainTextEdit::insertFromMimeData(source);
}
