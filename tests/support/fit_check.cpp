#include "support/fit_check.h"

#include "support/painted_order.h"
#include "widgets/desktop_workspace.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace {

// Rows that scroll sideways by design, each with its reason: what stands past their viewport is
// reached with the row's own bar, never cut.
struct Sideways
{
    const char* name;
    const char* reason;
};
const Sideways sideways[] = {
    {"stories-row", "the feed's story strip is a row that scrolls sideways"},
    {"feed-categories", "the feed's category chips are a row that scrolls sideways"},
    {"other-salah-carousel", "the other prayers' cards are a carousel that scrolls sideways"},
    {"salah-progress-periods", "the record's periods are one row that scrolls sideways when narrow"},
    {"salah-tools-scroll", "the Salah tools strip scrolls sideways when its controls need more room"},
    {"salah-history-tabs", "the history's tab chips on a phone are a row that scrolls sideways"},
};

bool scrollsSideways(const QAbstractScrollArea* area)
{
    return std::any_of(std::begin(sideways), std::end(sideways),
        [&](const Sideways& row) { return area->objectName() == QLatin1String(row.name); });
}

// The frames that hold a sheet's, a panel's or a dialog's content over the page: what stands in
// them must fit inside them.
bool overlayFrame(const QWidget* widget)
{
    const QString name = widget->objectName();
    return name == QLatin1String("navigator-sheet") || name == QLatin1String("navigator-panel")
        || name == QLatin1String("navigator-dialog")
        || qobject_cast<const DesktopSidePanel*>(widget);
}

QString shownText(const QWidget* widget)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    text = text.simplified();
    if (text.size() > 40)
        text = text.left(39) + QChar(0x2026);
    return text;
}

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// What a widget stands in and must fit: the viewport of a scroll area (sideways only, as a
// column scrolls up and down), the frame of a sheet, panel or dialog, or the window.
struct Holder
{
    const QWidget* widget = nullptr;
    bool sidewaysOnly = false;
    // In a row that scrolls sideways: nothing to check against.
    bool free = false;
};

Holder holderOf(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up) {
            return {up, true, scrollsSideways(area)};
        }
        if (overlayFrame(up))
            return {up, false, false};
    }
    return {window, false, false};
}

// How far `rect` reaches past `room`: the most on any side checked, 0 when it fits.
int past(const QRect& rect, const QRect& room, bool sidewaysOnly)
{
    int most = std::max(room.left() - rect.left(), rect.right() - room.right());
    if (!sidewaysOnly)
        most = std::max({most, room.top() - rect.top(), rect.bottom() - room.bottom()});
    return std::max(0, most);
}

QRect rectIn(const QWidget* widget, const QWidget* holder)
{
    return QRect(widget->mapTo(holder, QPoint(0, 0)), widget->size());
}

int overhangIn(const QWidget* widget, const Holder& holder)
{
    return past(rectIn(widget, holder.widget), holder.widget->rect(), holder.sidewaysOnly);
}

QString holderName(const Holder& holder, const QWidget* window)
{
    if (holder.widget == window)
        return QStringLiteral("the window");
    if (holder.sidewaysOnly)
        return QStringLiteral("the view of ") + nameOf(holder.widget->parentWidget());
    return nameOf(holder.widget);
}

// The items of a row that scrolls sideways wider than the row's view: their far edge never shows
// whole, wherever the row is scrolled.
QStringList widerThanTheirRow(const QWidget* widget)
{
    QStringList found;
    const auto* area = qobject_cast<const QScrollArea*>(widget);
    if (!area || !area->widget() || !area->widget()->isVisible() || !scrollsSideways(area))
        return found;
    const int view = area->viewport()->width();
    for (const QWidget* item : area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (item->isVisible() && !item->isWindow() && item->width() > view)
            found << QStringLiteral("%1: %2 px wider than the view of %3 it scrolls sideways in")
                         .arg(widgetPath(item))
                         .arg(item->width() - view)
                         .arg(nameOf(area));
    }
    return found;
}

// A plain one-line label narrower than its text shows it cut at its edge, with no ellipsis: the
// labels that cut their text themselves are classes of their own (elided.h, two_line_label.h).
// A push button narrower than the least its text needs loses both ends of it, as it centres
// it; one that cuts or wraps its text asks for less.
int cutBy(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->metaObject() != &QLabel::staticMetaObject || label->wordWrap()
            || label->text().isEmpty())
            return 0;
        return std::max(0, label->sizeHint().width() - label->width());
    }
    if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
        if (push->text().isEmpty())
            return 0;
        return std::max(0, push->minimumSizeHint().width() - push->width());
    }
    return 0;
}

// How far a label that wraps draws a line of its text past its edge, where the line is cut: a
// line laid out wider than the label, or set past its side.
int linePastBy(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label || !label->wordWrap() || label->text().isEmpty())
        return 0;
    const QRectF room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
    qreal most = 0;
    for (const auto& run : paintedRuns(const_cast<QLabel*>(label)))
        most = std::max({most, room.left() - run.at.x(), run.at.x() + run.width - room.right()});
    return int(most);
}

