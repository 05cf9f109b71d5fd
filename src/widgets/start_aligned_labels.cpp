#include "widgets/start_aligned_labels.h"

#include <QEvent>
#include <QLabel>

namespace {

// Marks a label whose leading alignment this filter made absolute, so that a later change of
// direction moves it again and an alignment set since by its owner is respected.
constexpr char resolvedKey[] = "startAligned";

void alignAtStart(QLabel* label)
{
    const Qt::Alignment alignment = label->alignment();
    // The mask holds the absolute flag too: a plain AlignLeft is the leading edge.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    const bool leading = horizontal == Qt::AlignLeft;
    const bool resolved = label->property(resolvedKey).toBool()
        && (horizontal == (Qt::AlignLeft | Qt::AlignAbsolute)
            || horizontal == (Qt::AlignRight | Qt::AlignAbsolute));
    if (!leading && !resolved)
        return;
    // The start edge of the column the label stands in: a label may be given its own text's
    // direction (a Latin title in an Arabic page) and still line up with its neighbours.
    const QWidget* column = label->parentWidget() ? label->parentWidget() : label;
    const Qt::Alignment side = column->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    label->setProperty(resolvedKey, true);
    label->setAlignment((alignment & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute);
}

} // namespace

StartAlignedLabels::StartAlignedLabels(QObject* parent)
    : QObject(parent)
{
}

bool StartAlignedLabels::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::LayoutDirectionChange) {
        if (auto* label = qobject_cast<QLabel*>(watched))
            alignAtStart(label);
    }
    return false;
}
