#pragma once
// Glyphs of the icon font by their names ("check_circle_rounded", "mosque_outlined"), so the
// screens can name a glyph as the designs do rather than by its code point.

#include <QStringView>

// The code point of the glyph `name`. The font has one style, so a "_rounded" or "_sharp" name
// gives its plain glyph, and an "_outlined" one the glyph's "_outline" form where the font has one,
// else the plain glyph. 0 for a name the font lacks.
char16_t glyph(QStringView name);