// A part given less width than its layout needs at least: what it holds keeps its own least
// widths and runs past its far edge, borders and arrows first.
int squeezedBy(const QWidget* widget)
{
    const QLayout* layout = widget->layout();
    if (!layout)
        return 0;
    return std::max(0, layout->minimumSize().width() - widget->width());
}

// The least width a layout gives `widget`.
int leastWidth(const QWidget* widget)
{
    if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
        return widget->minimumWidth();
    return widget->minimumWidth() > 0 ? widget->minimumWidth()
                                      : widget->minimumSizeHint().width();
}

// What makes `content` wider than `room`: the innermost shown parts that need more than that
// on their own, or else the innermost row of parts whose layout does.
QStringList widestParts(const QWidget* content, int room)
{
    // Where each part would end at its least width, from the content's leading edge.
    const auto reach = [&](const QWidget* part) {
        const QRect placed = rectIn(part, content);
        const int from = content->layoutDirection() == Qt::RightToLeft
            ? content->width() - 1 - placed.right()
            : placed.left();
        return from + std::max(leastWidth(part),
                   part->layout() ? part->layout()->minimumSize().width() : 0);
    };
    QList<const QWidget*> wide;
    for (const QWidget* part : content->findChildren<QWidget*>()) {
        if (part->isVisible() && !part->isWindow() && reach(part) > room)
            wide << part;
    }
    QStringList names;
    for (const QWidget* part : wide) {
        const bool holdsAnother = std::any_of(wide.cbegin(), wide.cend(),
            [&](const QWidget* other) { return other != part && part->isAncestorOf(other); });
        if (!holdsAnother && names.size() < 3)
            names << QStringLiteral("%1 needs %2").arg(widgetPath(part)).arg(std::max(
                leastWidth(part), part->layout() ? part->layout()->minimumSize().width() : 0));
    }
    return names;
}

} // namespace

QString widgetPath(const QWidget* widget)
{
    QString path = nameOf(widget);
    if (const QString text = shownText(widget); !text.isEmpty())
        path += QStringLiteral(" \"") + text + QLatin1Char('"');
    int named = 0;
    for (const QWidget* up = widget->parentWidget(); up && named < 3; up = up->parentWidget()) {
        if (up->objectName().isEmpty() || up->objectName().startsWith(QLatin1String("qt_")))
            continue;
        path += QStringLiteral(" in ") + up->objectName();
        ++named;
    }
    return path;
}

QStringList overhangs(const QWidget* window, QSize size)
{
    QStringList found;
    if (window->width() > size.width() || window->height() > size.height()) {
        found << QStringLiteral("the window grew to %1x%2 from %3x%4")
                     .arg(window->width())
                     .arg(window->height())
                     .arg(size.width())
                     .arg(size.height());
    }
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0
            || widget->window() != window)
            continue;
        if (const int by = cutBy(widget); by > 0)
            found << QStringLiteral("%1: its text is cut by %2 px without an ellipsis")
                         .arg(widgetPath(widget))
                         .arg(by);
        if (const int by = linePastBy(widget); by > 0)
            found << QStringLiteral("%1: a line of its text is drawn %2 px past its edge")
                         .arg(widgetPath(widget))
                         .arg(by);
        if (const int by = squeezedBy(widget); by > 0)
            found << QStringLiteral("%1: %2 px narrower than its parts need")
                         .arg(widgetPath(widget))
                         .arg(by);
        found << widerThanTheirRow(widget);
        const Holder holder = holderOf(widget, window);
        if (holder.free)
            continue;

        // A scroll area whose contents are wider than it shows: the rest shows only to a
        // sideways wheel, or not at all.
        if (const auto* area = qobject_cast<const QScrollArea*>(widget);
            area && area->widget() && area->widget()->isVisible() && !scrollsSideways(area)) {
            if (const int wider = area->widget()->width() - area->viewport()->width(); wider > 0)
                found << QStringLiteral("%1: its contents are %2 px wider than its view (%3)")
                             .arg(widgetPath(widget))
                             .arg(wider)
                             .arg(widestParts(area->widget(), area->viewport()->width())
                                     .join(QStringLiteral("; ")));
        }
        // The contents of a scroll area are measured above, as the area's own finding.
        const auto* holding = qobject_cast<const QScrollArea*>(widget->parentWidget()
                ? widget->parentWidget()->parentWidget()
                : nullptr);
        const bool contents = holding && holding->widget() == widget;

        // Only the outermost widget that reaches past: what it holds is cut with it.
        if (const int by = overhangIn(widget, holder); by > 0 && !contents) {
            const QWidget* parent = widget->parentWidget();
            const bool parentPast = parent && parent != holder.widget
                && holderOf(parent, window).widget == holder.widget && overhangIn(parent, holder) > 0;
            if (!parentPast)
                found << QStringLiteral("%1: %2 px past %3")
                             .arg(widgetPath(widget))
                             .arg(by)
                             .arg(holderName(holder, window));
        }
    }
    return found;
}
