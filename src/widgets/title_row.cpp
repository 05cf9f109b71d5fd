/*
 * Arranges a title and an optional button in one box layout whose direction follows the width.
 * Both heightForWidth() and resizeEvent() ask beside(), so the height given for a width matches
 * the arrangement used at it.
 */
#include "widgets/title_row.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

TitleRow::TitleRow(QLabel* title, QPushButton* button, Beside beside, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_button(button)
    , m_beside(beside)
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    m_layout->addWidget(title, 1);
    if (button)
        m_layout->addWidget(button, 0, Qt::AlignTrailing);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize TitleRow::minimumSizeHint() const
{
    // The wider of the two counts, not their sum, so the row can shrink until the button drops
    // below.
    const int width = std::max(
        m_title->minimumSizeHint().width(), m_button ? m_button->minimumSizeHint().width() : 0);
    return {width, heightForWidth(width)};
}

int TitleRow::heightForWidth(int width) const
{
    if (!m_button)
        return m_title->heightForWidth(width);
    const int button = m_button->sizeHint().height();
    if (beside(width))
        return std::max(
            m_title->heightForWidth(width - m_button->sizeHint().width() - spacing), button);
    return m_title->heightForWidth(width) + spacing + button;
}

bool TitleRow::beside(int width) const
{
    // With a button 80 wide, a row of 200 leaves 114 after the gap: a title needing 114 fits, one
    // needing 115 does not.
    return !m_button || width - m_button->sizeHint().width() - spacing >= titleWidth();
}

int TitleRow::titleWidth() const
{
    if (m_beside == Beside::LongestWord)
        return m_title->minimumSizeHint().width();
    // A wrapping label asks for no more than a word, or a letter: its one line is measured here.
    const QMargins margins = m_title->contentsMargins();
    const qreal line = QFontMetricsF(m_title->font()).horizontalAdvance(m_title->text());
    // Rounded up, so that a lost fraction of a pixel cannot wrap the title; margin() counts on
    // both sides.
    return int(std::ceil(line)) + margins.left() + margins.right() + 2 * m_title->margin();
}

void TitleRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction direction
        = beside(width()) ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction) {
        m_layout->setDirection(direction);
        // The height for this width depends on the direction, so the parent layout must ask for it
        // again.
        updateGeometry();
    }
}
