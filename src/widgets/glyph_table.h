#pragma once
// The icon font's glyph names, sorted by name; generated at build time (tools/gen_glyphs.py).

#include <cstddef>

struct GlyphEntry
{
    const char* name;
    char16_t code;
};

extern const GlyphEntry glyphTable[];
extern const std::size_t glyphTableSize;
