/*
 * Loads one day of prayer data for the signed-in account, keeps it current as time passes and
 * opens the form that records a prayer. load() fetches the profile first, since the time zone, the
 * shown day and the prayer times depend on it, then runs four loaders side by side and draws the
 * result. Each load takes a serial number, and after every wait the code checks that the page
 * still exists and that the serial and session still hold before it touches a member. A
 * single-shot timer wakes the page at the next prayer boundary or midnight. A change of account
 * empties the page and stops further loads.
 */
#include "screens/salah.h"

#include "core/api.h"
#include "core/app_lifecycle.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/controller.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"
#include "core/salah_progress.h"
#include "core/strings.h"
#include "core/zone_db.h"
#include "screens/salah_panels.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/salah_view_bits.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

using std::chrono::year_month_day;
using SalahViews::mapOf;
using SalahViews::ymd;

QDate qdate(year_month_day date)
{
    return QDate(int(date.year()), unsigned(date.month()), unsigned(date.day()));
}

// Gives a list in any case: a value that is not an array becomes an empty one, so callers can loop
// over a reply without checking its shape.
Json objectsOf(const Json& value)
{
    Json list = Json::array();
    if (!value.is_array())
        return list;
    for (const Json& item : value)
        list.push_back(mapOf(item));
    return list;
}

// The prayer to open comes from the page's caller, so openInitial tests it against the known keys
// before a form is opened for it.
bool isPrayerKey(const QString& key)
{
    const std::string text = key.toStdString();
    return std::find(prayerKeys.begin(), prayerKeys.end(), text) != prayerKeys.end();
}

QString dateText(QDate date) { return date.toString(Qt::ISODate); }

} // namespace

SalahPage::SalahPage(AppController& controller, std::optional<QDate> day,
    std::optional<QString> prayer, QWidget* parent)
    : SalahPage(controller, std::move(day), std::move(prayer), SalahPageOptions(), parent)
{ }

SalahPage::SalahPage(AppController& controller, std::optional<QDate> day,
    std::optional<QString> prayer, SalahPageOptions options, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_clock(options.clock ? *options.clock : systemClock())
    , m_lifecycle(options.lifecycle)
    , m_day(std::move(day))
    , m_prayer(std::move(prayer))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_boundaryTimer = new QTimer(this);
    m_boundaryTimer->setObjectName(QStringLiteral("salah-boundary-timer"));
    m_boundaryTimer->setSingleShot(true);
    connect(m_boundaryTimer, &QTimer::timeout, this, &SalahPage::boundaryReached);

    // The session is noted before anything is connected or loaded, because sameSession() compares
    // against these two values from then on.
    m_owner = m_controller.accountId();
    m_sessionEpoch = m_controller.api().sessionEpoch();
    if (!m_lifecycle)
        m_lifecycle = new AppLifecycle(this);
    m_foreground = m_lifecycle->resumed();
    connect(m_lifecycle, &AppLifecycle::stateChanged, this,
        &SalahPage::didChangeAppLifecycleState);
    connect(&m_controller, &AppController::changed, this, [this] {
        sessionChanged();
        // The page stays open across a switch of language or palette, which show in all of it.
        if (!m_disposed && look() != m_renderedLook)
            render();
    });

    // Opened without a day, the page follows the calendar and moves on at midnight; opened with
    // one, it stays there until changeDay picks today.
    m_followToday = !m_day.has_value();
    m_shownDay = m_day;
    render();
    // The returned task is dropped on purpose of no further use here: a QCoro task starts at once
    // and runs on without its handle.
    openInitial();
}

// Raising the serial as well as the flag makes a load that is still waiting stale, whichever of
// the two it looks at.
SalahPage::~SalahPage()
{
    m_disposed = true;
    ++m_loadSerial;
    cancelBoundary();
}

// Loads the page and then, if it was opened for a particular prayer, goes straight to that
// prayer's form. The form is skipped when the load failed or the day cannot be recorded, for
// instance offline or in the future.
QCoro::Task<void> SalahPage::openInitial()
{
    QPointer<SalahPage> self(this);
    QCoro::Task<void> loaded = load();
    co_await std::move(loaded);
    if (!self || self->m_disposed || m_failure || !canRecord() || !m_prayer
        || !isPrayerKey(*m_prayer))
        co_return;
    QCoro::Task<void> recording = record(*m_prayer);
    co_await std::move(recording);
}

