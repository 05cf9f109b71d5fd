#include "widgets/icons.h"

#include "widgets/follow_language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "core/strings.h"

#include <functional>
#include <optional>

QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size, size);
    // A glyph of the icon font is decoration, not text to read out.
    label->setAccessibleName(QString());
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

QIcon glyphIcon(char16_t glyph, const QColor& color, int size)
{
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

char16_t directed(char16_t glyph, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return glyph;
    switch (glyph) {
    case Icons::arrowBack:
        return Icons::arrowForward;
    case Icons::arrowForward:
        return Icons::arrowBack;
    case Icons::chevronLeft:
        return Icons::chevronRight;
    case Icons::chevronRight:
        return Icons::chevronLeft;
    default:
        return glyph;
    }
}

namespace {

// Shows `view`'s glyph turned the way of its layout direction, now and at each change; the glyph
// shown is also the view's "glyph" property. A later call replaces what an earlier one set up.
void follow(QWidget* view, char16_t glyph, std::function<void(QWidget* view, char16_t shown)> show)
{
    followLayoutDirection(
        view,
        [view, glyph, show = std::move(show)] {
            const char16_t shown = directed(glyph, view->layoutDirection());
            show(view, shown);
            view->setProperty("glyph", int(shown));
        },
        QStringLiteral("directed-glyph"));
}

} // namespace

void followDirection(QWidget* glyphView, char16_t glyph)
{
    follow(glyphView, glyph, [](QWidget* view, char16_t shown) {
        view->setProperty("text", QString(QChar(shown)));
    });
}

void followDirection(QAbstractButton* button, char16_t glyph, const QColor& color, int size)
{
    follow(button, glyph, [color, size](QWidget* view, char16_t shown) {
        static_cast<QAbstractButton*>(view)->setIcon(glyphIcon(shown, color, size));
    });
}

namespace {

// Draws what the tool button would draw, turned round, while its layout runs right to left.
class MirroredToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!isRightToLeft()) {
            QToolButton::paintEvent(event);
            return;
        }
        const qreal scale = devicePixelRatioF();
        QPixmap drawn(size() * scale);
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            QStyleOptionToolButton option;
            initStyleOption(&option);
            // The panel, then the glyph as a label of its own: drawn whole into a pixmap under
            // the application's style sheet, the button's label came out at the pixmap's default
            // font size instead of the glyph's. Drawn alone, the label keeps the button's font.
            QStyleOptionToolButton panel = option;
            panel.text.clear();
            style()->drawComplexControl(QStyle::CC_ToolButton, &panel, &painter, this);
            style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
        }
        QPainter painter(this);
        painter.translate(width(), 0);
        painter.scale(-1, 1);
        painter.drawPixmap(0, 0, drawn);
    }
};

QToolButton* dressIconButton(
    QToolButton* button, char16_t glyph, const QString& objectName, int size)
{
    button->setObjectName(objectName);
    button->setText(QString(QChar(glyph)));
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(size);
    button->setFont(iconFont);
    button->setFixedSize(size + 16, size + 16);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QToolButton* iconButton(char16_t glyph, const QString& objectName, QWidget* parent, int size)
{
    return dressIconButton(new QToolButton(parent), glyph, objectName, size);
}

QToolButton* readingWayIconButton(
    char16_t glyph, const QString& objectName, QWidget* parent, int size)
{
    return dressIconButton(new MirroredToolButton(parent), glyph, objectName, size);
}
