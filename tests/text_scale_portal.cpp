// The desktop's text size on Linux through a stand-in settings portal on a private session bus:
// the setting read at start, its changes followed while running, and what counts as no setting.

#include "linux/linux_text_scale.h"

#include "support/scoped_text_scale.h"
#include "support/waits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("text-scaling-factor");

// Answers "Read" as the portal's first version does: the value inside a second variant.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // None: the portal has no such setting.
    std::optional<QVariant> value;

public Q_SLOTS:
    QDBusVariant Read(const QString& readGroup, const QString& readKey)
    {
        if (!value || readGroup != group || readKey != key) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*value)));
    }
};

void sendChange(QDBusConnection bus, const QString& changedKey, const QVariant& value)
{
    QDBusMessage signal
        = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
    signal << group << changedKey << QVariant::fromValue(QDBusVariant(value));
    bus.send(signal);
    // A call to the bus returns only after the bus took the signal.
    bus.interface()->isServiceRegistered(service);
}

// The portal on a connection of its own, as another process would hold it.
struct Portal
{
    Portal()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal")))
    {
        bus.registerObject(path, &settings, QDBusConnection::ExportAllSlots);
        bus.registerService(service);
    }
    ~Portal()
    {
        bus.unregisterService(service);
        bus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    QDBusConnection bus;
    FakeSettingsPortal settings;
};

} // namespace

class TextScalePortalTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheSettingAtStart_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("factor");
        QTest::newRow("one and a half") << QVariant(1.5) << 1.5;
        QTest::newRow("double") << QVariant(2.0) << 2.0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("large")) << 1.0;
        QTest::newRow("a whole number") << QVariant(2) << 1.0;
        QTest::newRow("zero") << QVariant(0.0) << 1.0;
        QTest::newRow("no such setting") << QVariant() << 1.0;
    }
    void readsTheSettingAtStart()
    {
        QFETCH(QVariant, value);
        QFETCH(double, factor);
        const ScopedTextScale before(1.7);
        Portal portal;
        if (value.isValid())
            portal.settings.value = value;
        const PortalTextScale scale;
        QTRY_COMPARE(TextScale::instance().factor(), factor);
    }

    void noPortalMeansNormalText()
    {
        const ScopedTextScale before(1.7);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service));
        const PortalTextScale scale;
        QTRY_COMPARE(TextScale::instance().factor(), 1.0);
    }

    void followsTheSettingWhileRunning()
    {
        const ScopedTextScale before(1.0);
        Portal portal;
        portal.settings.value = 1.25;
        const PortalTextScale scale;
        QTRY_COMPARE(TextScale::instance().factor(), 1.25);
        QSignalSpy changes(&TextScale::instance(), &TextScale::changed);

        sendChange(portal.bus, key, 2.0);
        QTRY_COMPARE(TextScale::instance().factor(), 2.0);
        // Another setting of the group changes nothing.
        sendChange(portal.bus, QStringLiteral("font-name"), 3.0);
        // Nor does the same signal from anyone but the portal.
        QDBusConnection other
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        sendChange(other, key, 3.0);
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
        // A setting taken away: normal text.
        sendChange(portal.bus, key, QStringLiteral("gone"));
        QTRY_COMPARE(TextScale::instance().factor(), 1.0);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toDouble(), 2.0);
        QCOMPARE(changes.at(1).at(0).toDouble(), 1.0);
    }
};

QTEST_GUILESS_MAIN(TextScalePortalTest)
#include "text_scale_portal.moc"
