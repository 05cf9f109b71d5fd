/*
 * Passes the address to QDesktopServices and finishes without ever suspending.
 */
#include "core/uri_opener.h"

#include <QDesktopServices>

QCoro::Task<bool> DesktopUriOpener::open(QUrl uri)
{
    co_return QDesktopServices::openUrl(uri);
}
