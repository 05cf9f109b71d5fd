#pragma once
// Publishes a snapshot of the day's prayers to a paired watch over "tavrinapp/watch-salah". Only
// phone platforms have a watch; on the desktop starting the service does nothing, so it never
// reads the account or publishes.

#include <QCoroTask>

class AppController;

class WatchSalahService
{
public:
    explicit WatchSalahService(AppController& controller);

    QCoro::Task<void> start();
    bool started() const { return m_started; }

private:
    AppController& m_controller;
    bool m_started = false;
};
