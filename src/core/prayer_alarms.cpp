#include "core/prayer_alarms.h"

PrayerAlarms::PrayerAlarms(Api& api, RefreshCallback refresh, OpenRouteCallback openRoute)
    : m_api(api)
    , m_refresh(std::move(refresh))
    , m_openRoute(std::move(openRoute))
{ }

QCoro::Task<void> PrayerAlarms::activate(std::optional<std::string> accountId)
{
    m_owner = std::move(accountId);
    co_return;
}

QCoro::Task<void> PrayerAlarms::sync(QString locale)
{
    Q_UNUSED(locale);
    co_return;
}

QCoro::Task<void> PrayerAlarms::quiesce()
{
    co_return;
}

void PrayerAlarms::routeOpened(const PrayerAlarmRoute& route)
{
    if (m_openRoute)
        m_openRoute(route);
}
