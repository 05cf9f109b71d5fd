#include "core/protection/protection_host_io.h"

#include "core/app_folders.h"
#include "core/errors.h"
#include "core/owner_ringtones.h"
#include "core/platform_channel.h"
#include "core/private_files.h"

#include <QDir>
#include <QFile>

FileProtectionStore::FileProtectionStore(QString name, QString folder)
    : m_name(std::move(name))
    , m_folder(std::move(folder))
{ }

QString FileProtectionStore::path() const
{
    if (m_folder.isEmpty())
        m_folder = applicationSupportFolder();
    return QDir(m_folder).filePath(m_name);
}

std::optional<std::string> FileProtectionStore::read() const
{
    // What the user locked is theirs alone: a folder and file left open by an earlier version
    // are closed before they are read.
    const QString target = path();
    const QString folder = QFileInfo(target).absolutePath();
    if (QFileInfo::exists(folder)) {
        try {
            ensurePrivateFolder(folder);
        } catch (const PlatformFailure&) {
            // Not ours to close (a link, someone else's folder): read as before.
        }
    }
    keepFilePrivate(folder, m_name);
    QFile file(target);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("read_failed", utf8(file.errorString()));
    const QByteArray bytes = file.readAll();
    // A part of the file would read as no protection at all.
    if (file.error() != QFileDevice::NoError)
        throw PlatformFailure("read_failed", utf8(file.errorString()));
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void FileProtectionStore::write(const std::string& text)
{
    const std::lock_guard lock(m_writing);
    const QString folder = QFileInfo(path()).absolutePath();
    try {
        ensurePrivateFolder(folder);
    } catch (const PlatformFailure&) {
        throw PlatformFailure("write_failed", "The folder cannot be made");
    }
    // Written whole, readable by the user alone, and on the disk before it replaces the old one.
    writePrivateFile(folder, m_name, QByteArray(text.data(), qsizetype(text.size())));
}

WindowsProtectionPlatform::WindowsProtectionPlatform(
    std::shared_ptr<PlatformChannel> channel, const AssetReader& assets, QString adhanFolder)
    : m_channel(std::move(channel))
    , m_assets(assets)
    , m_adhanFolder(std::move(adhanFolder))
{ }

QCoro::Task<void> WindowsProtectionPlatform::present(std::string mode)
{
    if (!m_channel)
        co_return;
    QCoro::Task<Json> call = m_channel->invokeMethod("present", Json{{"mode", mode}});
    co_await std::move(call);
}

QCoro::Task<void> WindowsProtectionPlatform::taskbar(qint64 remaining, qint64 total)
{
    if (!m_channel)
        co_return;
    QCoro::Task<Json> call = m_channel->invokeMethod(
        "taskbar", Json{{"remaining", remaining}, {"total", total}, {"title", "Tavrin"}});
    co_await std::move(call);
}

QCoro::Task<bool> WindowsProtectionPlatform::playAdhan(std::string key)
{
    // Nothing would play the copy, so none is made.
    if (!m_channel)
        co_return false;
    try {
        const QString path = ownerAdhanCopy(m_assets, key, m_adhanFolder);
        QCoro::Task<Json> call
            = m_channel->invokeMethod("playAdhan", Json{{"path", utf8(QDir::toNativeSeparators(path))}});
        const Json answer = co_await std::move(call);
        co_return answer.is_boolean() && answer.get<bool>();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> WindowsProtectionPlatform::stopAdhan()
{
    if (!m_channel)
        co_return;
    QCoro::Task<Json> call = m_channel->invokeMethod("stopAdhan");
    co_await std::move(call);
}

QCoro::Task<bool> WindowsProtectionPlatform::lockWorkstation()
{
    if (!m_channel)
        co_return false;
    QCoro::Task<Json> call = m_channel->invokeMethod("lockWorkstation");
    const Json answer = co_await std::move(call);
    co_return answer.is_boolean() && answer.get<bool>();
}
