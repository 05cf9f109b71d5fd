/*
 * Turns saved alarm plans and a prayer profile into a time-ordered list of coming alarm events
 * over seven days, each with a text key and a numeric id. Saved plans go first and record the day
 * and prayer they take in a shared set, so that the profile pass fills only what is left. Both
 * passes feed one collector, which drops moments that are not in the future. The list is then
 * sorted, freed of repeats, cut to the horizon and only then given unique ids; the result depends
 * on that order. Reading a profile is separate from computing a day, so one read can serve many
 * days.
 */
#include "core/prayer_alarm_plan.h"

#include "core/errors.h"
#include "core/prayer_alarm_route.h"
#include "core/prayer_timing.h"
#include "core/zone_db.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace std::chrono;

namespace {

// Does no bounds check: the callers test the text's size first, and their && order keeps that test
// ahead of the indexing.
bool digitsAt(std::string_view text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Checks the shape only, so "2025-02-31" passes here; alarmLocalInstant leaves impossible dates to
// the date reader.
bool isDayText(std::string_view text)
{
    return text.size() == 10 && digitsAt(text, 0, 4) && text[4] == '-' && digitsAt(text, 5, 2)
        && text[7] == '-' && digitsAt(text, 8, 2);
}

bool isClockText(std::string_view text)
{
    return text.size() == 5 && digitsAt(text, 0, 2) && text[2] == ':' && digitsAt(text, 3, 2);
}

// A float with no fraction counts as whole, since JSON may carry 15 as 15.0; 15.5, infinities and
// text do not.
bool isWholeNumber(const Json& value)
{
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double number = value.get<double>();
    return std::isfinite(number) && std::floor(number) == number;
}

// The calendar day depends on the zone: at 22:30 UTC a zone three hours ahead is already on the
// next day.
year_month_day todayIn(const Zone& zone, Instant now)
{
    return zone.toCivil(now).date();
}

// Goes through a day count so that month and year ends roll over: 30 January plus 3 gives 2
// February.
year_month_day plusDays(year_month_day day, int count)
{
    return year_month_day(sys_days(day) + days(count));
}

bool isChosenSound(const Json& value)
{
    return value == "ringtone" || value == "adhan";
}

// The plan that owns a prayer on a day: a one-off before a recurring one, then the later start,
// then the smaller id.
const Json* owningPlan(const Json& plans, const Json& prayerKey, const std::string& day)
{
    // Candidates include plans whose sound was not chosen. Such a plan can own a day and keep
    // other plans off it, though it gets no alarm itself.
    std::vector<const Json*> candidates;
    for (const Json& plan : plans) {
        if (valueAt(plan, "prayer_key") == prayerKey && alarmPlanApplies(plan, day))
            candidates.push_back(&plan);
    }
    if (candidates.empty())
        return nullptr;
    // The dates are compared as text, which follows the calendar only while they are written year
    // first with padded zeros.
    const auto rank = [](const Json* plan) {
        return std::tuple(valueAt(*plan, "recurrence") == "once" ? 0 : 1,
            textOf(valueAt(*plan, "start_date")), textOf(valueAt(*plan, "id")));
    };
    return *std::min_element(candidates.begin(), candidates.end(),
        [&](const Json* a, const Json* b) {
            const auto [onceA, startA, idA] = rank(a);
            const auto [onceB, startB, idB] = rank(b);
            if (onceA != onceB)
                return onceA < onceB;
            // The comparison is reversed on purpose, because min_element must find the later start
            // first. Of two daily plans starting on the 1st and the 5th, the first owns the 3rd
            // and the second owns the 6th.
            if (startA != startB)
                return startA > startB;
            return idA < idB;
        });
}

// One prayer on one day, before it is split into events. The planner fills it by position, so the
// order of the fields must match the braces in planPrayerAlarms. The kind becomes part of the
// event key: "prayer", or "plan:" and the plan's id.
struct ReminderRequest
{
    std::string prayer;
    std::string day;
    Instant at;
    int lead = 0;
    std::string sound;
    bool silent = false;
    std::string kind;
    std::optional<std::string> planId;
};

// Collects the events of both passes. It keeps references to the owner and the route id, so both
// must outlive it.
class Planner
{
public:
    Planner(const std::string& owner, Instant now, const std::optional<std::string>& routeId)
        : m_owner(owner)
        , m_now(now)
        , m_routeId(routeId)
    {
    }

    // Yields one event or two. With a lead of 10 and "adhan", a silent reminder comes 10 minutes
    // early and a "sound" event at the prayer itself. With "browser" there is only the early
    // reminder, audible unless the prayer is silent. With a lead of 0 the single reminder falls on
    // the prayer's time.
    void add(const ReminderRequest& r)
    {
        const bool separateSound = r.lead > 0 && !r.silent && r.sound != "browser";
        const bool reminderSilent = r.silent || (r.lead >= 1 && r.sound != "browser");
        push(r, r.at - minutes(r.lead), "reminder", reminderSilent);
        if (separateSound)
            push(r, r.at, "sound", false);
    }

    std::vector<PrayerAlarmEvent> events;

private:
    void push(const ReminderRequest& r, Instant at, const char* type, bool silent)
    {
        // Tested for each event apart, so a reminder whose moment has passed is dropped while the
        // sound event of the same prayer can still be planned.
        if (at <= m_now)
            return;
        std::string key = m_owner + ":" + r.kind + ":" + r.day + ":" + r.prayer + ":" + type;
        events.emplace_back(
            at, r.day, std::move(key), type, r.prayer, m_routeId, silent, r.sound, r.planId);
    }

    const std::string& m_owner;
    Instant m_now;
    const std::optional<std::string>& m_routeId;
};

// A number of the profile that the computation can turn into a time of day: finite and no
// further from zero than the bound.
bool within(double value, double bound)
{
    return std::isfinite(value) && std::abs(value) <= bound;
}

constexpr double minutesPerDay = 24 * 60;

} // namespace

// Hashes the key in the FNV-1a manner, but over UTF-16 units instead of bytes, so non-ASCII keys
// depend on the conversion to QString. The result lies between 1 and 2147483647, and equal keys
// give equal ids.
std::int32_t alarmId(std::string_view key)
{
    const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : text)
        hash = ((hash ^ std::uint32_t(unit.unicode())) * 16777619u) & 0x7FFFFFFFu;
    // The seed itself is wider than an id: an empty key must still give one.
    hash &= 0x7FFFFFFFu;
    // Zero is never given out; it becomes 1, the same value that makeAlarmIdsUnique wraps round
    // to.
    return hash == 0 ? 1 : std::int32_t(hash);
}

