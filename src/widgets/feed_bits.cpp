#include "widgets/feed_bits.h"

#include "core/errors.h"
#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

QLabel* feedLabel(const QString& key, QWidget* parent, bool small)
{
    auto* label = new WrappingLabel(parent);
    label->setObjectName(key);
    if (small) {
        label->setForegroundRole(QPalette::PlaceholderText);
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);
    }
    return label;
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

void paintAsError(QLabel* label)
{
    themedForeground(label, &ColorScheme::error);
}

LinkRow::LinkRow(QWidget* parent)
    : SurfaceButton(parent)
{
    setCursor(Qt::PointingHandCursor);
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
