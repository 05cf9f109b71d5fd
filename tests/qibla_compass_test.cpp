// Compass readings (bearing, freshness, turn and status) and the session that chooses the reading
// a Qibla page shows.

#include "core/prayer.h"
#include "core/qibla_compass.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace std::chrono;

// Lets statusOfEachMode_data keep the enum in a test column, whose values Qt stores as QVariant.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QiblaMode)

namespace {

constexpr double londonLatitude = 51.5074;
constexpr double londonLongitude = -0.1278;

// A live reading in London whose heading lies `offset` degrees anticlockwise of the bearing.
QiblaReading londonLive(double offset, double accuracy, milliseconds age, bool device = true,
    QiblaMode mode = QiblaMode::live)
{
    // Computed with the same function the program offers, not taken as the rounded 118.99, so that
    // the turn can be checked against the offset to within 1e-9.
    const double bearing = qiblaDirection(londonLatitude, londonLongitude);
    // With the bearing near 118.99, offset 20 gives heading 98.99 and offset -20 gives 138.99.
    // std::fmod keeps the sign of its first operand, so offset 130 would leave -11.01, which the
    // next step lifts to 348.99.
    double heading = std::fmod(bearing - offset, 360.0);
    if (heading < 0)
        heading += 360;
    return QiblaReading(londonLatitude, londonLongitude, heading, accuracy, age, mode, device);
}

} // namespace

