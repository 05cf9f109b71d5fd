#pragma once
// The user's text size as the desktop sets it. The host reads the desktop's setting at start and
// reports each change while the program runs; the views read it through textScaleFactor() and
// arrange themselves again when it changes.

#include <QObject>

#include <optional>

class TextScale final : public QObject
{
    Q_OBJECT

public:
    // The one setting of the process: the desktop has one text size for every window.
    static TextScale& instance();

    // How much larger than normal the user wants text: 1 at normal size, 2 at double.
    double factor() const { return m_factor; }
    // The desktop's report of a factor. A slider dragged reports one step after another, faster
    // than every view can arrange itself anew, and a window that followed each in turn would
    // stand frozen until it had worked off the last: the reports of one turn of the event loop
    // are applied once, at its end, at the last of them. Until then factor() keeps the factor
    // the views are arranged at. A factor that is not a positive finite number counts as normal
    // size; an unchanged factor notifies nobody.
    void setFactor(double factor);
    // Applies `factor` at once, over any report not yet applied: at start, before anything is
    // shown, and where a change is looked at in the same turn (tests, tools).
    void setFactorNow(double factor);

Q_SIGNALS:
    void changed(double factor);

private:
    TextScale() = default;

    double m_factor = 1.0;
    // The last report of this turn, while it waits to be applied.
    std::optional<double> m_reported;
};
