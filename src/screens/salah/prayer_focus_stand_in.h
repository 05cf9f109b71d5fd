#pragma once
// Stand-in for the prayer focus page and its copy until the alarms side's own arrive.

#include <QString>

class AppController;
class QWidget;

QString focusCopy(const QString& english);
// Pushes the prayer focus page over the page of `context`.
void openPrayerFocus(QWidget* context, AppController& controller);
