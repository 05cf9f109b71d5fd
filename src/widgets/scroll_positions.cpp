#include "widgets/scroll_positions.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {

void moveWhenItFits(QScrollBar* bar, int value)
{
    if (value <= 0)
        return;
    if (value <= bar->maximum()) {
        bar->setValue(value);
        return;
    }
    // The range grows while the new content is laid out; the first range that holds the value
    // takes it, unless the user has scrolled meanwhile.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(bar, &QScrollBar::rangeChanged, bar,
        [bar, value, connection](int, int maximum) {
            if (bar->value() != 0) {
                QObject::disconnect(*connection);
                return;
            }
            if (value > maximum)
                return;
            QObject::disconnect(*connection);
            bar->setValue(value);
        });
}

} // namespace

void ScrollPositions::take(const QWidget* view)
{
    if (!view)
        return;
    const auto areas = view->findChildren<QAbstractScrollArea*>();
    for (const QAbstractScrollArea* area : areas) {
        if (!area->objectName().isEmpty()) {
            m_positions.insert(area->objectName(),
                QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()));
        }
    }
}

void ScrollPositions::give(QWidget* view) const
{
    if (!view || m_positions.isEmpty())
        return;
    const auto areas = view->findChildren<QAbstractScrollArea*>();
    for (QAbstractScrollArea* area : areas) {
        const auto found = m_positions.constFind(area->objectName());
        if (found == m_positions.constEnd())
            continue;
        moveWhenItFits(area->horizontalScrollBar(), found->x());
        moveWhenItFits(area->verticalScrollBar(), found->y());
    }
}
