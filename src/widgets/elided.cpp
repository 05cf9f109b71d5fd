#include "widgets/elided.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "widgets/cut_text.h"
#include "widgets/plain_text.h"

#include <algorithm>

namespace {

// A one-line view that shows `whole` cut short as it must: the whole text is its tooltip and
// accessible name, and it may go below its size hint.
void holdWholeText(QWidget* view, const QString& whole)
{
    view->setToolTip(plainToolTip(whole));
    view->setAccessibleName(whole);
    view->setSizePolicy(QSizePolicy::Preferred, view->sizePolicy().verticalPolicy());
}

// A view sized before its style sheet reached it measured its text without the style's padding
// and weight: restyled or given another font, it is put through its fitting at its size again,
// and turned round, its text is given again in its own direction.
// Cuts the view's text again for the width it has now; a layout that gives it another width
// does so anew.
void cutAgain(QWidget* view)
{
    QResizeEvent again(view->size(), view->size());
    QCoreApplication::sendEvent(view, &again);
}

class RefitWhenStyled final : public QObject
{
public:
    explicit RefitWhenStyled(QWidget* view)
        : QObject(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange
            || event->type() == QEvent::LayoutDirectionChange)
            cutAgain(static_cast<QWidget*>(watched));
        return false;
    }
};

// What the view shows of `whole` at its width, `wholeWidth` being the width the whole text asks.
QString fittedText(const QWidget* view, const QString& whole, int wholeWidth)
{
    if (view->width() >= wholeWidth)
        return whole;
    const int chrome = wholeWidth - view->fontMetrics().horizontalAdvance(whole);
    return cutText(
        whole, view->fontMetrics(), std::max(0, view->width() - chrome), view->layoutDirection());
}

} // namespace

std::pair<QRect, QRect> labelAndIcon(
    const QPushButton* button, const QStyleOptionButton& option, bool iconFirst)
{
    const QRect contents
        = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const bool hasIcon = !option.icon.isNull();
    const int iconWidth = hasIcon ? option.iconSize.width() : 0;
    const int gap = hasIcon && !option.text.isEmpty() ? 4 : 0;
    const int textWidth = option.fontMetrics.size(Qt::TextShowMnemonic, option.text).width();
    const int total = std::min(contents.width(), textWidth + gap + iconWidth);
    const QRect line(
        contents.x() + (contents.width() - total) / 2, contents.y(), total, contents.height());
    // Laid out left to right with the start on the left, then turned round for right to left.
    const int textWidthShown = std::max(0, total - gap - iconWidth);
    const QRect text(
        iconFirst ? line.x() + iconWidth + gap : line.x(), line.y(), textWidthShown, line.height());
    const QRect icon = hasIcon ? QRect(iconFirst ? line.x() : text.right() + 1 + gap,
                           line.y() + (line.height() - option.iconSize.height()) / 2, iconWidth,
                           option.iconSize.height())
                               : QRect();
    return {QStyle::visualRect(option.direction, line, text),
        hasIcon ? QStyle::visualRect(option.direction, line, icon) : QRect()};
}

ElidedButton::ElidedButton(const QString& text, QWidget* parent)
    : QPushButton(parent)
    , m_fullText(text)
    , m_shown(text)
{
    setText(ownDirectionText(text, layoutDirection()));
    // A push button will not go below its size hint; this one may, down to its minimum, since it
    // cuts its label short to fit.
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

void ElidedButton::setWholeText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    m_shown = text;
    setText(ownDirectionText(text, layoutDirection()));
    holdWholeText(this, text);
    cutAgain(this);
}

void ElidedButton::setIconAtEnd(bool atEnd)
{
    m_iconAtEnd = atEnd;
    update();
}

QRect ElidedButton::iconRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return labelAndIcon(this, option, !m_iconAtEnd).second;
}

void ElidedButton::paintEvent(QPaintEvent* event)
{
    if (!m_iconAtEnd || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The frame and the background as any push button has them; the label and the icon are
    // placed here, the icon after the label. A button is never turned round for that: it draws
    // its label in the window's direction whatever its own, and would read it backwards.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const auto [textRect, iconRect] = labelAndIcon(this, option, false);
    const QIcon shownIcon = option.icon;
    const QString label = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, option.palette,
        isEnabled(), label, QPalette::ButtonText);
    shownIcon.paint(
        &painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

QSize pushButtonHint(const QPushButton* button, QStyleOptionButton option, const QString& label,
    const QFontMetrics& metrics)
{
    option.text = label;
    int width = 0;
    int height = 0;
    if (!option.icon.isNull()) {
        width = option.iconSize.width() + 4;
        height = option.iconSize.height();
    }
    const bool empty = label.isEmpty();
    const QSize text = metrics.size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : label);
    if (!empty || width == 0)
        width += text.width();
    if (!empty || height == 0)
        height = std::max(height, text.height());
    option.rect.setSize({width, height});
    if (button->menu())
        width += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    return button->style()->sizeFromContents(
        QStyle::CT_PushButton, &option, {width, height}, button);
}

QSize ElidedButton::sizeHint() const
{
    // Worked out from the whole label alone, as a push button works out its own from the label it
    // shows. A hint taken from what is shown would change with each cut (the style's padding and
    // least size do not scale with the text), and the layout that gave the button its width would
    // give it another, which cuts the label anew, and so on without end.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    return pushButtonHint(
        this, option, ownDirectionText(m_fullText, layoutDirection()), fontMetrics());
}

QSize ElidedButton::minimumSizeHint() const
{
    return {std::min(sizeHint().width(), 48), sizeHint().height()};
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    m_shown = fittedText(this, m_fullText, sizeHint().width());
    // Cut short, the label already stands in its own direction with the ellipsis at its end.
    setText(
        m_shown == m_fullText ? ownDirectionText(m_shown, layoutDirection()) : buttonText(m_shown));
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
    , m_fullText(text)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

void ElidedLabel::setWholeText(const QString& text)
{
    if (text == m_fullText)
        return;
    m_fullText = text;
    m_measured.reset();
    setText(text);
    holdWholeText(this, text);
    cutAgain(this);
}

QSize ElidedLabel::sizeHint() const
{
    // Worked out from the whole text alone, as a label works out a line of plain text: the text's
    // box, the margins and the indent around it, at least the label's least size. A hint taken
    // from what is shown would change with each cut, and the layout would give the label another
    // width, which cuts it anew.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QSize extra(2 * margin(), 2 * margin());
    int indentation = indent();
    if (indentation < 0 && frameWidth() > 0)
        indentation = metrics.horizontalAdvance(QLatin1Char('x')) - 2 * margin();
    if (indentation > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            extra.rwidth() += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            extra.rheight() += indentation;
    }
    const QMargins margins = contentsMargins();
    extra += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int flags = int(align & ~(Qt::AlignVCenter | Qt::AlignHCenter));
    const int dpi = logicalDpiY();
    if (!m_measured || m_measured->flags != flags || m_measured->dpi != dpi
        || !(m_measured->font == font())) {
        m_measured = MeasuredText{
            font(), dpi, flags, metrics.boundingRect(0, 0, 2000, 2000, flags, m_fullText).size()};
    }
    return (m_measured->size + extra).expandedTo(minimumSize());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a letter and the ellipsis.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…"))),
        sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = fittedText(this, m_fullText, sizeHint().width());
    if (shown != text())
        setText(shown);
}
