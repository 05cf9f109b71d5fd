#pragma once
// The user's text size as the desktop sets it. The host reads the desktop's setting at start and
// reports each change while the program runs; the views read it through textScaleFactor() and
// arrange themselves again when it changes.

#include <QObject>

class TextScale final : public QObject
{
    Q_OBJECT

public:
    // The one setting of the process: the desktop has one text size for every window.
    static TextScale& instance();

    // How much larger than normal the user wants text: 1 at normal size, 2 at double.
    double factor() const { return m_factor; }
    // A factor that is not a positive finite number counts as normal size; an unchanged factor
    // notifies nobody.
    void setFactor(double factor);

Q_SIGNALS:
    void changed(double factor);

private:
    TextScale() = default;

    double m_factor = 1.0;
};
