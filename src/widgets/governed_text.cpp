#include "widgets/governed_text.h"

#include "widgets/scaled_style.h"
#include "widgets/typed_direction.h"
#include "widgets/word_lines.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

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
    assign(words, direction, false);
}

void SpacedText::setWrittenWords(const QString& words)
{
    const Qt::LayoutDirection direction = strongDirection(words).value_or(Qt::LeftToRight);
    setLayoutDirection(direction);
    // Left and right mean the edges themselves here: rich text would otherwise follow the page.
    if (!(alignment() & Qt::AlignHCenter))
        setAlignment((alignment() & Qt::AlignVertical_Mask) | Qt::AlignAbsolute
            | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    assign(words, direction, true);
}

void SpacedText::assign(const QString& words, Qt::LayoutDirection direction, bool ownParagraphs)
{
    m_words = words;
    m_direction = direction;
    m_ownParagraphs = ownParagraphs;
    m_hint.reset();
    m_breaks.reset();
    setProperty("plainText", words);
    // Read out as written: the shown text has breaks in its long words.
    setAccessibleName(words);
    compose();
}

void SpacedText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_hint.reset();
        m_heights.clear();
    }
    if (event->type() == QEvent::FontChange && QFontInfo(font()).pixelSize() != m_setFor)
        compose();
}

QSize SpacedText::sizeHint() const
{
    if (!wordWrap())
        return QLabel::sizeHint();
    if (m_hint)
        return *m_hint;
    // As a wrapped label asks: as wide as its longest line, up to some eighty letters, and as
    // tall as its lines are there.
    QTextDocument written;
    written.setDefaultFont(font());
    written.setHtml(html(0));
    const int chrome = width() - contentsRect().width() + 2 * margin();
    const int natural = int(std::ceil(written.idealWidth()));
    const int wide = std::min(natural, fontMetrics().averageCharWidth() * 80) + chrome;
    m_hint = QSize(wide, heightForWidth(wide));
    return *m_hint;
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
    if (wordWrap() && lineWidth() != m_brokenFor)
        compose();
}

int SpacedText::lineWidth() const
{
    return testAttribute(Qt::WA_Resized) || isVisible()
        ? std::max(1, contentsRect().width() - 2 * margin())
        : 0;
}

QString SpacedText::html(int breakFor) const
{
    if (breakFor > 0 && (!m_breaks || !(m_breaks->font() == font())))
        m_breaks.emplace(m_words, font());
    const QString words = breakFor > 0 ? m_breaks->brokenFor(breakFor) : m_words;
    const QString lines = m_lineHeight > 0
        ? QStringLiteral("line-height:%1px; -qt-line-height-type:fixed; ")
              .arg(m_setFor * m_lineHeight, 0, 'f', 1)
        : QString();
    const QString spaces = m_keepSpaces ? QStringLiteral("; white-space:pre-wrap") : QString();
    const auto dir = [](Qt::LayoutDirection direction) {
        return direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    };
    if (!m_ownParagraphs) {
        QString escaped = words.toHtmlEscaped();
        escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        return QStringLiteral("<p dir=\"%1\" style=\"%2margin:0%3\">%4</p>")
            .arg(dir(m_direction), lines, spaces, escaped);
    }
    // A paragraph of its own for each, as a line break would leave every line in the direction
    // of the first. An empty one is kept as the rich-text engine writes one, which it would
    // otherwise drop. Each stands against its own start edge, unless the view centres them all.
    const bool centred = alignment() & Qt::AlignHCenter;
    QString html;
    for (const QString& paragraph : words.split(QLatin1Char('\n'))) {
        const Qt::LayoutDirection direction = strongDirection(paragraph).value_or(m_direction);
        const QString side = centred       ? QString()
            : direction == Qt::RightToLeft ? QStringLiteral(" align=\"right\"")
                                           : QStringLiteral(" align=\"left\"");
        html += QStringLiteral("<p dir=\"%1\"%2 style=\"%3%4margin:0%5\">%6</p>")
                    .arg(dir(direction), side,
                        paragraph.isEmpty() ? QStringLiteral("-qt-paragraph-type:empty; ")
                                            : QString(),
                        lines, spaces,
                        paragraph.isEmpty() ? QStringLiteral("<br>") : paragraph.toHtmlEscaped());
    }
    return html;
}

