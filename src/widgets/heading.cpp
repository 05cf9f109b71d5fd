#include "widgets/heading.h"

#include "widgets/typed_direction.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "core/layout.h"
#include "core/theme.h"
#include "widgets/scaled_style.h"
#include "widgets/word_lines.h"

#include <algorithm>
#include <optional>

namespace {

constexpr double headingLineHeight = 1.25;

// A plain-text label that lays its lines out at a fixed multiple of the font size, as headings
// want; QLabel itself only knows the font's own line spacing.
class HeadingLabel : public QLabel
{
public:
    HeadingLabel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    void setOwnDirection(bool own)
    {
        m_ownDirection = own;
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        QTextLayout layout;
        return int(std::ceil(lay(layout, width - margins.left() - margins.right()))) + margins.top()
            + margins.bottom();
    }

    QSize sizeHint() const override
    {
        const int width = naturalWidth() + contentsMargins().left() + contentsMargins().right();
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override
    {
        // Wrapping may break between any two words, so the widest word is the least it needs.
        QTextLayout layout;
        lay(layout, 0, false);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        // As tall as one line: the layout asks heightForWidth for the height at the width it gives.
        const QMargins margins = contentsMargins();
        QTextLayout line;
        const qreal oneLine = lay(line, QWIDGETSIZE_MAX);
        // A word too long for its line is cut to a letter and the ellipsis at the least.
        const qreal least = QFontMetricsF(font()).horizontalAdvance(QStringLiteral("M…"));
        return QSize(int(std::ceil(std::min(widest, least))) + margins.left() + margins.right(),
            int(std::ceil(std::min(oneLine, lineHeight()))) + margins.top() + margins.bottom());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = contentsRect();
        QTextLayout layout;
        const qreal height = lay(layout, area.width());
        qreal top = area.top();
        if (alignment() & Qt::AlignBottom)
            top = area.bottom() + 1 - height;
        else if (!(alignment() & Qt::AlignTop))
            top = area.top() + (area.height() - height) / 2;
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(area.left(), top));
    }

private:
    bool m_ownDirection = false;

    qreal lineHeight() const
    {
        const QFont& f = font();
        const qreal size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
        return size * headingLineHeight;
    }

    int naturalWidth() const
    {
        QTextLayout layout;
        lay(layout, QWIDGETSIZE_MAX);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return int(std::ceil(widest));
    }

    // Lays the text out in `width` and gives the height of its lines. The extra height of a line
    // is shared above and below its glyphs in proportion to their ascent and descent.
    qreal lay(QTextLayout& layout, int width,
        bool cutWords = true) const
    {
        // Text layouts take left and right literally; the label's leading edge follows its
        // direction.
        QTextOption option(
            QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        // A value of the service alone reads the way of its own first strong letter, still at
        // the page's leading edge.
        option.setTextDirection(m_ownDirection
                ? strongDirection(shown).value_or(layoutDirection())
                : layoutDirection());
        // Between words only: a word that only just fits would otherwise be broken between its
        // letters by the overhang of its last glyph.
        option.setWrapMode(QTextOption::WordWrap);
        QFont face = font();
        face.setFamilies(familiesForText(shown, serifFamily()));
        // Narrower than its longest word, a heading breaks between words still and cuts that
        // word at its own end, rather than breaking it between letters.
        if (cutWords)
            shown = ::cutLongWords(shown, face, std::max(width, 0), option.textDirection());
        layout.setText(shown);
        layout.setFont(face);
        layout.setTextOption(option);
        const qreal step = lineHeight();
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 0));
            const qreal natural = line.ascent() + line.descent();
            const qreal ascent = natural > 0 ? line.ascent() * step / natural : 0;
            line.setPosition(QPointF(0, y + ascent - line.ascent()));
            y += step;
        }
        layout.endLayout();
        return y;
    }
};

} // namespace

QLabel* valueHeading(const QString& text, std::optional<QColor> color, int size, QWidget* parent)
{
    auto* label = static_cast<HeadingLabel*>(heading(text, color, size, parent));
    label->setOwnDirection(true);
    return label;
}

QLabel* heading(const QString& text, std::optional<QColor> color, int size, QWidget* parent)
{
    auto* label = new HeadingLabel(text, parent);
    QFont font(serifFamily());
    // The serif face has no Bengali or Arabic; those lines take the matching sans faces.
    font.setFamilies(familiesForText(text, serifFamily()));
    font.setWeight(QFont::Bold);
    label->setFont(font);
    setScaledPixelSize(label, size);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}
