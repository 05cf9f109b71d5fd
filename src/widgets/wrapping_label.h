#pragma once

#include <QLabel>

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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Drawn by this class rather than by QLabel.
    bool ownDrawing() const;
    // Lays the text out `width` wide and gives the height of its lines.
    qreal lay(QTextLayout& layout, int width) const;
};
