#pragma once
// The lines under a person's name: their profile title ("headline") and mind title
// ("mind_title"), each only when it holds more than blanks, each in its own reading direction.

#include <QWidget>

#include "core/json.h"

#include <utility>

class QLabel;

class ProfileTitles : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileTitles(const Json& person, QWidget* parent = nullptr);
    // Re-reads the labels' accessible names in the interface language.
    void render();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Stands each line at this column's start edge. A layout aligns an item by the item's own
    // direction, which is its text's here, so the side is given absolutely.
    void placeLines();

    QList<std::pair<QLabel*, const char*>> m_lines;
};
