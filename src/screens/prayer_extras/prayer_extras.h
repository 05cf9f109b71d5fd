#pragma once
// The voluntary prayers ("Other Salah") and prayer plans of the day the Salah page shows: a card
// per voluntary prayer kind with its counts and its record, plan and share actions, the day's
// records of sunnah prayers that belong to an obligatory prayer, and the plan list with editing and
// cancelling. In sunnah mode it lists the sunnah attached to one obligatory prayer. Records and
// plans change through the extra prayer form in the Salah panel; a plan is cancelled here.
//
//     PrayerExtrasInputs inputs;
//     inputs.section = PrayerExtrasSection::plans;
//     inputs.date = day;
//     inputs.kinds = kinds;      // none: the view loads kinds, records and plans itself
//     inputs.onChanged = [this]() -> QCoro::Task<void> { co_await reload(); };
//     auto* extras = new PrayerExtras(controller, inputs);

#include "core/json.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AppController;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

enum class PrayerExtrasSection {
    // The cards with their "Plan" and "Planned" actions, the "Sunnah" list and the plan list.
    all,
    // The cards and the "Sunnah" list; in sunnah mode the attached sunnah rows.
    records,
    // The plan list only.
    plans,
};

struct PrayerExtrasInputs
{
    PrayerExtrasInputs() { }
    // Panel and phone presentation (true) or the desktop dashboard (false).
    bool compact = false;
    PrayerExtrasSection section = PrayerExtrasSection::all;
    // Given only by the sunnah panel: the obligatory prayer whose sunnah are listed.
    std::optional<QString> prayer;
    QDate date;
    // The prayer profile's time zone, handed on to the form.
    QString timezone;
    // Kind key → period ("day", "week", "month", "lifetime") → {"prayers": n}; none when the
    // page's counts failed.
    std::optional<Json> counts;
    // None when the page's lists failed: the view then loads kinds, records and plans itself.
    std::optional<Json> kinds;
    Json records = Json::array();
    Json plans = Json::array();
    // Awaited after a save in the form and after a cancellation; the opener reloads the page.
    std::function<QCoro::Task<void>()> onChanged;
};

class PrayerExtras : public QWidget
{
    Q_OBJECT

public:
    // One card and its gap in the card row at normal text size; at a larger one the cards widen
    // with their text.
    static constexpr int cardStep = 292;

    PrayerExtras(AppController& controller, PrayerExtrasInputs inputs, QWidget* parent = nullptr);
    ~PrayerExtras() override;

    // Loads kinds, the day's records and plans.
    QCoro::Task<void> load();
    // Opens the extra prayer form in plan or record mode, for `existing` or with `prayer` chosen.
    QCoro::Task<void> edit(bool planMode, std::optional<Json> existing = std::nullopt,
        std::optional<QString> prayer = std::nullopt);
    // Asks, then deletes the plan.
    QCoro::Task<void> cancel(Json plan);
    QWidget* planTile(const Json& plan);
    QWidget* attachedTile(const Json& kind);
    // Scrolls the card row by one card, backwards (-1) or forwards (+1).
    void move(int direction);
    // The shown day as "yyyy-MM-dd".
    std::string date() const;

    bool loading() const { return m_loading; }
    const std::exception_ptr& failure() const { return m_failure; }
    const Json& kinds() const { return m_kinds; }
    // The kinds that get a card (or, in sunnah mode, a row), in their order.
    Json visibleKinds() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    // Puts the content of the current state into the column.
    void fill(QVBoxLayout* column);
    QWidget* header(bool anyVisible);
    QWidget* card(const Json& kind);
    QWidget* cardRow(const Json& visible);
    QWidget* sunnahList();
    QWidget* planList();
    std::optional<Json> recordOf(const std::string& key) const;

    AppController& m_controller;
    const PrayerExtrasInputs m_inputs;
    Json m_kinds = Json::array();
    Json m_records = Json::array();
    Json m_plans = Json::array();
    bool m_loading = true;
    std::exception_ptr m_failure;
    int m_carouselOffset = 0;
    int m_cardStep = cardStep;

    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QScrollArea> m_carousel;
};
