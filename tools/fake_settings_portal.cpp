// A stand-in for the desktop's settings portal on the session bus, for trying the application at
// another text size: it answers "org.gnome.desktop.interface" "text-scaling-factor" with the
// factor given on the command line, and each factor read later from standard input, one a line,
// becomes the new setting, announced with "SettingChanged" as the desktop does.
//
//     fake-settings-portal 1.5

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString group = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("text-scaling-factor");

class Settings : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit Settings(double factor)
        : m_factor(factor)
    { }

    void change(double factor)
    {
        m_factor = factor;
        QDBusMessage signal
            = QDBusMessage::createSignal(path, interface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(factor));
        QDBusConnection::sessionBus().send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& readGroup, const QString& readKey)
    {
        if (readGroup != group || readKey != key) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_factor)));
    }

private:
    double m_factor;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bool ok = false;
    const double factor = argc == 2 ? QString::fromLocal8Bit(argv[1]).toDouble(&ok) : 0;
    if (!ok || factor <= 0) {
        std::fprintf(stderr, "usage: fake-settings-portal FACTOR\n");
        return 2;
    }
    Settings settings(factor);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(path, &settings, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake-settings-portal: the session bus refused the portal's name\n");
        return 1;
    }
    // Read as it comes: a buffered read would wait for more than one line.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &settings, [&] {
        char buffer[256];
        const ssize_t count = ::read(0, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            bool number = false;
            const double next = pending.left(end).trimmed().toDouble(&number);
            pending.remove(0, end + 1);
            if (number && next > 0)
                settings.change(next);
        }
    });
    return application.exec();
}

#include "fake_settings_portal.moc"
