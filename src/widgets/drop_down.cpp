#include "widgets/drop_down.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWheelEvent>

#include "widgets/cut_text.h"
#include "widgets/icons.h"

#include <algorithm>
#include <optional>

DropDown::DropDown(std::optional<QColor> arrow, QWidget* parent)
    : QComboBox(parent)
    , m_arrow(arrow)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Not focused by the wheel: see wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void DropDown::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() != QEvent::FontChange)
        return;
    // An item's face of its own is drawn in the list as it stands, whatever the box's size: it
    // takes the box's size again, as a change of the text size brings the box a new one.
    const QFont boxFont = font();
    for (int i = 0; i < count(); ++i) {
        const QVariant face = itemData(i, Qt::FontRole);
        if (!face.isValid())
            continue;
        QFont sized = face.value<QFont>();
        if (boxFont.pixelSize() > 0)
            sized.setPixelSize(boxFont.pixelSize());
        else
            sized.setPointSizeF(boxFont.pointSizeF());
        if (sized != face.value<QFont>())
            setItemData(i, sized, Qt::FontRole);
    }
}

void DropDown::wheelEvent(QWheelEvent* event)
{
    // Scrolling a form past a drop-down moves the form and never the choice (an audience or a
    // visibility could change unseen); the wheel steps the value only once the box has focus.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

QSize DropDown::sizeHint() const
{
    const std::optional<QSize> own = fitted();
    return (own ? *own : QComboBox::sizeHint()) + QSize(arrowSize, 0);
}

QSize DropDown::minimumSizeHint() const
{
    const std::optional<QSize> own = fitted();
    const QSize whole = (own ? *own : QComboBox::minimumSizeHint()) + QSize(arrowSize, 0);
    // A long choice (a voluntary prayer's name, a place) is cut short where the form is narrow,
    // so that the box keeps its border and arrow inside the form: room for a letter and the
    // ellipsis is the least it takes.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize least
        = style()->sizeFromContents(QStyle::CT_ComboBox, &option,
              QSize(fontMetrics().horizontalAdvance(QStringLiteral("M…")), fontMetrics().height()),
              this)
        + QSize(arrowSize, 0);
    return {std::min(whole.width(), least.width()), whole.height()};
}

std::optional<QSize> DropDown::fitted() const
{
    if (count() == 0 || !itemData(0, Qt::FontRole).isValid())
        return std::nullopt;
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        // In the item's faces at the box's own size: the text size may have changed since the
        // item was given its face, and the box draws the chosen item at its own.
        QFont measured = font();
        const QVariant face = itemData(i, Qt::FontRole);
        if (face.isValid())
            measured.setFamilies(face.value<QFont>().families());
        const QFontMetrics metrics(measured);
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(widest, fontMetrics().height()), this);
}

void DropDown::paintEvent(QPaintEvent*)
{
    // As the box draws itself, with the chosen text cut short with an ellipsis where the box is
    // narrower than it asks.
    {
        QStylePainter box(this);
        box.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        box.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
            option.currentText = placeholderText();
        }
        // Unchanged when it fits: no measuring of every item at each paint.
        const QRect field = style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        option.currentText = cutText(option.currentText, fontMetrics(),
            std::max(0, field.width() - icon - 2), layoutDirection());
        box.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
    QPainter painter(this);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(arrowSize);
    painter.setFont(font);
    painter.setPen(m_arrow.value_or(palette().color(QPalette::Text)));
    // Centred where the style keeps the drop-down button, which the style sheet sizes and
    // places at the end edge inside the border.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect box
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(Icons::arrowDropDown)));
}
