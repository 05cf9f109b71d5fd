#pragma once
// What the composer's two halves share: its titled cards, captioned menus and the filling of a
// menu that keeps it as it is when its entries did not change.

#include <QString>

#include <string>
#include <utility>
#include <vector>

class DropDown;
class QFrame;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace compose {

// A card named `key` with a bold title line; its controls go into `column`.
QFrame* card(const QString& key, QLabel** title, QVBoxLayout** column, QWidget* parent);

// A caption over a drop-down named `key`, both added to `column`.
DropDown* captionedMenu(const QString& key, QLabel** caption, QVBoxLayout* column);

// Labels `field` with `text` for assistive technology and shows it in `caption` (when `shown`),
// except where the caption would only repeat `title`, the title of the card right above it.
void setCaption(QLabel* caption, QWidget* field, const QString& text, bool shown = true,
    const QLabel* title = nullptr);

// Entries as (value, text); the current value is selected. The menu is filled anew only when its
// entries changed, so an open menu is not disturbed by a re-render.
void fill(DropDown* menu, const std::vector<std::pair<std::string, QString>>& entries,
    const std::string& current);

// The value of the menu's entry at `index`.
std::string chosenValue(const DropDown* menu, int index);

} // namespace compose
