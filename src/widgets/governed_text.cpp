#include "widgets/governed_text.h"

#include "widgets/scaled_style.h"
#include "widgets/word_lines.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

struct Setting
{
    const char* family;
    int size;
    int leadSize;
    bool rightToLeft;
};

Setting settingFor(const QString& language)
{
    if (language == QLatin1String("ar"))
        return {"Noto Sans Arabic", 28, 30, true};
    if (language == QLatin1String("bn"))
        return {"Noto Sans Bengali", 16, 19, false};
    return {"Noto Sans", 16, 19, false};
}

// Lines stand this many times the type size apart.
constexpr double lineHeight = 1.85;

} // namespace

SpacedText::SpacedText(double lineHeight, bool keepSpaces, QWidget* parent)
    : QLabel(parent)
    , m_lineHeight(lineHeight)
    , m_keepSpaces(keepSpaces)
{
    setTextFormat(Qt::RichText);
}

void SpacedText::setWords(const QString& words, Qt::LayoutDirection direction)
{
    m_words = words;
    m_direction = direction;
    setProperty("plainText", words);
    compose();
}

void SpacedText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && QFontInfo(font()).pixelSize() != m_setFor)
        compose();
}

QSize SpacedText::minimumSizeHint() const
{
    const QSize least = QLabel::minimumSizeHint();
    if (!wordWrap())
        return least;
    const int cut = fontMetrics().horizontalAdvance(QStringLiteral("M\u2026"))
        + width() - contentsRect().width() + 2 * margin();
    return {std::min(least.width(), cut), least.height()};
}

void SpacedText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (wordWrap() && lineWidth() != m_cutFor)
        compose();
}

int SpacedText::lineWidth() const
{
    return testAttribute(Qt::WA_Resized) || isVisible()
        ? std::max(1, contentsRect().width() - 2 * margin())
        : 0;
}

QString SpacedText::html(int cutFor) const
{
    const QString words
        = cutFor > 0 ? cutLongWords(m_words, font(), cutFor, m_direction) : m_words;
    QString escaped = words.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p dir=\"%1\" style=\"line-height:%2px; -qt-line-height-type:fixed; "
                          "margin:0%3\">%4</p>")
        .arg(m_direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"))
        .arg(m_setFor * m_lineHeight, 0, 'f', 1)
        .arg(m_keepSpaces ? QStringLiteral("; white-space:pre-wrap") : QString())
        .arg(escaped);
}

void SpacedText::compose()
{
    m_setFor = QFontInfo(font()).pixelSize();
    // Words wider than the line are cut as the rail's labels are, each at its own end; the rest
    // wrap between them. The words as written stay the "plainText".
    m_cutFor = wordWrap() ? lineWidth() : 0;
    m_heightFor.reset();
    setText(html(m_cutFor));
}

int SpacedText::heightForWidth(int width) const
{
    const int line = width - (this->width() - contentsRect().width()) - 2 * margin();
    if (!wordWrap() || m_cutFor <= 0 || line <= 0 || line == m_cutFor)
        return QLabel::heightForWidth(width);
    if (m_heightFor && m_heightFor->first == width)
        return m_heightFor->second;
    // Set at that width, the words are cut for it: the label's height for its text now, and the
    // difference the words as cut for that width make to it.
    const auto height = [&](const QString& text) {
        QTextDocument document;
        document.setDefaultFont(font());
        document.setHtml(text);
        document.setTextWidth(line);
        return int(std::ceil(document.size().height()));
    };
    const int answer
        = QLabel::heightForWidth(width) + height(html(line)) - height(html(m_cutFor));
    m_heightFor = std::pair(width, answer);
    return answer;
}

Quotation::Quotation(const QString& passage, const QString& language,
    std::optional<Qt::Alignment> align, bool lead, QWidget* parent)
    : SpacedText(lineHeight, false, parent)
    , m_passage(passage)
    , m_language(language)
{
    setObjectName(QStringLiteral("quotation"));
    const Setting setting = settingFor(language);
    setFont(QFont(QString::fromLatin1(setting.family)));
    setScaledPixelSize(this, lead ? setting.leadSize : setting.size);
    // The passage's own direction, not the interface's: an Arabic verse reads right to left in
    // an English interface too.
    const Qt::LayoutDirection direction = setting.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
    setLayoutDirection(direction);
    // Left and right mean the edges themselves here, not the start and end of the line.
    const Qt::Alignment own
        = (setting.rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    setAlignment(align.value_or(own) | Qt::AlignTop);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // The height is a fixed multiple of the type size: a proportional one would multiply the
    // face's own line spacing, which for the Arabic face is already twice its size.
    setWords(passage, direction);
}
