#pragma once

#include "widgets/kept_heights.h"

#include <QFont>
#include <QLabel>

#include <memory>

class QTextLayout;

// A plain-text label that wraps between words and, where one word is longer than the line (an
// address, a name without spaces), inside it: it never asks for more width than one letter, so
// text from the service cannot widen the column it stands in. Its height follows its width.
// Made rich or selectable, it is a plain QLabel again.
//
// Given one value of the service or of a person alone (a name, a title, a caption), it lays that
// out in the direction of the value's own first strong letter (setOwnDirection): a Latin title
// ending in a full stop keeps the stop at its end on an Arabic page. It still stands at the
// label's leading edge, in line with the interface's labels above and below it.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    ~WrappingLabel() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the text reads in the direction of its own first strong letter rather than the
    // label's (a text without one, such as digits alone, reads in the label's).
    void setOwnDirection(bool own);
    bool ownDirection() const { return m_ownDirection; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the text is laid out from, but for its width.
    struct Setting
    {
        QString text;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::LayoutDirection textDirection = Qt::LeftToRight;
        Qt::Alignment alignment;
        bool operator==(const Setting&) const = default;
    };
    // The text laid out at one width, kept while its setting holds: the label paints at the
    // same width many times over.
    struct Laid
    {
        Setting setting;
        int width;
        std::unique_ptr<QTextLayout> layout;
        qreal height;
    };

    // Drawn by this class rather than by QLabel.
    bool ownDrawing() const;
    Setting setting() const;
    // The text laid out `width` wide, from what was laid out last when its setting holds.
    const Laid& laidOut(int width) const;
    // The height of the text laid out `width` wide, in whole pixels.
    int laidHeight(int width) const;

    mutable std::unique_ptr<Laid> m_laid;
    // The heights last laid out, while the setting holds.
    mutable KeptHeights<Setting> m_heights;
    bool m_ownDirection = false;
};
