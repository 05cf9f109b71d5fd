#include "widgets/pull_to_refresh.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The wheel travel past the top that counts as a pull: three notches of a common mouse.
constexpr int pullDistance = 360;

class WheelPull : public QObject
{
public:
    WheelPull(QScrollArea* area, std::function<void()> refresh)
        : QObject(area)
        , m_area(area)
        , m_viewport(area->viewport())
        , m_refresh(std::move(refresh))
    {
        m_viewport->installEventFilter(this);
    }

protected:
    // The viewport's events go on while the area is being destroyed (its children go last), when
    // the area is no longer a scroll area: only a wheel turn, which cannot come then, asks it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched == m_viewport) {
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            const QScrollBar* bar = m_area->verticalScrollBar();
            if (delta > 0 && bar->value() == bar->minimum()) {
                m_pull += delta;
                if (m_pull >= pullDistance) {
                    m_pull = 0;
                    m_refresh();
                }
            } else {
                m_pull = 0;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* m_area;
    QObject* m_viewport;
    std::function<void()> m_refresh;
    int m_pull = 0;
};

} // namespace

void pullToRefresh(QScrollArea* area, std::function<void()> refresh)
{
    new WheelPull(area, std::move(refresh));
}
