#pragma once
// Text areas that grow with what is written in them.

class QPlainTextEdit;

// Keeps `field` as tall as its text, from `minLines` to `maxLines` lines; past that it scrolls.
// The frame's border and padding come from the style sheet and the font from the window the
// field ends up in, so both are measured again whenever they may have changed.
void fitLines(QPlainTextEdit* field, int minLines, int maxLines);