// All three must hold: the same account, the same session epoch and a profile that needs no
// completion. The epoch catches a new session of the same account.
bool SalahPage::sameSession() const
{
    return m_controller.accountId() == m_owner
        && m_controller.api().sessionEpoch() == m_sessionEpoch
        && !m_controller.requiresProfileCompletion();
}

// Tells a loader whether its answer still counts. It reads members, so callers test their guarded
// pointer first; with the order reversed, a deleted page would be read.
bool SalahPage::current(int serial) const
{
    return !m_disposed && sameSession() && serial == m_loadSerial;
}

Instant SalahPage::now() const { return m_clock.now(); }

// The day in the profile's time zone, or in the system's when there is no profile yet or its zone
// is unknown. The two can differ: at 22:00 UTC, a zone six hours ahead already has 04:00 of the
// next day.
QDate SalahPage::today() const
{
    std::optional<Zone> zone;
    if (m_profile) {
        const Json& name = valueAt(*m_profile, "timezone");
        if (name.is_string())
            zone = ZoneDb::find(name.get<std::string>());
    }
    const Zone used = zone ? *zone : ZoneDb::system();
    return qdate(used.toCivil(now()).date());
}

QDate SalahPage::firstDay() const { return today().addDays(-90); }
QDate SalahPage::lastDay() const { return today().addDays(365); }

std::string SalahPage::dayText() const
{
    return m_shownDay ? prayerDate(ymd(*m_shownDay)) : std::string();
}

// The old result is cleared first, so without a profile or a day none is left over from an earlier
// one.
void SalahPage::calculate()
{
    m_prayerDay.reset();
    if (!m_profile || !m_shownDay)
        return;
    m_prayerDay = prayerForProfile(*m_profile, ymd(*m_shownDay), m_methods);
}

// Runs in two stages. The profile, or its stored copy when offline, must arrive or the whole page
// fails; the four loaders that follow keep their failures to themselves, so one missing part
// leaves the others usable.
QCoro::Task<void> SalahPage::load()
{
    if (m_disposed || !sameSession())
        co_return;
    // A load begun earlier and still waiting finds its serial outdated at its next check and
    // leaves without writing its answer.
    const int serial = ++m_loadSerial;
    cancelBoundary();
    m_loading = true;
    m_failure = nullptr;
    m_recordsFailure = nullptr;
    m_activityFailure = nullptr;
    // Exemptions are dropped at once, while the records stay until their loader answers.
    // slotStatus reads this flag, so an empty list is not taken for "no exemptions" while they are
    // still on the way.
    m_exemptionsLoaded = false;
    m_exemptions = Json::array();
    render();
    Q_EMIT loadingStarted();

    QPointer<SalahPage> self(this);
    std::optional<Json> periods;
    try {
        const std::optional<QByteArray> methods
            = bundledAssets().read(QStringLiteral("assets/data/prayer-methods.json"));
        if (!methods)
            throw FormatError("missing asset assets/data/prayer-methods.json");
        Json table = mapOf(Json::parse(methods->toStdString()));
        m_methods = std::move(table);

        std::exception_ptr profileFailure;
        // C++ does not allow co_await inside a catch block, so the handler only notes the offline
        // failure and the stored copy is read after it. Any other failure is thrown on to the
        // outer handler.
        bool offline = false;
        try {
            QCoro::Task<Json> request = m_controller.get("/prayer/profile");
            Json reply = co_await std::move(request);
            if (!self || !current(serial))
                co_return;
            m_profile = mapOf(reply);
            m_offline = false;
        } catch (const ApiFailure& failure) {
            if (failure.code() != "offline")
                throw;
            offline = true;
            profileFailure = std::current_exception();
        }
        // The failed request resumed here too: the page may have gone while it waited.
        if (!self || !current(serial))
            co_return;
        if (offline) {
            QCoro::Task<std::optional<Json>> stored = m_controller.cachedPrayer();
            std::optional<Json> copy = co_await std::move(stored);
            if (!self || !current(serial))
                co_return;
            // With no stored copy, the original offline failure is what the page reports.
            if (!copy)
                std::rethrow_exception(profileFailure);
            m_profile = mapOf(*copy);
            m_offline = true;
        } else {
            QCoro::Task<void> cached = m_controller.cachePrayer(*m_profile);
            co_await std::move(cached);
            if (!self || !current(serial))
                co_return;
        }

        // A zone the database lacks fails the page here rather than in every view.
        const Json& zoneName = valueAt(*m_profile, "timezone");
        ZoneDb::zone(zoneName.is_string() ? zoneName.get<std::string>() : std::string());
        // Taken after the zone check, so today() works in the profile's zone here and not in its
        // fallback. A page that follows today may therefore change its day once the profile
        // arrives.
        const QDate todayDate = today();
        if (m_followToday || !m_shownDay)
            m_shownDay = todayDate;
        calculate();
        const auto ranges = salahProgressPeriods(ymd(*m_shownDay), ymd(todayDate));
        if (ranges) {
            Json map = Json::object();
            // Each label maps to a pair of date texts, start and end, which loadActivity reads
            // back by position.
            for (const auto& [label, range] : *ranges)
                map[label] = Json::array({ prayerDate(range.start), prayerDate(range.end) });
            periods = std::move(map);
        }
    } catch (...) {
        if (!self || !current(serial))
            co_return;
        m_failure = std::current_exception();
        m_loading = false;
        render();
        raiseRefresh();
        // A profile kept from an earlier load still has boundaries, so the timer is set after a
        // failure too.
        scheduleBoundary();
        co_return;
    }

    // The day is fixed as text here and passed by value, so each loader keeps its own copy across
    // its waits, even if the shown day changes meanwhile.
    const std::string day = dayText();
    // QCoro tasks start when they are created, so all four requests are under way before the first
    // is awaited; the wait is about that of the slowest, not the sum.
    QCoro::Task<void> extras = loadExtras(serial, day);
    QCoro::Task<void> records = loadRecords(serial, day);
    QCoro::Task<void> activity = loadActivity(serial, day, periods);
    QCoro::Task<void> guidance = loadGuidance(serial);
    co_await std::move(extras);
    co_await std::move(records);
    co_await std::move(activity);
    co_await std::move(guidance);
    if (!self || !current(serial))
        co_return;
    // Must come before scheduleBoundary(), which sets no timer while a load is running.
    m_loading = false;
    render();
    raiseRefresh();
    scheduleBoundary();
}

