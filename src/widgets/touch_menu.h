#pragma once
// Pop-up menus whose items are as tall as a touch target.

class QMenu;

// Gives `menu`'s items the height of a touch target and room at their sides.
void touchMenu(QMenu* menu);
