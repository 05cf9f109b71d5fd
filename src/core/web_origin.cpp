/*
 * Answers the site origin compiled in, without checking its form.
 */
#include "core/web_origin.h"

QString publicWebOrigin()
{
    return QStringLiteral(TAVRIN_WEB_ORIGIN);
}
