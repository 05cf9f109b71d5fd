#pragma once
// Small pieces that the Salah page's views share: translated English, labels for texts that may
// come from the service, fonts by pixel size, the text scale, reading a JSON map, and calendar
// dates between Qt and the worship core.

#include "core/json.h"

#include <QDate>
#include <QString>

#include <chrono>

class QLabel;
class QWidget;

namespace SalahViews {

// `english` through tr.
QString tt(const char* english);
// A word-wrapped label that never reads its text as markup: service texts (cities, plans,
// guidance) can carry neither rich text nor remote images.
QLabel* plainLabel(const QString& text, const QString& name = QString());
// The widget's font at `size` pixels of normal-sized text, at the user's text scale (and `weight`,
// when given).
void setPixelSize(QWidget* widget, int size, int weight = -1);
// The value under `key` of a map; null for a missing key or a value that is no map.
const Json& member(const Json& map, const char* key);
// The value when it is a map, else an empty map.
Json mapOf(const Json& value);
std::chrono::year_month_day ymd(QDate date);

} // namespace SalahViews