void SpacedText::compose()
{
    m_setFor = QFontInfo(font()).pixelSize();
    // Words wider than the line are broken across lines; the rest wrap between them. The words
    // as written stay the "plainText".
    m_brokenFor = wordWrap() ? lineWidth() : 0;
    m_heights.clear();
    setText(html(m_brokenFor));
}

int SpacedText::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    // A layout asks at a handful of widths in turn, again and again, and a label lays its words
    // out anew at each: the answers are kept while the words, their font and the room around
    // them hold.
    const QRect inside = contentsRect();
    const Chrome chrome{QMargins(inside.left(), inside.top(), this->width() - inside.right() - 1,
                            this->height() - inside.bottom() - 1),
        margin(), indent()};
    if (const std::optional<int> kept = m_heights.find(chrome, width))
        return *kept;
    const int line = width - chrome.around.left() - chrome.around.right() - 2 * margin();
    int answer = QLabel::heightForWidth(width);
    if (m_brokenFor > 0 && line > 0 && line != m_brokenFor) {
        // Set at that width, the words are broken for it: the label's height for its text now,
        // and the difference the words as broken for that width make to it, none where they
        // are broken alike (where no word is longer than either line).
        const QString there = html(line);
        const QString now = text();
        const auto height = [&](const QString& text) {
            QTextDocument document;
            document.setDefaultFont(font());
            document.setHtml(text);
            document.setTextWidth(line);
            return int(std::ceil(document.size().height()));
        };
        if (there != now)
            answer += height(there) - height(now);
    }
    m_heights.keep(width, answer);
    return answer;
}

QString SpacedText::writtenSelection() const
{
    const QString selected = selectedText();
    if (selected.isEmpty())
        return {};
    // The shown words are the written ones with breaks in their long words: a place in the shown
    // text is found in the written one by passing over the breaks that the written text lacks.
    QTextDocument shown;
    shown.setHtml(text());
    QTextDocument written;
    written.setHtml(html(0));
    const auto writtenPlace = [&](int place) {
        int at = 0;
        for (int i = 0; i < place; ++i) {
            if (shown.characterAt(i) != wordBreak || written.characterAt(at) == wordBreak)
                ++at;
        }
        return at;
    };
    const int start = selectionStart();
    QTextCursor cursor(&written);
    cursor.setPosition(writtenPlace(start));
    cursor.setPosition(writtenPlace(start + int(selected.size())), QTextCursor::KeepAnchor);
    return cursor.selection().toPlainText();
}

void SpacedText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy) && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(writtenSelection());
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void SpacedText::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Where the system has a selection of its own, a selection made with the mouse is that too.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && hasSelectedText())
        clipboard->setText(writtenSelection(), QClipboard::Selection);
}

void SpacedText::contextMenuEvent(QContextMenuEvent* event)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // The selection menu every selectable text has, in the toolkit's own words, but its Copy gives
    // the words as written.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copy = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
        this, [this] { QGuiApplication::clipboard()->setText(writtenSelection()); });
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    menu->addSeparator();
    QAction* all = menu->addAction(
        QCoreApplication::translate("QWidgetTextControl", "Select All"), this, [this] {
            QTextDocument shown;
            shown.setHtml(text());
            setSelection(0, shown.characterCount() - 1);
        });
    all->setObjectName(QStringLiteral("select-all"));
    all->setShortcut(QKeySequence::SelectAll);
    event->accept();
    menu->popup(event->globalPos());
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
