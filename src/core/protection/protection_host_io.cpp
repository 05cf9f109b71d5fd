#include "core/protection/protection_host_io.h"

#include "core/app_folders.h"
#include "core/errors.h"
#include "core/owner_ringtones.h"
#include "core/platform_channel.h"

#include <QDir>
#include <QFile>

#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool flushToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

} // namespace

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
    QFile file(path());
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("read_failed", utf8(file.errorString()));
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void FileProtectionStore::write(const std::string& text)
{
    const std::lock_guard lock(m_writing);
    const QString target = path();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw PlatformFailure("write_failed", "The folder cannot be made");
    const QString temporary = target + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw PlatformFailure("write_failed", utf8(file.errorString()));
    const bool written = file.write(text.data(), qint64(text.size())) == qint64(text.size())
        && flushToDisk(file);
    file.close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(
            QFile::encodeName(temporary).toStdString(), QFile::encodeName(target).toStdString(), error);
    }
    if (!written || error) {
        QFile::remove(temporary);
        throw PlatformFailure("write_failed", written ? error.message() : "The file was not written");
    }
}

WindowsProtectionPlatform::WindowsProtectionPlatform(
    std::shared_ptr<PlatformChannel> channel, const AssetReader& assets, QString adhanFolder)
    : m_channel(std::move(channel))
    , m_assets(assets)
    , m_adhanFolder(std::move(adhanFolder))
{ }

QCoro::Task<void> WindowsProtectionPlatform::present(std::string mode)
{
    QCoro::Task<Json> call = m_channel->invokeMethod("present", Json{{"mode", mode}});
    co_await std::move(call);
}

QCoro::Task<void> WindowsProtectionPlatform::taskbar(qint64 remaining, qint64 total)
{
    QCoro::Task<Json> call = m_channel->invokeMethod(
        "taskbar", Json{{"remaining", remaining}, {"total", total}, {"title", "Tavrin"}});
    co_await std::move(call);
}

QCoro::Task<bool> WindowsProtectionPlatform::playAdhan(std::string key)
{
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
    QCoro::Task<Json> call = m_channel->invokeMethod("stopAdhan");
    co_await std::move(call);
}

QCoro::Task<bool> WindowsProtectionPlatform::lockWorkstation()
{
    QCoro::Task<Json> call = m_channel->invokeMethod("lockWorkstation");
    const Json answer = co_await std::move(call);
    co_return answer.is_boolean() && answer.get<bool>();
}
