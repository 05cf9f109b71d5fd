#include "core/share_port.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcShare, "tavrin.share")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString openUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Waits for the portal's answer to one request. The answer arrives as a signal on an object whose
// path is known before the call (it is made of our bus name and a token of ours), so the
// subscription is in place before the portal can answer. A portal that leaves the bus answers
// "unavailable" rather than leaving the caller waiting for ever.
class PortalRequest : public QObject
{
    Q_OBJECT

public:
    ShareOutcome outcome = ShareOutcome::Unavailable;

    PortalRequest(QDBusConnection bus, QString path)
        : m_bus(std::move(bus))
        , m_path(std::move(path))
        , m_watcher(portalService, m_bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        m_bus.connect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
            SLOT(response(uint, QVariantMap)));
        connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { answer(ShareOutcome::Unavailable); });
    }

    ~PortalRequest() override
    {
        m_bus.disconnect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
            SLOT(response(uint, QVariantMap)));
    }

    void answer(ShareOutcome value)
    {
        if (m_answered)
            return;
        m_answered = true;
        outcome = value;
        Q_EMIT answered();
    }

    bool isAnswered() const { return m_answered; }

Q_SIGNALS:
    void answered();

private Q_SLOTS:
    // 0: the chosen application has it; 1: the user closed the chooser; 2: nothing could take it.
    void response(uint code, const QVariantMap&)
    {
        if (code == 0)
            answer(ShareOutcome::Shared);
        else if (code == 1)
            answer(ShareOutcome::Dismissed);
        else
            answer(ShareOutcome::Unavailable);
    }

private:
    QDBusConnection m_bus;
    QString m_path;
    QDBusServiceWatcher m_watcher;
    bool m_answered = false;
};

QString requestToken()
{
    return QStringLiteral("tavrin%1").arg(QRandomGenerator::system()->generate());
}

// The object path on which the portal answers a request made with `token`.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

bool portalPresent(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A portal that is installed but not yet running is started by the bus on the first call.
    const auto registered = bus.interface()->isServiceRegistered(portalService);
    if (registered.isValid() && registered.value())
        return true;
    const auto activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(portalService);
}

QCoro::Task<ShareOutcome> callPortal(QString method, QVariant target, QString parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!portalPresent(bus))
        co_return ShareOutcome::Unavailable;
    const QString token = requestToken();
    const auto request = std::make_unique<PortalRequest>(bus, requestPath(bus, token));
    PortalRequest* waiting = request.get();

    QDBusMessage message
        = QDBusMessage::createMethodCall(portalService, portalPath, openUriInterface, method);
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("ask"), true);
    message << parent << target << options;
    QDBusPendingCallWatcher call(bus.asyncCall(message));
    if (!call.isFinished())
        co_await qCoro(&call, &QDBusPendingCallWatcher::finished);
    if (call.isError()) {
        qCWarning(lcShare) << "share portal refused:" << call.error().name();
        co_return ShareOutcome::Unavailable;
    }
    if (!waiting->isAnswered())
        co_await qCoro(waiting, &PortalRequest::answered);
    co_return waiting->outcome;
}

// A private folder for what is handed over: the receiving application may read the file after the
// chooser has closed, so it stays until the next share replaces the folder's contents.
QString shareFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir folder(base + QStringLiteral("/shared"));
    if (folder.exists())
        folder.removeRecursively();
    if (!QDir().mkpath(folder.path()))
        return {};
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder.path();
}

// Only the last path component of a suggested name counts, so a name can never leave the folder.
QString safeFileName(const QString& name)
{
    QString file = QFileInfo(name).fileName();
    if (file.isEmpty() || file == QStringLiteral(".") || file == QStringLiteral(".."))
        file = QStringLiteral("shared");
    return file;
}

QCoro::Task<ShareOutcome> offerFile(QByteArray bytes, QString name, QString parent)
{
    const QString folder = shareFolder();
    if (folder.isEmpty())
        co_return ShareOutcome::Unavailable;
    const QString path = folder + QLatin1Char('/') + safeFileName(name);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        co_return ShareOutcome::Unavailable;
    QFile readBack(path);
    if (!readBack.open(QIODevice::ReadOnly))
        co_return ShareOutcome::Unavailable;
    // The portal takes an open descriptor, not a path: the receiver gets exactly this file.
    const QDBusUnixFileDescriptor descriptor(readBack.handle());
    QCoro::Task<ShareOutcome> offered = callPortal(
        QStringLiteral("OpenFile"), QVariant::fromValue(descriptor), std::move(parent));
    co_return co_await std::move(offered);
}

} // namespace

PortalSharePort::PortalSharePort(QWidget* context)
    : m_context(context)
{
}

bool PortalSharePort::available() const
{
    return portalPresent(QDBusConnection::sessionBus());
}

QString PortalSharePort::parentWindow() const
{
    if (!m_context || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return {};
    const QWidget* window = m_context->window();
    if (!window || !window->windowHandle())
        return {};
    return QStringLiteral("x11:%1").arg(window->windowHandle()->winId(), 0, 16);
}

QCoro::Task<ShareOutcome> PortalSharePort::shareFile(ShareFile file, QRect)
{
    QCoro::Task<ShareOutcome> offered
        = offerFile(std::move(file.bytes), std::move(file.name), parentWindow());
    co_return co_await std::move(offered);
}

QCoro::Task<ShareOutcome> PortalSharePort::shareText(QString text, QRect)
{
    const QUrl link(text, QUrl::StrictMode);
    if (link.isValid() && link.scheme() == QStringLiteral("https") && !link.host().isEmpty()) {
        QCoro::Task<ShareOutcome> opened
            = callPortal(QStringLiteral("OpenURI"), link.toString(), parentWindow());
        co_return co_await std::move(opened);
    }
    QCoro::Task<ShareOutcome> offered
        = offerFile(text.toUtf8(), QStringLiteral("shared.txt"), parentWindow());
    co_return co_await std::move(offered);
}

#include "share_port.moc"
