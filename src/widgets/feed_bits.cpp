#include "widgets/feed_bits.h"

#include "core/errors.h"
#include "core/theme.h"
#include "widgets/common.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>

QLabel* feedLabel(const QString& key, QWidget* parent, bool small)
{
    auto* label = plainTextLabel(QString(), parent);
    label->setObjectName(key);
    label->setWordWrap(true);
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
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, currentTheme(label).scheme.error);
    label->setPalette(palette);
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
