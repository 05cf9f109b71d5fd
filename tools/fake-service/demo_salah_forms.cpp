#include "demo_salah_forms.h"
#include "demo_data.h"

#include "core/clock.h"
#include "core/prayer_timing.h"
#include "core/url_encoding.h"
#include "core/zone_db.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

FakeReply ok(const Json& body = Json::object())
{
    return FakeReply::json(200, body);
}

// The canned day "days_ago" days before `today` ("yyyy-MM-dd").
std::string daysBefore(const std::string& today, int days)
{
    const auto date = parseIsoDateTime(today)->civil.plusDays(-days);
    return date.dateText();
}

std::string decoded(const QString& segment)
{
    return utf8(QUrl::fromPercentEncoding(segment.toUtf8()));
}

} // namespace

DemoSalahForms::DemoSalahForms(FakeService& fake, Authorised authorised,
    std::function<Json()> profile, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_profile(std::move(profile))
{
    m_data = readDemo(QStringLiteral("salah_forms.json"));
    const std::string day = today();
    for (Json record : objects(m_data["records"])) {
        record["prayer_date"] = daysBefore(day, record.value("days_ago", 0));
        record.erase("days_ago");
        m_records.push_back(record);
    }
    for (Json period : objects(m_data["exemptions"])) {
        const int ago = period.value("days_ago", 0);
        period["start_date"] = daysBefore(day, ago);
        period["end_date"] = daysBefore(day, ago - period.value("days", 1) + 1);
        period.erase("days_ago");
        period.erase("days");
        m_periods.push_back(period);
    }

    const auto guarded = [this](auto handler) {
        return [this, handler](const FakeRequest& request) {
            return m_authorised(request) ? handler(request) : unauthenticated();
        };
    };
    fake.on("GET", "/api/v1/worship/prayer-places",
        guarded([this](const FakeRequest&) { return ok(m_data["prayer_places"]); }));
    fake.on("GET", "/api/v1/worship/salah",
        guarded([this](const FakeRequest& request) { return records(request); }));
    fake.on("PUT", "/api/v1/worship/salah",
        guarded([this](const FakeRequest& request) { return putRecord(request); }));
    fake.on("GET", "/api/v1/worship/exemptions",
        guarded([this](const FakeRequest&) { return ok(m_periods); }));
    fake.on("POST", "/api/v1/worship/exemptions",
        guarded([this](const FakeRequest& request) { return addPeriod(request); }));
    fake.onPrefix("POST", "/api/v1/worship/exemptions/",
        guarded([this](const FakeRequest& request) { return changePeriod(request); }));
    fake.onPrefix("DELETE", "/api/v1/worship/exemptions/",
        guarded([this](const FakeRequest& request) { return changePeriod(request); }));
    fake.on("GET", "/api/v1/worship/qada",
        guarded([this](const FakeRequest&) { return ok(m_data["qada"]); }));
    for (const char* method : {"PUT", "POST"}) {
        fake.onPrefix(method, "/api/v1/worship/qada/",
            guarded([this](const FakeRequest& request) { return changeQada(request); }));
    }
}

std::string DemoSalahForms::today() const
{
    const Zone zone = ZoneDb::find(textOf(m_profile()["timezone"])).value_or(ZoneDb::utc());
    return prayerDate(zone.toCivil(systemClock().now()));
}

FakeReply DemoSalahForms::records(const FakeRequest& request) const
{
    const QUrlQuery query(request.query);
    const std::string start = utf8(query.queryItemValue(QStringLiteral("start")));
    const std::string end = query.hasQueryItem(QStringLiteral("end"))
        ? utf8(query.queryItemValue(QStringLiteral("end")))
        : start;
    if (!isPrayerDay(start) || !isPrayerDay(end))
        return FakeReply::json(422, {{"code", "invalid_date"}});
    return ok(recordsBetween(start, end));
}

Json DemoSalahForms::recordsBetween(const std::string& start, const std::string& end) const
{
    Json found = Json::array();
    for (const Json& record : m_records) {
        const std::string day = textOf(valueAt(record, "prayer_date"));
        if (day >= start && day <= end)
            found.push_back(record);
    }
    return found;
}

std::string DemoSalahForms::firstRecordDay() const
{
    std::string first = today();
    for (const Json& record : m_records)
        first = std::min(first, textOf(valueAt(record, "prayer_date")));
    return first;
}

FakeReply DemoSalahForms::putRecord(const FakeRequest& request)
{
    const Json body = request.json();
    const std::optional<std::string> day = stringAt(body, "prayer_date");
    const std::optional<std::string> prayer = stringAt(body, "prayer");
    if (!day || !isPrayerDay(*day) || !prayer)
        return FakeReply::json(422, {{"code", "invalid_request"}});
    if (*day > today())
        return FakeReply::json(422, {{"code", "future_prayer_time"}});
    for (Json& record : m_records) {
        if (record["prayer_date"] == *day && record["prayer"] == *prayer) {
            record = body;
            return ok(record);
        }
    }
    m_records.push_back(body);
    return ok(body);
}

FakeReply DemoSalahForms::addPeriod(const FakeRequest& request)
{
    Json period = request.json();
    if (!period.is_object() || !isPrayerDay(stringAt(period, "start_date").value_or("")))
        return FakeReply::json(422, {{"code", "invalid_request"}});
    period["id"] = "ex-new-" + std::to_string(++m_nextPeriod);
    period["has_encrypted_reason"] = period.contains("reason_ciphertext");
    m_periods.push_back(period);
    return ok(period);
}

FakeReply DemoSalahForms::changePeriod(const FakeRequest& request)
{
    const QStringList parts = request.path.mid(QStringLiteral("/api/v1/worship/exemptions/").size())
                                  .split(QLatin1Char('/'));
    const std::string id = decoded(parts.value(0));
    for (auto it = m_periods.begin(); it != m_periods.end(); ++it) {
        if (textOf((*it)["id"]) != id)
            continue;
        if (request.method == QLatin1String("DELETE")) {
            m_periods.erase(it);
            return ok();
        }
        if (parts.value(1) != QLatin1String("close"))
            break;
        const std::string end = utf8(QUrlQuery(request.query).queryItemValue("end_date"));
        if (!isPrayerDay(end) || end < textOf((*it)["start_date"]))
            return FakeReply::json(422, {{"code", "invalid_date"}});
        (*it)["end_date"] = end;
        return ok(*it);
    }
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply DemoSalahForms::changeQada(const FakeRequest& request)
{
    const QStringList parts
        = request.path.mid(QStringLiteral("/api/v1/worship/qada/").size()).split(QLatin1Char('/'));
    const std::string type = decoded(parts.value(0));
    bool ok = false;
    const long long count = QUrlQuery(request.query).queryItemValue("count").toLongLong(&ok);
    if (!type.starts_with("salah_") || !ok || count < 0 || count > 100000)
        return FakeReply::json(422, {{"code", "invalid_count"}});
    Json* row = nullptr;
    for (Json& entry : m_data["qada"]) {
        if (entry["obligation_type"] == type)
            row = &entry;
    }
    if (!row) {
        m_data["qada"].push_back({{"obligation_type", type}, {"outstanding_count", 0},
            {"completed_count", 0}, {"opening_balance", 0}});
        row = &m_data["qada"].back();
    }
    if (parts.value(1) == QLatin1String("opening-balance") && request.method == "PUT") {
        (*row)["opening_balance"] = count;
        (*row)["outstanding_count"] = count;
    } else if (parts.value(1) == QLatin1String("complete") && request.method == "POST" && count >= 1) {
        (*row)["completed_count"] = (*row)["completed_count"].get<long long>() + count;
        (*row)["outstanding_count"]
            = std::max(0LL, (*row)["outstanding_count"].get<long long>() - count);
    } else {
        return FakeReply::json(422, {{"code", "invalid_count"}});
    }
    return FakeReply::json(200, *row);
}
