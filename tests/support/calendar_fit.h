#pragma once
// Whether a date picker's calendar is drawn whole inside its sheet: the sheet no wider than its
// scroll area, the calendar, its month arrows, its month and year and the sheet's cancel button
// inside it, from side to side and from top to foot without scrolling, and each of the seven day
// columns in the calendar's view with its heading.

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QScrollArea>
#include <QString>
#include <QTableView>
#include <QWidget>

// None when all of it is in sight, else what is not.
inline QString calendarOutOfSight(
    const QWidget& window, const QString& calendarName, const QString& cancelName)
{
    QScrollArea* scroll = nullptr;
    for (auto* area : window.findChildren<QScrollArea*>(QStringLiteral("sheet-scroll"))) {
        if (area->isVisible())
            scroll = area;
    }
    auto* calendar = window.findChild<QCalendarWidget*>(calendarName);
    if (!scroll || !calendar)
        return QStringLiteral("no sheet or no calendar");
    const QWidget* viewport = scroll->viewport();
    if (scroll->widget()->width() > viewport->width())
        return QStringLiteral("the sheet is %1 wide in %2")
            .arg(scroll->widget()->width())
            .arg(viewport->width());
    QList<const QWidget*> parts{calendar, window.findChild<QWidget*>(cancelName)};
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth",
             "qt_calendar_monthbutton", "qt_calendar_yearbutton", "qt_calendar_yearedit"})
        parts << calendar->findChild<QWidget*>(QLatin1String(name));
    for (const QWidget* part : parts) {
        if (!part)
            return QStringLiteral("a part is missing");
        const QRect placed(part->mapTo(viewport, QPoint(0, 0)), part->size());
        if (part->isVisible() && !viewport->rect().contains(placed))
            return QStringLiteral("%1 stands at %2,%3 %4×%5 in a view of %6×%7")
                .arg(part->objectName())
                .arg(placed.left())
                .arg(placed.top())
                .arg(placed.width())
                .arg(placed.height())
                .arg(viewport->width())
                .arg(viewport->height());
    }
    const auto* days = calendar->findChild<QTableView*>();
    if (!days)
        return QStringLiteral("no days");
    const QFontMetrics metrics(days->font());
    for (int column = 0; column < 7; ++column) {
        const int start = days->columnViewportPosition(column);
        const int width = days->columnWidth(column);
        const QString heading = days->model()->index(0, column).data().toString();
        if (start < 0 || start + width > days->viewport()->width())
            return QStringLiteral("day column %1 (%2) stands at %3..%4 of %5")
                .arg(column)
                .arg(heading)
                .arg(start)
                .arg(start + width)
                .arg(days->viewport()->width());
        if (metrics.horizontalAdvance(heading) > width)
            return QStringLiteral("\"%1\" is wider than its column").arg(heading);
    }
    return QString();
}