// The id is hashed from the member key, since the parameter of that name has already been moved
// from. The member must therefore be declared before id, because members are initialised in the
// order of their declaration.
PrayerAlarmEvent::PrayerAlarmEvent(Instant at, std::string date, std::string key, std::string type,
    std::string prayer, std::optional<std::string> routeId, bool silent, std::string sound,
    std::optional<std::string> planId, bool wakeUp)
    : key(std::move(key))
    , prayer(std::move(prayer))
    , sound(std::move(sound))
    , date(std::move(date))
    , type(std::move(type))
    , planId(std::move(planId))
    , routeId(std::move(routeId))
    , wakeUp(wakeUp)
    , at(at)
    , silent(silent)
    , id(alarmId(this->key))
{
}

// Without a route id the payload is plain text made of the date and the prayer; with one, the
// route object writes it and also carries the wake-up flag.
std::string PrayerAlarmEvent::payload() const
{
    if (!routeId)
        return "tq.salah:" + date + ":" + prayer;
    PrayerAlarmRoute route;
    route.routeId = *routeId;
    route.prayer = prayer;
    route.wake = wakeUp;
    const auto parsed = parseIsoDateTime(date);
    route.day = parsed ? parsed->civil.date() : year_month_day{};
    return route.payload();
}

// A lead outside 0 to 120 is not clamped but ignored: 120 stays 120, while 121, -5 and 15.5 all
// give 0, meaning no early reminder.
int alarmLeadMinutes(const Json& value)
{
    if (!isWholeNumber(value))
        return 0;
    const double minutes = value.get<double>();
    return minutes >= 0 && minutes <= 120 ? int(minutes) : 0;
}

// Moves a taken id up to the next free one, wrapping from the largest to 1. Ids 7, 7, 8 become 7,
// 8, 9. Earlier events keep their hash, so the outcome depends on the order of the list.
void makeAlarmIdsUnique(std::vector<PrayerAlarmEvent>& events)
{
    std::set<std::int32_t> taken;
    for (PrayerAlarmEvent& event : events) {
        while (taken.contains(event.id))
            event.id = event.id == 2147483647 ? 1 : event.id + 1;
        taken.insert(event.id);
    }
}

