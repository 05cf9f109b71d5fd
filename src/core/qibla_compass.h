#pragma once
// The Qibla compass's state: readings of the bearing to the Kaaba (from the saved prayer place,
// or from a live heading where a device has one) and the session that decides which reading a
// page shows. A desktop has no heading sensor, so its session only ever shows the manual bearing.

#include "core/clock.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class QiblaMode {
    // The bearing from the saved location.
    manual,
    // A device heading is in use.
    live,
    // Waiting for a live fix.
    locating,
    // Live readings stopped arriving.
    timedOut,
    // Location access was refused.
    denied,
    // No compass on this device.
    unavailable,
    // The page no longer belongs to the signed-in session.
    locked,
};

// "QiblaMode." followed by the mode's name.
std::string qiblaModeText(QiblaMode mode);

// A heading difference folded into [-180, 180): positive turns clockwise (right).
double signedTurn(double degrees);

// Whether this device has a heading source for the live compass; never on the desktop.
bool liveCompassSupported();

// One reading of the compass; immutable.
class QiblaReading
{
public:
    QiblaReading(double latitude, double longitude, std::optional<double> heading,
        std::optional<double> headingAccuracy, std::chrono::milliseconds age, QiblaMode mode,
        bool deviceLocation);

    // The saved place's reading: manual, taken now, without a heading.
    static QiblaReading manualAt(double latitude, double longitude);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    std::optional<double> heading() const { return m_heading; }
    std::optional<double> headingAccuracy() const { return m_accuracy; }
    std::chrono::milliseconds age() const { return m_age; }
    QiblaMode mode() const { return m_mode; }
    // The coordinates are the device's own location rather than the saved one.
    bool deviceLocation() const { return m_deviceLocation; }

    QiblaReading withAge(std::chrono::milliseconds age) const;
    QiblaReading withDeviceLocation(bool deviceLocation) const;

    bool validCoordinates() const;
    // Valid coordinates that are neither the Kaaba nor its antipode, where a bearing means nothing.
    bool hasBearing() const;
    std::optional<double> bearing() const;
    // Taken at most five seconds ago.
    bool fresh() const;
    // A live, fresh heading of the device's own location, accurate to 10 degrees or better.
    bool usableHeading() const;
    // How far to turn (degrees, positive to the right); only with a usable heading.
    std::optional<double> turn() const;
    // Within 5 degrees at an accuracy of 5 degrees or better.
    bool aligned() const;

private:
    double m_latitude;
    double m_longitude;
    std::optional<double> m_heading;
    std::optional<double> m_accuracy;
    std::chrono::milliseconds m_age;
    QiblaMode m_mode;
    bool m_deviceLocation;
};

// The English status line of a reading ("Manual bearing", "Turn left", …), which the page words
// through its own copy table.
std::string_view qiblaStatusLine(const QiblaReading& reading);

// What one Qibla page shows: the manual bearing, a live request (which ends at once here, with no
// heading source), or, once the page's owner is gone, a lock that lasts. Emits changed() whenever
// the reading to show may have changed; never after dispose().
class QiblaSession : public QObject
{
    Q_OBJECT

public:
    // Whether the page still belongs to the signed-in session.
    using OwnerTest = std::function<bool()>;

    QiblaSession(double latitude, double longitude, OwnerTest owner,
        const Clock& clock = systemClock(), QObject* parent = nullptr);
    ~QiblaSession() override;

    QiblaReading reading() const;

    // Asks for the live compass.
    void start();
    // Returns to the manual bearing.
    void manual();
    // The "Open device settings" action; there are no such settings on the desktop.
    void settings();
    // Follows the application leaving (false) or returning to (true) the foreground.
    void setActive(bool active);
    // A change of the screen's metrics restarts a requested live compass.
    void orientationChanged();
    // Locks the session for good once it no longer belongs to the signed-in session.
    void checkOwner();
    void dispose();

    bool locked() const { return m_locked; }
    bool liveRequested() const { return m_liveRequested; }
    bool disposed() const { return m_disposed; }
    // Raised by every cancellation; a heading source tags its readings with the value it was
    // started under.
    int generation() const { return m_generation; }
    // Where a heading source hands in a live reading (its age counts from when it arrives).
    // Readings of an earlier generation, or that arrive while no live compass is wanted, are
    // dropped.
    void receiveLive(int generation, const QiblaReading& reading);

Q_SIGNALS:
    void changed();

private:
    bool allowed() const;
    bool ownerPasses() const;
    QiblaReading fallback(QiblaMode mode) const;
    void cancel();
    void notify();

    QiblaReading m_manual;
    OwnerTest m_owner;
    const Clock& m_clock;
    QiblaReading m_reading;
    std::optional<Instant> m_liveArrival;
    std::chrono::milliseconds m_baseAge{0};
    int m_generation = 0;
    bool m_disposed = false;
    bool m_active = true;
    bool m_liveRequested = false;
    bool m_locked = false;
};