// The three replies stand or fall together: records are matched to kinds by key, so one list
// without the others would mislead. If one request fails, all three lists are emptied and the
// first failure is kept.
QCoro::Task<void> SalahPage::loadExtras(int serial, std::string day)
{
    QPointer<SalahPage> self(this);
    const Json range { { "start", day }, { "end", day } };
    QCoro::Task<Json> kinds = m_controller.get("/worship/prayer-kinds");
    QCoro::Task<Json> voluntary = m_controller.get("/worship/voluntary-prayer", range);
    QCoro::Task<Json> plans = m_controller.get("/worship/prayer-plans");
    std::exception_ptr failure;
    Json replies[3];
    QCoro::Task<Json>* tasks[3] = { &kinds, &voluntary, &plans };
    // Every task is awaited even after one has failed, so no request is still running when this
    // coroutine ends.
    for (int index = 0; index < 3; ++index) {
        try {
            replies[index] = co_await std::move(*tasks[index]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!self || !current(serial))
        co_return;
    if (failure) {
        m_kinds = Json::array();
        m_voluntaryRecords = Json::array();
        m_plans = Json::array();
        m_extrasFailure = failure;
        co_return;
    }
    m_kinds = objectsOf(mapOf(mapOf(replies[0]))["voluntary"]);
    m_voluntaryRecords = objectsOf(replies[1]);
    m_plans = objectsOf(replies[2]);
    m_extrasFailure = nullptr;
}

QCoro::Task<void> SalahPage::loadRecords(int serial, std::string day)
{
    QPointer<SalahPage> self(this);
    std::exception_ptr failure;
    Json rows;
    try {
        QCoro::Task<Json> request
            = m_controller.get("/worship/salah", Json { { "start", day }, { "end", day } });
        Json reply = co_await std::move(request);
        // Parsing sits inside the try, so a reply that salahRecordRows rejects by throwing counts
        // as a failed load. That failure also turns off recording, through canRecord().
        rows = salahRecordRows(reply, day);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(serial))
        co_return;
    if (failure) {
        m_records = Json::array();
        m_recordsFailure = failure;
    } else {
        m_records = std::move(rows);
    }
}

// Stores the parsed rows itself and hands the raw reply to loadActivity. The exemptions therefore
// stay usable for slotStatus even when the activity or the counts fail.
QCoro::Task<Json> SalahPage::loadExemptions(int serial)
{
    QPointer<SalahPage> self(this);
    QCoro::Task<Json> request
        = m_controller.get("/worship/exemptions", Json { { "include_closed", "true" } });
    Json reply = co_await std::move(request);
    Json rows = salahExemptionRows(reply);
    if (self && current(serial)) {
        m_exemptions = std::move(rows);
        m_exemptionsLoaded = true;
    }
    co_return reply;
}

// Fetches the activity once for all periods, then cuts it into one progress window per period.
// Everything up to the check near the end works on local values, because the page may disappear
// during any of the waits.
QCoro::Task<void> SalahPage::loadActivity(int serial, std::string day, std::optional<Json> periods)
{
    QPointer<SalahPage> self(this);
    std::string spanStart;
    std::string spanEnd;
    // Finds the smallest span that covers every period: the 4th to the 10th and the 1st to the
    // 31st of one month give the 1st to the 31st. ISO dates sort as text in calendar order, so
    // plain string comparison is enough.
    if (periods) {
        for (const auto& [label, range] : periods->items()) {
            const std::string start = range[0].get<std::string>();
            const std::string end = range[1].get<std::string>();
            if (spanStart.empty() || start < spanStart)
                spanStart = start;
            if (spanEnd.empty() || end > spanEnd)
                spanEnd = end;
        }
    }
    const QDate todayDate = today();
    // The earlier of the shown day and today, so a future day asks for the counts of today.
    const QDate countsDay = m_shownDay && *m_shownDay < todayDate ? *m_shownDay : todayDate;

    std::exception_ptr failure;
    Json activityRows = Json::array();
    Json exemptionRows = Json::array();
    Json counts;
    // Without periods no activity is requested, and the progress stays unset without this being a
    // failure.
    std::optional<QCoro::Task<Json>> activity;
    if (periods)
        activity.emplace(m_controller.get(
            "/worship/day-activity", Json { { "start", spanStart }, { "end", spanEnd } }));
    QCoro::Task<Json> exemptions = loadExemptions(serial);
    QCoro::Task<Json> countsRequest = m_controller.get(
        "/worship/dashboard-counts", Json { { "day", dateText(countsDay).toStdString() } });
    try {
        if (activity) {
            Json reply = co_await std::move(*activity);
            activityRows = objectsOf(reply);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        Json reply = co_await std::move(exemptions);
        exemptionRows = objectsOf(reply);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        counts = co_await std::move(countsRequest);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The windows need both the activity and the exemptions, so they are worked out only when
    // nothing failed. An error while computing them is treated like a failed request.
    std::optional<Json> progress;
    if (!failure && periods) {
        try {
            Json map = Json::object();
            for (const auto& [label, range] : periods->items()) {
                const QDate start
                    = QDate::fromString(QString::fromStdString(range[0].get<std::string>()), Qt::ISODate);
                const QDate end
                    = QDate::fromString(QString::fromStdString(range[1].get<std::string>()), Qt::ISODate);
                map[label] = salahProgressWindow(ymd(start), ymd(end), activityRows, exemptionRows);
            }
            progress = std::move(map);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self || !current(serial))
        co_return;
    if (failure) {
        m_progress.reset();
        m_counts = Json::object();
        m_activityFailure = failure;
        co_return;
    }
    m_progress = std::move(progress);
    m_counts = mapOf(counts);
}

// Guidance is an extra: a failure leaves an empty list and no error to show. Only an "enabled"
// that is the boolean true lets items through, so a missing value or the text "true" gives none.
QCoro::Task<void> SalahPage::loadGuidance(int serial)
{
    QPointer<SalahPage> self(this);
    Json items = Json::array();
    bool failed = false;
    try {
        QCoro::Task<Json> request = m_controller.get("/worship/guidance/salah",
            Json { { "locale", m_controller.languageCode().toStdString() },
                { "include_state", "true" } });
        Json answered = co_await std::move(request);
        Json reply = mapOf(answered);
        if (reply["enabled"] == Json(true))
            items = objectsOf(reply["items"]);
    } catch (...) {
        failed = true;
    }
    if (!self || !current(serial))
        co_return;
    m_guidance = failed ? Json::array() : std::move(items);
    if (!failed)
        m_guidanceIndex = 0;
}

void SalahPage::raiseRefresh()
{
    ++m_refreshCount;
    Q_EMIT refreshed();
}

std::optional<PrayerWindow> SalahPage::windowOf(const QString& prayer) const
{
    if (!m_profile || !m_shownDay)
        return std::nullopt;
    return prayerWindowForProfile(*m_profile, ymd(*m_shownDay), prayer.toStdString(), m_methods);
}

// Returns the first match, or a null value when the prayer has no record for the day.
Json SalahPage::recordOf(const QString& prayer) const
{
    const std::string key = prayer.toStdString();
    for (const Json& item : m_records) {
        if (item.is_object() && item.value("prayer", Json()) == Json(key))
            return item;
    }
    return Json();
}

void SalahPage::cancelBoundary()
{
    m_boundaryTimer->stop();
    m_boundaryDue.reset();
}

// Picks the nearest moment still ahead among the starts and ends of the shown day's prayers and
// the next midnight in the profile's zone. For a past day the prayer times are all behind, which
// usually leaves midnight. No timer is set in the background or during a load; resuming or
// finishing the load brings the page back here.
void SalahPage::scheduleBoundary()
{
    cancelBoundary();
    if (m_disposed || !m_foreground || !sameSession() || m_loading || !m_profile || !m_shownDay)
        return;
    std::vector<Instant> candidates;
    for (const std::string_view key : prayerKeys) {
        if (const std::optional<PrayerWindow> window
            = windowOf(QString::fromLatin1(key.data(), qsizetype(key.size())))) {
            candidates.push_back(window->start());
            candidates.push_back(window->end());
        }
    }
    const Json& zoneName = valueAt(*m_profile, "timezone");
    if (zoneName.is_string()) {
        if (const std::optional<Zone> zone = ZoneDb::find(zoneName.get<std::string>())) {
            // One calendar day is added before resolving to an instant. Adding 24 hours would miss
            // midnight on days when the clocks change.
            const CivilDateTime midnight = CivilDateTime(zone->toCivil(now()).date()).plusDays(1);
            candidates.push_back(zone->resolve(midnight));
        }
    }
    const Instant moment = now();
    std::optional<Instant> earliest;
    for (const Instant candidate : candidates) {
        // Strictly later than now: a boundary equal to this moment would fire again at once, over
        // and over.
        if (candidate > moment && (!earliest || candidate < *earliest))
            earliest = candidate;
    }
    if (!earliest)
        return;
    // The wait is cut to whole milliseconds and capped at what the timer's int can hold. Waking a
    // little early does no harm, since boundaryReached schedules again for the same boundary.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*earliest - moment);
    m_boundaryDue = earliest;
    m_boundaryTimer->start(int(std::min<long long>(wait.count(), std::numeric_limits<int>::max())));
}

// If the page follows today and the date has turned, everything is loaded anew. Otherwise the data
// still holds and only the drawing depends on the time, so it renders and sets the next timer.
void SalahPage::boundaryReached()
{
    m_boundaryDue.reset();
    if (m_disposed || !m_foreground || !sameSession())
        return;
    if (m_followToday && m_shownDay && dateText(*m_shownDay) != dateText(today())) {
        load();
        return;
    }
    render();
    raiseRefresh();
    scheduleBoundary();
}

// Leaving the foreground only stops the timer. Returning loads everything again, because
// boundaries or midnight may have passed meanwhile.
void SalahPage::didChangeAppLifecycleState(LifecycleState state)
{
    m_foreground = state == LifecycleState::resumed;
    cancelBoundary();
    if (m_foreground && sameSession())
        load();
}

void SalahPage::sessionChanged()
{
    if (m_disposed || sameSession())
        return;
    cancelBoundary();
    // Loads of the former session become stale here. Their answers must not refill the fields
    // cleared below.
    ++m_loadSerial;
    m_profile.reset();
    m_records = Json::array();
    m_exemptions = Json::array();
    m_exemptionsLoaded = false;
    // Set by hand because the outdated load returns early and never reaches its own reset.
    m_loading = false;
    m_failure = std::make_exception_ptr(ApiFailure("session_changed", 401));
    render();
    raiseRefresh();
}

// Choosing today turns following back on; any other day turns it off, and without that load()
// would replace the choice with today. The clamp keeps the day within 90 days back and 365 ahead,
// the same range the picker offers.
QCoro::Task<void> SalahPage::changeDay(QDate day)
{
    const QDate todayDate = today();
    m_followToday = dateText(day) == dateText(todayDate);
    m_shownDay = std::clamp(day, todayDate.addDays(-90), todayDate.addDays(365));
    QCoro::Task<void> loaded = load();
    co_await std::move(loaded);
}

QCoro::Task<void> SalahPage::pickDay()
{
    QPointer<SalahPage> self(this);
    const QDate todayDate = today();
    QCoro::Task<std::optional<QDate>> picked = pickDate(this, todayDate.addDays(-90),
        todayDate.addDays(365), m_shownDay.value_or(todayDate));
    const std::optional<QDate> day = co_await std::move(picked);
    // An empty result means no day was picked, and the page stays as it is.
    if (!self || !day)
        co_return;
    QCoro::Task<void> changed = changeDay(*day);
    co_await std::move(changed);
}

// Every write starts from this test. The records must have loaded, since otherwise an existing
// record could not be told from a missing one, and days after today are refused. When it is true,
// the profile and the shown day are both set, which record() relies on.
bool SalahPage::canRecord() const
{
    return sameSession() && !m_offline && !m_loading && !m_recordsFailure && m_profile
        && m_shownDay && *m_shownDay <= today();
}

// Exemptions and records each come with a flag that says whether they can be relied on, so that
// missing data is not read as "not exempt" or "not recorded".
SalahSlotStatus SalahPage::slotStatus(const QString& prayer) const
{
    const std::string day = dayText();
    return salahSlotStatus(m_exemptionsLoaded && !m_offline, salahExemptOn(m_exemptions, day), now(),
        recordOf(prayer), sameSession() && !m_offline && !m_loading && !m_recordsFailure,
        windowOf(prayer));
}

// Joins the voluntary records to their kinds by key and keeps those whose kind is attached to this
// prayer with the standing "rawatib".
Json SalahPage::sunnahRecords(const QString& prayer) const
{
    Json list = Json::array();
    if (m_extrasFailure)
        return list;
    const std::string key = prayer.toStdString();
    for (const Json& record : m_voluntaryRecords) {
        // The key is checked first because the const index operator requires it to exist. A null
        // key is rejected below, as it would otherwise match a kind that has no key either.
        const Json& kindKey = record.contains("prayer_key") ? record["prayer_key"] : Json();
        for (const Json& kind : m_kinds) {
            if (kind.value("key", Json()) == kindKey && !kindKey.is_null()
                && kind.value("attached_to", Json()) == Json(key)
                && kind.value("standing", Json()) == Json("rawatib")) {
                list.push_back(record);
                // Stops at the first matching kind, so two kinds with the same key cannot list a
                // record twice.
                break;
            }
        }
    }
    return list;
}

// Adds up rakat multiplied by times. A record of 2 done 2 times and one of 4 without "times",
// which counts as once, give 4 + 4 = 8. Nothing is returned when there are no records, or when one
// record has no usable rakat, because a partial total would look like a complete one.
std::optional<long long> SalahPage::sunnahCount(const QString& prayer) const
{
    const Json records = sunnahRecords(prayer);
    if (records.empty())
        return std::nullopt;
    // The service's numbers are not trusted to stay small: a total that no rak'ah count can reach
    // is as unreadable as a missing one.
    long long total = 0;
    for (const Json& record : records) {
        constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
        const auto rakat = integerAt(record, "rakat", 0, most);
        if (!rakat)
            return std::nullopt;
        long long product = 0;
        if (__builtin_mul_overflow(*rakat, integerAt(record, "times", 0, most).value_or(1), &product)
            || __builtin_add_overflow(total, product, &total))
            return std::nullopt;
    }
    if (total < std::numeric_limits<int>::min() || total > std::numeric_limits<int>::max())
        return std::nullopt;
    return total;
}

// A kind is left out only when "is_active" is exactly false; one without that field counts as
// active.
bool SalahPage::canSunnah(const QString& prayer) const
{
    if (!canRecord() || m_extrasFailure)
        return false;
    const std::string key = prayer.toStdString();
    for (const Json& kind : m_kinds) {
        if (kind.value("attached_to", Json()) == Json(key)
            && kind.value("standing", Json()) == Json("rawatib")
            && kind.value("is_active", Json()) != Json(false))
            return true;
    }
    return false;
}

// Works without touching the form's closure: the pointer and the prayer are parameters, copied
// into this coroutine. The page is checked again after the panel closes, since it may have been
// deleted while the panel was open.
QCoro::Task<std::optional<long long>> SalahPage::sunnahThenCount(
    QPointer<SalahPage> self, QString prayer)
{
    if (!self)
        co_return std::nullopt;
    QCoro::Task<void> panel = self->sunnahPanel(prayer);
    co_await std::move(panel);
    if (!self)
        co_return std::nullopt;
    co_return self->sunnahCount(prayer);
}

QCoro::Task<void> SalahPage::record(QString prayer, RecordOptions options)
{
    if (!canRecord())
        co_return;
    QPointer<SalahPage> self(this);
    PrayerRecordInputs inputs;
    inputs.prayer = prayer;
    inputs.forDay = options.forDay.value_or(*m_shownDay);
    inputs.profile = *m_profile;
    inputs.methods = m_methods;
    // The separate flag lets a caller pass a null record on purpose, meaning none exists; without
    // it the page looks up its own.
    inputs.existing = options.existingGiven ? options.existing : recordOf(prayer);
    inputs.initialState = options.initialState;
    inputs.sunnahCount = sunnahCount(prayer);
    inputs.focusPlace = options.focusPlace;
    inputs.clock = &m_clock;
    // The Sunnah action is offered only for the shown day, because the voluntary records it counts
    // were loaded for that day alone.
    if (phoneLayout(this) && dateText(inputs.forDay) == dateText(*m_shownDay) && canSunnah(prayer)) {
        // The closure belongs to the record form, which a session change can delete while the
        // Sunnah panel is open: what the wait needs travels in the coroutine's own frame.
        inputs.sunnahAction = [self, prayer] { return sunnahThenCount(self, prayer); };
    }
    QCoro::Task<Json> opened = openPrayerRecordForm(this, m_controller, std::move(inputs));
    const Json result = co_await std::move(opened);
    // Only a result of true reloads the page. The session is checked too, since it may have
    // changed while the form was open.
    if (result == Json(true) && self && !self->m_disposed && self->sameSession()) {
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    }
}

// Chooses the columns by width, with fewer for text above 1.3 times normal size. At normal size,
// 800 gives 5, 650 gives 3, 320 gives 2 and less gives 1.
int SalahPage::gridColumns(int width, double textScale, bool anyMissed)
{
    int columns;
    if (textScale > 1.3)
        columns = width >= 800 ? 2 : 1;
    else
        columns = width >= 800 ? 5 : width >= 650 ? 3 : width >= 320 ? 2 : 1;
    if (anyMissed) {
        // With a missed prayer each card needs 220 times the text scale, plus a gap of 12. The
        // last card has no gap after it, hence the 12 added to the width. At 800 and normal size,
        // 812 / 232 is 3.5, so 5 columns drop to 3; at 400, 412 / 232 is 1.8, so 2 drop to 1. The
        // lower limit of 1 keeps a column on the narrowest page.
        const int fit = std::clamp(int(std::floor((width + 12) / (220 * textScale + 12))), 1, 5);
        columns = std::min(columns, fit);
    }
    return columns;
}

void SalahPage::changeEvent(QEvent* event)
{
    // Not every language brings a toolkit translation, and so a language change event: the
    // locale change that comes with each one counts too.
    if ((event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        && look() != m_renderedLook)
        render();
    QWidget::changeEvent(event);
}

// Resizing sends many of these events, so a full render is kept for a change of layout or look;
// otherwise the existing dashboard is only arranged again.
void SalahPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The phone and desktop layouts differ; crossing the line builds the other one. So does a new
    // text size, which the arrangements of the cards depend on.
    if (phoneLayout(this) != m_renderedPhone || look() != m_renderedLook)
        render();
    else
        arrangeDashboard();
}
