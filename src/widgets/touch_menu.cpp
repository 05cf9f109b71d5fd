/*
 * Sets a style sheet on the menu, replacing any it had.
 */
#include "widgets/touch_menu.h"

#include <QMenu>

void touchMenu(QMenu* menu)
{
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px; }"));
}
