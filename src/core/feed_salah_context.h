#pragma once
// The day's worship summary of the signed-in user: the service's summary of today and the user's
// prayer plans, loaded together and failing separately. The desktop header reads its next prayer;
// the feed's Salah-today card shows its five prayers.

#include "core/feed.h"
#include "core/instant.h"
#include "core/json.h"

#include <QObject>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

class AppController;

// What the plans request gave instead of a list: its failure, or the reply itself.
using SalahPlansFailure = std::variant<std::exception_ptr, Json>;

// Emits changed() when a load starts, when a load's results are applied and after an account
// change; never after dispose().
class FeedSalahContext : public QObject
{
    Q_OBJECT

public:
    // Listens to the controller from now on: follows its account and loads again whenever it says
    // today's worship changed; does not load until then or refresh().
    explicit FeedSalahContext(AppController& controller, QObject* parent = nullptr);
    ~FeedSalahContext() override;

    // The validated reply of GET "/worship/today"; none while missing.
    const std::optional<Json>& today() const { return m_today; }
    // The GET "/worship/prayer-plans" reply as a list of maps; none while missing.
    const std::optional<Json>& plans() const { return m_plans; }
    // Why today is missing: the request's failure, or "invalid_today_response" (0).
    std::exception_ptr todayFailure() const { return m_todayFailure; }
    const std::optional<SalahPlansFailure>& plansFailure() const { return m_plansFailure; }
    // True from creation until the first load ends, and while a load runs.
    bool loading() const { return m_loading; }
    bool disposed() const { return m_disposed; }

    // Loads both; completes when the load has ended or been overtaken. Never fails.
    QCoro::Task<void> refresh();
    // Stops listening; later loads and account changes change nothing anyone observes.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void accountChanged();
    void notify();

    AppController& m_controller;
    QMetaObject::Connection m_listening;
    QMetaObject::Connection m_reloading;
    FeedSession m_guard;
    std::optional<Json> m_today;
    std::optional<Json> m_plans;
    std::exception_ptr m_todayFailure;
    std::optional<SalahPlansFailure> m_plansFailure;
    bool m_loading = true;
    bool m_disposed = false;
    int m_generation = 0;
};

// A summary's "date" ("yyyy-MM-dd" naming a real day) as that day at 12:00 UTC; none for any
// other value.
std::optional<Instant> salahContextDay(const Json& value);

// The catalogue key of one prayer's state today: its recorded state, else whether a plan applies.
std::string salahContextState(
    const Json& today, const std::optional<Json>& plans, std::string_view prayer);
