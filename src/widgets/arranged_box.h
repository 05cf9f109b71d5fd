#pragma once
// Views that place their children themselves for a width: tile grids and wrapping rows of chips.

#include <QWidget>

// A view that places its children itself for a given width, and is as tall as that placing needs
// (tile grids, wrapping rows of chips).
class ArrangedBox : public QWidget
{
    Q_OBJECT

public:
    explicit ArrangedBox(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    // The height that the children need at `width`; places them there too when `place` is set.
    virtual int arrange(int width, bool place) const = 0;
    void resizeEvent(QResizeEvent* event) override;
    // A child shown or hidden after it was placed asks for this: the others move up or aside.
    bool event(QEvent* event) override;
};

// Chips (or any small views) side by side, wrapping onto a new line when the row is full; the
// first one stands at the leading edge, or each line is centred in the row, or spread over it.
class ChipRow : public ArrangedBox
{
    Q_OBJECT

public:
    explicit ChipRow(QWidget* parent = nullptr, int gap = 8);

    // The room between one line of chips and the next; the gap between chips unless set.
    void setLineGap(int gap);
    // Takes the chip as a child and places it after the others.
    void add(QWidget* chip);
    // Each line's chips stand in its middle; this and spreading exclude each other.
    void setCentred(bool centred);
    // Each line's chips spread to both ends, the room left shared between them; a chip alone on
    // its line stands at the leading edge.
    void setSpread(bool spread);
    // The room left on each line is shared evenly before, between and after its chips.
    void setEven(bool even);

protected:
    int arrange(int width, bool place) const override;
    void childEvent(QChildEvent* event) override;

private:
    int m_gap;
    int m_lineGap;
    enum class Mode { leading, centred, spread, even };
    void setMode(Mode mode, bool on);

    Mode m_mode = Mode::leading;
    QList<QWidget*> m_chips;
};
