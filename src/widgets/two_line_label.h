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

protected:
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString m_whole;
};
