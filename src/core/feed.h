#pragma once
// The guard that a screen or form makes when it opens: it remembers the account and the session
// it was made under, and its calls fail with "session_changed" (401) instead of reaching or
// answering for another account after a sign-out, a new sign-in or a change of session.

#include "core/json.h"

#include <QCoroTask>

#include <string>

class AppController;

class FeedSession
{
public:
    explicit FeedSession(AppController& controller);

    AppController& controller() const { return *m_controller; }
    // "null" when the guard was made while signed out.
    const std::string& accountId() const { return m_accountId; }
    int epoch() const { return m_epoch; }

    bool current() const;
    // Throws ApiFailure "session_changed" (401) unless current().
    void check() const;

    // AppController::get between two checks.
    QCoro::Task<Json> get(std::string path, Json query = Json()) const;
    // The API client's call between two checks; it leaves the device reminders alone.
    QCoro::Task<Json> write(
        std::string method, std::string path, Json body = Json(), Json query = Json()) const;

private:
    AppController* m_controller;
    std::string m_accountId;
    int m_epoch;
};
