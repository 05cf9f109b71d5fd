#pragma once

#include <QFont>
#include <QLabel>

#include <memory>

class QTextLayout;

// A plain-text label that wraps between words and, where one word is longer than the line (an
// address, a name without spaces), inside it: it never asks for more width than one letter, so
// text from the service cannot widen the column it stands in. Its height follows its width.
// Made rich or selectable, it is a plain QLabel again.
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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The text laid out at one width, kept while what it was laid out from holds: layouts ask
    // for the height and the label paints at the same width many times over.
    struct Laid
    {
        QString text;
        QFont font;
        Qt::LayoutDirection direction;
        Qt::Alignment alignment;
        int width;
        std::unique_ptr<QTextLayout> layout;
        qreal height;
    };

    // Drawn by this class rather than by QLabel.
    bool ownDrawing() const;
    // The text laid out `width` wide, from what was laid out last when nothing it depends on
    // changed.
    const Laid& laidOut(int width) const;

    mutable std::unique_ptr<Laid> m_laid;
};
