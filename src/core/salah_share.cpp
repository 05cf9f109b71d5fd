/*
 * Builds the selection of a milestone that a user shares, and avoids creating the same selection
 * twice. selectSalahOffer picks an offer of the day, copies it and rebuilds its parameters from a
 * list of allowed names, trimmed by the user's switches. sharedPrayers reads offers and selections
 * alike, since both carry milestone_key and parameters. salahMilestonePayload reduces a selection
 * to its payload. KeptSalahOffers::keep runs the creation, keyed by the selection's JSON text:
 * equal selections share one running or finished creation, and a failed one is forgotten.
 */
#include "core/salah_share.h"

#include "core/errors.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <algorithm>

namespace {

const char* const dayKeys[]
    = {"milestone.all_five_in_congregation", "milestone.day_in_congregation",
        "milestone.day_prayers_kept"};
const char* const onePrayerKeys[] = {"milestone.prayer_kept",
    "milestone.prayer_in_congregation", "milestone.prayer_at_mosque"};

// The parameters each milestone keeps in a selection, in order.
std::vector<std::string> keptParameters(const std::string& key)
{
    // These are allow lists: a parameter that is not named for its milestone is not copied from
    // the offer, and an unknown milestone keeps none.
    if (key == "milestone.prayer_kept")
        return {"prayer", "place", "extras", "recorded"};
    if (key == "milestone.prayer_in_congregation")
        return {"prayer", "extras", "recorded"};
    if (key == "milestone.prayer_at_mosque")
        return {"prayer", "mosque_page_id", "extras", "recorded"};
    if (key == "milestone.day_prayers_kept")
        return {"prayers", "slots"};
    if (key == "milestone.day_in_congregation")
        return {"in_congregation", "at_home", "slots"};
    if (key == "milestone.all_five_in_congregation")
        return {"slots"};
    if (key == "milestone.voluntary_prayer_kept")
        return {"prayer_key", "rakat", "recorded"};
    return {};
}

bool isOnePrayerMilestone(const std::string& key)
{
    return std::any_of(std::begin(onePrayerKeys), std::end(onePrayerKeys),
        [&](const char* candidate) { return key == candidate; });
}

std::string keyOf(const Json& offer)
{
    return stringAt(offer, "milestone_key").value_or(std::string());
}

Json parametersOf(const Json& offer)
{
    return object(valueAt(offer, "parameters"));
}

// Entries without a text prayer_key are dropped; a rakat that is not an integer is dropped alone,
// and its entry stays. Other fields of an entry are not copied.
Json cleanExtras(const Json& extras)
{
    Json clean = Json::array();
    for (const Json& item : extras) {
        const Json entry = object(item);
        const Json& prayerKey = valueAt(entry, "prayer_key");
        if (!prayerKey.is_string())
            continue;
        Json kept = Json::object();
        kept["prayer_key"] = prayerKey;
        const Json& rakat = valueAt(entry, "rakat");
        if (rakat.is_number_integer())
            kept["rakat"] = rakat;
        clean.push_back(std::move(kept));
    }
    return clean;
}

// The time switch and the extras switch each release their own group of recorded facts; with both
// off the result is empty, and the callers then leave out recorded altogether.
Json facts(const Json& recorded, const SalahOfferChoices& choices)
{
    const Json source = object(recorded);
    Json kept = Json::object();
    const auto copy = [&](const char* key) {
        if (source.contains(key))
            kept[key] = source[key];
    };
    if (choices.time) {
        for (const char* key : {"prayed_at", "timezone", "timing"})
            copy(key);
    }
    if (choices.extras) {
        for (const char* key : {"activities", "nafl_rakat"})
            copy(key);
    }
    return kept;
}

// Builds one prayer's slot from nothing, so that fields other than place, extras and recorded do
// not pass; the result may be an empty object.
Json slot(const Json& value, const SalahOfferChoices& choices)
{
    const Json source = object(value);
    Json trimmed = Json::object();
    if (choices.place && source.contains("place") && !source["place"].is_null())
        trimmed["place"] = source["place"];
    if (choices.extras && valueAt(source, "extras").is_array())
        trimmed["extras"] = cleanExtras(source["extras"]);
    Json recorded = facts(valueAt(source, "recorded"), choices);
    if (!recorded.empty())
        trimmed["recorded"] = std::move(recorded);
    return trimmed;
}

// Chooses among the day's offers, where list order decides between equals, and gives null when
// none fits. The pointer is one of those passed in, so the offers behind them must outlive its
// use.
const Json* pickOffer(const std::vector<const Json*>& offers, const std::string& mode,
    const SalahOfferChoices& choices)
{
    if (mode == "day" || mode == "custom") {
        for (const Json* offer : offers) {
            if (isDayMilestone(keyOf(*offer)))
                return offer;
        }
        return nullptr;
    }
    if (mode == "voluntary") {
        for (const Json* offer : offers) {
            if (keyOf(*offer) == "milestone.voluntary_prayer_kept" && choices.chosen
                && valueAt(parametersOf(*offer), "prayer_key") == Json(*choices.chosen))
                return offer;
        }
        return nullptr;
    }
    std::vector<const Json*> forPrayer;
    for (const Json* offer : offers) {
        if (isOnePrayerMilestone(keyOf(*offer)) && choices.chosen
            && valueAt(parametersOf(*offer), "prayer") == Json(*choices.chosen))
            forPrayer.push_back(offer);
    }
    const auto first = [&](const char* key) -> const Json* {
        for (const Json* offer : forPrayer) {
            if (keyOf(*offer) == key)
                return offer;
        }
        return nullptr;
    };
    // With both switches on the order is mosque, congregation, kept; with both off, only kept is
    // tried before the fallbacks. A prayer that has just a mosque offer still gives that one.
    std::vector<const char*> order;
    if (choices.mosque)
        order.push_back("milestone.prayer_at_mosque");
    if (choices.congregation)
        order.push_back("milestone.prayer_in_congregation");
    order.push_back("milestone.prayer_kept");
    for (const char* key : order) {
        if (const Json* offer = first(key))
            return offer;
    }
    // The switches order the choice; they never hide a milestone that is the only one.
    if (const Json* offer = first("milestone.prayer_in_congregation"))
        return offer;
    return first("milestone.prayer_at_mosque");
}

} // namespace

