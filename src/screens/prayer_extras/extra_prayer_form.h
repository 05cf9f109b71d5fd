#pragma once
// One form for two jobs, in the Salah panel: recording (or editing the record of) a voluntary
// prayer on the shown day, and creating or editing a prayer plan (a prayer intended once or daily
// from a date, at a clock time, a relative time or no set time). A plan is an intention and never
// counts as a prayer prayed. The form closes with true after a save.
//
//     const Json saved = co_await salahPanel(this,
//         new ExtraPrayerForm(controller, choices, date, timezone, true));

#include "core/feed.h"
#include "core/json.h"
#include "widgets/form_controls.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <optional>

class AppController;
class DropDown;
class MessageSlot;
class QLabel;
class QPushButton;
class SalahFormFrame;

// "After sunrise", "Before Dhuhr", "After Dhuhr" or "Before sleep" for the four relative plan
// times, "No time selected" for anything else (English; shown through tr).
QString prayerAnchorLabel(const std::optional<QString>& anchor);

class ExtraPrayerForm : public QWidget
{
    Q_OBJECT

public:
    // `choices` are the prayers offered (kind maps with "key", "rakat" and "labels"), never empty;
    // `date` is the shown day; `existing` the record or plan edited; `prayer` the kind to choose
    // first.
    ExtraPrayerForm(AppController& controller, Json choices, QDate date, QString timezone,
        bool planMode, std::optional<Json> existing = std::nullopt,
        std::optional<QString> prayer = std::nullopt, QWidget* parent = nullptr);
    ~ExtraPrayerForm() override;

    // The Save button's action.
    QCoro::Task<void> save();

    bool saving() const { return m_saving; }
    bool unconfirmed() const { return m_unconfirmed; }
    const std::exception_ptr& failure() const { return m_failure; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // A stored "HH:MM" as a time of day; none unless it is two numbers that make one.
    static std::optional<TimeOfDay> time(const Json& value);

    void build();
    void render();
    void fillChoices();
    void choosePrayer(int index);
    bool validate();
    Json body() const;
    QCoro::Task<void> chooseStart();
    QCoro::Task<void> chooseEnd();
    QCoro::Task<void> chooseTime();

    AppController& m_controller;
    const Json m_choices;
    const QDate m_date;
    const QString m_timezone;
    const bool m_planMode;
    const std::optional<Json> m_existing;

    QString m_prayer;
    QString m_place;
    QStringList m_activities;
    QString m_recurrence;
    QDate m_start;
    QDate m_end;
    std::optional<TimeOfDay> m_time;
    std::optional<QString> m_anchor;
    std::optional<FeedSession> m_session;
    bool m_saving = false;
    bool m_unconfirmed = false;
    std::exception_ptr m_failure;

    SalahFormFrame* m_frame = nullptr;
    DropDown* m_kind = nullptr;
    LabelledField* m_rakat = nullptr;
    DropDown* m_placeMenu = nullptr;
    QLabel* m_placeLabel = nullptr;
    QLabel* m_kindLabel = nullptr;
    QWidget* m_plan = nullptr;
    LabelledField* m_label = nullptr;
    QLabel* m_activitiesTitle = nullptr;
    CollapsibleSection* m_activitiesSection = nullptr;
    QList<QPushButton*> m_activityChips;
    QLabel* m_repeatLabel = nullptr;
    DropDown* m_repeat = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_endButton = nullptr;
    QPushButton* m_timeButton = nullptr;
    QPushButton* m_removeTime = nullptr;
    CollapsibleSection* m_reminder = nullptr;
    QLabel* m_anchorLabel = nullptr;
    DropDown* m_anchorMenu = nullptr;
    LabelledField* m_lead = nullptr;
    QLabel* m_leadExplanation = nullptr;
    QLabel* m_reminderNote = nullptr;
    QLabel* m_planNote = nullptr;
    MessageSlot* m_failureSlot = nullptr;
    QLabel* m_unconfirmedText = nullptr;
    QPushButton* m_saveButton = nullptr;
};
