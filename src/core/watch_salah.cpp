#include "core/watch_salah.h"

WatchSalahService::WatchSalahService(AppController& controller)
    : m_controller(controller)
{ }

QCoro::Task<void> WatchSalahService::start()
{
    // No watch pairs with a desktop.
    co_return;
}
