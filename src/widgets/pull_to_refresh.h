#pragma once
// The pull that refreshes a list: on a desktop it is the wheel turned on past the list's top, as
// a finger pulling down would on a touch screen.

#include <functional>

class QScrollArea;

// Turning the wheel on past the top of the area's list runs `refresh`. The gesture lives as long
// as the area.
void pullToRefresh(QScrollArea* area, std::function<void()> refresh);