bool isDayMilestone(std::string_view key)
{
    return std::any_of(std::begin(dayKeys), std::end(dayKeys),
        [&](const char* candidate) { return key == candidate; });
}

const std::vector<std::string>& salahPrayerKeys()
{
    static const std::vector<std::string> keys = {"fajr", "dhuhr", "asr", "maghrib", "isha"};
    return keys;
}

std::optional<Json> selectSalahOffer(const Json& offers, const std::string& day,
    const std::string& mode, const SalahOfferChoices& choices)
{
    if (mode != "one" && mode != "day" && mode != "custom" && mode != "voluntary")
        return std::nullopt;
    // ofDay points into this list, so the list has to stay alive and unchanged until the picked
    // offer is copied.
    const Json list = objects(offers);
    std::vector<const Json*> ofDay;
    for (const Json& offer : list) {
        if (valueAt(offer, "achieved_on") == Json(day))
            ofDay.push_back(&offer);
    }
    const Json* picked = pickOffer(ofDay, mode, choices);
    if (!picked)
        return std::nullopt;

    // A copy through JSON text, so that nothing of the offer is shared with the selection.
    const Json offer = *parseJson(dumpJson(*picked));
    std::string key = keyOf(offer);
    const Json source = parametersOf(offer);

    Json parameters = Json::object();
    for (const std::string& name : keptParameters(key)) {
        if (source.contains(name))
            parameters[name] = source[name];
    }
    if (!choices.place)
        parameters.erase("place");
    if (choices.extras) {
        if (parameters.contains("extras") && parameters["extras"].is_array())
            parameters["extras"] = cleanExtras(parameters["extras"]);
    } else {
        parameters.erase("extras");
    }
    if (parameters.contains("recorded")) {
        Json recorded = facts(parameters["recorded"], choices);
        // Removed first and put back only when some fact remains, so that no empty recorded object
        // is left.
        parameters.erase("recorded");
        if (!recorded.empty())
            parameters["recorded"] = std::move(recorded);
    }

    std::vector<std::string> prayers = sharedPrayers(offer);
    // An all-five offer with fajr and isha chosen becomes a day_prayers_kept selection with the
    // prayers fajr and isha and, where the offer has slots, just those two. in_congregation and
    // at_home go because they are not among the parameters of day_prayers_kept.
    if (mode == "custom") {
        std::erase_if(prayers, [&](const std::string& prayer) {
            return !choices.custom.contains(prayer);
        });
        if (prayers.empty())
            return std::nullopt;
        key = "milestone.day_prayers_kept";
        parameters.erase("in_congregation");
        parameters.erase("at_home");
        parameters["prayers"] = prayers;
    }
    if (valueAt(parameters, "slots").is_object()) {
        const Json slots = parameters["slots"];
        Json trimmed = Json::object();
        for (const std::string& prayer : prayers)
            trimmed[prayer] = slot(valueAt(slots, prayer), choices);
        parameters["slots"] = std::move(trimmed);
    }

    Json selection = Json::object();
    // The name sits beside the parameters, for display, and salahMilestonePayload leaves it out.
    if (key == "milestone.prayer_at_mosque" && valueAt(source, "mosque_name").is_string())
        selection["display_mosque_name"] = source["mosque_name"];
    selection["milestone_key"] = key;
    selection["parameters"] = std::move(parameters);
    selection["achieved_on"] = day;
    return selection;
}

