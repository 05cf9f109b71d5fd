/*
 * Draws a turning ring, whose timer runs only while it is shown, and builds a thin bar without an
 * end.
 */
#include "widgets/progress.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimerEvent>

#include <algorithm>

ProgressIndicator::ProgressIndicator(int size, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progress-indicator"));
    setFixedSize(size, size);
}

void ProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ninth of the width, at least 2: a 36-pixel ring gets 4.
    const qreal stroke = std::max(2.0, width() / 9.0);
    painter.setPen(QPen(palette().color(QPalette::Highlight), stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Angles are sixteenths of a degree, counted anticlockwise, so the minus turns the ring
    // clockwise; 270 degrees leave a quarter open.
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

void ProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A second timer would overwrite the first one's id, and hideEvent could no longer stop it.
    if (!m_timer)
        m_timer = startTimer(16);
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ProgressIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // 30 ticks make a full turn, about half a second.
    m_angle = (m_angle + 12) % 360;
    update();
}

QProgressBar* thinProgressBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // An equal minimum and maximum make the bar run as busy.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}
