#include "screens/salah_panels.h"

#include "core/strings.h"
#include "screens/qibla.h"
#include "screens/salah/prayer_record_form.h"
#include "screens/salah/prayer_settings_form.h"
#include "screens/salah_history.h"
#include "widgets/common.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

namespace {

// A panel whose form is not on the desktop yet: its frame under the title, saying so.
QCoro::Task<Json> placeholderPanel(QWidget* context, AppController& controller, QString key,
    std::function<QString()> title, int width = 576)
{
    SalahFormFrame::Parts parts;
    parts.title = title();
    parts.body = new PlaceholderView(controller, Icons::mosque, key, title);
    QCoro::Task<Json> opened = salahPanel(context, new SalahFormFrame(parts), width);
    co_return co_await std::move(opened);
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
    if (!inputs.existing.is_null())
        form.existing = inputs.existing;
    form.initialState = inputs.initialState;
    if (inputs.sunnahAction) {
        form.onSunnah = [action = inputs.sunnahAction]() -> QCoro::Task<std::optional<int>> {
            QCoro::Task<std::optional<long long>> asked = action();
            const std::optional<long long> count = co_await std::move(asked);
            co_return count ? std::optional<int>(int(*count)) : std::nullopt;
        };
    }
    if (inputs.sunnahCount)
        form.sunnahCount = int(*inputs.sunnahCount);
    form.focusPlace = inputs.focusPlace;
    QCoro::Task<Json> opened = salahPanel(context, new PrayerRecordForm(controller, form));
    co_return co_await std::move(opened);
}

QCoro::Task<Json> openPrayerPlanForm(
    QWidget* context, AppController& controller, PrayerPlanInputs inputs)
{
    QCoro::Task<Json> opened = placeholderPanel(context, controller,
        QStringLiteral("prayer-plan-form"), [] { return ::tr(QStringLiteral("Plan")); });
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
    if (!navigator)
        co_return;
    QCoro::Task<Json> pushed = navigator->push(new QiblaPage(controller, profile));
    co_await std::move(pushed);
}

QCoro::Task<void> openPrayerAlarms(QWidget* context, AppController& controller, Json profile)
{
    QCoro::Task<Json> opened = placeholderPanel(context, controller,
        QStringLiteral("prayer-alarms-panel"), [] { return ::tr(QStringLiteral("Reminders")); });
    co_await std::move(opened);
}

QCoro::Task<void> openSalahShare(
    QWidget* context, AppController& controller, QString day, std::optional<QString> prayer)
{
    QCoro::Task<Json> opened = placeholderPanel(context, controller,
        QStringLiteral("salah-share-panel"), [] { return ::tr(QStringLiteral("Share Salah")); });
    co_await std::move(opened);
}

QWidget* prayerExtrasView(AppController& controller, PrayerExtrasInputs inputs)
{
    const bool plans = inputs.section == u"plans";
    return new PlaceholderView(controller, Icons::mosque,
        QStringLiteral("prayer-extras-") + inputs.section,
        [plans] { return ::tr(plans ? QStringLiteral("Plans") : QStringLiteral("Other Salah")); });
}
