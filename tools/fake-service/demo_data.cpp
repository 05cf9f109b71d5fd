/*
 * Gives the demo its clock, its canned JSON and its prayer times. Missing canned data ends the
 * program, while a prayer day that cannot be worked out is just no value.
 */
#include "demo_data.h"

#include "core/assets.h"
#include "core/clock.h"
#include "core/instant.h"
#include "core/prayer_alarm_plan.h"

#include <QFile>

QDateTime demoNow()
{
    const auto since = systemClock().now().time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count(), Qt::UTC);
}

Json readDemo(const QString& name)
{
    QFile file(QStringLiteral(":/demo/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fake-service: the demo data %s is missing", qPrintable(name));
    const std::optional<Json> data = parseJson(file.readAll());
    if (!data || !data->is_object())
        qFatal("fake-service: the demo data %s is not a JSON map", qPrintable(name));
    return *data;
}

std::optional<PrayerDay> prayerDayOf(const Json& profile, const std::string& day)
{
    // Parsed at the first call and kept for the program's life, a failed parse included, after
    // which no day has times.
    static const std::optional<Json> methods = parseJson(
        bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json")).value_or(""));
    const std::optional<IsoDateTime> date = parseIsoDateTime(day);
    if (!methods || !date)
        return std::nullopt;
    try {
        // May throw for a profile it cannot use; the catch below turns that into no value, so
        // callers check only the optional.
        return prayerForProfile(profile, date->civil.date(), *methods);
    } catch (...) {
        return std::nullopt;
    }
}
