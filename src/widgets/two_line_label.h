#pragma once
// A plain-text label of a fixed width that shows its text in at most two lines, the second cut
// short with an ellipsis when the text is longer.

#include <QLabel>
#include <QString>

class TwoLineLabel : public QLabel
{
    Q_OBJECT

public:
    TwoLineLabel(int width, QWidget* parent = nullptr);

    // The whole text; what shows of it is laid out again at each face the label is given.
    void setWholeText(const QString& text);
    const QString& wholeText() const { return m_whole; }

    // As tall as its lines at the step between them.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();
    // The step from one line to the next: the face's own, but never more than a Latin face's
    // at the same size, so that two lines in any script take the room two Latin ones take.
    int lineStep() const;
    int overhang() const;

    QString m_whole;
};
