/*
 * Builds the titled cards and captioned drop-downs of the compose form, hands their inner labels
 * and columns back through pointers for the caller to fill, and keeps a menu's entries and
 * selection in step with (value, text) pairs, the value being held in each item's data.
 */
#include "screens/feed_compose_parts.h"

#include "core/json.h"
#include "widgets/common.h"
#include "widgets/form_controls.h"
#include "widgets/form_views.h"

#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace compose {

QFrame* card(const QString& key, QLabel** title, QVBoxLayout** column, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setProperty("variant", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    *title = plainLine(QString(), frame, true);
    (*title)->setObjectName(key + QStringLiteral("-title"));
    layout->addWidget(*title);
    *column = layout;
    return frame;
}

DropDown* captionedMenu(const QString& key, QLabel** caption, QVBoxLayout* column)
{
    *caption = plainLine(QString(), column->parentWidget());
    (*caption)->setObjectName(key + QStringLiteral("-label"));
    // `column` must already be installed on a widget, since its parentWidget() becomes the parent
    // of both the caption and the menu.
    column->addWidget(*caption);
    DropDown* menu = namedDropDown(key, column->parentWidget());
    column->addWidget(menu);
    return menu;
}

void setCaption(
    QLabel* caption, QWidget* field, const QString& text, bool shown, const QLabel* title)
{
    caption->setText(text);
    // The texts are compared as they stand now, so `title` needs its text before this call.
    caption->setVisible(shown && !(title && title->text() == text));
    field->setAccessibleName(text);
}

void fill(DropDown* menu, const std::vector<std::pair<std::string, QString>>& entries,
    const std::string& current)
{
    // Refilling and selecting from code must not reach listeners as index changes.
    const QSignalBlocker blocker(menu);
    bool same = menu->count() == int(entries.size());
    for (int i = 0; same && i < menu->count(); ++i) {
        same = menu->itemData(i).toString() == qstr(entries[size_t(i)].first)
            && menu->itemText(i) == entries[size_t(i)].second;
    }
    if (!same) {
        menu->clear();
        for (const auto& [value, text] : entries)
            menu->addItem(text, qstr(value));
    }
    // findData gives -1 for a value that is not among the entries, which leaves nothing selected.
    menu->setCurrentIndex(menu->findData(qstr(current)));
}

std::string chosenValue(const DropDown* menu, int index)
{
    return utf8(menu->itemData(index).toString());
}

} // namespace compose
