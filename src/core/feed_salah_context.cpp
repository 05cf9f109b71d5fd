/*
 * Loads today's worship record and the prayer plans side by side and keeps a separate failure for
 * each, so that one can be used without the other. refresh() applies its replies only if no newer
 * load, account change or dispose() came in between, which m_generation and the session guard
 * tell. The controller's signals start a reload or clear what an earlier account left.
 * salahContextState() turns the two results into the text key for one prayer.
 */
#include "core/feed_salah_context.h"

#include "core/controller.h"
#include "core/errors.h"
#include "core/prayer_alarm_plan.h"
#include "core/prayer_timing.h"

#include <QPointer>

#include <array>

using namespace std::chrono;

namespace {

// A request's reply, or what it threw.
struct Outcome
{
    Json reply;
    std::exception_ptr failure;
};

// Keeps the exception as a value, so that a failure of one request does not end refresh() before
// it has awaited the other.
QCoro::Task<Outcome> capture(QCoro::Task<Json> request)
{
    Outcome outcome;
    try {
        outcome.reply = co_await std::move(request);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

bool digits(std::string_view text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

int number(std::string_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

std::optional<Instant> salahContextDay(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() != 10 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2)
        || text[7] != '-' || !digits(text, 8, 2))
        return std::nullopt;
    const year_month_day date{year(number(text, 0, 4)), month(unsigned(number(text, 5, 2))),
        day(unsigned(number(text, 8, 2)))};
    // A day the calendar lacks (February 30) would roll over and write back differently.
    if (!date.ok() || prayerDate(date) != text)
        return std::nullopt;
    // Noon UTC falls on the same calendar date in zones from twelve hours behind to just under
    // twelve ahead.
    return Instant(sys_days(date)) + hours(12);
}

std::string salahContextState(
    const Json& today, const std::optional<Json>& plans, std::string_view prayer)
{
    static constexpr std::array<std::string_view, 5> recorded{
        "completed", "qada_completed", "qada_due", "missed", "exempt"};
    const Json record = object(
        object(object(today).value("recorded_today", Json())).value(std::string(prayer), Json()));
    const Json& state = valueAt(record, "state");
    if (state.is_string()) {
        const std::string& name = state.get_ref<const std::string&>();
        for (const std::string_view known : recorded) {
            if (name == known)
                return "worship.state." + name;
        }
    }
    // Without plans nothing can be said about planning, so the answer differs from the one for a
    // loaded list in which no plan applies.
    if (!plans)
        return "worship.state.notRecordedYet";
    const std::string day = textOf(valueAt(today, "date"));
    for (const Json& plan : objects(*plans)) {
        if (valueAt(plan, "prayer_key") == prayer && alarmPlanApplies(plan, day))
            return "worship.dashboard.planned";
    }
    return "worship.dashboard.notYet";
}

FeedSalahContext::FeedSalahContext(AppController& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_guard(controller)
{
    m_listening
        = connect(&controller, &AppController::changed, this, &FeedSalahContext::accountChanged);
    m_reloading = connect(&controller, &AppController::worshipChanged, this, [this] {
        // A load under way may have read the day before the change: this one overtakes it.
        refresh();
    });
}

FeedSalahContext::~FeedSalahContext()
{
    dispose();
}

void FeedSalahContext::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void FeedSalahContext::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // A load still waiting compares this number when it resumes, and then applies nothing.
    ++m_generation;
    // By the connection alone: the controller may already be gone when the summary is.
    disconnect(m_listening);
    disconnect(m_reloading);
}

QCoro::Task<void> FeedSalahContext::refresh()
{
    const int generation = ++m_generation;
    // Data of an earlier session goes at once; under the same session the old values stay in place
    // while the new ones load.
    if (!m_guard.current()) {
        m_today.reset();
        m_plans.reset();
    }
    m_guard = FeedSession(m_controller);
    if (!m_guard.current())
        co_return;
    // A copy in the coroutine's own frame: m_guard can be replaced, or the whole object destroyed,
    // while the requests are pending.
    const FeedSession guard = m_guard;
    m_loading = true;
    m_todayFailure = nullptr;
    m_plansFailure.reset();
    notify();

    // Both requests are under way before either is awaited.
    QCoro::Task<Outcome> todayRequest = capture(guard.get("/worship/today"));
    QCoro::Task<Outcome> plansRequest = capture(guard.get("/worship/prayer-plans"));
    QPointer<FeedSalahContext> self(this);
    const Outcome today = co_await std::move(todayRequest);
    const Outcome plans = co_await std::move(plansRequest);
    // `self` is tested first, since the next tests read members that are gone once the object is
    // destroyed.
    if (!self || m_disposed || generation != m_generation || !guard.current())
        co_return;

    // Asks for the two fields that salahContextState() reads; a reply without them counts as a
    // failure with status 0.
    const bool validToday = !today.failure && today.reply.is_object()
        && salahContextDay(valueAt(today.reply, "date"))
        && valueAt(today.reply, "recorded_today").is_object();
    if (validToday) {
        m_today = object(today.reply);
    } else {
        m_today.reset();
        m_todayFailure = today.failure
            ? today.failure
            : std::make_exception_ptr(ApiFailure("invalid_today_response", 0));
    }

    if (!plans.failure && plans.reply.is_array()) {
        m_plans = objects(plans.reply);
    } else {
        // Plans can fail alone and leave today's record in use. The failure holds either the
        // exception or the reply that was not an array.
        m_plans.reset();
        m_plansFailure
            = plans.failure ? SalahPlansFailure(plans.failure) : SalahPlansFailure(plans.reply);
    }
    m_loading = false;
    notify();
}

void FeedSalahContext::accountChanged()
{
    if (m_guard.current())
        return;
    ++m_generation;
    m_today.reset();
    m_plans.reset();
    m_todayFailure = nullptr;
    m_plansFailure.reset();
    m_loading = false;
    m_guard = FeedSession(m_controller);
    // Listeners hear of the emptied state first, so the earlier account's record is gone before
    // the next load starts.
    notify();
    if (m_guard.current())
        refresh();
}
