#include "widgets/list_row.h"

#include "widgets/elided.h"
#include "widgets/follow_language.h"
#include "widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

ListRow::ListRow(const QString& key, QWidget* leading, const QString& title,
    std::optional<QString> subtitle, QWidget* trailing, QWidget* parent, bool trailingTakesClicks,
    SubtitleKind subtitleKind)
    : SurfaceButton(parent)
{
    setObjectName(key);
    setText(buttonText(title));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(14);
    if (leading)
        row->addWidget(leading, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    m_texts = texts;
    texts->setSpacing(2);
    // A name is one line, cut short when the row is narrower than it; a sentence under it wraps,
    // since a cut sentence no longer says what it means.
    auto* titleLabel = new ElidedLabel(title, this);
    titleLabel->setObjectName(key + QStringLiteral("-title"));
    texts->addWidget(titleLabel);
    if (subtitle) {
        QLabel* second;
        if (subtitleKind == SubtitleKind::name) {
            second = new ElidedLabel(*subtitle, this);
        } else {
            second = new WrappingLabel(this);
            second->setText(*subtitle);
        }
        second->setObjectName(key + QStringLiteral("-subtitle"));
        second->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(second);
    }
    row->addLayout(texts, 1);
    passClicksThrough();
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
        if (!trailingTakesClicks)
            passClicksThrough();
    }
}

void ListRow::addNameLine(const QString& name, const QString& part)
{
    auto* line = new ElidedLabel(name, this);
    line->setObjectName(objectName() + QLatin1Char('-') + part);
    line->setForegroundRole(QPalette::PlaceholderText);
    // Read its own way, it still stands at the row's leading edge, in line with the lines above.
    followLayoutDirection(line, [line] {
        line->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute
            | (line->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    });
    m_texts->addWidget(line);
}

QSize ListRow::sizeHint() const
{
    QSize hint = layout()->sizeHint();
    // The row's height is fixed, so a layout never gives it more than this; narrower than the
    // hint, its wrapped lines need the height they take at the width it has.
    if (testAttribute(Qt::WA_Resized) && layout()->hasHeightForWidth())
        hint.setHeight(layout()->totalHeightForWidth(width()));
    return hint;
}

QSize ListRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void ListRow::resizeEvent(QResizeEvent* event)
{
    SurfaceButton::resizeEvent(event);
    if (event->size().width() != event->oldSize().width() && layout()->hasHeightForWidth())
        updateGeometry();
}

void ListRow::paintEvent(QPaintEvent*)
{
    if (!highlighted())
        return;
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(hasFocus() ? 0.14f : 0.07f);
    painter.fillRect(rect(), fill);
}

QLabel* rowChevron(QWidget* parent)
{
    QLabel* label = iconLabel(Icons::chevronRight, 20, std::nullopt, parent);
    followDirection(label, Icons::chevronRight);
    return label;
}
