#pragma once
// Read access to the assets that ship with the application ("assets/data/…", "assets/images/…").
// The real reader serves the Qt resources compiled into the library; tests hand in their own.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class AssetReader
{
public:
    virtual ~AssetReader() = default;
    // The bytes of an asset by its path ("assets/data/prayer-methods.json"); none when missing.
    virtual std::optional<QByteArray> read(const QString& path) const = 0;
};

class ResourceAssets final : public AssetReader
{
public:
    std::optional<QByteArray> read(const QString& path) const override;
};

// The shipped assets; stateless, so one reader serves the whole application.
const AssetReader& bundledAssets();

// Assets held in memory, for tests.
class MemoryAssets final : public AssetReader
{
public:
    MemoryAssets& add(const QString& path, QByteArray bytes);
    std::optional<QByteArray> read(const QString& path) const override;

private:
    QHash<QString, QByteArray> m_files;
};