PrayerAlarmPlan planPrayerAlarms(const std::string& owner, int horizon, const Json& methods,
    Instant now, const Json& choices, const Json& plans, const Json& profile,
    const std::optional<std::string>& routeId)
{
    // The profile must belong to the owner whose name goes into every key; otherwise the alarms of
    // one session would be built from the profile of another.
    if (owner.empty() || valueAt(profile, "audio_scope") != Json(owner))
        throw ApiFailure("session_changed", 401);
    // The horizon is a number of events, not of days; the days are fixed at seven in both passes.
    if (horizon < 1 || horizon > 60)
        throw FormatError("Unsupported alarm horizon");

    Planner planner(owner, now, routeId);
    // Pairs of day and prayer that a saved plan has taken, which the profile pass must leave
    // alone.
    std::set<std::pair<std::string, std::string>> covered;
    int skipped = 0;

    // Saved plans, prayer by prayer in order of first appearance.
    std::vector<Json> planPrayers;
    for (const Json& plan : plans) {
        const Json& key = valueAt(plan, "prayer_key");
        if (std::find(planPrayers.begin(), planPrayers.end(), key) == planPrayers.end())
            planPrayers.push_back(key);
    }
    for (const Json& prayerKey : planPrayers) {
        for (const Json& plan : plans) {
            if (valueAt(plan, "prayer_key") != prayerKey)
                continue;
            const std::string planId = textOf(valueAt(plan, "id"));
            const Json& choice = valueAt(choices, planId);
            if (!isChosenSound(choice))
                continue;
            const std::string zoneName = textOf(valueAt(plan, "timezone"));
            const std::optional<Zone> zone = ZoneDb::find(zoneName);
            if (!zone) {
                // An unknown zone counts once for the whole plan, whereas a time that cannot be
                // resolved counts once for each day.
                ++skipped;
                continue;
            }
            const year_month_day today = todayIn(*zone, now);
            for (int offset = 0; offset < 7; ++offset) {
                const std::string day = prayerDate(plusDays(today, offset));
                const Json* owning = owningPlan(plans, prayerKey, day);
                // Each plan plans only the days it owns, so overlapping plans for one prayer do
                // not both ring on a day.
                if (!owning || valueAt(*owning, "id") != valueAt(plan, "id"))
                    continue;
                const Json& anchor = valueAt(plan, "anchor");
                const Json& localTime = valueAt(plan, "local_time");
                std::optional<Instant> at;
                // Only a plan with a local time and no anchor gets an instant here. Any other is
                // counted as skipped and does not cover the prayer, so the profile's own time
                // still applies that day.
                if (anchor.is_null() && !localTime.is_null()) {
                    std::string clock = textOf(localTime);
                    // Cuts "05:30:00" to "05:30", as alarmLocalInstant accepts exactly five
                    // characters. Shorter text is left as it is and refused there.
                    if (clock.size() >= 5)
                        clock.resize(5);
                    at = alarmLocalInstant(day, clock, zoneName);
                }
                if (!at) {
                    ++skipped;
                    continue;
                }
                const std::string prayer = textOf(prayerKey);
                // Marked before the planner compares the time with now, so a plan alarm that has
                // already passed today still keeps the profile's alarm for that prayer away.
                covered.insert({day, prayer});
                planner.add({prayer, day, *at, alarmLeadMinutes(valueAt(plan, "reminder_lead_minutes")),
                    choice.get<std::string>(), false, "plan:" + planId, planId});
            }
        }
    }

    // The profile's five prayers.
    if (valueAt(profile, "adhan_enabled") == true) {
        const std::string zoneName = textOf(valueAt(profile, "timezone"));
        const Zone zone = ZoneDb::zone(zoneName);
        const Json& sounds = valueAt(profile, "alarm_sounds");
        const Json& leads = valueAt(profile, "reminder_lead_minutes");
        const Json& silentValue = valueAt(profile, "silent_prayers");
        // A missing list means that no prayer is silent, but a value of another type stops the
        // planning instead of letting a prayer sound against the user's wish.
        if (!silentValue.is_null() && !silentValue.is_array())
            throw FormatError("The prayer profile's silent_prayers is not a list");
        const year_month_day today = todayIn(zone, now);
        for (int offset = 0; offset < 7; ++offset) {
            const year_month_day date = plusDays(today, offset);
            const std::string day = prayerDate(date);
            // The profile is read anew for each day. Without coordinates there are no times and
            // every uncovered prayer is counted as skipped; out-of-range numbers throw and end the
            // whole plan.
            const std::optional<PrayerDay> times = prayerForProfile(profile, date, methods);
            for (const std::string_view prayerView : prayerKeys) {
                const std::string prayer(prayerView);
                if (covered.contains({day, prayer}))
                    continue;
                // The computed instant itself: a time past midnight keeps its own date, and one
                // in an hour the clock shows twice keeps its own occurrence.
                const std::optional<Instant> at = times ? times->at(prayer) : std::nullopt;
                if (!at) {
                    ++skipped;
                    continue;
                }
                const Json& sound = sounds.is_object() ? valueAt(sounds, prayer) : Json();
                const bool silent = silentValue.is_array()
                    && std::find(silentValue.begin(), silentValue.end(), Json(prayer))
                        != silentValue.end();
                // A prayer without a sound of its own falls back to "browser", for which the
                // planner makes no separate sound event.
                planner.add({prayer, day, *at,
                    leads.is_object() ? alarmLeadMinutes(valueAt(leads, prayer)) : 0,
                    sound.is_null() ? std::string("browser") : textOf(sound), silent, "prayer",
                    std::nullopt});
            }
        }
    }

    std::vector<PrayerAlarmEvent> events = std::move(planner.events);
    // The key breaks ties, which makes the order repeatable. At one instant "plan:" sorts before
    // "prayer", so the saved plan's event is the one that survives the removal of repeats below.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return a.at != b.at ? a.at < b.at : a.key < b.key;
    });
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<PrayerAlarmEvent> distinct;
    for (PrayerAlarmEvent& event : events) {
        // The pair is built from the event before the move on the next line empties it.
        if (seen.insert({event.prayer, formatInstant(event.at)}).second)
            distinct.push_back(std::move(event));
    }
    PrayerAlarmPlan plan;
    // Must be read before the cut. With 65 events and a horizon of 60, the 60 earliest stay, the
    // last 5 go and the flag is set.
    plan.truncated = distinct.size() > size_t(horizon);
    if (plan.truncated)
        distinct.erase(distinct.begin() + horizon, distinct.end());
    // Runs after the cut, so dropped events cannot push the ids of the kept ones aside.
    makeAlarmIdsUnique(distinct);
    plan.events = std::move(distinct);
    plan.skipped = skipped;
    return plan;
}

