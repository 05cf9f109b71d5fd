/*
 * Makes button icons whose look depends on the reading direction or on elapsed time. The ring is
 * split in two: an icon engine draws it at an angle read from one shared clock, and a timer object
 * owned by the button asks for repaints. The icon's name links them: at each tick the timer object
 * compares it and stops once another icon is set, and showing the ring again restarts that same
 * object.
 */
#include "widgets/button_icons.h"

#include "widgets/common.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

QIcon readingWayGlyphIcon(
    char16_t glyph, const QColor& color, int size, Qt::LayoutDirection direction)
{
    const QIcon icon = glyphIcon(glyph, color, size);
    if (direction != Qt::RightToLeft)
        return icon;
    const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
    QPixmap turned = QPixmap::fromImage(drawn.mirrored(true, false));
    // A 20-unit glyph at ratio 2 is 40 pixels wide; with the ratio kept, the mirrored copy still
    // counts as 20 units.
    turned.setDevicePixelRatio(drawn.devicePixelRatio());
    return QIcon(turned);
}

namespace {

const QString progressRingName = QStringLiteral("progress-ring");

// The ring of `showProgressRing`: drawn afresh at each paint, at the angle the time gives, so
// the button turns it by repainting alone.
class ProgressRingEngine : public QIconEngine
{
public:
    explicit ProgressRingEngine(QPointer<QAbstractButton> button)
        : m_button(std::move(button))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The icon can outlive its button; the pointer is then null and a default palette stands
        // in.
        const QPalette palette = m_button ? m_button->palette() : QPalette();
        const QColor color = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        const qreal stroke = std::max(2.0, rect.width() / 9.0);
        // Two turns a second: 250 ms gives 250 * 720 / 1000 = 180 degrees.
        const int angle = int(turning().elapsed() * 720 / 1000 % 360);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start turns
        // the ring clockwise; 270 degrees leave a quarter open.
        painter->drawArc(
            QRectF(rect).adjusted(stroke, stroke, -stroke, -stroke), -angle * 16, 270 * 16);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return drawn;
    }

    QIconEngine* clone() const override { return new ProgressRingEngine(m_button); }
    QString iconName() override { return progressRingName; }

private:
    static const QElapsedTimer& turning()
    {
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock;
    }

    QPointer<QAbstractButton> m_button;
};

// Repaints the button while its icon is the ring; it rests from the moment another is set.
class ProgressRingTurner : public QObject
{
public:
    explicit ProgressRingTurner(QAbstractButton* button)
        : QObject(button)
        , m_button(button)
    {
        setObjectName(progressRingName);
    }

    void start()
    {
        // Zero means no timer runs, so a second start while turning adds none.
        if (!m_timer)
            m_timer = startTimer(33);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timer)
            return QObject::timerEvent(event);
        // Tested before visibility, so a hidden button also stops its timer once its icon changes.
        if (m_button->icon().name() != progressRingName) {
            killTimer(m_timer);
            m_timer = 0;
        } else if (m_button->isVisible()) {
            m_button->update();
        }
    }

private:
    QAbstractButton* m_button;
    int m_timer = 0;
};

} // namespace

void showProgressRing(QAbstractButton* button)
{
    button->setIcon(QIcon(new ProgressRingEngine(button)));
    // Only the turner is a direct child by that name.
    auto* turner = static_cast<ProgressRingTurner*>(
        button->findChild<QObject*>(progressRingName, Qt::FindDirectChildrenOnly));
    if (!turner)
        turner = new ProgressRingTurner(button);
    turner->start();
}
