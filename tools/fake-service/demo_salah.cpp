// The demo's Salah page: voluntary prayer kinds, two guidance items, and the activity of every
// asked day and the dashboard counts, both worked out from the records the forms keep (a prayer
// marked missed or a voluntary prayer recorded shows in the rings and counts at once).

#include "demo_service.h"
#include "demo_data.h"
#include "demo_salah_forms.h"
#include "demo_salah_share.h"

#include "core/prayer_timing.h"

#include <QDate>
#include <QUrlQuery>

#include <cmath>

namespace {

// A record that says the prayer was prayed, in its time or made up later.
bool prayed(const Json& record)
{
    const std::optional<std::string> state = stringAt(record, "state");
    return state == "completed" || state == "qada_completed";
}

long long count(const Json& map, const std::string& key)
{
    return static_cast<long long>(numberAt(map, key).value_or(0));
}

} // namespace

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
    serve("/worship/guidance/salah", demo["guidance"]);
    // One activity row for each day of the asked range: the five prayers tracked, those recorded
    // as prayed completed.
    fake.on("GET", "/api/v1/worship/day-activity", [this](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const QUrlQuery query(request.query);
        const QDate start = QDate::fromString(query.queryItemValue(QStringLiteral("start")), Qt::ISODate);
        const QDate end = QDate::fromString(query.queryItemValue(QStringLiteral("end")), Qt::ISODate);
        if (!start.isValid() || !end.isValid() || end < start || start.daysTo(end) > 400)
            return FakeReply::json(422, {{"code", "invalid_date"}});
        Json rows = Json::array();
        for (QDate day = start; day <= end; day = day.addDays(1)) {
            const std::string text = utf8(day.toString(Qt::ISODate));
            long long completed = 0;
            for (const Json& record : m_salahForms->recordsBetween(text, text))
                completed += prayed(record);
            rows.push_back({{"day", text}, {"salah_completed", completed}, {"salah_tracked", 5}});
        }
        return FakeReply::json(200, rows);
    });
    // The counts of the years before the demo's records, with the records on top.
    const Json before = valueAt(demo, "counts-before-records");
    fake.on("GET", "/api/v1/worship/dashboard-counts", [this, before](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const std::string first = m_salahForms->firstRecordDay();
        const std::string last = today();
        long long completed = count(before, "completed");
        for (const Json& record : m_salahForms->recordsBetween(first, last))
            completed += prayed(record);
        const QDate from = QDate::fromString(qstr(first), Qt::ISODate);
        const QDate to = QDate::fromString(qstr(last), Qt::ISODate);
        const long long applicable = count(before, "applicable") + 5 * (from.daysTo(to) + 1);
        Json voluntary = object(valueAt(before, "voluntary"));
        for (const Json& record : m_salahShare->voluntaryRecords()) {
            const std::string key = textOf(valueAt(record, "prayer_key"));
            voluntary[key] = count(voluntary, key) + 1;
        }
        const Json percent = applicable > 0
            ? Json(std::llround(100.0 * double(completed) / double(applicable)))
            : Json();
        return FakeReply::json(200,
            {{"lifetime_completed", completed},
                {"lifetime_progress",
                    {{"start", valueAt(before, "start")}, {"end", nullptr},
                        {"completed", completed}, {"applicable", applicable},
                        {"percent", percent}}},
                {"voluntary", voluntary}});
    });
}
