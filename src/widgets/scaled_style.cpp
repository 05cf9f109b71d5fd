#include "widgets/scaled_style.h"

#include "core/layout.h"
#include "core/text_scale.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

namespace {

// What a view was given at normal text size, kept on it so that a change of the text size can
// give it again at the new one.
constexpr char normalSheet[] = "normalStyleSheet";
constexpr char normalPixelSize[] = "normalPixelSize";
constexpr char followsTextScale[] = "followsTextScale";
constexpr char appliedScale[] = "appliedTextScale";

void applyPixelSize(QWidget* widget, double size)
{
    QFont font = widget->font();
    font.setPixelSize(scaledTextSize(size));
    // The size is the view's own; faces it shares with what holds it stay inherited, so that a
    // change of language hands it the new language's faces with the rest of the window. A face
    // of its own (a heading's serif) stays.
    const QWidget* holder = widget->parentWidget();
    const QFont around = holder ? holder->font() : QApplication::font(widget);
    if (font.families() == around.families() && font.family() == around.family())
        font.setResolveMask(
            font.resolveMask() & ~(QFont::FamilyResolved | QFont::FamiliesResolved));
    widget->setFont(font);
}

// Gives `widget` its sizes at the current text scale, once for each scale.
void applyScale(QWidget* widget)
{
    const double factor = textScaleFactor();
    const QVariant applied = widget->property(appliedScale);
    if (applied.isValid() && applied.toDouble() == factor)
        return;
    widget->setProperty(appliedScale, factor);
    const QVariant sheet = widget->property(normalSheet);
    if (sheet.isValid())
        widget->setStyleSheet(scaledStyleSheet(sheet.toString()));
    const QVariant size = widget->property(normalPixelSize);
    if (size.isValid())
        applyPixelSize(widget, size.toDouble());
}

void follow(QWidget* widget)
{
    widget->setProperty(appliedScale, textScaleFactor());
    if (widget->property(followsTextScale).toBool())
        return;
    widget->setProperty(followsTextScale, true);
    QObject::connect(&TextScale::instance(), &TextScale::changed, widget,
        [widget] { applyScale(widget); });
}

} // namespace

QString scaledStyleSheet(const QString& sheet)
{
    static const QRegularExpression fontSize(
        QStringLiteral(R"((font-size\s*:\s*)(\d+(?:\.\d+)?)px)"));
    QString scaled;
    qsizetype from = 0;
    for (auto match = fontSize.globalMatch(sheet); match.hasNext();) {
        const QRegularExpressionMatch size = match.next();
        scaled += QStringView(sheet).mid(from, size.capturedStart(2) - from);
        scaled += QString::number(scaledTextSize(size.captured(2).toDouble()));
        from = size.capturedEnd(2);
    }
    scaled += QStringView(sheet).mid(from);
    return scaled;
}

void setScaledStyleSheet(QWidget* widget, const QString& sheet)
{
    widget->setProperty(normalSheet, sheet);
    widget->setStyleSheet(scaledStyleSheet(sheet));
    follow(widget);
}

void setScaledPixelSize(QWidget* widget, double size)
{
    widget->setProperty(normalPixelSize, size);
    applyPixelSize(widget, size);
    follow(widget);
}

void applyTextScale(QWidget* root)
{
    const QList<QWidget*> views = root->findChildren<QWidget*>();
    for (QWidget* view : views) {
        if (view->property(followsTextScale).toBool())
            applyScale(view);
    }
}
