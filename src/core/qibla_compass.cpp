/*
 * Works out the direction to the Kaaba and how much a compass reading may claim at this moment. In
 * a reading each test builds on the one before: coordinates, bearing, usable heading, turn,
 * alignment; qiblaStatusLine() puts the outcome into words. A session holds the current reading
 * behind an owner test and hands out a substitute when the reading may not be shown. start() ends
 * as unavailable, and live readings enter only through receiveLive(), which needs the current
 * generation number.
 */
#include "core/qibla_compass.h"

#include "core/prayer.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace std::chrono;

namespace {

constexpr double kaabaLatitude = 21.4225;
constexpr double kaabaLongitude = 39.8262;
// Past five seconds a heading no longer says where the device points now.
constexpr milliseconds freshFor = seconds(5);
// A live compass that has heard nothing for this long has stopped.
constexpr milliseconds liveTimeout = seconds(30);

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

std::string qiblaModeText(QiblaMode mode)
{
    switch (mode) {
    case QiblaMode::manual:
        return "QiblaMode.manual";
    case QiblaMode::live:
        return "QiblaMode.live";
    case QiblaMode::locating:
        return "QiblaMode.locating";
    case QiblaMode::timedOut:
        return "QiblaMode.timedOut";
    case QiblaMode::denied:
        return "QiblaMode.denied";
    case QiblaMode::unavailable:
        return "QiblaMode.unavailable";
    case QiblaMode::locked:
        return "QiblaMode.locked";
    }
    return {};
}

// Folds an angle into the range from -180 up to but not including 180, so the shorter way round is
// taken. Bearing 10 with heading 350 gives -340, which becomes -160, then 200, and finally 20: a
// small turn to the right.
double signedTurn(double degrees)
{
    double folded = std::fmod(degrees + 180.0, 360.0);
    // std::fmod keeps the sign of its first argument, so negative results are lifted into 0 to 360
    // first.
    if (folded < 0)
        folded += 360.0;
    return folded - 180.0;
}

bool liveCompassSupported()
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Readings

QiblaReading::QiblaReading(double latitude, double longitude, std::optional<double> heading,
    std::optional<double> headingAccuracy, milliseconds age, QiblaMode mode, bool deviceLocation)
    : m_latitude(latitude)
    , m_longitude(longitude)
    , m_heading(heading)
    , m_accuracy(headingAccuracy)
    , m_age(age)
    , m_mode(mode)
    , m_deviceLocation(deviceLocation)
{ }

QiblaReading QiblaReading::manualAt(double latitude, double longitude)
{
    return QiblaReading(
        latitude, longitude, std::nullopt, std::nullopt, milliseconds(0), QiblaMode::manual, false);
}

QiblaReading QiblaReading::withAge(milliseconds age) const
{
    QiblaReading copy = *this;
    copy.m_age = age;
    return copy;
}

QiblaReading QiblaReading::withDeviceLocation(bool deviceLocation) const
{
    QiblaReading copy = *this;
    copy.m_deviceLocation = deviceLocation;
    return copy;
}

bool QiblaReading::validCoordinates() const
{
    // The finite test also catches the not-a-number coordinates that fallback() gives a locked
    // reading.
    return std::isfinite(m_latitude) && std::isfinite(m_longitude) && std::abs(m_latitude) <= 90
        && std::abs(m_longitude) <= 180;
}

bool QiblaReading::hasBearing() const
{
    if (!validCoordinates())
        return false;
    const double phi = radians(m_latitude);
    const double phiK = radians(kaabaLatitude);
    // The cosine of the angular distance to the Kaaba: ±1 at the Kaaba and at its antipode.
    const double cosine = std::sin(phi) * std::sin(phiK)
        + std::cos(phi) * std::cos(phiK) * std::cos(radians(kaabaLongitude - m_longitude));
    // At these two points no direction is better than another. The margin of 1e-10 corresponds to
    // an angle of about 0.000014 radians, or some 90 metres on the ground.
    return std::abs(cosine) < 0.9999999999;
}

std::optional<double> QiblaReading::bearing() const
{
    if (!hasBearing())
        return std::nullopt;
    return qiblaDirection(m_latitude, m_longitude);
}

bool QiblaReading::fresh() const
{
    return m_age >= milliseconds(0) && m_age <= freshFor;
}

bool QiblaReading::usableHeading() const
{
    // The presence tests stand before the dereferences and must stay there. A heading of exactly
    // 360 is refused, since north is 0; an accuracy of exactly 10 still passes.
    return m_mode == QiblaMode::live && m_deviceLocation && hasBearing() && fresh() && m_heading
        && std::isfinite(*m_heading) && *m_heading >= 0 && *m_heading < 360 && m_accuracy
        && std::isfinite(*m_accuracy) && *m_accuracy >= 0 && *m_accuracy <= 10;
}

std::optional<double> QiblaReading::turn() const
{
    if (!usableHeading())
        return std::nullopt;
    // The bearing is certain to exist here, because usableHeading() includes hasBearing().
    return signedTurn(*bearing() - *m_heading);
}

bool QiblaReading::aligned() const
{
    const std::optional<double> degrees = turn();
    // Stricter than a usable heading: a turn of 3 degrees at accuracy 8 is shown but not called
    // aligned. A turn exists only when the accuracy is set, so the dereference holds.
    return degrees && std::abs(*degrees) <= 5 && *m_accuracy <= 5;
}

std::string_view qiblaStatusLine(const QiblaReading& reading)
{
    const QiblaMode mode = reading.mode();
    // Tested first because a locked reading has no valid coordinates and would otherwise be
    // reported as lacking a direction.
    if (mode == QiblaMode::locked)
        return "Sign in to continue";
    if (!reading.hasBearing())
        return "Direction unavailable here";
    switch (mode) {
    case QiblaMode::manual:
        return "Manual bearing";
    case QiblaMode::locating:
        return "Finding direction…";
    case QiblaMode::timedOut:
        return "Live direction not ready";
    case QiblaMode::denied:
        return "Location access is off";
    case QiblaMode::unavailable:
        return "Compass unavailable";
    case QiblaMode::live:
    case QiblaMode::locked:
        break;
    }
    // Has to come before the turn: an expired reading has no turn either and would wrongly ask for
    // calibration.
    if (!reading.fresh())
        return "Reading expired";
    const std::optional<double> turn = reading.turn();
    if (!turn)
        return "Calibrate your compass";
    if (reading.aligned())
        return "Direction approximately aligned";
    // Reached when the turn is small enough but the accuracy lies above 5 and up to 10.
    if (std::abs(*turn) <= 5)
        return "Nearly aligned";
    return *turn > 0 ? "Turn right" : "Turn left";
}

// ---------------------------------------------------------------------------------------------
// The session

QiblaSession::QiblaSession(
    double latitude, double longitude, OwnerTest owner, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_manual(QiblaReading::manualAt(latitude, longitude))
    , m_owner(std::move(owner))
    , m_clock(clock)
    , m_reading(m_manual)
{ }

QiblaSession::~QiblaSession()
{
    dispose();
}

bool QiblaSession::ownerPasses() const
{
    // An empty owner test counts as failed, so a session built without one locks.
    return m_owner && m_owner();
}

bool QiblaSession::allowed() const
{
    return !m_disposed && !m_locked && m_active && ownerPasses();
}

QiblaReading QiblaSession::fallback(QiblaMode mode) const
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const bool locked = mode == QiblaMode::locked;
    // A locked reading gives away neither the place nor a bearing.
    return QiblaReading(locked ? nan : m_manual.latitude(), locked ? nan : m_manual.longitude(),
        std::nullopt, std::nullopt, milliseconds(0), mode, false);
}

void QiblaSession::cancel()
{
    // No sensor subscription or timer exists without a heading source; the generation still
    // moves so that a late reading of the cancelled request is recognised.
    ++m_generation;
}

void QiblaSession::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QiblaReading QiblaSession::reading() const
{
    // Being const, this only answers as locked while the test fails; checkOwner() is what makes
    // the lock permanent.
    if (m_locked || !ownerPasses())
        return fallback(QiblaMode::locked);
    if (!m_liveArrival)
        return m_reading;
    const auto elapsed = duration_cast<milliseconds>(m_clock.now() - *m_liveArrival);
    // A clock set back also counts as timed out. A reading that arrived 2 seconds old ends once
    // more than 28 seconds pass; after 4 seconds it is 6 seconds old, still live but no longer
    // fresh.
    if (elapsed < milliseconds(0) || m_baseAge + elapsed > liveTimeout)
        return fallback(QiblaMode::timedOut);
    // The stored reading keeps its age at arrival and the elapsed time is added on each query, so
    // storing the aged copy would count that time twice.
    return m_reading.withAge(m_reading.age() + elapsed).withDeviceLocation(true);
}

void QiblaSession::checkOwner()
{
    if (m_disposed || ownerPasses())
        return;
    // Stays locked even when the owner test would pass again later.
    m_locked = true;
    m_liveRequested = false;
    cancel();
    m_reading = fallback(QiblaMode::locked);
    m_liveArrival.reset();
    notify();
}

void QiblaSession::setActive(bool active)
{
    checkOwner();
    if (m_disposed || m_locked || m_active == active)
        return;
    m_active = active;
    // Going inactive drops the reading but keeps the live request, so becoming active again
    // restarts it; manual() is what withdraws it.
    if (!active) {
        cancel();
        m_liveArrival.reset();
        m_reading = fallback(QiblaMode::manual);
        notify();
        return;
    }
    if (m_liveRequested)
        start();
}

void QiblaSession::start()
{
    checkOwner();
    if (!allowed())
        return;
    cancel();
    // Remembered although the mode ends as unavailable, so that orientationChanged() and
    // setActive() try again.
    m_liveRequested = true;
    m_liveArrival.reset();
    // Without a heading source the live request ends here.
    m_reading = fallback(QiblaMode::unavailable);
    notify();
}

void QiblaSession::manual()
{
    checkOwner();
    // Unlike start(), this also works while the session is inactive.
    if (m_disposed || m_locked)
        return;
    m_liveRequested = false;
    cancel();
    m_liveArrival.reset();
    m_reading = m_manual;
    notify();
}

void QiblaSession::settings()
{
    checkOwner();
}

void QiblaSession::orientationChanged()
{
    if (allowed() && m_liveRequested)
        start();
}

void QiblaSession::dispose()
{
    // The destructor calls this too, so a second call must do nothing. Once the flag is set,
    // notify() emits no more.
    if (m_disposed)
        return;
    m_disposed = true;
    m_liveRequested = false;
    cancel();
}

void QiblaSession::receiveLive(int generation, const QiblaReading& reading)
{
    // A reading from a cancelled request carries an older generation and is dropped, so it cannot
    // overwrite a later choice such as manual().
    if (generation != m_generation || !m_liveRequested || !allowed())
        return;
    m_reading = reading;
    m_baseAge = reading.age();
    m_liveArrival = m_clock.now();
    notify();
}