// A day_prayers_kept list comes back in the order of salahPrayerKeys, without repeats or unknown
// names: isha, fajr, isha gives fajr, isha. The other two day milestones stand for all five;
// another milestone gives its single prayer, or none when it has no prayer parameter.
std::vector<std::string> sharedPrayers(const Json& selection)
{
    const std::string key = keyOf(selection);
    const Json parameters = parametersOf(selection);
    if (key == "milestone.day_prayers_kept") {
        const Json& listed = valueAt(parameters, "prayers");
        std::vector<std::string> prayers;
        for (const std::string& prayer : salahPrayerKeys()) {
            if (listed.is_array() && std::find(listed.begin(), listed.end(), Json(prayer))
                    != listed.end())
                prayers.push_back(prayer);
        }
        return prayers;
    }
    if (isDayMilestone(key))
        return salahPrayerKeys();
    const Json& prayer = valueAt(parameters, "prayer");
    if (prayer.is_null())
        return {};
    return {textOf(prayer)};
}

Json salahMilestonePayload(const Json& selection)
{
    Json payload = Json::object();
    payload["milestone_key"] = valueAt(selection, "milestone_key");
    payload["parameters"] = valueAt(selection, "parameters");
    payload["achieved_on"] = valueAt(selection, "achieved_on");
    return payload;
}

// One selection's creation: its future holds the id or the failure once it ends.
class SalahMilestoneCreation
{
public:
    SalahMilestoneCreation()
        : future(promise.future())
    {
        promise.start();
    }

    // Declared before future, because members are constructed in this order and future is taken
    // from promise.
    QPromise<std::string> promise;
    QFuture<std::string> future;
};

namespace {

// The id of a creation that may still run, or its failure.
QCoro::Task<std::string> outcomeOf(std::shared_ptr<SalahMilestoneCreation> creation)
{
    // A finished future needs no suspension; result() then gives the id or throws the stored
    // failure again.
    QFuture<std::string> future = creation->future;
    if (!future.isFinished())
        co_await future;
    co_return future.result();
}

} // namespace

KeptSalahOffers::KeptSalahOffers()
    : m_pending(std::make_shared<Pending>())
{
}

KeptSalahOffers::~KeptSalahOffers() = default;

// True from the moment a creation starts, not just once it has succeeded; false again after a
// failure.
bool KeptSalahOffers::holds(const Json& selection) const
{
    return m_pending->contains(dumpJson(selection));
}

QCoro::Task<std::string> KeptSalahOffers::keep(Json selection, Create create)
{
    // A copy of the pointer, so that the map outlives this object if it is destroyed while the
    // creation is awaited; nothing after that wait uses a member.
    const std::shared_ptr<Pending> kept = m_pending;
    const std::string key = dumpJson(selection);
    if (const auto found = kept->find(key); found != kept->end()) {
        QCoro::Task<std::string> waiting = outcomeOf(found->second);
        co_return co_await std::move(waiting);
    }
    const auto pending = std::make_shared<SalahMilestoneCreation>();
    // Entered before create() runs, so that an equal selection arriving during the wait joins this
    // creation instead of starting another.
    kept->emplace(key, pending);
    std::exception_ptr failure;
    std::string id;
    try {
        QCoro::Task<Json> creation = create();
        const Json reply = co_await std::move(creation);
        const Json& given = valueAt(reply, "id");
        // A reply without a usable id counts as a failure, so that the entry is removed and not
        // kept with an empty id.
        if (!given.is_string() || given.get<std::string>().empty())
            throw ApiFailure("invalid_response", 502);
        id = given.get<std::string>();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Forgotten before the waiters hear of it, so that any of them may try again at once.
        if (const auto found = kept->find(key); found != kept->end() && found->second == pending)
            kept->erase(found);
        pending->promise.setException(failure);
        pending->promise.finish();
        std::rethrow_exception(failure);
    }
    // The result goes in before finish(), since a waiter reads it once the future ends. The entry
    // stays in the map, so a later equal selection gets this id without another create().
    pending->promise.addResult(id);
    pending->promise.finish();
    co_return id;
}