// Most tests come in pairs: Qt Test runs the slot once for each row that the slot of the same name
// with "_data" adds. A new column needs a matching QFETCH of the same name and type.
class QiblaCompassTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The input is bearing minus heading and the result lies from -180 up to but not including
    // 180, positive meaning clockwise. So 10 - 350 = -340 becomes 20, and 350 - 10 = 340 becomes
    // -20.
    void signedTurnFolds_data()
    {
        QTest::addColumn<double>("difference");
        QTest::addColumn<double>("turn");
        QTest::newRow("bearing 10, heading 350") << 10.0 - 350.0 << 20.0;
        QTest::newRow("bearing 350, heading 10") << 350.0 - 10.0 << -20.0;
        // Both ways round are equally long here. The two rows fix the half-open range: 180 and
        // -180 both give -180, so one position never shows two different turns.
        QTest::newRow("opposite is a left turn") << 180.0 << -180.0;
        QTest::newRow("minus opposite") << -180.0 << -180.0;
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("more than a full turn") << 380.0 << 20.0;
    }
    void signedTurnFolds()
    {
        QFETCH(double, difference);
        QFETCH(double, turn);
        QCOMPARE(signedTurn(difference), turn);
    }

    // Where hasBearing is false, the bearing column is only a filler that the test doesn't read.
    void placesWithAndWithoutABearing_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("hasBearing");
        QTest::addColumn<double>("bearing");
        QTest::newRow("London") << londonLatitude << londonLongitude << true << 118.99;
        QTest::newRow("Sydney") << -33.8688 << 151.2093 << true << 277.50;
        QTest::newRow("the Kaaba") << 21.4225 << 39.8262 << false << 0.0;
        // 39.8262 - 180 is -140.1738, still a valid longitude, so this row is refused for being
        // opposite the Kaaba and not for being out of range as the next two are.
        QTest::newRow("its antipode") << -21.4225 << 39.8262 - 180 << false << 0.0;
        QTest::newRow("latitude 95") << 95.0 << 10.0 << false << 0.0;
        QTest::newRow("longitude 181") << 10.0 << 181.0 << false << 0.0;
        QTest::newRow("no place") << qQNaN() << 0.0 << false << 0.0;
    }
    void placesWithAndWithoutABearing()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, hasBearing);
        QFETCH(double, bearing);
        const QiblaReading reading = QiblaReading::manualAt(latitude, longitude);
        QCOMPARE(reading.hasBearing(), hasBearing);
        QCOMPARE(reading.bearing().has_value(), hasBearing);
        // The optional may be dereferenced only in this branch. The message prints the bearing
        // found, since a bare QVERIFY would say no more than that the condition failed.
        if (hasBearing)
            QVERIFY2(std::abs(*reading.bearing() - bearing) < 0.01,
                qPrintable(QString::number(*reading.bearing())));
        else
            QCOMPARE(qiblaStatusLine(reading), "Direction unavailable here");
    }

    // A smaller accuracy value is a better one: 8 is still accepted and 12 is not. Where usable is
    // false, turn is a filler and only the status is compared.
    void liveReadings_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("accuracy");
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("device");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<double>("turn");
        QTest::addColumn<QString>("status");
        QTest::newRow("heading 20 short: right")
            << 20.0 << 5.0 << 1000 << true << true << 20.0 << "Turn right";
        QTest::newRow("heading 20 past: left")
            << -20.0 << 5.0 << 1000 << true << true << -20.0 << "Turn left";
        // The status weighs accuracy as well as the turn. Three degrees off counts as aligned at
        // accuracy 4 but only as nearly aligned at 8, while six degrees off at accuracy 4 is
        // already a turn.
        QTest::newRow("3 off at accuracy 8")
            << 3.0 << 8.0 << 0 << true << true << 3.0 << "Nearly aligned";
        QTest::newRow("3 off at accuracy 4")
            << -3.0 << 4.0 << 0 << true << true << -3.0 << "Direction approximately aligned";
        QTest::newRow("6 off at accuracy 4")
            << 6.0 << 4.0 << 0 << true << true << 6.0 << "Turn right";
        QTest::newRow("5 seconds old is fresh")
            << 20.0 << 5.0 << 5000 << true << true << 20.0 << "Turn right";
        QTest::newRow("6 seconds old")
            << 20.0 << 5.0 << 6000 << true << false << 0.0 << "Reading expired";
        QTest::newRow("accuracy 12")
            << 20.0 << 12.0 << 0 << true << false << 0.0 << "Calibrate your compass";
        // Fresh and accurate, yet refused, because the heading doesn't come with the device's own
        // place.
        QTest::newRow("saved location")
            << 20.0 << 5.0 << 0 << false << false << 0.0 << "Calibrate your compass";
    }
    void liveReadings()
    {
        QFETCH(double, offset);
        QFETCH(double, accuracy);
        QFETCH(int, ageMs);
        QFETCH(bool, device);
        QFETCH(bool, usable);
        QFETCH(double, turn);
        QFETCH(QString, status);
        const QiblaReading reading = londonLive(offset, accuracy, milliseconds(ageMs), device);
        QCOMPARE(reading.usableHeading(), usable);
        QCOMPARE(reading.turn().has_value(), usable);
        // The turn is worked out again from a heading that was itself subtracted and folded, so
        // rounding may leave it slightly off the offset.
        if (usable)
            QVERIFY(std::abs(*reading.turn() - turn) < 1e-9);
        QCOMPARE(qstr(qiblaStatusLine(reading)), status);
    }

    // QiblaMode::live has no row here because its status depends on the reading; liveReadings
    // covers it.
    void statusOfEachMode_data()
    {
        QTest::addColumn<QiblaMode>("mode");
        QTest::addColumn<QString>("status");
        QTest::newRow("manual") << QiblaMode::manual << "Manual bearing";
        QTest::newRow("locating") << QiblaMode::locating << "Finding direction…";
        QTest::newRow("timed out") << QiblaMode::timedOut << "Live direction not ready";
        QTest::newRow("denied") << QiblaMode::denied << "Location access is off";
        QTest::newRow("unavailable") << QiblaMode::unavailable << "Compass unavailable";
        QTest::newRow("locked") << QiblaMode::locked << "Sign in to continue";
    }
    void statusOfEachMode()
    {
        QFETCH(QiblaMode, mode);
        QFETCH(QString, status);
        // A heading in these modes is never used.
        const QiblaReading reading = londonLive(20, 5, milliseconds(0), true, mode);
        QVERIFY(!reading.usableHeading());
        QCOMPARE(qstr(qiblaStatusLine(reading)), status);
    }

    void aLostOwnerLocksForGood()
    {
        bool owned = true;
        // The callback captures the flag by reference, so the test can take ownership away between
        // two calls without telling the session.
        QiblaSession session(londonLatitude, londonLongitude, [&owned] { return owned; });
        QSignalSpy changes(&session, &QiblaSession::changed);
        QCOMPARE(session.reading().mode(), QiblaMode::manual);

        owned = false;
        // Even before the page hears of it, the reading it asks for is locked.
        QCOMPARE(session.reading().mode(), QiblaMode::locked);
        session.checkOwner();
        QVERIFY(session.locked());
        // One notification in all for the lock, although both reading() and checkOwner() have met
        // the lost owner by now.
        QCOMPARE(changes.size(), 1);
        const QiblaReading locked = session.reading();
        QVERIFY(std::isnan(locked.latitude()));
        QVERIFY(!locked.hasBearing());

        // The owner check succeeds again from here, yet neither it nor a new request may lift the
        // lock.
        owned = true;
        session.checkOwner();
        session.manual();
        session.start();
        QCOMPARE(session.reading().mode(), QiblaMode::locked);
        QVERIFY(!session.liveRequested());
    }

    void theBackgroundKeepsTheManualBearing()
    {
        QiblaSession session(londonLatitude, londonLongitude, [] { return true; });
        session.setActive(false);
        session.setActive(true);
        const QiblaReading reading = session.reading();
        QCOMPARE(reading.mode(), QiblaMode::manual);
        QVERIFY(std::abs(*reading.bearing() - 118.99) < 0.01);
    }

    void aLiveRequestEndsUnavailableAndResumesWithTheApplication()
    {
        QiblaSession session(londonLatitude, londonLongitude, [] { return true; });
        session.start();
        // The request and the mode are separate: the request stands although no reading has come
        // and the mode is unavailable. That is what lets it resume after the background.
        QVERIFY(session.liveRequested());
        QCOMPARE(session.reading().mode(), QiblaMode::unavailable);
        // In the background the manual bearing shows; back in front the request runs again.
        session.setActive(false);
        QCOMPARE(session.reading().mode(), QiblaMode::manual);
        session.setActive(true);
        QCOMPARE(session.reading().mode(), QiblaMode::unavailable);
        session.manual();
        QVERIFY(!session.liveRequested());
        QCOMPARE(session.reading().mode(), QiblaMode::manual);
    }

    void liveReadingsAgeAndTimeOut()
    {
        FakeClock clock;
        QiblaSession session(
            londonLatitude, londonLongitude, [] { return true; }, clock);
        session.start();
        // receiveLive takes the number of the request a reading belongs to, which is how replies
        // to an earlier request are told apart.
        const int generation = session.generation();
        // The reading is already two seconds old on arrival and is marked as not from the device.
        // Both matter below: its age counts on from two, and the session sets the mark itself.
        session.receiveLive(generation, londonLive(20, 5, seconds(2), false));

        clock.advance(seconds(2));
        QiblaReading reading = session.reading();
        QCOMPARE(reading.mode(), QiblaMode::live);
        QCOMPARE(reading.age(), milliseconds(seconds(4)));
        // The source's readings are of the device's own place.
        QVERIFY(reading.deviceLocation());
        QCOMPARE(qstr(qiblaStatusLine(reading)), "Turn right");

        // 4 + 2 = 6 seconds, past the five that count as fresh. Only the status changes; the mode
        // stays live until the thirty-second limit.
        clock.advance(seconds(2));
        QCOMPARE(qstr(qiblaStatusLine(session.reading())), "Reading expired");
        // Thirty seconds after it was taken the reading still stands; a moment later it is gone.
        clock.advance(seconds(24));
        QCOMPARE(session.reading().mode(), QiblaMode::live);
        clock.advance(milliseconds(1));
        QCOMPARE(session.reading().mode(), QiblaMode::timedOut);

        // A clock set back is no proof of a recent reading either.
        session.receiveLive(session.generation(), londonLive(20, 5, seconds(0)));
        // The clock now stands a second before the reading arrived, which would make its age
        // negative.
        clock.setNow(clock.now() - seconds(1));
        QCOMPARE(session.reading().mode(), QiblaMode::timedOut);
    }

    void lateReadingsOfACancelledRequestAreDropped()
    {
        FakeClock clock;
        QiblaSession session(
            londonLatitude, londonLongitude, [] { return true; }, clock);
        session.start();
        const int first = session.generation();
        session.start();
        session.receiveLive(first, londonLive(20, 5, seconds(0)));
        QCOMPARE(session.reading().mode(), QiblaMode::unavailable);
        session.manual();
        // The number is the current one this time; the reading is dropped because manual() ended
        // the live request.
        session.receiveLive(session.generation(), londonLive(20, 5, seconds(0)));
        QCOMPARE(session.reading().mode(), QiblaMode::manual);
    }

    void nothingNotifiesAfterDispose()
    {
        bool owned = true;
        QiblaSession session(londonLatitude, londonLongitude, [&owned] { return owned; });
        QSignalSpy changes(&session, &QiblaSession::changed);
        session.dispose();
        session.start();
        session.manual();
        // Losing the owner would normally notify, as aLostOwnerLocksForGood shows, so this step
        // checks that dispose() silences that path too.
        owned = false;
        session.checkOwner();
        QCOMPARE(changes.size(), 0);
        QVERIFY(!session.liveRequested());
    }
};

// No widgets are used, so a QCoreApplication is enough. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(QiblaCompassTest)
#include "qibla_compass_test.moc"
