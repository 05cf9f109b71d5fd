#pragma once
// The protection controller's files and its calls into the host program: the state files of the
// application-support folder, and the window-protection channel with the adhan copy it plays.

#include "core/protection/protection_ports.h"

#include <QString>

#include <memory>
#include <mutex>

class AssetReader;
class PlatformChannel;

// A file of the application-support folder (or of the folder given), replaced whole: the text goes
// to the name + ".tmp", is flushed to the disk, then renamed over the file, so that a reader, or
// the next start after a crash at any instant, sees the old text or the new one, never a part.
class FileProtectionStore final : public ProtectionStore
{
public:
    // An empty folder means the application-support folder, looked up on first use.
    explicit FileProtectionStore(QString name, QString folder = QString());

    const QString& name() const { return m_name; }
    QString path() const;

    std::optional<std::string> read() const override;
    void write(const std::string& text) override;

private:
    QString m_name;
    mutable QString m_folder;
    // One write at a time: two writers would share the ".tmp" file.
    std::mutex m_writing;
};

// The window-protection channel of the host ("tavrinapp/windows_protection").
class WindowsProtectionPlatform final : public ProtectionPlatform
{
public:
    // The adhan is copied from the assets into `adhanFolder`, a folder of the user's own.
    // Without a channel (no host program serves one) the window keeps its own presentation, no
    // adhan plays and the workstation stays unlocked: the calls answer false and do nothing.
    WindowsProtectionPlatform(std::shared_ptr<PlatformChannel> channel, const AssetReader& assets,
        QString adhanFolder);

    QCoro::Task<void> present(std::string mode) override;
    QCoro::Task<void> taskbar(qint64 remaining, qint64 total) override;
    QCoro::Task<bool> playAdhan(std::string key) override;
    QCoro::Task<void> stopAdhan() override;
    QCoro::Task<bool> lockWorkstation() override;

private:
    std::shared_ptr<PlatformChannel> m_channel;
    const AssetReader& m_assets;
    QString m_adhanFolder;
};
