#include "widgets/feed_bits.h"

#include "core/errors.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/cut_text.h"
#include "widgets/elided.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>


QLabel* feedLabel(const QString& key, QWidget* parent, bool small)
{
    auto* label = new WrappingLabel(parent);
    label->setObjectName(key);
    if (small) {
        label->setForegroundRole(QPalette::PlaceholderText);
        setScaledPixelSize(label, 12);
    }
    return label;
}

QLabel* feedValueLabel(const QString& key, QWidget* parent, bool small)
{
    auto* label = static_cast<WrappingLabel*>(feedLabel(key, parent, small));
    label->setOwnDirection(true);
    return label;
}

void setWrittenText(QLabel* label, const QString& text)
{
    label->setText(text);
    const bool rightToLeft = text.isRightToLeft();
    label->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Absolute, so that it is not lined up with the page's own labels at the column's start.
    label->setAlignment((label->alignment() & ~Qt::AlignHorizontal_Mask)
        | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
}

QPushButton* feedTextButton(const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

QPushButton* feedFilledButton(const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(key);
    button->setProperty("variant", QStringLiteral("filled"));
    return button;
}

EdgeIconButton::EdgeIconButton(Edge edge, QWidget* parent)
    : QPushButton(parent)
    , m_edge(edge)
{ }

std::pair<QRect, QRect> EdgeIconButton::arranged(const QStyleOptionButton& option) const
{
    return labelAndIcon(this, option, m_edge == Edge::start);
}

void EdgeIconButton::setDirectedGlyph(char16_t glyph, const QColor& color, int size)
{
    m_glyph = glyph;
    m_glyphColor = color;
    m_glyphSize = size;
    showGlyph();
}

void EdgeIconButton::showGlyph()
{
    if (!m_glyph)
        return;
    const char16_t shown = directed(m_glyph, layoutDirection());
    setIcon(glyphIcon(shown, m_glyphColor, m_glyphSize));
    setProperty("glyph", int(shown));
}

void EdgeIconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        showGlyph();
}

QRect EdgeIconButton::iconRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return arranged(option).second;
}

void EdgeIconButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const auto [textRect, iconRect] = arranged(option);
    const QIcon icon = option.icon;
    const QString text = cutText(
        option.text, option.fontMetrics, textRect.width(), option.direction, Qt::TextShowMnemonic);
    // The frame and the background as any button of its kind has them; the label is ours.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette,
        isEnabled(), text, QPalette::ButtonText);
    if (!icon.isNull())
        icon.paint(
            &painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

void paintAsError(QLabel* label)
{
    themedForeground(label, &ColorScheme::error);
}

LinkRow::LinkRow(QWidget* parent)
    : SurfaceButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Its texts wrap or are cut short: a button would not go below its size hint, so a row of
    // long words would widen the column that holds it. Nor may it keep a button's fixed height:
    // that is the height of its texts on one line each, and a row narrower than that, with its
    // texts wrapped, would squeeze them into it and cut off their lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize LinkRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize();
}

QSize LinkRow::minimumSizeHint() const
{
    return layout() ? layout()->minimumSize() : QSize();
}

void LinkRow::paintEvent(QPaintEvent*)
{
    // The children draw the row; the press surface itself stays clear.
}
