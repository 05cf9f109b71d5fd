/*
 * Draws a rounded panel around a column of widgets and builds the text labels that go in it. The
 * theme name is looked up once, at construction: a known name gives the panel a fixed skin, and
 * other names leave it plain, taking its colours from the current theme and the palette. A label
 * carries its tone as a dynamic property, so it can be made before a panel exists. A skinned panel
 * turns that property into label palettes, while a plain one matches it with a style sheet.
 */
#include "widgets/content_panel.h"

#include "core/theme.h"
#include "widgets/common.h"
#include "widgets/governed_text.h"
#include "widgets/scaled_style.h"
#include "widgets/theme_follow.h"
#include "widgets/wrapping_label.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int radius = 16;
constexpr int padding = 16;
constexpr int sideMargin = 12;
constexpr int bottomMargin = 14;
const QColor skinError(0xFF, 0xB4, 0xAB);

// The style sheet in the constructor spells this name out in its selectors, so the two must change
// together.
const char* const toneProperty = "panelTone";

// Keeps the top byte as alpha: 0xFF58141C is opaque, with red 0x58, green 0x14 and blue 0x1C.
QColor argb(unsigned value)
{
    return QColor::fromRgba(value);
}

} // namespace

// The match is exact and case-sensitive; a name not listed gives nullopt, which the rest of the
// class reads as a plain panel.
std::optional<PanelSkin> PanelSkin::of(const QString& theme)
{
    if (theme == QLatin1String("night"))
        return PanelSkin{argb(0xFF16161A), std::nullopt, argb(0xFFF6F4EE), argb(0xFFB2AEA5)};
    if (theme == QLatin1String("garnet"))
        return PanelSkin{argb(0xFF58141C), std::nullopt, argb(0xFFFDF5EE), argb(0xFFE0BEBA)};
    if (theme == QLatin1String("emerald"))
        return PanelSkin{argb(0xFF0C3E32), std::nullopt, argb(0xFFF0FAF4), argb(0xFFB2D4C4)};
    if (theme == QLatin1String("sand"))
        return PanelSkin{argb(0xFFF0E5D0), std::nullopt, argb(0xFF3A2A18), argb(0xFF7A6242)};
    // A second ground colour makes paintEvent fill with a top-to-bottom gradient instead of one
    // flat colour.
    if (theme == QLatin1String("dawn"))
        return PanelSkin{argb(0xFFECE2F0), argb(0xFFD6E2F0), argb(0xFF2A2038), argb(0xFF605274)};
    return std::nullopt;
}

ContentPanel::ContentPanel(
    const QList<QWidget*>& children, bool tonal, const QString& theme, QWidget* parent)
    : QFrame(parent)
    , m_theme(theme)
    , m_tonal(tonal)
    , m_skin(PanelSkin::of(theme))
{
    setObjectName(QStringLiteral("content-panel"));
    setProperty("theme", theme);
    setProperty("tonal", tonal);
    auto* column = new QVBoxLayout(this);
    // The outer margins are left unpainted by paintEvent, so the content must clear them as well
    // as the padding: 12 + 16 = 28 at each side, 16 at the top and 14 + 16 = 30 at the bottom.
    column->setContentsMargins(
        sideMargin + padding, padding, sideMargin + padding, bottomMargin + padding);
    column->setSpacing(10);
    // Adding a child to the layout also makes this panel its parent, which applyTones relies on to
    // find the labels.
    for (QWidget* child : children)
        column->addWidget(child);

    if (m_skin) {
        // Inside a skin the application's colours give way to the skin's.
        QPalette palette = this->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text,
                 QPalette::ButtonText, QPalette::Highlight, QPalette::Link})
            palette.setColor(role, m_skin->ink);
        palette.setColor(QPalette::PlaceholderText, m_skin->muted);
        setPalette(palette);
        const QString ink = m_skin->ink.name();
        setStyleSheet(QStringLiteral("QPushButton[variant=\"text\"] { color: %1; }").arg(ink));
    } else {
        // A panel is often made before it is put in a page: its muted and error lines take the
        // colours of the theme it is shown in. A sheet rather than each line's palette, which
        // the application's style sheet puts back when it polishes the line again.
        themedStyleSheet(this, [](const AppTheme& theme) {
            return QStringLiteral(
                "QLabel[panelTone=\"%1\"] { color: %2; } QLabel[panelTone=\"%3\"] { color: %4; }")
                .arg(int(PanelTone::muted))
                .arg(theme.scheme.onSurfaceVariant.name())
                .arg(int(PanelTone::error))
                .arg(theme.scheme.error.name());
        });
    }
    applyTones();
}

