/*
 * Builds the widgets reached from the Salah page and turns the page's input structs into what each
 * widget takes. The panel openers hand a new widget to salahPanel and wait for its Json, which the
 * Json tasks pass on and the void tasks drop. The Qibla page is pushed on the Navigator instead,
 * and prayerExtrasView returns its widget at once, with nothing to wait for.
 */
#include "screens/salah_panels.h"

#include "core/strings.h"
#include "screens/prayer_alarms.h"
#include "screens/prayer_extras/extra_prayer_form.h"
#include "screens/qibla.h"
#include "screens/salah/prayer_record_form.h"
#include "screens/salah/prayer_settings_form.h"
#include "screens/salah_history.h"
#include "screens/salah_share.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include <limits>

namespace {

// A total that does not fit the form's count is shown as not recorded rather than wrapped.
std::optional<int> rakahCount(std::optional<long long> total)
{
    // The range is checked while the total is still a long long, because narrowing first would
    // hide the overflow. With a 32-bit int, 12 passes and 3000000000 gives nullopt. The test for
    // an empty total comes first, so that *total is read only when it exists.
    if (!total || *total < std::numeric_limits<int>::min() || *total > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*total);
}

// Takes the task by value, so this coroutine's frame owns it for the whole wait. An exception from
// the asked task goes on to whoever awaits this one.
QCoro::Task<std::optional<int>> asRakahCount(QCoro::Task<std::optional<long long>> asked)
{
    co_return rakahCount(co_await std::move(asked));
}

} // namespace

QCoro::Task<Json> openPrayerRecordForm(
    QWidget* context, AppController& controller, PrayerRecordInputs inputs)
{
    PrayerRecordForm::Inputs form;
    form.prayer = inputs.prayer;
    form.forDay = inputs.forDay;
    form.profile = inputs.profile;
    form.methods = inputs.methods;
    // A null Json means no record, so the form's field is then left as constructed instead of
    // being given a null value.
    if (!inputs.existing.is_null())
        form.existing = inputs.existing;
    form.initialState = inputs.initialState;
    if (inputs.sunnahAction) {
        // Not a coroutine itself: the form owns this closure and may be deleted while the wait
        // runs, so the waiting happens in a frame of its own.
        form.onSunnah = [action = inputs.sunnahAction] { return asRakahCount(action()); };
    }
    // The opening count passes the same range check as the answer of onSunnah, so both treat a
    // total that is too large alike.
    form.sunnahCount = rakahCount(inputs.sunnahCount);
    form.focusPlace = inputs.focusPlace;
    form.clock = inputs.clock;
    QCoro::Task<Json> opened = salahPanel(context, new PrayerRecordForm(controller, form));
    co_return co_await std::move(opened);
}

QCoro::Task<Json> openPrayerPlanForm(
    QWidget* context, AppController& controller, PrayerPlanInputs inputs)
{
    std::optional<Json> existing;
    if (!inputs.existing.is_null())
        existing = inputs.existing;
    std::optional<QString> prayer;
    // An empty name reaches the form as nullopt, never as an empty string.
    if (!inputs.prayer.isEmpty())
        prayer = inputs.prayer;
    QCoro::Task<Json> opened = salahPanel(context,
        new ExtraPrayerForm(controller, std::move(inputs.choices), inputs.day, inputs.timezone,
            true, std::move(existing), std::move(prayer)));
    co_return co_await std::move(opened);
}

QCoro::Task<Json> openPrayerSettings(
    QWidget* context, AppController& controller, Json profile, Json methods)
{
    QCoro::Task<Json> opened = salahPanel(
        context, new PrayerSettingsForm(controller, std::move(profile), std::move(methods)));
    co_return co_await std::move(opened);
}

QCoro::Task<Json> openSalahHistory(
    QWidget* context, AppController& controller, Json profile, QDate shownDay)
{
    QCoro::Task<Json> opened = salahPanel(
        context, new SalahHistory(controller, std::move(profile), shownDay), 928);
    co_return co_await std::move(opened);
}

QCoro::Task<void> openQibla(QWidget* context, AppController& controller, Json profile)
{
    Navigator* navigator = Navigator::of(context);
    // Without a navigator the task completes at once, before a page is built that nothing would
    // own.
    if (!navigator)
        co_return;
    QCoro::Task<Json> pushed = navigator->push(new QiblaPage(controller, profile));
    co_await std::move(pushed);
}

QCoro::Task<void> openPrayerAlarms(QWidget* context, AppController& controller, Json profile,
    std::function<void(const Json&)> onSaved)
{
    auto* panel = new PrayerAlarmsPanel(controller, profile);
    // Connected before the panel opens, so that no save is missed. An empty handler is not
    // connected, since calling an empty std::function throws. With the panel as context the
    // connection ends with it, and until then the handler runs once for each saved signal.
    if (onSaved)
        QObject::connect(panel, &PrayerAlarmsPanel::saved, panel, std::move(onSaved));
    QCoro::Task<Json> opened = salahPanel(context, panel);
    co_await std::move(opened);
}

QCoro::Task<void> openSalahShare(
    QWidget* context, AppController& controller, QString day, std::optional<QString> prayer)
{
    QCoro::Task<Json> opened
        = salahPanel(context, new SalahShare(controller, std::move(day), std::move(prayer)));
    co_await std::move(opened);
}

QWidget* prayerExtrasView(AppController& controller, PrayerExtrasInputs inputs)
{
    // No parent is passed, so the caller has to place the widget in a layout or delete it.
    return new PrayerExtras(controller, std::move(inputs));
}
