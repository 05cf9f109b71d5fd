#pragma once
// A button drawn by its subclass, whose child views pass their clicks to it.

#include <QAbstractButton>
#include <QWidget>

// A button drawn by its subclass that repaints as the pointer comes and goes; its child views
// (glyphs, labels) pass every click to it.
class SurfaceButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SurfaceButton(QWidget* parent = nullptr);

protected:
    // Under the pointer or holding the keyboard focus.
    bool highlighted() const { return underMouse() || hasFocus(); }
    // Lets clicks on every child made so far reach the button.
    void passClicksThrough();
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
