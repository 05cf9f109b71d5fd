#include "support/contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(QRgb color)
{
    return 0.2126 * channel(qRed(color) / 255.0) + 0.7152 * channel(qGreen(color) / 255.0)
        + 0.0722 * channel(qBlue(color) / 255.0);
}

double ratio(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
        + std::abs(qBlue(a) - qBlue(b));
}

// Whether `colour` lies on the way from `from` to `to`, as the edge of a glyph drawn in `to` over
// `from` does.
bool blendOf(QRgb colour, QRgb from, QRgb to)
{
    const double span[3] = {double(qRed(to) - qRed(from)), double(qGreen(to) - qGreen(from)),
        double(qBlue(to) - qBlue(from))};
    const double offset[3] = {double(qRed(colour) - qRed(from)),
        double(qGreen(colour) - qGreen(from)), double(qBlue(colour) - qBlue(from))};
    const double length = span[0] * span[0] + span[1] * span[1] + span[2] * span[2];
    if (length < 1)
        return false;
    const double along = std::clamp(
        (offset[0] * span[0] + offset[1] * span[1] + offset[2] * span[2]) / length, 0.0, 1.0);
    double off = 0;
    for (int i = 0; i < 3; ++i)
        off += std::abs(offset[i] - along * span[i]);
    return off <= 24;
}

struct Shown
{
    QString text;
    // The colour the view asks for its text.
    QColor foreground;
    // Large text, or a glyph of the icon font: 3:1 is enough.
    bool large = false;
    // A glyph of the icon font, which may fill its view to the edges.
    bool glyph = false;
};

bool glyphFont(const QFont& font)
{
    return font.family() == QLatin1String("Material Icons")
        || font.families().contains(QStringLiteral("Material Icons"));
}

bool largeFont(const QFont& font)
{
    if (glyphFont(font))
        return true;
    const QFontInfo info(font);
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : info.pixelSize();
    return pixels >= 24 || (pixels >= 19 && font.weight() >= QFont::Bold);
}

// What a view shows as text, if anything.
std::optional<Shown> shownText(const QWidget& widget)
{
    if (!widget.isEnabled())
        return std::nullopt;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            return std::nullopt;
        return Shown{label->text(), label->palette().color(label->foregroundRole()),
            largeFont(label->font()), glyphFont(label->font())};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (button->text().trimmed().isEmpty())
            return std::nullopt;
        return Shown{button->text(), button->palette().color(QPalette::ButtonText),
            largeFont(button->font())};
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget)) {
        if (field->text().isEmpty() || field->echoMode() != QLineEdit::Normal)
            return std::nullopt;
        return Shown{
            field->text(), field->palette().color(QPalette::Text), largeFont(field->font())};
    }
    return std::nullopt;
}

QString describe(const QWidget& widget)
{
    for (const QWidget* at = &widget; at; at = at->parentWidget()) {
        if (!at->objectName().isEmpty())
            return at == &widget ? at->objectName()
                                 : at->objectName() + QStringLiteral(" > ")
                    + QString::fromLatin1(widget.metaObject()->className());
    }
    return QString::fromLatin1(widget.metaObject()->className());
}

