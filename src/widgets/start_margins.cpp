#include "widgets/start_margins.h"

#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace {

class StartEndMargins final : public QObject
{
public:
    StartEndMargins(QLayout* layout, QWidget* view, QMargins startTopEndBottom)
        : QObject(view)
        , m_layout(layout)
        , m_margins(startTopEndBottom)
    {
        view->installEventFilter(this);
        apply(view);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void apply(const QWidget* view)
    {
        if (!m_layout)
            return;
        const bool rightToLeft = view->layoutDirection() == Qt::RightToLeft;
        m_layout->setContentsMargins(rightToLeft ? m_margins.right() : m_margins.left(),
            m_margins.top(), rightToLeft ? m_margins.left() : m_margins.right(),
            m_margins.bottom());
    }

    QPointer<QLayout> m_layout;
    QMargins m_margins;
};

} // namespace

void setStartEndMargins(QLayout* layout, QWidget* view, int start, int top, int end, int bottom)
{
    new StartEndMargins(layout, view, QMargins(start, top, end, bottom));
}
