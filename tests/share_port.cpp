// The desktop portal's share port against a stand-in portal on a private session bus: what each
// answer of the chooser means, the bytes and the link handed over, and a bus without a portal.

#include "core/share_port.h"

#include "support/settle.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace {

// Runs PortalSharePort against FakePortal, an object that takes the desktop portal's name and path
// on the session bus. A test sets the response code and shares something; the portal slot records
// what it was handed, returns a request path and then sends the Response signal on that path, and
// the port's outcome is compared with the code. initTestCase sets up the portal before the tests
// run. With TAVRIN_NO_PORTAL set it leaves m_portal null: the tests that need the portal then
// skip, and the one for a missing portal runs instead.
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

// Answers every request with the next response code, after its reply, as the portal does.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    explicit FakePortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    { }

    // The code and the recorded values stay until they are overwritten, and one portal serves all
    // tests, so a test sets the code before it shares.
    uint code = 0;
    QString method;
    QString uri;
    QByteArray fileBytes;
    QString fileName;
    QVariantMap options;

public Q_SLOTS:
    // Qt fills in the trailing QDBusMessage with the call itself; it is not part of the D-Bus
    // signature. The file arrives as an open descriptor, not as a path.
    QDBusObjectPath OpenFile(const QString&, const QDBusUnixFileDescriptor& descriptor,
        const QVariantMap& given, const QDBusMessage& message)
    {
        method = QStringLiteral("OpenFile");
        // A descriptor carries no name, so the name is taken from the target of its link under
        // /proc/self/fd.
        fileName = QFileInfo(QFile::symLinkTarget(
                                 QStringLiteral("/proc/self/fd/%1").arg(descriptor.fileDescriptor())))
                       .fileName();
        QFile file;
        // Opened this way, QFile does not close the descriptor, which still belongs to the D-Bus
        // argument.
        file.open(descriptor.fileDescriptor(), QIODevice::ReadOnly);
        fileBytes = file.readAll();
        return answer(given, message);
    }

    QDBusObjectPath OpenURI(const QString&, const QString& link, const QVariantMap& given,
        const QDBusMessage& message)
    {
        method = QStringLiteral("OpenURI");
        uri = link;
        return answer(given, message);
    }

private:
    QDBusObjectPath answer(const QVariantMap& given, const QDBusMessage& message)
    {
        options = given;
        // The request path is built from the caller's bus name and token, so the caller can work
        // it out beforehand and listen in time. Caller ":1.42" with token "t" gives a path ending
        // in "/request/1_42/t".
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = path + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + given.value(QStringLiteral("handle_token")).toString();
        // Fires once the event loop runs again, after this slot has returned the path. The lambda
        // copies request, a local that is gone by then, but reads code only when it fires.
        QTimer::singleShot(0, this, [this, request] {
            QDBusMessage signal = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            // The signal carries an unsigned number and a map, so code has to stay a uint.
            signal << code << QVariantMap();
            m_bus.send(signal);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_bus;
};

} // namespace

class SharePortTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("TAVRIN_NO_PORTAL"))
            return;
        // A named connection of its own, separate from the shared QDBusConnection::sessionBus().
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY2(bus.isConnected(), "the test runs inside its own session bus");
        m_portal = new FakePortal(bus);
        // The object is registered before the name, so whoever sees the name finds the object
        // already there.
        QVERIFY(bus.registerObject(path, m_portal, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(service));
    }

    void answers_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("expected");
        // Response 0 means shared, 1 closed by the user, and 2 ended in some other way, which the
        // port reports as unavailable.
        QTest::newRow("chosen") << 0u << int(ShareOutcome::Shared);
        QTest::newRow("closed") << 1u << int(ShareOutcome::Dismissed);
        QTest::newRow("nothing takes it") << 2u << int(ShareOutcome::Unavailable);
    }

    void answers()
    {
        QFETCH(uint, code);
        QFETCH(int, expected);
        if (!m_portal)
            QSKIP("needs the stand-in portal");
        m_portal->code = code;
        PortalSharePort port;
        const auto shared = settle(port.shareFile(
            {QByteArray("\xFF\xD8 picture", 10), QStringLiteral("salah-2026-03-14-day.jpg"),
                QStringLiteral("image/jpeg")},
            QRect(10, 10, 40, 20)));
        // Dismissed and unavailable are outcomes of a call that succeeded, not failures.
        QVERIFY(shared.ok());
        QCOMPARE(int(shared.value()), expected);
        QCOMPARE(m_portal->method, QStringLiteral("OpenFile"));
        QCOMPARE(m_portal->fileBytes, QByteArray("\xFF\xD8 picture", 10));
        QCOMPARE(m_portal->fileName, QStringLiteral("salah-2026-03-14-day.jpg"));
        // "ask" makes the portal show its chooser instead of opening the default application
        // straight away.
        QCOMPARE(m_portal->options.value(QStringLiteral("ask")).toBool(), true);
    }

    void aRunningPortalMakesSharingAvailable()
    {
        if (!m_portal)
            QSKIP("needs the stand-in portal");
        QVERIFY(PortalSharePort().available());
    }

    void aNameCannotLeaveTheShareFolder()
    {
        if (!m_portal)
            QSKIP("needs the stand-in portal");
        m_portal->code = 0;
        PortalSharePort port;
        const auto shared = settle(port.shareFile(
            {QByteArray("x"), QStringLiteral("../../escape.jpg"), QStringLiteral("image/jpeg")},
            QRect()));
        QVERIFY(shared.ok());
        // Only the last part of the given name is kept.
        QCOMPARE(m_portal->fileName, QStringLiteral("escape.jpg"));
        QVERIFY(!QFile::exists(QStringLiteral("../../escape.jpg")));
    }

    void aLinkIsOfferedAsALink()
    {
        if (!m_portal)
            QSKIP("needs the stand-in portal");
        m_portal->code = 0;
        PortalSharePort port;
        const QString link = QStringLiteral("https://tavrin.app/en?salahShare=1234");
        const auto shared = settle(port.shareText(link, QRect()));
        QVERIFY(shared.ok());
        QCOMPARE(shared.value(), ShareOutcome::Shared);
        QCOMPARE(m_portal->method, QStringLiteral("OpenURI"));
        // The link is passed on unchanged as a URI; the next test shows that text which is no link
        // goes through OpenFile as its bytes.
        QCOMPARE(m_portal->uri, link);
    }

    void otherTextIsOfferedAsATextFile()
    {
        if (!m_portal)
            QSKIP("needs the stand-in portal");
        m_portal->code = 0;
        PortalSharePort port;
        const auto shared = settle(port.shareText(QStringLiteral("As-salamu alaykum"), QRect()));
        QVERIFY(shared.ok());
        QCOMPARE(m_portal->method, QStringLiteral("OpenFile"));
        QCOMPARE(m_portal->fileBytes, QByteArray("As-salamu alaykum"));
    }

    // Run with TAVRIN_NO_PORTAL and a bus address that leads nowhere.
    void noPortalMeansUnavailable()
    {
        if (m_portal)
            QSKIP("runs without a portal");
        PortalSharePort port;
        QVERIFY(!port.available());
        const auto shared = settle(port.shareText(QStringLiteral("https://tavrin.app/en"), QRect()));
        // Even a link yields an ordinary result here, so a caller has to look at the outcome and
        // not just at ok().
        QVERIFY(shared.ok());
        QCOMPARE(shared.value(), ShareOutcome::Unavailable);
    }

private:
    FakePortal* m_portal = nullptr;
};

QTEST_MAIN(SharePortTest)
#include "share_port.moc"
