#pragma once
// The device reminder manager. The account controller owns it: it activates it for the signed-in
// account (none while signed out or while the profile must be completed), syncs it with the
// interface language, and quiets it around writes of the prayer profile and plans. The manager
// calls back to ask for a refresh and to open a reminder's route.
//
// Desktop builds schedule no device reminders yet, so every operation only keeps the owner.

#include "core/prayer_alarm_route.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class Api;

class PrayerAlarms
{
public:
    using RefreshCallback = std::function<void()>;
    using OpenRouteCallback = std::function<void(const PrayerAlarmRoute&)>;

    PrayerAlarms(Api& api, RefreshCallback refresh, OpenRouteCallback openRoute);

    // Takes over the reminders of an account, or drops every reminder when there is none.
    QCoro::Task<void> activate(std::optional<std::string> accountId);
    // Brings the active account's reminders up to date, with texts in `locale`.
    QCoro::Task<void> sync(QString locale);
    // Stops scheduling until the next sync, while the prayer profile or plans change.
    QCoro::Task<void> quiesce();

    // The user opened one of the reminders; its route goes to whoever asked to open routes.
    void routeOpened(const PrayerAlarmRoute& route);

    // The account whose reminders are active.
    const std::optional<std::string>& owner() const { return m_owner; }

private:
    Api& m_api;
    RefreshCallback m_refresh;
    OpenRouteCallback m_openRoute;
    std::optional<std::string> m_owner;
};
