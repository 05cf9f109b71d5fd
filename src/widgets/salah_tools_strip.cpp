/*
 * Lays the given controls out in one row inside a horizontal scroll area, which has a fixed height
 * and an always visible bar. The constructor does all the work, and the row's height is measured
 * once, after the controls are in it.
 */
#include "widgets/salah_tools_strip.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

SalahToolsStrip::SalahToolsStrip(QList<QWidget*> controls, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("salah-phone-header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("salah-tools-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row widen to the viewport; when its minimum width is larger, it keeps that and
    // scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The bar's 2px height is the same 2 that setFixedHeight adds below; change them together, or
    // the row is cut or gapped.
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollBar:horizontal { height: 2px; }"
        " QScrollBar::handle:horizontal { background: palette(mid); min-width: 24px; }"
        " QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"));
    auto* row = new QWidget;
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    // The space between the row and the bar, which runs along the strip's bottom edge.
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);
    for (int index = 0; index < controls.size(); ++index)
        layout->addWidget(controls[index], index == 0 ? 1 : 0);
    m_scroll->setWidget(row);
    m_scroll->viewport()->setAutoFillBackground(false);
    // As tall as the row with the space under it, plus the bar.
    m_scroll->setFixedHeight(row->sizeHint().height() + 2);
    column->addWidget(m_scroll);
}
