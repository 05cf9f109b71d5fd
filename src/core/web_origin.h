#pragma once
// The service's public web site, where permalinks and public picture links lead. Its origin is a
// build setting (TAVRIN_WEB_ORIGIN): "https://" and a host, no path and no trailing "/".

#include <QString>

QString publicWebOrigin();
