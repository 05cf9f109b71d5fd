#pragma once
// Text whose script decides how it is set, whatever the interface language is.

#include "widgets/kept_heights.h"
#include "widgets/word_lines.h"

#include <QLabel>
#include <QMargins>
#include <QString>

#include <optional>

// Written words whose lines stand a fixed multiple of the type size apart, whatever the face's
// own line spacing, also after the type size has changed (the user's text size): the rich-text
// engine takes a fixed line height only in pixels, so the words are set again at each change of
// the font. The words are escaped, never markup; they stay readable as the "plainText" property
// and the accessible name.
//
// Every letter shows: a word longer than the line (a long address, a word at a large text size)
// is broken across lines rather than cut or widen the column. The rich-text engine breaks only
// between words, so the breaks are put into the shown text for the width it has; copying the
// selection gives the words as written, without them.
class SpacedText : public QLabel
{
    Q_OBJECT

public:
    // `lineHeight` is the multiple of the type size, 0 for the face's own line spacing;
    // `keepSpaces` keeps runs of spaces as written.
    explicit SpacedText(double lineHeight, bool keepSpaces = false, QWidget* parent = nullptr);

    // Sets `words` in `direction`, whatever the view's own.
    void setWords(const QString& words, Qt::LayoutDirection direction);
    // Sets words that a person wrote, whatever the interface's direction: the view takes the
    // direction of their first strong letter and stands against its start edge, and each
    // paragraph (between newlines) reads in the direction of its own first strong letter and
    // stands against that side, so that a paragraph in another language reads as written. A
    // paragraph without a strong letter (digits, emoji) follows the words', and words without
    // one read left to right. A view centred before keeps every line centred.
    void setWrittenWords(const QString& words);
    const QString& words() const { return m_words; }

    // Wrapped, as wide as the words as written ask, whatever breaks they have now: a hint that
    // followed the breaks would change with the width the view is given, and its layout would
    // give it another.
    QSize sizeHint() const override;
    // Wrapped, as narrow as a letter or two: a word longer than the line is broken.
    QSize minimumSizeHint() const override;
    // The height the words take at `width`, broken for that width as they will be once it has
    // it.
    int heightForWidth(int width) const override;

    // What is selected, as it was written.
    QString writtenSelection() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void assign(const QString& words, Qt::LayoutDirection direction, bool ownParagraphs);
    void compose();
    // The words as set, their long words broken for a line `breakFor` wide (0: none broken).
    QString html(int breakFor) const;
    // The width a line of the words has, 0 before the view has one.
    int lineWidth() const;

    double m_lineHeight;
    bool m_keepSpaces;
    QString m_words;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    // Whether each paragraph takes the direction of its own first strong letter.
    bool m_ownParagraphs = false;
    // The type size the words were last set for.
    int m_setFor = 0;
    // The line width their long words were last broken for; 0 for none.
    int m_brokenFor = 0;
    // The room around the words: their height at a width holds while it does.
    struct Chrome
    {
        QMargins around;
        int margin = 0;
        int indent = 0;
        bool operator==(const Chrome&) const = default;
    };
    // The heights last asked for, while the room around the words holds; forgotten when the
    // words or their font change.
    mutable KeptHeights<Chrome> m_heights;
    // The size asked for while the words and their type size hold.
    mutable std::optional<QSize> m_hint;
    // The words measured in the font they were last broken in.
    mutable std::optional<WordBreaks> m_breaks;
};

// A passage quoted in its own language: Arabic right to left in the Arabic face, Bengali and the
// rest left to right, with generous line spacing. Selectable, with the standard selection menu.
class Quotation : public SpacedText
{
    Q_OBJECT

public:
    // `align` overrides the language's own alignment; `lead` sets the passage a size larger.
    Quotation(const QString& passage, const QString& language,
        std::optional<Qt::Alignment> align = std::nullopt, bool lead = false,
        QWidget* parent = nullptr);

    QString passage() const { return m_passage; }
    QString language() const { return m_language; }

private:
    QString m_passage;
    QString m_language;
};

inline Quotation* quotation(const QString& passage, const QString& language,
    std::optional<Qt::Alignment> align = std::nullopt, bool lead = false, QWidget* parent = nullptr)
{
    return new Quotation(passage, language, align, lead, parent);
}
