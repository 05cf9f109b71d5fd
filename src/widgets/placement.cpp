#include "widgets/placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

#include <algorithm>

QRect endEdgePanel(const QRect& area, int width, Qt::LayoutDirection direction)
{
    const int shown = std::clamp(width, 0, std::max(0, area.width()));
    const int left
        = direction == Qt::RightToLeft ? area.left() : area.left() + area.width() - shown;
    return QRect(left, area.top(), shown, std::max(0, area.height()));
}

bool SteadyScrollArea::focusNextPrevChild(bool next)
{
    // Qt moves the focus on from a view that was just disabled, to whatever view comes next in
    // the chain, which may stand anywhere on the page: the area itself takes it instead, and the
    // place stays where it was.
    if (const QWidget* leaving = focusWidget(); leaving && !leaving->isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QScrollArea::focusNextPrevChild(next);
}

QScrollArea* plainScrollArea(QWidget* parent)
{
    auto* scroll = new SteadyScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

void addCentred(QHBoxLayout* row, QWidget* view)
{
    // The view alone stretches: it takes the room up to its maximum width, and the two spacers
    // share what is left.
    row->addStretch();
    row->addWidget(view, 1);
    row->addStretch();
}

void scrollIntoView(QWidget* view, int margin)
{
    // Later: a view just added to a shown column is shown by a queued call, and its height is
    // known only after the layouts have run.
    QTimer::singleShot(0, view, [view = QPointer(view), margin] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!view || !view->isVisible())
            return;
        for (QWidget* holder = view->parentWidget(); holder; holder = holder->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(holder);
            if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(view)) {
                scroll->ensureWidgetVisible(view, 0, margin);
                return;
            }
        }
    });
}
