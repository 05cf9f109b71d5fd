#pragma once
// Which way a widget's text reads as it is really painted: every run of text the widget draws is
// caught with its place, and the characters put side by side as they stand on screen.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace painted_order_detail {

struct Run
{
    QPointF at;
    qreal width;
    QString text;
    bool rightToLeft;
};

class RunRecorder final : public QPaintEngine
{
public:
    RunRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    { }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override { }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        runs.push_back({at, item.width(), item.text(),
            bool(item.renderFlags() & QTextItem::RightToLeft)});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<Run> runs;
};

class RunDevice final : public QPaintDevice
{
public:
    explicit RunDevice(QSize size)
        : m_size(size)
    { }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<Run>& runs() { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }

private:
    QSize m_size;
    mutable RunRecorder m_engine;
};

} // namespace painted_order_detail

// The runs of text `widget` paints (its children's too), left to right and top to bottom: what
// each says in logical order, where it starts and how wide it is.
inline std::vector<painted_order_detail::Run> paintedRuns(QWidget* widget)
{
    painted_order_detail::RunDevice device(widget->size());
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    std::vector<painted_order_detail::Run> runs = device.runs();
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        return qRound(a.at.y()) != qRound(b.at.y()) ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    return runs;
}

// "left to right" when `widget`'s one line of text stands on screen letter for letter as it is
// written, "right to left" when it stands reversed, "<nothing>" when it paints no letters, and
// otherwise the characters as they stand from left to right (a Latin sentence on a right-to-left
// line shows its full stop at the front: ".Walking along the river").
inline QString paintedReading(QWidget* widget, const QString& text)
{
    const auto bare = [](QString s) {
        s.removeIf([](QChar c) {
            return c.isSpace() || (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
        });
        return s;
    };
    QString shown;
    for (const auto& run : paintedRuns(widget)) {
        QString part = run.text;
        if (run.rightToLeft)
            std::reverse(part.begin(), part.end());
        shown += part;
    }
    shown = bare(shown);
    const QString written = bare(text);
    if (shown.isEmpty())
        return QStringLiteral("<nothing>");
    if (shown == written)
        return QStringLiteral("left to right");
    QString reversed = written;
    std::reverse(reversed.begin(), reversed.end());
    if (shown == reversed)
        return QStringLiteral("right to left");
    return shown;
}
