/*
 * Answers the demo's sharing, account settings, voluntary prayer and prayer plan routes from
 * memory. The constructor loads the canned content, dates the voluntary records back from today
 * and registers the routes behind one authorisation check. Offers are not stored: each request
 * works them out from the obligatory records that the forms object keeps and the voluntary records
 * kept here, so a saved prayer shows in the next answer. Milestones, posts and plans take their
 * ids from one shared counter.
 */
#include "demo_salah_share.h"
#include "demo_data.h"
#include "demo_salah_forms.h"

#include "core/instant.h"
#include "core/prayer_timing.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace {

FakeReply unauthenticated()
{
    return FakeReply::json(401, {{"code", "unauthenticated"}});
}

FakeReply invalid(const char* code)
{
    return FakeReply::json(422, {{"code", code}});
}

std::string queryValue(const FakeRequest& request, const QString& key)
{
    // A key the query does not have reads as an empty string.
    return utf8(QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded));
}

// When the record says the prayer was prayed, as "HH:mm" in the record's own zone, else Dhaka's.
std::optional<std::string> localClock(const Json& record)
{
    const Json& details = valueAt(record, "details");
    // A time on the record itself wins over the one in its details. With neither, the text is
    // empty, the date below is invalid and no time is returned.
    const std::string text = stringAt(record, "prayed_at")
                                 .value_or(stringAt(details, "prayed_at").value_or(""));
    const QDateTime at = QDateTime::fromString(qstr(text), Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    // Dhaka stands in only for a missing zone; a zone name Qt does not know is read as UTC
    // instead. An instant of 12:30 UTC without a zone gives "18:30".
    const QTimeZone zone(
        QByteArray::fromStdString(stringAt(record, "timezone").value_or("Asia/Dhaka")));
    return utf8(at.toTimeZone(zone.isValid() ? zone : QTimeZone::utc()).toString(u"HH:mm"));
}

std::string daysBefore(const std::string& today, int days)
{
    // The parsed value is used without a test, so `today` has to be a valid day.
    return parseIsoDateTime(today)->civil.plusDays(-days).dateText();
}

} // namespace

DemoSalahShare::DemoSalahShare(FakeService& fake, Authorised authorised, Today today,
    const DemoSalahForms& forms, QObject* parent)
    : QObject(parent)
    , m_authorised(std::move(authorised))
    , m_today(std::move(today))
    , m_forms(forms)
{
    m_data = readDemo(QStringLiteral("salah_share.json"));
    // Settings and plans are copied out of the canned data, and requests change only these copies.
    m_settings = object(m_data["settings"]);
    m_plans = objects(m_data["plans"]);
    // Read once: the canned records get fixed dates here and do not move along when the day
    // changes later. m_today therefore has to work already during construction.
    const std::string day = m_today();
    for (Json record : objects(m_data["voluntary_records"])) {
        record["prayer_date"] = daysBefore(day, record.value("days_ago", 0));
        record.erase("days_ago");
        m_records.push_back(record);
    }

    // Refuses an unauthorised request before the handler sees it. The routes capture `this`, and
    // offers reads m_forms by reference, so both objects have to live as long as `fake` may call
    // them.
    const auto guarded = [this](auto handler) {
        return [this, handler](const FakeRequest& request) {
            return m_authorised(request) ? handler(request) : unauthenticated();
        };
    };
    fake.on("GET", "/api/v1/worship/milestones/available",
        guarded([this](const FakeRequest& request) { return offers(request); }));
    fake.on("GET", "/api/v1/account/settings",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_settings); }));
    fake.on("PATCH", "/api/v1/account/settings",
        guarded([this](const FakeRequest& request) { return patchSettings(request); }));
    fake.on("POST", "/api/v1/worship/milestones", guarded([this](const FakeRequest& request) {
        const Json body = request.json();
        if (!valueAt(body, "milestone_key").is_string()
            || !isPrayerDay(textOf(valueAt(body, "achieved_on"))))
            return invalid("invalid_milestone");
        // The number is shared with posts and plans, so after "demo-milestone-1" the next post is
        // "demo-post-2". It is raised only after the checks, so a refused request uses none.
        const std::string id = "demo-milestone-" + std::to_string(++m_made);
        // Only these three fields are taken over from the body; anything else the client sends is
        // dropped.
        Json card = {{"milestone_key", valueAt(body, "milestone_key")}, {"achieved_on", valueAt(body, "achieved_on")},
            {"parameters", object(valueAt(body, "parameters"))}};
        // The card names the mosque that the offer named.
        if (card["milestone_key"] == "milestone.prayer_at_mosque")
            card["parameters"]["mosque_name"] = valueAt(m_data, "mosque_name");
        // milestone() finds the card under this id later.
        m_milestones[id] = card;
        return FakeReply::json(201, {{"id", id}});
    }));
    fake.on("POST", "/api/v1/social/posts", guarded([this](const FakeRequest& request) {
        if (!valueAt(request.json(), "kind").is_string())
            return invalid("invalid_post");
        // The post itself is not kept; the client only gets a new id.
        return FakeReply::json(201, {{"id", "demo-post-" + std::to_string(++m_made)}});
    }));
    fake.on("POST", "/api/v1/worship/salah-share-images",
        guarded([this](const FakeRequest& request) { return uploadPicture(request); }));
    fake.on("GET", "/api/v1/worship/voluntary-prayer", guarded([this](const FakeRequest& request) {
        const std::string start = queryValue(request, QStringLiteral("start"));
        const std::string end = queryValue(request, QStringLiteral("end"));
        if (!isPrayerDay(start) || !isPrayerDay(end))
            return invalid("invalid_date");
        Json days = Json::array();
        for (const Json& record : m_records) {
            const std::string on = textOf(record["prayer_date"]);
            // Both ends are included. The days are "yyyy-MM-dd", so comparing text compares dates.
            if (on >= start && on <= end)
                days.push_back(record);
        }
        return FakeReply::json(200, days);
    }));
    fake.on("PUT", "/api/v1/worship/voluntary-prayer",
        guarded([this](const FakeRequest& request) { return putRecord(request); }));
    fake.on("GET", "/api/v1/worship/prayer-plans",
        guarded([this](const FakeRequest&) { return FakeReply::json(200, m_plans); }));
    fake.on("PUT", "/api/v1/worship/prayer-plans",
        guarded([this](const FakeRequest& request) { return putPlan(request); }));
    fake.onPrefix("DELETE", QStringLiteral("/api/v1/worship/prayer-plans/"),
        guarded([this](const FakeRequest& request) { return deletePlan(request); }));
}

