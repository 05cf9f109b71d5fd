/*
 * Resolves the application's folders through Qt's standard locations and only builds paths.
 */
#include "core/app_folders.h"

#include <QDir>
#include <QStandardPaths>

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString privateTemporaryFolder()
{
#ifdef Q_OS_WIN
    // The temporary folder is the user's own there.
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrin"));
#else
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder the per-user cache folder serves instead, so the result still
    // belongs to one user.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return QDir(base).filePath(QStringLiteral("tavrin"));
#endif
}
