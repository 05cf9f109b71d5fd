#include "widgets/scroll_positions.h"

#include <QAbstractScrollArea>
#include <QMap>
#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace {

// A position handed to a bar whose range did not hold it yet.
const char pendingPosition[] = "pendingScrollPosition";
// On a view given positions: those of the names it had no area for, by name.
const char leftPositions[] = "leftScrollPositions";

// Where the bar stands, or is about to stand once its content is laid out.
int positionOf(const QScrollBar* bar)
{
    const QVariant pending = bar->property(pendingPosition);
    return pending.isValid() ? pending.toInt() : bar->value();
}

void moveWhenItFits(QScrollBar* bar, int value)
{
    if (value <= 0)
        return;
    if (value <= bar->maximum()) {
        bar->setValue(value);
        return;
    }
    // The range grows while the new content is laid out; the first range that holds the value
    // takes it, unless the user has scrolled meanwhile. Until then a rebuild takes the value
    // rather than the bar's start.
    bar->setProperty(pendingPosition, value);
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto settle = [bar, connection] {
        QObject::disconnect(*connection);
        bar->setProperty(pendingPosition, QVariant());
    };
    *connection = QObject::connect(bar, &QScrollBar::rangeChanged, bar,
        [bar, value, settle](int, int maximum) {
            if (bar->value() != 0) {
                settle();
                return;
            }
            if (value > maximum)
                return;
            settle();
            bar->setValue(value);
        });
}

// The scroll areas below `view`, and the view itself when it is one.
QList<QAbstractScrollArea*> scrollAreas(const QWidget* view)
{
    QList<QAbstractScrollArea*> areas = view->findChildren<QAbstractScrollArea*>();
    if (auto* own = qobject_cast<QAbstractScrollArea*>(const_cast<QWidget*>(view)))
        areas.prepend(own);
    return areas;
}

} // namespace

void ScrollPositions::take(const QWidget* view)
{
    if (!view)
        return;
    const QList<QAbstractScrollArea*> areas = scrollAreas(view);
    for (const QAbstractScrollArea* area : areas) {
        if (!area->objectName().isEmpty()) {
            m_positions.insert(area->objectName(),
                QPoint(positionOf(area->horizontalScrollBar()),
                    positionOf(area->verticalScrollBar())));
        }
    }
}

void ScrollPositions::give(QWidget* view) const
{
    if (!view || m_positions.isEmpty())
        return;
    QVariantMap left;
    for (auto position = m_positions.constBegin(); position != m_positions.constEnd(); ++position)
        left.insert(position.key(), position.value());
    const QList<QAbstractScrollArea*> areas = scrollAreas(view);
    for (QAbstractScrollArea* area : areas) {
        const auto found = m_positions.constFind(area->objectName());
        if (found == m_positions.constEnd())
            continue;
        moveWhenItFits(area->horizontalScrollBar(), found->x());
        moveWhenItFits(area->verticalScrollBar(), found->y());
        left.remove(area->objectName());
    }
    view->setProperty(leftPositions, left.isEmpty() ? QVariant() : QVariant(left));
}

void ScrollPositions::giveLate(QAbstractScrollArea* area)
{
    if (!area || area->objectName().isEmpty())
        return;
    for (QWidget* view = area->parentWidget(); view; view = view->parentWidget()) {
        QVariantMap left = view->property(leftPositions).toMap();
        const auto found = left.constFind(area->objectName());
        if (found == left.constEnd())
            continue;
        const QPoint position = found->toPoint();
        // Once: the area keeps its own place from then on.
        left.erase(found);
        view->setProperty(leftPositions, left.isEmpty() ? QVariant() : QVariant(left));
        moveWhenItFits(area->horizontalScrollBar(), position.x());
        moveWhenItFits(area->verticalScrollBar(), position.y());
        return;
    }
}
