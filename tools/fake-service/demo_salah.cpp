// The demo's Salah page: voluntary prayer kinds and the day's sunnah, activity for every asked day
// (four of five prayed), the dashboard counts and two guidance items, all from demo/salah.json.

#include "demo_service.h"
#include "demo_data.h"

#include "core/prayer_timing.h"

#include <QDate>
#include <QUrlQuery>

void DemoService::registerSalah(FakeService& fake)
{
    const Json demo = readDemo(QStringLiteral("salah.json"));
    const auto serve = [this, &fake](const char* path, Json reply) {
        fake.on("GET", QStringLiteral("/api/v1") + QString::fromLatin1(path),
            [this, reply](const FakeRequest& request) {
                return authorised(request) ? FakeReply::json(200, reply) : unauthenticated();
            });
    };
    serve("/worship/prayer-kinds", demo["prayer-kinds"]);
    serve("/worship/voluntary-prayer", demo["voluntary-prayer"]);
    serve("/worship/dashboard-counts", demo["dashboard-counts"]);
    serve("/worship/guidance/salah", demo["guidance"]);
    // One activity row for each day of the asked range.
    const Json row = demo["day-activity"];
    fake.on("GET", "/api/v1/worship/day-activity", [this, row](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const QUrlQuery query(request.query);
        const QDate start = QDate::fromString(query.queryItemValue(QStringLiteral("start")), Qt::ISODate);
        const QDate end = QDate::fromString(query.queryItemValue(QStringLiteral("end")), Qt::ISODate);
        if (!start.isValid() || !end.isValid() || end < start || start.daysTo(end) > 400)
            return FakeReply::json(422, {{"code", "invalid_date"}});
        Json rows = Json::array();
        for (QDate day = start; day <= end; day = day.addDays(1)) {
            Json each = row;
            each["day"] = day.toString(Qt::ISODate).toStdString();
            rows.push_back(each);
        }
        return FakeReply::json(200, rows);
    });
}
