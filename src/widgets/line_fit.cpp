#include "widgets/line_fit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

namespace {

class LineFit : public QObject
{
public:
    LineFit(QPlainTextEdit* field, int minLines, int maxLines)
        : QObject(field)
        , m_field(field)
        , m_minLines(minLines)
        , m_maxLines(maxLines)
    {
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        field->installEventFilter(this);
        // Also fires when the width changes how the text wraps.
        connect(field->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &LineFit::fit);
        fit();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            // The frame takes its new width after this filter has seen the event.
            QMetaObject::invokeMethod(this, &LineFit::fit, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit()
    {
        // The plain-text layout counts its size in lines.
        const int written
            = int(std::ceil(m_field->document()->documentLayout()->documentSize().height()));
        const int lines = std::clamp(written, m_minLines, m_maxLines);
        const QMargins frame = m_field->contentsMargins();
        const double margin = m_field->document()->documentMargin();
        // Each line takes the font's spacing rounded up: a scaled size or another script's face
        // puts it a fraction above the nearest whole pixel, where the rounded spacing left a line
        // a pixel short and the field showed a scroll bar. The field counts a line as visible only
        // with a pixel to spare below the bottom margin.
        const int spacing = int(std::ceil(QFontMetricsF(m_field->font()).lineSpacing()));
        m_field->setFixedHeight(lines * spacing + int(std::ceil(2 * margin)) + 1 + frame.top()
            + frame.bottom());
    }

    QPlainTextEdit* m_field;
    int m_minLines;
    int m_maxLines;
};

} // namespace

void fitLines(QPlainTextEdit* field, int minLines, int maxLines)
{
    new LineFit(field, minLines, maxLines);
}
