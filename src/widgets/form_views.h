#pragma once
// Small views that forms and pages build many of: a wrapping plain-text line, and a button of one
// of the theme's kinds with its identity key.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// A word-wrapped line shown as plain text (names and the service's texts are never read as
// markup), optionally bold and of a pixel size (0 keeps the font's).
QLabel* plainLine(const QString& text, QWidget* parent, bool bold = false, int pixelSize = 0);

// A button of a theme kind ("filled", "outlined", "text", "chip") named `key`.
QPushButton* keyedButton(
    const QString& text, const QString& key, const QString& variant, QWidget* parent);
