#pragma once
// One line of text cut short to a width with an ellipsis that stands at the text's own end.

#include <QFontMetrics>
#include <QString>
#include <Qt>

// What a line laid out in `direction` shows of `text` in `width` pixels of `metrics`: `text` as
// it stands when it fits; else its start and an ellipsis ("…", or three full stops in a face
// without it), and at least that in every case. Every view that cuts a text short cuts it here.
//
// A cut text may be someone else's words, or hold them in an isolate inside a sentence of ours
// (strings.h, isolated). So the embeddings, overrides and isolates its kept part opened are
// closed around the ellipsis, which stands inside the outermost isolate still open there (the
// words cut short, not the sentence around them), else after everything; and a cut text whose
// own direction runs against the line goes into an isolate of its own, so that the ellipsis and
// its closing marks stay at its end rather than at the line's far side. `flags` as for
// QFontMetrics::elidedText (Qt::TextShowMnemonic for a button's label given with "&&").
QString cutText(const QString& text, const QFontMetrics& metrics, int width,
    Qt::LayoutDirection direction, int flags = 0);