QColor ContentPanel::ground() const
{
    if (m_skin)
        return m_skin->ground;
    // The theme has no low container colour of its own: both kinds stand on its surface.
    return currentTheme(this).scheme.surface;
}

std::optional<QColor> ContentPanel::groundEnd() const
{
    return m_skin ? m_skin->groundEnd : std::nullopt;
}

QColor ContentPanel::border() const
{
    if (!m_skin)
        return currentTheme(this).scheme.outlineVariant;
    // The outline is the skin's ink at a quarter opacity, so it suits light and dark grounds
    // alike.
    QColor border = m_skin->ink;
    border.setAlphaF(0.25f);
    return border;
}

QColor ContentPanel::ink() const
{
    return m_skin ? m_skin->ink : palette().color(QPalette::WindowText);
}

QColor ContentPanel::muted() const
{
    return m_skin ? m_skin->muted : currentTheme(this).scheme.onSurfaceVariant;
}

QColor ContentPanel::error() const
{
    return m_skin ? skinError : currentTheme(this).scheme.error;
}

void ContentPanel::applyTones()
{
    // A plain panel's lines take the window's ink, and their tones from the panel's sheet.
    if (!m_skin)
        return;
    // The search goes through all descendants, so labels inside plain container widgets are toned
    // too.
    for (QLabel* label : findChildren<QLabel*>()) {
        const QVariant tone = label->property(toneProperty);
        // A label of a nested panel takes that panel's colours.
        if (label->parentWidget() && label->parentWidget() != this) {
            // Climb to the nearest enclosing panel; only labels for which that is this panel are
            // touched.
            QWidget* owner = label->parentWidget();
            while (owner && owner != this && !qobject_cast<ContentPanel*>(owner))
                owner = owner->parentWidget();
            if (owner != this)
                continue;
        }
        QPalette palette = label->palette();
        // dressPanelText stores no property for ink, so a label without one counts as ink.
        const auto value = tone.isValid() ? PanelTone(tone.toInt()) : PanelTone::ink;
        palette.setColor(QPalette::WindowText,
            value == PanelTone::error ? error() : value == PanelTone::muted ? muted() : ink());
        label->setPalette(palette);
    }
}

void ContentPanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A plain panel takes its colours from the window it is put in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)
        applyTones();
}

void ContentPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the 1-pixel outline on whole pixels, keeping straight edges sharp. A
    // 200 by 100 panel gets a box from (12.5, 0.5) to (187.5, 85.5).
    const QRectF box
        = QRectF(rect()).adjusted(sideMargin + 0.5, 0.5, -sideMargin - 0.5, -bottomMargin - 0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (const std::optional<QColor> end = groundEnd()) {
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, ground());
        gradient.setColorAt(1, *end);
        painter.fillPath(shape, gradient);
    } else {
        painter.fillPath(shape, ground());
    }
    painter.setPen(QPen(border(), 1));
    painter.drawPath(shape);
}

// The label is returned without a parent, so the caller owns it until a layout or parent takes it.
QLabel* panelText(
    const QString& text, std::optional<int> size, QFont::Weight weight, PanelTone tone,
    bool selectable)
{
    if (selectable) {
        // Words someone wrote: a long word (an address, a word of one letter held down) breaks
        // across lines rather than widen the column, and copies as it was written.
        auto* label = new SpacedText(0, true);
        dressPanelText(label, size, weight, tone, true);
        // The direction follows the text itself, not the interface language; text with no
        // directional letters, such as digits, runs left to right.
        label->setWords(text, text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        return label;
    }
    auto* label = new WrappingLabel;
    label->setText(text);
    dressPanelText(label, size, weight, tone, selectable);
    return label;
}

void dressPanelText(
    QLabel* label, std::optional<int> size, QFont::Weight weight, PanelTone tone, bool selectable)
{
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    if (size)
        setScaledPixelSize(label, *size);
    // The style sheet reads this property when the label is polished, so set the tone before the
    // label is first styled.
    if (tone != PanelTone::ink)
        label->setProperty(toneProperty, int(tone));
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QLabel* panelLabel(const QString& text)
{
    return panelText(text, 12, QFont::Normal, PanelTone::muted);
}

QLabel* leftToRight(QLabel* label)
{
    // Qt mirrors AlignLeft in a right-to-left layout, so the direction is fixed as well as the
    // alignment.
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// The height is that of the whole band, with the line centred in it: 21 leaves 10 pixels above and
// 10 below.
QWidget* panelDivider(int height)
{
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("panel-divider"));
    divider->setFixedHeight(height);
    auto* layout = new QVBoxLayout(divider);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(divider);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // A skinned panel sets this palette role to its muted colour, and the line inherits it once
    // placed inside.
    line->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(line, 0, Qt::AlignVCenter);
    return divider;
}
