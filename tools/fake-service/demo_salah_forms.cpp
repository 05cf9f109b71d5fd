/*
 * Serves the demo's prayer record, exemption and Qada routes from memory. The constructor turns
 * canned entries with relative days into dated ones, counted back from today in the profile's
 * zone, fills the earlier days from the history's pattern and then registers the routes. Canned,
 * pattern and PUT records all pass through keep, which holds one record per prayer and day, and
 * recordsBetween reads them back. Periods and the Qada ledger change in place, so a later GET
 * returns what earlier requests left. Each route checks authorisation before its handler runs.
 */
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
    // The parsed value is used without a test, so `today` has to be a valid day.
    const auto date = parseIsoDateTime(today)->civil.plusDays(-days);
    return date.dateText();
}

// Callers split the path first and decode afterwards, so an encoded slash stays inside its
// segment.
std::string decoded(const QString& segment)
{
    return utf8(QUrl::fromPercentEncoding(segment.toUtf8()));
}

// The instant of a prayer's time on a day ("yyyy-MM-dd") for the profile; none without one.
std::optional<Instant> prayerTime(
    const Json& profile, const std::string& day, std::string_view prayer)
{
    // The result is empty in two cases: the profile gives no times for the day, or the day has
    // none for this prayer.
    const std::optional<PrayerDay> times = prayerDayOf(profile, day);
    return times ? times->at(prayer) : std::nullopt;
}

// A day of the history before the canned records: `prayed` of the five prayed at home, the others
// missed (Fajr first, as in the weeks the pattern stands for).
Json historyDay(const std::string& day, long long prayed)
{
    struct Prayer
    {
        const char* key;
        int rakat;
    };
    static constexpr Prayer prayers[]
        = {{"fajr", 2}, {"dhuhr", 4}, {"asr", 4}, {"maghrib", 3}, {"isha", 4}};
    static constexpr const char* missedFirst[] = {"fajr", "isha", "asr", "dhuhr", "maghrib"};
    // The clamp keeps `missed` between 0 and 5, so the search below cannot run past missedFirst.
    // With 3 prayed, 2 are missed: Fajr and Isha. With 5 or more prayed the searched range is
    // empty and all five are kept.
    const long long missed = 5 - std::clamp(prayed, 0LL, 5LL);
    Json records = Json::array();
    for (const Prayer& prayer : prayers) {
        // A prayer is kept when it is not among the first `missed` entries; find then returns the
        // end of that shortened range.
        const bool kept = std::find(std::begin(missedFirst), std::begin(missedFirst) + missed,
                              std::string_view(prayer.key))
            == std::begin(missedFirst) + missed;
        Json record = {{"prayer_date", day}, {"prayer", prayer.key}};
        if (kept) {
            record["state"] = "completed";
            record["context"] = "home";
            record["rakat"] = prayer.rakat;
        } else {
            record["state"] = "missed";
            record["context"] = "unspecified";
        }
        records.push_back(record);
    }
    return records;
}

} // namespace

