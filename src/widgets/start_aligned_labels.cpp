#include "widgets/start_aligned_labels.h"

#include "widgets/typed_direction.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace {

// Marks a label whose leading or trailing alignment this filter made absolute ("start" or "end"),
// so that a later change of direction moves it again and an alignment set since by its owner is
// respected.
constexpr char resolvedKey[] = "startAligned";
// The horizontal alignment this filter gave it: an absolute alignment other than that one was set
// by the owner (an Arabic passage kept at the right edge in any interface) and is the owner's.
constexpr char placedKey[] = "startAlignedTo";

void alignAtStart(QLabel* label)
{
    const Qt::Alignment alignment = label->alignment();
    // The mask holds the absolute flag too: a plain AlignLeft is the leading edge.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    const bool leading = horizontal == Qt::AlignLeft;
    const bool trailing = horizontal == Qt::AlignRight;
    QVariant resolved = label->property(resolvedKey);
    if (resolved.isValid() && !leading && !trailing
        && label->property(placedKey).toInt() != int(horizontal)) {
        label->setProperty(resolvedKey, QVariant());
        label->setProperty(placedKey, QVariant());
        resolved = QVariant();
    }
    if (!leading && !trailing && !resolved.isValid())
        return;
    const bool atEnd = trailing || (!leading && resolved.toString() == QLatin1String("end"));
    // The start (or end) edge of the column the label stands in: a label may be given its own
    // text's direction (a Latin title or a count in an Arabic page) and still line up with its
    // neighbours.
    const QWidget* column = label->parentWidget() ? label->parentWidget() : label;
    const bool right = column->isRightToLeft() != atEnd;
    const Qt::Alignment side = right ? Qt::AlignRight : Qt::AlignLeft;
    label->setProperty(resolvedKey, atEnd ? QStringLiteral("end") : QStringLiteral("start"));
    label->setProperty(placedKey, int(side | Qt::AlignAbsolute));
    label->setAlignment((alignment & ~Qt::AlignHorizontal_Mask) | side | Qt::AlignAbsolute);
}

// The horizontal alignment this filter gave a field, and whether it watches the field's text.
constexpr char fieldPlacedKey[] = "startAlignedField";
constexpr char fieldWatchedKey[] = "startAlignedFieldWatched";

void alignField(QLineEdit* field)
{
    const Qt::Alignment alignment = field->alignment();
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    const QVariant placed = field->property(fieldPlacedKey);
    // Only a field left at the leading edge, or placed here before: an alignment its owner has
    // set since is the owner's.
    if (horizontal != Qt::AlignLeft && (!placed.isValid() || placed.toInt() != int(horizontal))) {
        field->setProperty(fieldPlacedKey, QVariant());
        return;
    }
    // A text with letters keeps the leading edge of its own direction, as it is typed.
    // Digits, signs and spaces lean neither way: a field holding only such (a count, a
    // coordinate, nothing yet) would otherwise stand at the left edge of a right-to-left form.
    const Qt::Alignment side = strongDirection(field->text()) ? Qt::Alignment(Qt::AlignLeft)
        : field->isRightToLeft()                                ? Qt::AlignRight | Qt::AlignAbsolute
                                                                : Qt::AlignLeft | Qt::AlignAbsolute;
    field->setProperty(fieldPlacedKey, int(side));
    if (side != horizontal)
        field->setAlignment((alignment & ~Qt::AlignHorizontal_Mask) | side);
}

} // namespace

StartAlignedLabels::StartAlignedLabels(QObject* parent)
    : QObject(parent)
{
}

bool StartAlignedLabels::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A change of direction before the label is polished is left to the polish: the owner may
    // still be setting the label up, and its own alignment is not known yet.
    if (type == QEvent::Polish || type == QEvent::LayoutDirectionChange) {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && (type == QEvent::Polish || label->testAttribute(Qt::WA_WState_Polished)))
            alignAtStart(label);
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (field && (type == QEvent::Polish || field->testAttribute(Qt::WA_WState_Polished))) {
            if (!field->property(fieldWatchedKey).toBool()) {
                field->setProperty(fieldWatchedKey, true);
                QObject::connect(
                    field, &QLineEdit::textChanged, field, [field] { alignField(field); });
            }
            alignField(field);
        }
        // A label given its own direction hears of no change of its column's, and stands at the
        // column's start edge all the same.
        auto* column = qobject_cast<QWidget*>(watched);
        if (type == QEvent::LayoutDirectionChange && column) {
            const QList<QLabel*> own = column->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
            for (QLabel* held : own) {
                if (held->testAttribute(Qt::WA_SetLayoutDirection)
                    && held->testAttribute(Qt::WA_WState_Polished))
                    alignAtStart(held);
            }
        }
    }
    return false;
}
