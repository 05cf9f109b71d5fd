// The demo's Salah page: voluntary prayer kinds, two guidance items, and the activity of every
// asked day and the dashboard counts, both worked out from the history and the records the forms
// keep (a prayer marked missed or a voluntary prayer recorded shows in the rings and counts at
// once).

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
    // Before the demo's records the history keeps a weekly pattern from its first day on; from
    // the first record on each day counts its records. Every row, count and ring is worked out
    // from these days alone, so they all agree.
    const Json history = valueAt(demo, "history");
    const QDate begun = QDate::fromString(qstr(textOf(valueAt(history, "start"))), Qt::ISODate);
    const Json pattern = valueAt(history, "daily_completed");
    const auto dayOf = [this, begun, pattern](const QDate& day) -> std::pair<long long, long long> {
        if (!begun.isValid() || day < begun)
            return {0, 0};
        const std::string text = utf8(day.toString(Qt::ISODate));
        if (text < m_salahForms->firstRecordDay()) {
            const qint64 index = begun.daysTo(day) % qint64(std::max<size_t>(1, pattern.size()));
            return {pattern.is_array() && !pattern.empty() ? pattern[size_t(index)].get<long long>()
                                                           : 0,
                5};
        }
        long long completed = 0;
        for (const Json& record : m_salahForms->recordsBetween(text, text))
            completed += prayed(record);
        return {completed, 5};
    };
    fake.on("GET", "/api/v1/worship/day-activity", [this, dayOf](const FakeRequest& request) {
        if (!authorised(request))
            return unauthenticated();
        const QUrlQuery query(request.query);
        const QDate start = QDate::fromString(query.queryItemValue(QStringLiteral("start")), Qt::ISODate);
        const QDate end = QDate::fromString(query.queryItemValue(QStringLiteral("end")), Qt::ISODate);
        if (!start.isValid() || !end.isValid() || end < start || start.daysTo(end) > 400)
            return FakeReply::json(422, {{"code", "invalid_date"}});
        Json rows = Json::array();
        for (QDate day = start; day <= end; day = day.addDays(1)) {
            const auto [completed, tracked] = dayOf(day);
            rows.push_back({{"day", utf8(day.toString(Qt::ISODate))},
                {"salah_completed", completed}, {"salah_tracked", tracked}});
        }
        return FakeReply::json(200, rows);
    });
    fake.on("GET", "/api/v1/worship/dashboard-counts",
        [this, dayOf, begun, history](const FakeRequest& request) {
            if (!authorised(request))
                return unauthenticated();
            const QDate last = QDate::fromString(qstr(today()), Qt::ISODate);
            long long completed = 0;
            long long applicable = 0;
            for (QDate day = begun; begun.isValid() && day <= last; day = day.addDays(1)) {
                const auto [done, tracked] = dayOf(day);
                completed += done;
                applicable += tracked;
            }
            Json voluntary = object(valueAt(history, "voluntary"));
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
                        {{"start", valueAt(history, "start")}, {"end", nullptr},
                            {"completed", completed}, {"applicable", applicable},
                            {"percent", percent}}},
                    {"voluntary", voluntary}});
        });
}
