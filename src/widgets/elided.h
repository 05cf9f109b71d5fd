#pragma once
// A button and a label whose one line is cut short with an ellipsis when narrower than their text.

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStyleOptionButton>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QPushButton;

// The places of a push button's label and icon, side by side in the middle of its contents, the
// icon first or last in the direction `button` is laid out in; the label takes what is left of a
// narrow button. The icon's place is empty without an icon.
std::pair<QRect, QRect> labelAndIcon(
    const QPushButton* button, const QStyleOptionButton& option, bool iconFirst);

// What `button` asks for to show `label` measured in `metrics`, as a push button measures the
// label it shows: the text, the icon beside it and the style's room around them. `option` is the
// button's own (initStyleOption).
QSize pushButtonHint(const QPushButton* button, QStyleOptionButton option, const QString& label,
    const QFontMetrics& metrics);

// A push button whose one-line label is cut short with an ellipsis when the button is narrower
// than it; the whole label stays its tooltip and accessible name. The label shows as it stands
// (buttonText).
class ElidedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidedButton(const QString& text, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    // Shows `text` instead, as it stands and cut to the button's width.
    void setWholeText(const QString& text);
    // Draws the icon after the label, at the end edge of the direction the button is laid out
    // in, rather than before it.
    void setIconAtEnd(bool atEnd);
    // Where the icon is drawn, in the button's own coordinates; empty without an icon.
    QRect iconRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_fullText;
    bool m_iconAtEnd = false;
    // What is shown of it now, before buttonText.
    QString m_shown;
};

// A one-line plain-text label cut short with an ellipsis when it is narrower than its text; the
// whole text stays its tooltip and accessible name.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    // Shows `text` instead, cut to the label's width.
    void setWholeText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
    // The whole text's box in the font and alignment it was last measured in: a layout asks for
    // the hint at every width it tries, and the label asks again at each resize to cut its text.
    struct MeasuredText
    {
        QFont font;
        int dpi = 0;
        int flags = 0;
        QSize size;
    };
    mutable std::optional<MeasuredText> m_measured;
};
