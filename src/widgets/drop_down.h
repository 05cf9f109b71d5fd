#pragma once
// The drop-down with the icon font's arrow.

#include <QColor>
#include <QComboBox>
#include <QWidget>

#include <optional>

// A drop-down whose arrow is the icon font's, drawn at the end edge in `arrow`, else in the text
// colour. The theme hides the platform's arrow for every drop-down of this class.
class DropDown : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDown(std::optional<QColor> arrow = std::nullopt, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Where items carry faces of their own (Qt::FontRole), the measure taken with those faces:
    // the box's face may not cover an item's script at all. None otherwise.
    std::optional<QSize> fitted() const;

    static constexpr int arrowSize = 20;
    std::optional<QColor> m_arrow;
};
