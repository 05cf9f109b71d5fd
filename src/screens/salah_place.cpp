// The Salah page's reload after a change made from it, keeping the reader's place.

#include "screens/salah.h"

#include <QCoreApplication>
#include <QHash>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <limits>

namespace {

// The first shown view of that name in what the area holds.
QWidget* shownView(const QScrollArea& area, const QString& name)
{
    for (QWidget* view : area.widget()->findChildren<QWidget*>(name))
        if (view->isVisible())
            return view;
    return nullptr;
}

} // namespace

SalahPage::ReadingPlace SalahPage::readingPlace() const
{
    ReadingPlace place;
    const auto* area = qobject_cast<const QScrollArea*>(m_content.data());
    if (!area || !area->widget())
        return place;
    place.scrolled = area->verticalScrollBar()->value();
    // The named view whose top is nearest the top of the sight, at or below it; a name that the
    // page gives more than one view says nothing of the place.
    const QWidget* viewport = area->viewport();
    QHash<QString, int> names;
    for (const QWidget* view : area->widget()->findChildren<QWidget*>())
        if (!view->objectName().isEmpty() && view->isVisible())
            ++names[view->objectName()];
    int best = std::numeric_limits<int>::max();
    for (const QWidget* view : area->widget()->findChildren<QWidget*>()) {
        if (view->objectName().isEmpty() || !view->isVisible() || names[view->objectName()] != 1)
            continue;
        const int top = view->mapTo(viewport, QPoint()).y();
        if (top >= 0 && top < viewport->height() && top < best) {
            best = top;
            place.view = view->objectName();
            place.top = top;
        }
    }
    return place;
}

void SalahPage::restorePlace(const ReadingPlace& place)
{
    auto* area = qobject_cast<QScrollArea*>(m_content.data());
    if (!area || !area->widget() || place.scrolled <= 0)
        return;
    // The new page is laid out first, so that the view stands where it will be drawn.
    if (QLayout* layout = area->widget()->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = area->verticalScrollBar();
    QPointer<QWidget> view = place.view.isEmpty() ? nullptr : shownView(*area, place.view);
    if (!view) {
        bar->setValue(std::min(place.scrolled, bar->maximum()));
        return;
    }
    QPointer<QWidget> viewport = area->viewport();
    const int top = place.top;
    const auto align = [bar, view, viewport, top] {
        bar->setValue(bar->value() + view->mapTo(viewport, QPoint()).y() - top);
    };
    align();
    // Views above it may still grow as their texts find their lines: the view is kept in its
    // place until the reader scrolls.
    auto placed = std::make_shared<int>(bar->value());
    auto following = std::make_shared<QMetaObject::Connection>();
    *following = connect(
        bar, &QScrollBar::rangeChanged, bar, [bar, view, viewport, placed, following, align] {
            if (!view || !viewport || bar->value() != *placed) {
                disconnect(*following);
                return;
            }
            align();
            *placed = bar->value();
        });
}

QCoro::Task<void> SalahPage::loadKeepingPlace()
{
    QPointer<SalahPage> self(this);
    const ReadingPlace place = readingPlace();
    QCoro::Task<void> loaded = load();
    co_await std::move(loaded);
    if (self && !self->m_loading)
        self->restorePlace(place);
}