DemoSalahForms::DemoSalahForms(FakeService& fake, Authorised authorised,
    std::function<Json()> profile, const Clock& clock, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_profile(std::move(profile))
    , m_clock(clock)
{
    m_data = readDemo(QStringLiteral("salah_forms.json"));
    const std::string day = today();
    const Json prayerProfile = m_profile();
    // The earliest day that has a canned record, which is where the pattern below stops. It starts
    // at today, so without canned records the pattern runs up to yesterday.
    std::string canned = day;
    for (Json record : objects(m_data["records"])) {
        record["prayer_date"] = daysBefore(day, record.value("days_ago", 0));
        record.erase("days_ago");
        const std::string on = textOf(record["prayer_date"]);
        // A prayer whose time has not come yet today has no record yet.
        const std::optional<Instant> time = prayerTime(prayerProfile, on, textOf(record["prayer"]));
        // A prayer of today with no known time is left out too; one whose time is exactly now is
        // kept.
        if (on == day && (!time || *time > m_clock.now()))
            continue;
        // Only records that are really kept move this back, so a skipped one leaves no gap in the
        // history.
        canned = std::min(canned, on);
        keep(record);
    }
    // Before the canned days, the history's weekly pattern: each of its days has its records, so
    // the calendar shows what the counts and rings count.
    const Json history = valueAt(readDemo(QStringLiteral("salah.json")), "history");
    const std::optional<IsoDateTime> begun = parseIsoDateTime(textOf(valueAt(history, "start")));
    const Json pattern = valueAt(history, "daily_completed");
    if (begun && pattern.is_array() && !pattern.empty()) {
        const CivilDateTime first = begun->civil;
        for (int index = 0;; ++index) {
            const std::string on = first.plusDays(index).dateText();
            // Both are "yyyy-MM-dd", so text order is date order. The pattern stops before the
            // first canned day and never replaces a canned record.
            if (on >= canned)
                break;
            // The pattern repeats from the history's first day: with seven entries, the day at
            // index 9 takes entry 2. An entry that is not a number counts as 0 prayed, so all five
            // are missed.
            const Json& prayed = pattern[size_t(index) % pattern.size()];
            for (const Json& record :
                historyDay(on, prayed.is_number() ? prayed.get<long long>() : 0))
                keep(record);
        }
    }
    for (Json period : objects(m_data["exemptions"])) {
        const int ago = period.value("days_ago", 0);
        period["start_date"] = daysBefore(day, ago);
        // Both ends belong to the period, hence the + 1: with days_ago 10 and days 3 it starts 10
        // days back and ends 8 days back. A single day ends where it starts.
        period["end_date"] = daysBefore(day, ago - period.value("days", 1) + 1);
        period.erase("days_ago");
        period.erase("days");
        m_periods.push_back(period);
    }

    // Wraps a handler so that it runs only for an authorised request. The routes capture `this`,
    // so this object has to live as long as `fake` may call them.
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
    // The profile is asked at each call, so a changed zone takes effect at once. A zone the
    // database does not know falls back to UTC.
    const Zone zone = ZoneDb::find(textOf(m_profile()["timezone"])).value_or(ZoneDb::utc());
    return prayerDate(zone.toCivil(m_clock.now()));
}

void DemoSalahForms::keep(Json record)
{
    // Indexing creates a null entry for a day not seen before; the test below turns it into a
    // list.
    Json& day = m_days[textOf(record["prayer_date"])];
    if (!day.is_array())
        day = Json::array();
    for (Json& kept : day) {
        if (kept["prayer"] == record["prayer"]) {
            // The record is replaced whole and in its place: fields the new one lacks are gone,
            // and the day's order stays as it was.
            kept = std::move(record);
            return;
        }
    }
    day.push_back(std::move(record));
}

FakeReply DemoSalahForms::records(const FakeRequest& request) const
{
    const QUrlQuery query(request.query);
    const std::string start = utf8(query.queryItemValue(QStringLiteral("start")));
    // Without an "end" the request asks for the single day `start`. An end before the start is not
    // refused and gives an empty list.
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
    // The map is sorted by day text, which is also date order, so the walk starts at the first day
    // not before `start` and the records come out day by day.
    for (auto day = m_days.lower_bound(start); day != m_days.end() && day->first <= end; ++day) {
        for (const Json& record : day->second)
            found.push_back(record);
    }
    return found;
}

bool DemoSalahForms::notRequiredOn(const std::string& day) const
{
    for (const Json& period : m_periods) {
        const std::optional<std::string> start = stringAt(period, "start_date");
        const std::optional<std::string> end = stringAt(period, "end_date");
        // Only a literal true in covers_salah counts. A period without an end covers every day
        // from its start on, and one without a start covers none.
        if (valueAt(period, "covers_salah") == Json(true) && start && *start <= day
            && (!end || *end >= day))
            return true;
    }
    return false;
}

FakeReply DemoSalahForms::putRecord(const FakeRequest& request)
{
    const Json body = request.json();
    const std::optional<std::string> day = stringAt(body, "prayer_date");
    const std::optional<std::string> prayer = stringAt(body, "prayer");
    if (!day || !isPrayerDay(*day) || !prayer)
        return FakeReply::json(422, {{"code", "invalid_request"}});
    // Only the day is compared, in the profile's zone, so a record for today passes whatever the
    // hour.
    if (*day > today())
        return FakeReply::json(422, {{"code", "future_prayer_time"}});
    keep(body);
    return ok(body);
}

FakeReply DemoSalahForms::addPeriod(const FakeRequest& request)
{
    Json period = request.json();
    if (!period.is_object() || !isPrayerDay(stringAt(period, "start_date").value_or("")))
        return FakeReply::json(422, {{"code", "invalid_request"}});
    // The counter starts at 1 and is raised before use, so the first added period is "ex-new-2".
    // An id sent by the client is overwritten.
    period["id"] = "ex-new-" + std::to_string(++m_nextPeriod);
    period["has_encrypted_reason"] = period.contains("reason_ciphertext");
    m_periods.push_back(period);
    return ok(period);
}

FakeReply DemoSalahForms::changePeriod(const FakeRequest& request)
{
    // What follows the prefix is the id and then an optional action, as in "<id>/close". value()
    // gives an empty string for a part that is not there.
    const QStringList parts = request.path.mid(QStringLiteral("/api/v1/worship/exemptions/").size())
                                  .split(QLatin1Char('/'));
    const std::string id = decoded(parts.value(0));
    for (auto it = m_periods.begin(); it != m_periods.end(); ++it) {
        if (textOf((*it)["id"]) != id)
            continue;
        if (request.method == QLatin1String("DELETE")) {
            // Erasing invalidates the iterator, so the method has to return here and not go on
            // with the loop.
            m_periods.erase(it);
            return ok();
        }
        if (parts.value(1) != QLatin1String("close"))
            break;
        const std::string end = utf8(QUrlQuery(request.query).queryItemValue("end_date"));
        // A period may end on the day it starts, but not before it.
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
    // This flag hides the ok() helper inside the method, which is why the reply at the end is
    // built with FakeReply::json.
    bool ok = false;
    const long long count = QUrlQuery(request.query).queryItemValue("count").toLongLong(&ok);
    // A missing or non-numeric count leaves the flag false. Zero passes here because it is a valid
    // opening balance; the completion branch asks for at least 1.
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
        // Taken after push_back, which may move the array's elements and leave an older pointer
        // dangling.
        row = &m_data["qada"].back();
    }
    // An opening balance of 40 sets outstanding to 40 and leaves the completed count alone.
    // Completing 15 then gives 15 completed and 25 outstanding; completing 30 more gives 45
    // completed and 0 outstanding, as it never goes below zero.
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