std::optional<PrayerDay> prayerForProfile(
    const Json& profile, year_month_day date, const Json& methods)
{
    const auto times = ProfilePrayerTimes::read(profile, methods);
    if (!times)
        return std::nullopt;
    return times->day(date);
}

// Missing coordinates give no result, since a profile may simply have no place yet; values that
// are present but unusable throw.
std::optional<ProfilePrayerTimes> ProfilePrayerTimes::read(const Json& profile, const Json& methods)
{
    const auto latitude = numberAt(profile, "latitude");
    const auto longitude = numberAt(profile, "longitude");
    if (!latitude || !longitude)
        return std::nullopt;
    // Numbers out of range would reach the conversion to a time of day as values no clock holds.
    if (!within(*latitude, 90) || !within(*longitude, 180))
        throw FormatError("The prayer profile's coordinates are out of range");

    const auto methodId = stringAt(profile, "calculation_method");
    // Gives the reference below something to bind to when the profile names no method; being null,
    // it ends in the same failure as an unknown method.
    static const Json none;
    const Json& entry = methodId ? valueAt(methods, *methodId) : none;
    if (!entry.is_object() || entry.empty())
        throw ApiFailure("unknown_calculation_method", 422);
    // The custom angles go into a private copy: the shared table must never change.
    std::optional<Json> custom;
    if (*methodId == "custom") {
        custom = entry;
        for (const auto& [profileKey, parameter] : {std::pair{"custom_fajr_angle", "fajrAngle"},
                 std::pair{"custom_isha_angle", "ishaAngle"},
                 std::pair{"custom_isha_interval_minutes", "ishaIntervalMinutes"}}) {
            const Json& value = valueAt(profile, profileKey);
            // Only values that are set replace the table's, so a custom method with just a Fajr
            // angle keeps the table's Isha settings.
            if (!value.is_null())
                (*custom)[parameter] = value;
        }
    }
    // May point into the local copy, so that copy must live until the computation is built. The
    // computation keeps numbers and flags only, not the Json.
    const Json& method = custom ? *custom : entry;

    Zone zone = ZoneDb::zone(textOf(valueAt(profile, "timezone")));

    std::optional<std::string> asrMethod;
    if (const Json& value = valueAt(profile, "asr_method"); !value.is_null()) {
        if (!value.is_string())
            throw FormatError("The prayer profile's asr_method is not text");
        asrMethod = value.get<std::string>();
    }
    const Json& ruleValue = valueAt(profile, "high_latitude_rule");
    const std::string rule = ruleValue.is_null() ? std::string("none") : textOf(ruleValue);
    double elevation = 0;
    if (const Json& value = valueAt(profile, "elevation_m"); !value.is_null()) {
        if (!value.is_number())
            throw FormatError("The prayer profile's elevation_m is not a number");
        elevation = value.get<double>();
        if (!within(elevation, 10000))
            throw FormatError("The prayer profile's elevation_m is out of range");
    }
    const Json& offsets = valueAt(profile, "offsets");
    static const Json noOffsets = Json::object();
    if (offsets.is_object()) {
        for (const auto& [name, minutes] : offsets.items()) {
            // Allows up to a whole day, 1440 minutes, either way. Entries that are not numbers
            // pass this check untouched.
            if (minutes.is_number() && !within(minutes.get<double>(), minutesPerDay))
                throw FormatError("The prayer profile's offset for " + name + " is out of range");
        }
    }
    if (const Json& interval = valueAt(profile, "custom_isha_interval_minutes");
        interval.is_number() && !within(interval.get<double>(), minutesPerDay))
        throw FormatError("The prayer profile's custom_isha_interval_minutes is out of range");

    return ProfilePrayerTimes(
        PrayerComputation(asrMethod, method, offsets.is_object() ? offsets : noOffsets, rule,
            elevation, *latitude, *longitude),
        std::move(zone));
}

