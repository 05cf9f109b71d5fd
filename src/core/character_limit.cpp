/*
 * Shortens text at grapheme boundaries.
 */
#include "core/character_limit.h"

#include <QTextBoundaryFinder>

#include <algorithm>

QString withinLimit(const QString& text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    if (limit >= text.size())
        return text;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(limit);
    // With limit 1 inside a leading surrogate pair, the previous boundary is 0, so nothing is
    // kept.
    if (!characters.isAtBoundary())
        limit = std::max<qsizetype>(0, characters.toPreviousBoundary());
    return text.left(limit);
}
