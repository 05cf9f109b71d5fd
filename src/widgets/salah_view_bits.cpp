/*
 * Stateless helpers for building labels, sizing fonts, reading Json maps without checks at each
 * call, and converting dates.
 */
#include "widgets/salah_view_bits.h"

#include "core/layout.h"
#include "core/strings.h"
#include "widgets/scaled_style.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace SalahViews {

QString tt(const char* english) { return ::tr(QString::fromUtf8(english)); }

QLabel* plainLabel(const QString& text, const QString& name)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

void setPixelSize(QWidget* widget, int size, int weight)
{
    // A negative weight, the default, leaves the widget's weight alone. The size is set last, on
    // the font that already has the new weight.
    if (weight >= 0) {
        QFont font = widget->font();
        font.setWeight(QFont::Weight(weight));
        widget->setFont(font);
    }
    setScaledPixelSize(widget, size);
}

const Json& member(const Json& map, const char* key)
{
    // Static, so the reference returned for a missing key stays valid. A found value is a
    // reference into map, which must therefore outlive it.
    static const Json none;
    if (!map.is_object())
        return none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

Json mapOf(const Json& value) { return value.is_object() ? value : Json::object(); }

std::chrono::year_month_day ymd(QDate date)
{
    return std::chrono::year_month_day(std::chrono::year(date.year()),
        std::chrono::month(unsigned(date.month())), std::chrono::day(unsigned(date.day())));
}

} // namespace SalahViews