ProfilePrayerTimes::ProfilePrayerTimes(PrayerComputation computation, Zone zone)
    : m_computation(std::move(computation))
    , m_zone(std::move(zone))
{ }

PrayerDay ProfilePrayerTimes::day(year_month_day date) const
{
    return m_computation.day(date, m_zone);
}

// Finds the instant at which the zone's clock shows the given day and time. A reading that occurs
// twice gives the earlier instant; one that the clock jumps over gives none.
std::optional<Instant> alarmLocalInstant(
    std::string_view day, std::string_view clock, std::string_view zoneName)
{
    if (!isDayText(day) || !isClockText(clock))
        return std::nullopt;
    std::string text;
    text.reserve(24);
    // The Z only completes the form the reader expects; the civil part is then taken as a bare
    // clock reading, not as UTC.
    text.append(day).append("T").append(clock).append(":00Z");
    // The reader refuses hour 24, minute 60 and days a month lacks rather than rolling them over.
    const auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    const CivilDateTime wanted = parsed->civil;
    const auto zone = ZoneDb::find(zoneName);
    if (!zone)
        return std::nullopt;

    const Instant asUtc(wanted.time().time_since_epoch());
    std::vector<seconds> offsets;
    // The reading is first treated as UTC, which is off by the zone's offset. As offsets are well
    // under 36 hours, the outer probes lie on either side of the true instant and pick up the
    // offsets before and after a clock change near it.
    for (const Instant probe : {asUtc - hours(36), asUtc, asUtc + hours(36)}) {
        const seconds offset = zone->offsetAt(probe);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    std::optional<Instant> earliest;
    for (const seconds offset : offsets) {
        const Instant candidate = asUtc - offset;
        const CivilDateTime shown = zone->toCivil(candidate);
        // Keeps a candidate only if it reads back as wanted. When clocks jump from 02:00 at +1 to
        // 03:00 at +2, 02:30 gives 01:30 UTC, shown as 03:30, and 00:30 UTC, shown as 01:30;
        // neither matches.
        if (shown.date() != wanted.date() || shown.hour() != wanted.hour()
            || shown.minute() != wanted.minute())
            continue;
        // When clocks fall back from +2 to +1, 02:30 matches at both 00:30 and 01:30 UTC, and the
        // first is kept.
        if (!earliest || candidate < *earliest)
            earliest = candidate;
    }
    return earliest;
}

// Both ends of the range are included, and a plan without an end date runs on. Any recurrence
// other than "daily" applies on the start date alone. The dates are compared as text, so they need
// the same padded year-first form as the day.
bool alarmPlanApplies(const Json& plan, std::string_view day)
{
    const std::string start = textOf(valueAt(plan, "start_date"));
    if (start > day)
        return false;
    const Json& end = valueAt(plan, "end_date");
    if (!end.is_null() && textOf(end) < day)
        return false;
    if (valueAt(plan, "recurrence") == "daily")
        return true;
    return start == day;
}
