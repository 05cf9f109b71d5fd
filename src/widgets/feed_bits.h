#pragma once
// Small pieces that the feed's action views and panels share: their labels and buttons, and the
// checks they make on what a write answered.

#include "core/feed.h"
#include "core/json.h"
#include "widgets/common.h"

#include <QColor>
#include <QPushButton>
#include <QString>

#include <exception>
#include <string>
#include <utility>

class QLabel;
class QStyleOptionButton;
class QWidget;

// A wrapping plain-text label named `key` (a WrappingLabel); `small` draws it small and muted.
QLabel* feedLabel(const QString& key, QWidget* parent, bool small = false);
// A feedLabel for one value of the service or of a person shown alone (a name, a title, a
// caption): it reads in the direction of the value's own first strong letter, as a plain label
// does, and stands at the leading edge with the interface's labels.
QLabel* feedValueLabel(const QString& key, QWidget* parent, bool small = false);
// Sets `label`'s text where a person or the service wrote it: it reads in its own direction and
// starts at its own leading edge, whatever the interface language, as a post's body does.
void setWrittenText(QLabel* label, const QString& text);
// A flat text button named `key`.
QPushButton* feedTextButton(const QString& key, QWidget* parent);
// A filled button named `key`.
QPushButton* feedFilledButton(const QString& key, QWidget* parent);
// Draws the label's text in the theme's error colour.
void paintAsError(QLabel* label);

// A failure after which the service may have done the write all the same: an ApiFailure without
// a status (no answer came) or with 500 and above, of a call that left this device.
bool uncertainFailure(const std::exception_ptr& failure);
// The text "id" that confirms a creation; ApiFailure "invalid_response" (502) without one.
std::string confirmedId(const Json& reply);

// A push button that draws its icon at the start or at the end of its text, in the direction
// it is laid out in (never a reversed one of its own): a chip's close mark at its end, a step
// button's chevron at the outer side of a row. Its text shows as it stands (buttonText), cut
// short with an ellipsis when the button is narrower than it.
class EdgeIconButton : public QPushButton
{
    Q_OBJECT

public:
    enum class Edge { start, end };

    explicit EdgeIconButton(Edge edge, QWidget* parent = nullptr);

    // Where the icon is drawn, in the button's own coordinates; empty without an icon.
    QRect iconRect() const;
    // A glyph of the icon font as the icon, turned round (a chevron, an arrow) whenever the
    // button is laid out right to left; the "glyph" property holds the one shown.
    void setDirectedGlyph(char16_t glyph, const QColor& color, int size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text's and the icon's places, side by side in the middle of the contents.
    std::pair<QRect, QRect> arranged(const QStyleOptionButton& option) const;
    void showGlyph();

    Edge m_edge;
    char16_t m_glyph = 0;
    QColor m_glyphColor;
    int m_glyphSize = 0;
};

// A pressable row whose look is its children's: list rows that open something.
class LinkRow : public SurfaceButton
{
    Q_OBJECT

public:
    explicit LinkRow(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
