#pragma once
// Small pieces that the feed's action views and panels share: their labels and buttons, and the
// checks they make on what a write answered.

#include "core/feed.h"
#include "core/json.h"
#include "widgets/common.h"

#include <QString>

#include <exception>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

// A wrapping plain-text label named `key` (a WrappingLabel); `small` draws it small and muted.
QLabel* feedLabel(const QString& key, QWidget* parent, bool small = false);
// A flat text button named `key`.
QPushButton* feedTextButton(const QString& key, QWidget* parent);
// A filled button named `key`.
QPushButton* feedFilledButton(const QString& key, QWidget* parent);
// Draws the label's text in the theme's error colour.
void paintAsError(QLabel* label);

// A failure after which the service may have done the write all the same: an ApiFailure without
// a status (no answer came) or with 500 and above.
bool uncertainFailure(const std::exception_ptr& failure);
// The text "id" that confirms a creation; ApiFailure "invalid_response" (502) without one.
std::string confirmedId(const Json& reply);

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
