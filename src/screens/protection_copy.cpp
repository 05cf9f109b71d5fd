#include "screens/protection_copy.h"

#include "core/strings.h"

QString pc(const QString& english)
{
    return ::tr(english);
}
