#pragma once
// The panels and pages that the Salah page opens, one function each, with what the page hands
// them. Each completes with the panel's result (null when it closed without one).

#include <QDate>
#include <QString>
#include <QWidget>

#include "core/json.h"

class Clock;
#include "screens/prayer_extras/prayer_extras.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class AppController;

// The prayer record form of one prayer on a day.
struct PrayerRecordInputs
{
    PrayerRecordInputs() { }
    QString prayer;
    QDate forDay;
    Json profile;
    Json methods;
    // The prayer's record of that day; null when there is none.
    Json existing;
    std::optional<QString> initialState;
    // Phone only: opens the page's sunnah panel and answers the new sunnah count.
    std::function<QCoro::Task<std::optional<long long>>()> sunnahAction;
    std::optional<long long> sunnahCount;
    bool focusPlace = false;
    // The page's clock, so that the form and the page agree on today; the system's when none.
    const Clock* clock = nullptr;
};
// True after a save.
QCoro::Task<Json> openPrayerRecordForm(
    QWidget* context, AppController& controller, PrayerRecordInputs inputs);

// The extra prayer form in plan mode: a new plan for `prayer`, or `existing`.
struct PrayerPlanInputs
{
    PrayerPlanInputs() { }
    // The five obligatory prayers as kinds, then the voluntary kinds.
    Json choices = Json::array();
    QDate day;
    QString timezone;
    Json existing;
    QString prayer;
};
// True after a save.
QCoro::Task<Json> openPrayerPlanForm(
    QWidget* context, AppController& controller, PrayerPlanInputs inputs);

// The saved profile map, or null.
QCoro::Task<Json> openPrayerSettings(
    QWidget* context, AppController& controller, Json profile, Json methods);

// Calendar & Qada, 928 wide: null, or a map with "prayer_date" (a chosen day) and perhaps a
// record to act on.
QCoro::Task<Json> openSalahHistory(
    QWidget* context, AppController& controller, Json profile, QDate shownDay);

// The Qibla page, pushed as a full page.
QCoro::Task<void> openQibla(QWidget* context, AppController& controller, Json profile);

// The prayer reminders panel; `onSaved` gets the preferences of each confirmed save.
QCoro::Task<void> openPrayerAlarms(QWidget* context, AppController& controller, Json profile,
    std::function<void(const Json&)> onSaved = {});

// The Share Salah panel for a day, and a prayer when opened from its card.
QCoro::Task<void> openSalahShare(QWidget* context, AppController& controller, QString day,
    std::optional<QString> prayer);

// The other prayers and plans view (screens/prayer_extras) for what the page shows.
QWidget* prayerExtrasView(AppController& controller, PrayerExtrasInputs inputs);