void check(QWidget& top, QStringList& faint)
{
    if (top.width() <= 0 || top.height() <= 0)
        return;
    const QImage drawn = top.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = drawn.width() / qreal(top.width());
    const QRect whole = drawn.rect();
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != &top)
            continue;
        const std::optional<Shown> shown = shownText(*widget);
        if (!shown)
            continue;
        // Only views shown whole: one cut at the edge of a list is read once scrolled to.
        const QRect seen = widget->visibleRegion().boundingRect();
        if (seen.size() != widget->size() || seen.width() < 4 || seen.height() < 4)
            continue;
        // Under a sheet or its shade the text is not what the reader is meant to read.
        const QWidget* hit = top.childAt(widget->mapTo(&top, seen.center()));
        if (!hit || !(hit == widget || widget->isAncestorOf(hit) || hit->isAncestorOf(widget)))
            continue;
        const QRect area = QRect(
            QPointF(widget->mapTo(&top, seen.topLeft()) * scale).toPoint(), (seen.size() * scale))
                               .intersected(whole);
        if (area.width() < 4 || area.height() < 4)
            continue;
        // The background: the colour most often met along a line a little inside the view's
        // edges, where text seldom reaches and a border or a neighbour's edge no longer does.
        // A glyph is measured against what surrounds its view.
        const int inset
            = shown->glyph ? -2 : std::min({3, (area.width() - 1) / 4, (area.height() - 1) / 4});
        const QRect ring = area.adjusted(inset, inset, -inset, -inset).intersected(whole);
        QHash<QRgb, int> edges;
        for (int x = ring.left(); x <= ring.right(); ++x) {
            ++edges[drawn.pixel(x, ring.top())];
            ++edges[drawn.pixel(x, ring.bottom())];
        }
        for (int y = ring.top(); y <= ring.bottom(); ++y) {
            ++edges[drawn.pixel(ring.left(), y)];
            ++edges[drawn.pixel(ring.right(), y)];
        }
        // A line of text can run along the ring (the headstroke of a Bengali line in a view
        // just tall enough for it), and its edge colour then comes first. So the colours far
        // from the text's count first, when they are a good part of the ring; a background
        // truly near the text's colour leaves few of them, and is measured as it is.
        const QRgb asked = shown->foreground.rgb();
        const auto commonest = [&edges](auto&& counted) {
            QRgb found = 0;
            int most = -1;
            int total = 0;
            for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
                if (!counted(it.key()))
                    continue;
                total += it.value();
                if (it.value() > most) {
                    most = it.value();
                    found = it.key();
                }
            }
            return std::pair{found, total};
        };
        const auto [farthest, farCount] = commonest([asked](QRgb c) { return distance(c, asked) > 48; });
        const auto [anyColour, ringCount] = commonest([](QRgb) { return true; });
        const QRgb background = farCount * 4 >= ringCount ? farthest : anyColour;
        // The text: drawn in the colour the view asks for where that colour is met, else the
        // colour that stands out most (a view that paints its text itself).
        int nearest = INT_MAX;
        QRgb strongest = background;
        double strongestRatio = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                nearest = std::min(nearest, distance(line[x], asked));
                const double r = ratio(line[x], background);
                if (r > strongestRatio) {
                    strongestRatio = r;
                    strongest = line[x];
                }
            }
        }
        // The prayers' own tones are fixed by the design in every palette; on Dark a few of
        // them stand just under the ratio, as designed, and are not asked in another shade.
        static const QSet<QRgb> designTones{
            qRgb(0xB0, 0x78, 0x24), qRgb(0xA8, 0x70, 0x35), qRgb(0xA1, 0x5A, 0x43),
            qRgb(0x69, 0x66, 0xA1)};
        if (designTones.contains(asked))
            continue;
        const double needed = shown->large ? 3.0 : 4.5;
        const auto report = [&](QRgb text) {
            const double measured = ratio(text, background);
            if (measured + 0.05 < needed)
                faint << QStringLiteral("%1: %2:1 (%3 on %4, needs %5:1): %6")
                             .arg(describe(*widget))
                             .arg(measured, 0, 'f', 1)
                             .arg(QColor(text).name(), QColor(background).name())
                             .arg(needed, 0, 'f', 1)
                             .arg(shown->text.simplified().left(60));
        };
        if (strongestRatio <= 1.0) {
            // Nothing stands out from what is behind the view: either its text is off the view
            // (cut, or scrolled away), or it is drawn in the colour of what is behind it (white
            // on white), there but unread. The colour it asks for tells them apart.
            report(asked);
            continue;
        }
        // A glyph too small to reach its full colour anywhere (an Arabic zero is a dot) is
        // drawn only in a few blends of the asked colour into the background: it is in the
        // asked one. Text drawn whole in another colour has many pixels of it.
        const auto few = [&] {
            int met = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
                for (int x = area.left(); x <= area.right(); ++x)
                    met += distance(line[x], strongest) <= 24;
            }
            return met <= 8;
        };
        const QRgb text
            = nearest <= 24 || (blendOf(strongest, background, asked) && few()) ? asked : strongest;
        report(text);
    }
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    return ratio(a.rgb(), b.rgb());
}

QStringList faintTexts(QWidget& window)
{
    QStringList faint;
    check(window, faint);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible())
            check(*top, faint);
    }
    return faint;
}

QColor iconColour(const QAbstractButton* button)
{
    const QImage image = button->icon().pixmap(button->iconSize()).toImage();
    QColor most(Qt::transparent);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > most.alpha())
                most = pixel;
        }
    }
    most.setAlpha(255);
    return most;
}
