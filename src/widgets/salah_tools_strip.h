#pragma once
// The phone Salah page's header: its controls in one row that takes at least the full width and
// scrolls sideways when they need more, over a thin scroll bar that is always shown.

#include <QList>
#include <QWidget>

class QScrollArea;

class SalahToolsStrip : public QWidget
{
    Q_OBJECT

public:
    // Takes the controls, in order; the first one takes the free width.
    explicit SalahToolsStrip(QList<QWidget*> controls, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return m_scroll; }

private:
    QScrollArea* m_scroll;
};
