#include "widgets/parts_button.h"

#include "core/number_format.h"
#include "core/theme.h"
#include "widgets/cut_text.h"
#include "widgets/elided.h"
#include "widgets/plain_text.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

PartsButton::PartsButton(QStringList parts, QString separator, QWidget* parent)
    : QPushButton(parent)
    , m_parts(std::move(parts))
    , m_separator(separator.isNull() ? partSeparator() : std::move(separator))
{
    setText(buttonText(m_parts.join(m_separator)));
    // Narrower than its one line, it breaks between its parts: a layout may give it down to
    // the widest part.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read out as one line, however it is broken on screen.
    setAccessibleName(whole());
}

PartsButton* PartsButton::sentence(const QString& text, QWidget* parent)
{
    return new PartsButton(
        text.split(QLatin1Char(' '), Qt::SkipEmptyParts), QStringLiteral(" "), parent);
}

void PartsButton::setHeading(const QString& heading)
{
    m_heading = heading;
    m_metrics.reset();
    m_whole.reset();
    setAccessibleName(whole());
    refit();
    updateGeometry();
}

void PartsButton::setLeastHeight(int height)
{
    m_leastHeight = height;
    refit();
}

void PartsButton::setLongPartsCut(bool cut, const QString& keptEnd)
{
    m_longPartsCut = cut;
    m_keptEnd = keptEnd;
    refit();
    updateGeometry();
}

QSize PartsButton::sizeHint() const
{
    const QSize whole = wholeMeasures().hint;
    return {whole.width(), heightForWidth(whole.width())};
}

QSize PartsButton::minimumSizeHint() const
{
    int widestPart = metrics().horizontalAdvance(m_heading);
    // Room for a letter and the ellipsis of a part that may be cut.
    const int cutPart = metrics().horizontalAdvance(QStringLiteral("M\u2026"));
    const int keptEnd = metrics().horizontalAdvance(m_keptEnd);
    for (const QString& part : m_parts) {
        const int partWidth = metrics().horizontalAdvance(part);
        const int shortest = cutPart + (keepsEnd(part) ? keptEnd : 0);
        widestPart
            = std::max(widestPart, m_longPartsCut ? std::min(partWidth, shortest) : partWidth);
    }
    return {padding() + widestPart, std::max(wholeMeasures().hint.height(), m_leastHeight)};
}

int PartsButton::heightForWidth(int width) const
{
    const QString shown = arranged(width);
    const int lines = int(shown.count(QLatin1Char('\n'))) + 1;
    // The style may hold buttons at one height whatever their text: the lines and the
    // button's own vertical padding decide.
    const int padded = lines * metrics().lineSpacing() + 2 * verticalPadding;
    return std::max({hintFor(shown).height(), padded, m_leastHeight});
}

void PartsButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    refit();
}

void PartsButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Polished, restyled or given another font, the lines and their height are measured
    // again.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        m_whole.reset();
        refit();
    }
}

void PartsButton::refit()
{
    // A part may be the service's text (a plan's date): its "&" stays a character.
    const QString shown = buttonText(arranged(width()));
    if (shown != text())
        setText(shown);
    // The style gives buttons one line's height; this one is as tall as its lines.
    const int height = heightForWidth(width());
    if (minimumHeight() != height || maximumHeight() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize PartsButton::hintFor(const QString& label) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return pushButtonHint(this, option, label, metrics());
}

int PartsButton::widest(const QString& text) const
{
    int most = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        most = std::max(most, metrics().horizontalAdvance(line));
    return most;
}

QFontMetrics PartsButton::metrics() const
{
    if (!m_metrics || !(m_measuredFont == font())) {
        m_measuredFont = font();
        m_metrics.emplace(fontCovering(font(), whole()));
        m_whole.reset();
    }
    return *m_metrics;
}

const PartsButton::WholeMeasures& PartsButton::wholeMeasures() const
{
    // Another font drops what was measured in the old one.
    (void)metrics();
    if (!m_whole) {
        const QString label = whole();
        const QSize hint = hintFor(label);
        m_whole = WholeMeasures{hint, hint.width() - widest(label)};
    }
    return *m_whole;
}

int PartsButton::padding() const
{
    return wholeMeasures().padding;
}

QString PartsButton::whole() const
{
    const QString parts = m_parts.join(m_separator);
    return m_heading.isEmpty() ? parts : m_heading + QLatin1Char('\n') + parts;
}

QString PartsButton::arranged(int width) const
{
    const int room = width - padding();
    QStringList lines;
    if (!m_heading.isEmpty())
        lines << m_heading;
    QString line;
    for (const QString& whole : m_parts) {
        const QString part = fitted(whole, room);
        const QString longer = line.isEmpty() ? part : line + m_separator + part;
        if (line.isEmpty() || metrics().horizontalAdvance(longer) <= room) {
            line = longer;
        } else {
            lines << line;
            line = part;
        }
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

QString PartsButton::fitted(const QString& part, int room) const
{
    if (!m_longPartsCut)
        return part;
    if (!keepsEnd(part) || metrics().horizontalAdvance(part) <= room)
        return cutText(part, metrics(), std::max(room, 0), layoutDirection());
    // Cut with the end left on, the separator would go with the name's last letters.
    const int left = room - metrics().horizontalAdvance(m_keptEnd);
    return cutText(part.chopped(m_keptEnd.size()), metrics(), std::max(left, 0), layoutDirection())
        + m_keptEnd;
}

bool PartsButton::keepsEnd(const QString& part) const
{
    return !m_keptEnd.isEmpty() && part.size() > m_keptEnd.size() && part.endsWith(m_keptEnd);
}