FakeReply DemoSalahShare::offers(const FakeRequest& request) const
{
    const std::string day = queryValue(request, QStringLiteral("day"));
    if (!isPrayerDay(day))
        return invalid("invalid_date");
    Json offers = Json::array();
    // A day still to come is a valid question with no offers, so it gets an empty list and not an
    // error.
    if (day > m_today())
        return FakeReply::json(200, offers);
    // A prayer offers what it was: at the mosque, in congregation, or kept.
    Json byPrayer = Json::object();
    int together = 0;
    int home = 0;
    for (const Json& record : m_forms.recordsBetween(day, day)) {
        const std::optional<std::string> state = stringAt(record, "state");
        // A prayer made up later has the state "qada_completed" and so brings no offer and does
        // not count towards the whole day.
        if (state != "completed")
            continue;
        const std::string prayer = textOf(valueAt(record, "prayer"));
        const std::string place = stringAt(record, "context").value_or("unspecified");
        const bool congregation = valueAt(record, "in_jamaat") == Json(true);
        Json parameters = {{"prayer", prayer}, {"place", place}};
        // The key is present only when true; a prayer outside a congregation has no such
        // parameter.
        if (congregation)
            parameters["in_congregation"] = true;
        if (const std::optional<std::string> at = localClock(record))
            parameters["prayed_at"] = *at;
        Json offer = {{"achieved_on", day}, {"parameters", parameters}};
        // The place is tested first, so a prayer in congregation at the mosque is offered as one
        // at the mosque, with in_congregation still among its parameters.
        if (place == "mosque") {
            offer["milestone_key"] = "milestone.prayer_at_mosque";
            offer["mosque_name"] = valueAt(m_data, "mosque_name");
        } else {
            offer["milestone_key"]
                = congregation ? "milestone.prayer_in_congregation" : "milestone.prayer_kept";
        }
        offers.push_back(offer);
        // The offer already holds its own copy of the parameters, so this changes only the slot,
        // where the prayer is the key and need not be repeated.
        parameters.erase("prayer");
        byPrayer[prayer] = parameters;
        // Adds 1 for true. The two counts are independent: a congregation at home raises both.
        together += congregation;
        home += place == "home";
    }
    // The object has one key per prayer, so its size is the number of different prayers completed
    // that day.
    if (byPrayer.size() == 5) {
        // The day's offer goes in front of those of its prayers. Json is spelled out because
        // insert also accepts a brace list, whose elements it would add one by one.
        offers.insert(offers.begin(),
            Json{{"milestone_key", "milestone.day_in_congregation"}, {"achieved_on", day},
                {"parameters",
                    {{"in_congregation", together}, {"at_home", home}, {"slots", byPrayer}}}});
    } else if (!byPrayer.empty()) {
        // A day not yet whole is offered as the prayers kept so far.
        Json kept = Json::array();
        // Walks the prayers in their order of the day, since the records may have been saved in
        // another order. With only Isha and Fajr completed, the list is Fajr, Isha.
        for (const char* prayer : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            if (byPrayer.contains(prayer))
                kept.push_back(prayer);
        }
        offers.insert(offers.begin(),
            Json{{"milestone_key", "milestone.day_prayers_kept"}, {"achieved_on", day},
                {"parameters", {{"prayers", kept}, {"slots", byPrayer}}}});
    }
    for (const Json& record : m_records) {
        if (textOf(record["prayer_date"]) != day)
            continue;
        // Reading a const record with [] needs the key to exist; putRecord makes sure of that for
        // both keys read this way. Rakat and context may be missing and become null and "home".
        offers.push_back(
            {{"milestone_key", "milestone.voluntary_prayer_kept"}, {"achieved_on", day},
                {"parameters",
                    {{"prayer_key", record["prayer_key"]}, {"rakat", record.value("rakat", Json())},
                        {"place", record.value("context", Json("home"))}}}});
    }
    return FakeReply::json(200, offers);
}

