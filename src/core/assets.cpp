/*
 * Reads asset bytes by path from Qt's resources or from memory; a missing asset gives nullopt, an
 * empty one gives empty bytes.
 */
#include "core/assets.h"

#include <QFile>

std::optional<QByteArray> ResourceAssets::read(const QString& path) const
{
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

const AssetReader& bundledAssets()
{
    static const ResourceAssets reader;
    return reader;
}

MemoryAssets& MemoryAssets::add(const QString& path, QByteArray bytes)
{
    // Adding a path again replaces its bytes.
    m_files.insert(path, std::move(bytes));
    return *this;
}

std::optional<QByteArray> MemoryAssets::read(const QString& path) const
{
    const auto it = m_files.constFind(path);
    if (it == m_files.cend())
        return std::nullopt;
    return *it;
}
