/*
 * Turns a glyph name into its code point by binary search in a table sorted by name. An exact
 * match wins, then a fixed alias; only then is a style ending cut off and the rest looked up
 * again. A result of 0 means that nothing matched.
 */
#include "widgets/glyphs.h"

#include "widgets/glyph_table.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

const GlyphEntry* findExact(QStringView name)
{
    // Glyph names are plain ASCII; anything else cannot be in the table.
    const QByteArray key = name.toLatin1();
    // toLatin1 puts '?' in place of a character it cannot hold, so a '?' marks a name to refuse.
    if (key.size() != name.size() || key.contains('?'))
        return nullptr;
    const GlyphEntry* end = glyphTable + glyphTableSize;
    const GlyphEntry* found = std::lower_bound(glyphTable, end, key,
        [](const GlyphEntry& entry, const QByteArray& wanted) {
            return std::strcmp(entry.name, wanted.constData()) < 0;
        });
    // lower_bound gives the first entry not before the key, which may be a different name.
    if (found == end || key != found->name)
        return nullptr;
    return found;
}

// Outlined names whose nearest glyph the font keeps under another name.
const GlyphEntry* alias(QStringView name)
{
    if (name == u"circle_outlined")
        return findExact(u"radio_button_unchecked");
    return nullptr;
}

} // namespace

char16_t glyph(QStringView name)
{
    if (const GlyphEntry* exact = findExact(name))
        return exact->code;
    if (const GlyphEntry* other = alias(name))
        return other->code;
    static constexpr QStringView outlined = u"_outlined";
    if (name.endsWith(outlined)) {
        const QStringView base = name.chopped(outlined.size());
        // For example, "mosque_outlined" is tried as "mosque_outline" and then as "mosque".
        if (const GlyphEntry* outline = findExact(base.toString() + QStringLiteral("_outline")))
            return outline->code;
        if (const GlyphEntry* plain = findExact(base))
            return plain->code;
        return 0;
    }
    for (const QStringView suffix : { QStringView(u"_rounded"), QStringView(u"_sharp") }) {
        if (name.endsWith(suffix)) {
            if (const GlyphEntry* plain = findExact(name.chopped(suffix.size())))
                return plain->code;
            return 0;
        }
    }
    return 0;
}
