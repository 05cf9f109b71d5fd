// The demo's Salah page: voluntary prayer kinds, two guidance items, and the activity of every
// asked day and the dashboard counts, both worked out from the records the forms keep (a prayer
// marked missed or a voluntary prayer recorded shows in the calendar, the rings and the counts at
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

// The voluntary counts of the periods around `day` ("yyyy-MM-dd"): kind key, then "day", "week"
// (from Sunday), "month" and "lifetime", then "prayers". The lifetime adds the records to what the
// history counted before them.
Json voluntaryCounts(const Json& before, const Json& records, const QDate& day)
{
    const QDate weekStart = day.addDays(-(day.dayOfWeek() % 7));
    const QDate monthStart(day.year(), day.month(), 1);
    const std::pair<const char*, std::pair<QDate, QDate>> periods[] = {
        {"day", {day, day}},
        {"week", {weekStart, weekStart.addDays(6)}},
        {"month", {monthStart, monthStart.addMonths(1).addDays(-1)}},
    };
    Json counts = Json::object();
    const auto add = [&counts](const std::string& key, const char* period, long long prayers) {
        Json& entry = counts[key][period];
        entry["prayers"] = count(entry, "prayers") + prayers;
    };
    const Json counted = object(before);
    for (const auto& item : counted.items()) {
        for (const char* period : {"day", "week", "month"})
            add(item.key(), period, 0);
        add(item.key(), "lifetime", count(before, item.key()));
    }
    for (const Json& record : objects(records)) {
        const std::string key = textOf(valueAt(record, "prayer_key"));
        const QDate on
            = QDate::fromString(qstr(textOf(valueAt(record, "prayer_date"))), Qt::ISODate);
        for (const auto& [period, range] : periods)
            add(key, period, on >= range.first && on <= range.second ? 1 : 0);
        add(key, "lifetime", 1);
    }
    return counts;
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
    // From the history's first day on, each day counts its records (the forms fill the days
    // before their canned ones from the history's pattern). Every row, count and ring, and the
    // calendar, is worked out from these records alone, so they all agree.
    const Json history = valueAt(demo, "history");
    const QDate begun = QDate::fromString(qstr(textOf(valueAt(history, "start"))), Qt::ISODate);
    const auto dayOf = [this, begun](const QDate& day) -> std::pair<long long, long long> {
        if (!begun.isValid() || day < begun)
            return {0, 0};
        const std::string text = utf8(day.toString(Qt::ISODate));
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
            const QDate asked = QDate::fromString(
                QUrlQuery(request.query).queryItemValue(QStringLiteral("day")), Qt::ISODate);
            const Json voluntary = voluntaryCounts(valueAt(history, "voluntary"),
                m_salahShare->voluntaryRecords(), asked.isValid() ? asked : last);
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
