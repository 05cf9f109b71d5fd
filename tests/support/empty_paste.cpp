/*
 * Empties the clipboard, pastes into each editable text box on show by keyboard and by middle
 * click, and reports the boxes whose text changed or that vanished. The boxes are gathered from
 * all visible windows before the first paste, since a paste may alter or close what holds them.
 * The clipboard's former content is not put back.
 */
#include "support/empty_paste.h"

#include "support/fit_check.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <optional>

namespace {

// The text a box holds; none for a widget that is no editable text box.
std::optional<QString> typed(const QWidget* widget)
{
    // An empty box gives an empty string, not none, so it still counts as a box to try.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? std::nullopt : std::optional(plain->toPlainText());
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->isReadOnly() ? std::nullopt : std::optional(rich->toPlainText());
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->isReadOnly() ? std::nullopt : std::optional(line->text());
    return std::nullopt;
}

// The middle button pressed and let go in `box`, sent to it alone: a click through the window
// would move the focus, and a form may act on that.
void middleClick(QWidget* box)
{
    // Text edits are scroll areas and take mouse events on their viewport; a line edit takes them
    // itself.
    auto* area = qobject_cast<QAbstractScrollArea*>(box);
    QWidget* target = area ? area->viewport() : box;
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, global, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, global, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

} // namespace

QStringList boxesChangedByAnEmptyPaste(const QWidget& window, int* tried)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard takes ownership of the data, so each mode needs an object of its own.
    clipboard->setMimeData(new QMimeData, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setMimeData(new QMimeData, QClipboard::Selection);

    QList<QPointer<QWidget>> boxes;
    QList<const QWidget*> tops{&window};
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible())
            tops << top;
    }
    for (const QWidget* top : tops) {
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            if (widget->isVisible() && widget->isEnabled() && typed(widget))
                boxes << widget;
        }
    }
    QStringList changed;
    for (const QPointer<QWidget>& box : std::as_const(boxes)) {
        // An earlier paste may have closed what held it.
        if (!box || !box->isVisible())
            continue;
        const QString before = *typed(box);
        // Taken before the paste, because the box may be gone when its name is needed.
        const QString name = widgetPath(box);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // The key press may already have deleted the box, which turns the guarded pointer null.
        if (box)
            middleClick(box);
        // Adds to the caller's count without resetting it; boxes skipped above are left out.
        if (tried)
            ++*tried;
        if (!box)
            changed << name + QStringLiteral(": gone");
        else if (const QString after = *typed(box); after != before)
            changed << QStringLiteral("%1: \"%2\" became \"%3\"").arg(name, before, after);
    }
    return changed;
}
