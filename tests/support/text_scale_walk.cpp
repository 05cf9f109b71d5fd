#include "support/text_scale_walk.h"

#include "support/scoped_text_scale.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>

namespace {

QString textOf(const QWidget* view)
{
    if (const auto* label = qobject_cast<const QLabel*>(view))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(view))
        return button->text();
    return QString();
}

// What a view is known by across a rebuild: its name and its text.
QString keyOf(const QWidget* view)
{
    return view->objectName() + QLatin1Char('|') + textOf(view);
}

// An icon drawn from a face of glyphs: a picture, not text.
bool glyph(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(),
        [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

bool ownSize(const QWidget* view)
{
    return view->testAttribute(Qt::WA_SetFont)
        || view->styleSheet().contains(QLatin1String("font-size"));
}

// The shown text views below `root` by key, with their pixel sizes.
QMap<QString, int> sizes(QWidget* root, bool ownOnly)
{
    QMap<QString, int> found;
    for (QWidget* view : root->findChildren<QWidget*>()) {
        const QString text = textOf(view).trimmed();
        if (!view->isVisible() || text.isEmpty() || glyph(text) || (ownOnly && !ownSize(view)))
            continue;
        if (!qobject_cast<QLabel*>(view) && !qobject_cast<QAbstractButton*>(view))
            continue;
        view->ensurePolished();
        found.insert(keyOf(view), QFontInfo(view->font()).pixelSize());
    }
    return found;
}

} // namespace

QStringList textNotFollowingTheScale(QWidget* root, int* compared)
{
    const QMap<QString, int> before = sizes(root, true);
    QMap<QString, int> after;
    {
        const ScopedTextScale twice(2.0, true);
        // Views made anew at the change, and those polished again, settle first.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(20);
        }
        after = sizes(root, false);
    }
    QStringList stuck;
    int measured = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = after.constFind(it.key());
        if (now == after.cend())
            continue;
        ++measured;
        // Whole pixels: a size rounded at each scale may land a pixel short of double.
        if (*now < 2 * it.value() - 1)
            stuck.append(
                QStringLiteral("%1: %2 px, then %3 px").arg(it.key()).arg(it.value()).arg(*now));
    }
    if (compared)
        *compared = measured;
    return stuck;
}

QStringList cutTexts(const QWidget* root)
{
    QStringList cut;
    for (QWidget* view : root->findChildren<QWidget*>()) {
        if (!view->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(view)) {
            if (label->text().isEmpty())
                continue;
            const bool whole = label->wordWrap()
                ? label->height() >= label->heightForWidth(label->width())
                : label->width() >= label->sizeHint().width();
            if (!whole)
                cut.append(label->text());
        } else if (auto* button = qobject_cast<QPushButton*>(view)) {
            if (button->text().isEmpty())
                continue;
            // A button that breaks its label onto more lines needs only its widest part, and
            // the height of its lines.
            const bool whole = button->hasHeightForWidth()
                ? button->width() >= button->minimumSizeHint().width()
                    && button->height() >= button->heightForWidth(button->width())
                : button->width() >= button->sizeHint().width();
            if (!whole)
                cut.append(button->text());
        }
    }
    return cut;
}