Json DemoSalahShare::milestone(const std::string& id) const
{
    return valueAt(m_milestones, id);
}

FakeReply DemoSalahShare::patchSettings(const FakeRequest& request)
{
    const Json changes = request.json();
    if (!changes.is_object())
        return invalid("invalid_settings");
    // Merges the top level only: a nested object replaces the old one whole, and a null is stored
    // as null and does not remove the key. Settings not named stay as they are.
    for (const auto& [key, value] : changes.items())
        m_settings[key] = value;
    return FakeReply::json(200, m_settings);
}

FakeReply DemoSalahShare::putRecord(const FakeRequest& request)
{
    Json record = request.json();
    // is_object has to come first, as [] with a name throws on a list or a plain value. On an
    // object a missing key is added as null, which then fails the check.
    if (!record.is_object() || !record["prayer_key"].is_string()
        || !isPrayerDay(textOf(record["prayer_date"])))
        return invalid("invalid_record");
    for (Json& kept : m_records) {
        if (kept["prayer_key"] == record["prayer_key"]
            && kept["prayer_date"] == record["prayer_date"]) {
            // Voluntary kind and day together identify a record. The new one replaces it whole, so
            // fields it lacks are lost.
            kept = record;
            return FakeReply::json(200, record);
        }
    }
    m_records.push_back(record);
    return FakeReply::json(200, record);
}

FakeReply DemoSalahShare::putPlan(const FakeRequest& request)
{
    Json plan = request.json();
    if (!plan.is_object() || !plan["prayer_key"].is_string()
        || !isPrayerDay(textOf(plan["start_date"])))
        return invalid("invalid_plan");
    // An id means an existing plan: it is replaced whole, or answered with 404 when unknown, and
    // never added under the client's id. Only a plan without an id is new.
    if (plan.contains("id")) {
        for (Json& kept : m_plans) {
            if (kept["id"] == plan["id"]) {
                kept = plan;
                return FakeReply::json(200, plan);
            }
        }
        return FakeReply::json(404, {{"code", "not_found"}});
    }
    plan["id"] = "demo-plan-" + std::to_string(++m_made);
    m_plans.push_back(plan);
    return FakeReply::json(200, plan);
}

FakeReply DemoSalahShare::deletePlan(const FakeRequest& request)
{
    const QString prefix = QStringLiteral("/api/v1/worship/prayer-plans/");
    // The whole rest of the path is the id, slashes included.
    const std::string id
        = utf8(QUrl::fromPercentEncoding(request.path.mid(prefix.size()).toUtf8()));
    for (auto plan = m_plans.begin(); plan != m_plans.end(); ++plan) {
        if (textOf((*plan)["id"]) == id) {
            // Erasing invalidates the iterator, so the method returns at once.
            m_plans.erase(plan);
            return FakeReply::json(200, {{"ok", true}});
        }
    }
    return FakeReply::json(404, {{"code", "not_found"}});
}

FakeReply DemoSalahShare::uploadPicture(const FakeRequest& request)
{
    bool picture = false;
    for (const FakePart& part : request.parts()) {
        // One matching part is enough, whatever else the form carries. The type has to be exactly
        // "image/jpeg"; of the content only its presence is tested.
        if (part.name == "file" && part.contentType == "image/jpeg" && !part.body.isEmpty())
            picture = true;
    }
    if (!picture)
        return invalid("invalid_image");
    // A random (version 4) id, as the service makes them.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The picture is not kept, and the size in the reply is fixed, not measured from the upload.
    return FakeReply::json(201, {{"id", utf8(id)}, {"width", 2400}, {"height", 3000}});
}
