#pragma once
// Carries where the named scroll areas of a view were scrolled across a rebuild of the view: taken
// from the old widgets, handed to the new ones of the same name once their range allows it.

#include <QHash>
#include <QPoint>
#include <QString>

class QAbstractScrollArea;
class QWidget;

class ScrollPositions
{
public:
    // Remembers the position of every scroll area below `view` (or `view` itself) that has an
    // object name; a name that is no longer there keeps what was remembered for it before.
    void take(const QWidget* view);
    // Moves the same-named scroll areas below `view` to the remembered positions: at once where the
    // range already holds them, else as soon as the laid-out content makes it hold them. The
    // positions of names that have no area yet stay with `view` for `giveLate`.
    void give(QWidget* view) const;
    // For a named scroll area made after the views above it were given their positions (a part
    // that loads by itself and draws its area when its reply comes): moves it to the position left
    // for its name, once.
    static void giveLate(QAbstractScrollArea* area);

private:
    QHash<QString, QPoint> m_positions;
};
