#include "core/app_folders.h"

#include <QStandardPaths>

QString applicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
