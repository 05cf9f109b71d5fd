#pragma once
// A wrapped label whose word too long for a line is cut at its own end.

#include <QLabel>

// A plain-text label that wraps between words, as a word-wrapped QLabel does; narrower than its
// longest word, it shows the lines wordLines gives, that word cut short with an ellipsis at its
// own end rather than clipped at the label's edge. So it asks for no more width than a letter
// and the ellipsis, and a text of the service (a time stamp, a name without spaces) cannot widen
// the column it stands in. text() stays the whole text.
class WordCutLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WordCutLabel(const QString& text = QString(), QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

    // The lines shown at `width`: empty where the label draws its text as a QLabel does.
    QStringList cutLines(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of the text's longest word, below which its lines are cut.
    int longestWord() const;
};
